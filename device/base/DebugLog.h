// The library's trail for the field: lines on stderr chosen by KIVO_DEBUG,
// off by default, beside the few warnings every user gets. When stderr is
// the journal, each line starts with the syslog priority journald reads.
#ifndef KIVO_DEBUGLOG_H
#define KIVO_DEBUGLOG_H

#include <atomic>

namespace kivo {

class DebugLog {
public:
    // The lowest KIVO_DEBUG that writes a line of the level.
    enum class Level {
        Warning = 0,  // always: something the user must put right
        Event = 1,    // back end and why, module found and gone and why, transfers, refused frames
        Frame = 2     // every request and reply on the link
    };

    // Reads KIVO_DEBUG (unset, empty or 0: off; 2 or more: Frame; any
    // other text: Event) and whether stderr is the journal (JOURNAL_STREAM
    // names it). The library calls it at each open, before its link thread
    // starts; lines written before the first call are warnings, unprefixed.
    static void configure();

    static bool enabled(Level level) { return static_cast<int>(level) <= level_.load(std::memory_order_relaxed); }

    // One line, "libkivo: " and the text, when the level is enabled. Safe
    // from any thread: a line goes out whole, never mixed with another.
    [[gnu::format(printf, 2, 3)]] static void write(Level level, const char* format, ...);

private:
    static std::atomic<int> level_;
    static std::atomic<bool> journal_;
};

}  // namespace kivo

#endif
