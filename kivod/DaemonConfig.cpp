#include "DaemonConfig.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ini.h>
#include <set>

namespace kivo {
namespace {

constexpr int64_t kSecond = 1000;
constexpr int64_t kMinute = 60 * kSecond;
constexpr int64_t kHour = 60 * kMinute;
constexpr int64_t kDay = 24 * kHour;
constexpr int64_t kYear = 365 * kDay;

// A configuration file is a few lines; anything larger is the wrong file.
constexpr size_t kMaxFileBytes = 1 << 20;

// One key of the file. A duration key has a field in milliseconds; a number
// key a field of its own. The range text is what a refusal names.
struct Key {
    const char* section;
    const char* name;
    int64_t DaemonConfig::*duration;
    double DaemonConfig::*number;
    double lowest;
    double highest;
    const char* expected;
};

// clang-format off
constexpr std::array<Key, 8> kKeys{{
    {"record", "interval",      &DaemonConfig::intervalMs,    nullptr, 1 * kSecond, 60 * kSecond, "a duration from 1s to 60s"},
    {"record", "poll",          &DaemonConfig::pollMs,        nullptr, 20,          1000,         "a duration from 20ms to 1000ms"},
    {"record", "commit",        &DaemonConfig::commitMs,      nullptr, 1 * kSecond, 300 * kSecond, "a duration from 1s to 300s"},
    {"keep",   "raw",           &DaemonConfig::keepRawMs,     nullptr, 1 * kHour,   90 * kDay,    "a duration from 1h to 90d"},
    {"keep",   "minute",        &DaemonConfig::keepMinuteMs,  nullptr, 1 * kDay,    5 * kYear,    "a duration from 1d to 5y"},
    {"keep",   "hour",          &DaemonConfig::keepHourMs,    nullptr, 1 * kDay,    20 * kYear,   "a duration from 1d to 20y"},
    {"trips",  "crank-window",  &DaemonConfig::crankWindowMs, nullptr, 1 * kSecond, 60 * kSecond, "a duration from 1s to 60s"},
    {"trips",  "idle-current",  nullptr, &DaemonConfig::idleAmps,      0.0,         20.0,         "a current in amperes from 0 to 20, such as 0.5"},
}};

constexpr std::array<std::pair<std::string_view, int64_t>, 6> kUnits{{
    {"ms", 1}, {"s", kSecond}, {"m", kMinute}, {"h", kHour}, {"d", kDay}, {"y", kYear},
}};
// clang-format on

std::string knownSections()
{
    std::string text;
    std::string_view last;
    for (const Key& key : kKeys) {
        if (key.section == last)
            continue;
        text += (text.empty() ? "[" : ", [") + std::string(key.section) + "]";
        last = key.section;
    }
    return text;
}

std::string keysOf(std::string_view section)
{
    std::string text;
    for (const Key& key : kKeys) {
        if (key.section == section)
            text += (text.empty() ? "" : ", ") + std::string(key.name);
    }
    return text;
}

bool isKnownSection(std::string_view section)
{
    return std::any_of(kKeys.begin(), kKeys.end(), [&](const Key& key) { return key.section == section; });
}

std::string_view trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// inih ends a value at an inline ';' comment only; the shipped example
// writes '#' comments after values too.
std::string_view withoutComment(std::string_view value)
{
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '#' && (i == 0 || value[i - 1] == ' ' || value[i - 1] == '\t'))
            return trimmed(value.substr(0, i));
    }
    return value;
}

