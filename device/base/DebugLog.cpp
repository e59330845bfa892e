/*
 * Writes single log lines to stderr when their level is enabled. Configuring reads the environment
 * once into two atomics, which later writes check from any thread.
 */
#include "base/DebugLog.h"

#include "base/JournalStream.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kivo {
namespace {

// Text that is not wholly a number still turns on level 1: "yes" and "2x" give 1, while "-3" gives
// 0 and "7" gives 2.
int levelFrom(const char* text) {
    if (text == nullptr || *text == '\0') return 0;
    char* end = nullptr;
    const long number = std::strtol(text, &end, 10);
    if (*end != '\0') return 1;
    return number <= 0 ? 0 : number == 1 ? 1 : 2;
}

// Syslog priorities: warning, info, debug.
int priority(DebugLog::Level level) {
    switch (level) {
    case DebugLog::Level::Warning:
        return 4;
    case DebugLog::Level::Event:
        return 6;
    case DebugLog::Level::Frame:
        return 7;
    }
    return 7;
}

}  // namespace

// Until configure runs, level 0 lets warnings through and nothing else.
std::atomic<int> DebugLog::level_{0};
std::atomic<bool> DebugLog::journal_{false};

void DebugLog::configure() {
    level_.store(levelFrom(std::getenv("KIVO_DEBUG")), std::memory_order_relaxed);
    journal_.store(stderrIsJournal(), std::memory_order_relaxed);
}

void DebugLog::write(Level level, const char* format, ...) {
    if (!enabled(level)) return;
    char line[1024];
    const int head = journal_.load(std::memory_order_relaxed)
                         ? std::snprintf(line, sizeof line, "<%d>libkivo: ", priority(level))
                         : std::snprintf(line, sizeof line, "libkivo: ");
    std::va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(line + head, sizeof line - static_cast<std::size_t>(head), format, arguments);
    va_end(arguments);
    // A line cut to the buffer still ends as a line.
    const std::size_t length = std::min(std::strlen(line), sizeof line - 2);
    line[length] = '\n';
    // stdio locks the stream for the one call, so threads never mix lines.
    std::fwrite(line, 1, length + 1, stderr);
}

}  // namespace kivo