std::optional<double> parseNumber(std::string_view text)
{
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// The state of one parse, shared by the line reader and inih's handler.
struct Parse {
    std::string_view text;
    size_t position = 0;
    int line = 0;
    bool indented = false; // the line just read starts with white space
    const std::string* fileName = nullptr;
    DaemonConfig config;
    std::set<std::string> seen;
    int errorLine = 0;
    std::string error;

    void refuse(int at, const std::string& what)
    {
        if (errorLine == 0 || at < errorLine) {
            errorLine = at;
            error = *fileName + ":" + std::to_string(at) + ": " + what;
        }
    }
};

// Hands inih one line at a time, so its line numbers are ours. A line that
// does not fit inih's buffer is cut here and, unless it is a comment,
// refused, instead of its rest being read as another line.
char* readLine(char* buffer, int size, void* stream)
{
    auto& parse = *static_cast<Parse*>(stream);
    if (parse.position >= parse.text.size() || size < 2)
        return nullptr;
    const std::string_view rest = parse.text.substr(parse.position);
    const size_t end = std::min(rest.find('\n'), rest.size());
    const std::string_view line = rest.substr(0, end);
    parse.position += end + 1;
    ++parse.line;
    parse.indented = !line.empty() && (line[0] == ' ' || line[0] == '\t');

    const std::string_view content = trimmed(line);
    const bool comment = !content.empty() && (content[0] == '#' || content[0] == ';');
    const size_t room = static_cast<size_t>(size) - 1;
    if (line.find('\0') != std::string_view::npos)
        parse.refuse(parse.line, "a NUL byte; expected text");
    else if (line.size() > room && !comment)
        parse.refuse(parse.line, "a line longer than " + std::to_string(room) + " characters");
    // inih ignores a section header that has no keys: check every header here.
    if (!comment && !parse.indented && !content.empty() && content[0] == '[') {
        const auto close = content.find(']');
        if (close != std::string_view::npos && !isKnownSection(content.substr(1, close - 1)))
            parse.refuse(parse.line, "unknown section " + std::string(content.substr(0, close + 1)) + "; expected " +
                                         knownSections());
    }
    const size_t copied = std::min(line.size(), room);
    std::memcpy(buffer, line.data(), copied);
    buffer[copied] = '\0';
    return buffer;
}

int handleKey(void* user, const char* sectionText, const char* nameText, const char* valueText)
{
    auto& parse = *static_cast<Parse*>(user);
    const std::string section = sectionText;
    const std::string name = nameText;
    if (section.empty()) {
        parse.refuse(parse.line, "\"" + name + "\" before any section; expected a section first, such as [record]");
        return 0;
    }
    if (!isKnownSection(section))
        return 0; // refused where its header was read
    const auto key =
        std::find_if(kKeys.begin(), kKeys.end(), [&](const Key& k) { return k.section == section && k.name == name; });
    if (key == kKeys.end()) {
        parse.refuse(parse.line, "unknown key \"" + name + "\" in [" + section + "]; expected " + keysOf(section));
        return 0;
    }
    if (!parse.seen.insert(section + "/" + name).second) {
        parse.refuse(parse.line, "\"" + name + "\" in [" + section + "] given again" +
                                     (parse.indented ? " (an indented line continues the value above)" : ""));
        return 0;
    }
    const std::string_view value = withoutComment(valueText);
    if (key->duration != nullptr) {
        const std::optional<int64_t> ms = parseDurationMs(value);
        if (!ms || *ms < key->lowest || *ms > key->highest) {
            parse.refuse(parse.line, "\"" + std::string(value) + "\" for " + name + "; expected " + key->expected);
            return 0;
        }
        parse.config.*(key->duration) = *ms;
    } else {
        const std::optional<double> number = parseNumber(value);
        if (!number || *number < key->lowest || *number > key->highest) {
            parse.refuse(parse.line, "\"" + std::string(value) + "\" for " + name + "; expected " + key->expected);
            return 0;
        }
        parse.config.*(key->number) = *number;
    }
    return 1;
}

} // namespace

std::optional<int64_t> parseDurationMs(std::string_view text)
{
    text = trimmed(text);
    const size_t digits = std::min(text.find_first_not_of("0123456789"), text.size());
    // Twelve digits are more than any duration here needs, and cannot overflow.
    if (digits == 0 || digits > 12)
        return std::nullopt;
    int64_t count = 0;
    std::from_chars(text.data(), text.data() + digits, count);
    const std::string_view unit = trimmed(text.substr(digits));
    for (const auto& [name, ms] : kUnits) {
        int64_t total = 0;
        if (unit == name && !__builtin_mul_overflow(count, ms, &total))
            return total;
    }
    return std::nullopt;
}

bool parseDaemonConfig(std::string_view text, const std::string& fileName, DaemonConfig& config, std::string& error)
{
    Parse parse;
    parse.text = text;
    parse.fileName = &fileName;
    parse.config = config;
    const int result = ini_parse_stream(readLine, &parse, handleKey, &parse);
    // inih's own refusals (no '=', no ']') reach no handler.
    if (result > 0)
        parse.refuse(result, "expected \"key = value\", a [section] or a comment");
    if (result < 0)
        parse.refuse(1, "out of memory");
    if (parse.errorLine != 0) {
        error = parse.error;
        return false;
    }
    config = parse.config;
    return true;
}

bool readDaemonConfig(const std::string& path, bool required, DaemonConfig& config, std::string& error)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        if (errno == ENOENT && !required)
            return true;
        error = path + ": " + std::strerror(errno);
        return false;
    }
    std::string text;
    char chunk[4096];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0 && text.size() <= kMaxFileBytes)
        text.append(chunk, got);
    const bool failed = std::ferror(file) != 0;
    const int readError = errno;
    std::fclose(file);
    if (failed) {
        error = path + ": " + std::strerror(readError);
        return false;
    }
    if (text.size() > kMaxFileBytes) {
        error = path + ": larger than 1 MiB; expected a configuration file";
        return false;
    }
    return parseDaemonConfig(text, path, config, error);
}

} // namespace kivo
