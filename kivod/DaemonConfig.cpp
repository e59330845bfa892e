#include "DaemonConfig.h"

#include "ModuleStatus.h"

#include <algorithm>
#include <arpa/inet.h>
#include <array>
#include <cctype>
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

bool anyText(std::string_view, std::string&) { return true; }
bool listenAddress(std::string_view text, std::string&);
bool brokerAddress(std::string_view text, std::string&);
bool nodeName(std::string_view text, std::string&);
bool absolutePath(std::string_view text, std::string&);
bool topicPrefix(std::string_view text, std::string&);

// One key of the file. A duration key has a field in milliseconds, a number
// key a double, a count key a whole number, a text key a string that its
// check may refuse. The range text is what a refusal names.
struct Key {
    const char* section;
    const char* name;
    int64_t DaemonConfig::*duration;
    double DaemonConfig::*number;
    int64_t DaemonConfig::*count;
    std::string DaemonConfig::*text;
    bool (*check)(std::string_view text, std::string& value);
    double lowest;
    double highest;
    const char* expected;
};

constexpr Key duration(const char* section, const char* name, int64_t DaemonConfig::*field, int64_t lowest,
                       int64_t highest, const char* expected)
{
    return {section, name, field, nullptr, nullptr, nullptr, anyText, double(lowest), double(highest), expected};
}

constexpr Key number(const char* section, const char* name, double DaemonConfig::*field, double lowest, double highest,
                     const char* expected)
{
    return {section, name, nullptr, field, nullptr, nullptr, anyText, lowest, highest, expected};
}

constexpr Key count(const char* section, const char* name, int64_t DaemonConfig::*field, int64_t lowest,
                    int64_t highest, const char* expected)
{
    return {section, name, nullptr, nullptr, field, nullptr, anyText, double(lowest), double(highest), expected};
}

constexpr Key text(const char* section, const char* name, std::string DaemonConfig::*field,
                   bool (*check)(std::string_view, std::string&), const char* expected)
{
    return {section, name, nullptr, nullptr, nullptr, field, check, 0, 0, expected};
}

// [hooks] has a key per event kind besides these; see hookKind().
// clang-format off
const std::array<Key, 19> kKeys{{
    duration("record", "interval",     &DaemonConfig::intervalMs,    1 * kSecond, 60 * kSecond,  "a duration from 1s to 60s"),
    duration("record", "poll",         &DaemonConfig::pollMs,        20,          1000,          "a duration from 20ms to 1000ms"),
    duration("record", "commit",       &DaemonConfig::commitMs,      1 * kSecond, 300 * kSecond, "a duration from 1s to 300s"),
    duration("keep",   "raw",          &DaemonConfig::keepRawMs,     1 * kHour,   90 * kDay,     "a duration from 1h to 90d"),
    duration("keep",   "minute",       &DaemonConfig::keepMinuteMs,  1 * kDay,    5 * kYear,     "a duration from 1d to 5y"),
    duration("keep",   "hour",         &DaemonConfig::keepHourMs,    1 * kDay,    20 * kYear,    "a duration from 1d to 20y"),
    duration("trips",  "crank-window", &DaemonConfig::crankWindowMs, 1 * kSecond, 60 * kSecond,  "a duration from 1s to 60s"),
    number  ("trips",  "idle-current", &DaemonConfig::idleAmps,      0.0,         20.0,          "a current in amperes from 0 to 20, such as 0.5"),
    text    ("metrics", "listen",      &DaemonConfig::metricsListen, listenAddress, "\"off\" or an IP address and port, such as 127.0.0.1:9873 or [::1]:9873"),
    text    ("mqtt",   "broker",       &DaemonConfig::mqttBroker,    brokerAddress, "a host name or IP address, with an optional port, such as broker.example:1883"),
    text    ("mqtt",   "node",         &DaemonConfig::mqttNode,      nodeName,      "1 to 64 letters, digits, '-' or '_'"),
    duration("mqtt",   "interval",     &DaemonConfig::mqttIntervalMs, 1 * kSecond, kHour,        "a duration from 1s to 1h"),
    text    ("mqtt",   "ca-file",      &DaemonConfig::mqttCaFile,    absolutePath,  "an absolute file name"),
    text    ("mqtt",   "cert-file",    &DaemonConfig::mqttCertFile,  absolutePath,  "an absolute file name"),
    text    ("mqtt",   "key-file",     &DaemonConfig::mqttKeyFile,   absolutePath,  "an absolute file name"),
    text    ("mqtt",   "credentials",  &DaemonConfig::mqttCredentials, absolutePath, "an absolute file name"),
    text    ("mqtt",   "discovery",    &DaemonConfig::mqttDiscovery, topicPrefix,   "\"off\" or a topic prefix of letters, digits, '-', '_' and '/', such as homeassistant"),
    count   ("mqtt",   "queue",        &DaemonConfig::mqttQueue,     1,           100000,        "a whole number from 1 to 100000"),
    duration("hooks",  "timeout",      &DaemonConfig::hookTimeoutMs, 1 * kSecond, kHour,         "a duration from 1s to 1h"),
}};
// clang-format on

// What a [hooks] key may name besides timeout; "state.NAME" for each state.
constexpr std::array<std::string_view, 7> kHookKinds{
    "ignition-off", "ignition-on", "low-battery", "hot", "module-gone", "module-back", "trip-end",
};

// The hook kind a [hooks] key names ("state.RUNNING" is the kind
// "state=RUNNING"); empty for no kind.
std::string hookKind(std::string_view name)
{
    if (std::find(kHookKinds.begin(), kHookKinds.end(), name) != kHookKinds.end())
        return std::string(name);
    constexpr std::string_view kState = "state.";
    if (name.substr(0, kState.size()) != kState)
        return {};
    const std::string_view state = name.substr(kState.size());
    for (int number = 0; !StateName(number).empty(); ++number) {
        if (StateName(number) == state)
            return "state=" + std::string(state);
    }
    return {};
}

constexpr std::array<std::pair<std::string_view, int64_t>, 6> kUnits{{
    {"ms", 1},
    {"s", kSecond},
    {"m", kMinute},
    {"h", kHour},
    {"d", kDay},
    {"y", kYear},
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
    if (section == "hooks") {
        for (const std::string_view kind : kHookKinds)
            text += ", " + std::string(kind);
        text += ", state.NAME (a state of the state machine, such as state.RUNNING)";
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
    const std::string kind = section == "hooks" && key == kKeys.end() ? hookKind(name) : std::string();
    if (key == kKeys.end() && kind.empty()) {
        parse.refuse(parse.line, "unknown key \"" + name + "\" in [" + section + "]; expected " + keysOf(section));
        return 0;
    }
    if (!parse.seen.insert(section + "/" + name).second) {
        parse.refuse(parse.line, "\"" + name + "\" in [" + section + "] given again" +
                                     (parse.indented ? " (an indented line continues the value above)" : ""));
        return 0;
    }
    const std::string_view value = withoutComment(valueText);
    const auto refuse = [&](const std::string& expected) {
        parse.refuse(parse.line, "\"" + std::string(value) + "\" for " + name + "; expected " + expected);
        return 0;
    };
    if (!kind.empty()) {
        std::string why;
        std::vector<std::string> argv = splitCommand(value, why);
        if (argv.empty())
            return refuse(why.empty() ? "a command" : "a command (" + why + ")");
        parse.config.hooks[kind] = std::move(argv);
    } else if (key->duration != nullptr) {
        const std::optional<int64_t> ms = parseDurationMs(value);
        if (!ms || *ms < key->lowest || *ms > key->highest)
            return refuse(key->expected);
        parse.config.*(key->duration) = *ms;
    } else if (key->number != nullptr) {
        const std::optional<double> number = parseNumber(value);
        if (!number || *number < key->lowest || *number > key->highest)
            return refuse(key->expected);
        parse.config.*(key->number) = *number;
    } else if (key->count != nullptr) {
        const std::optional<double> number = parseNumber(value);
        if (!number || *number != std::floor(*number) || *number < key->lowest || *number > key->highest)
            return refuse(key->expected);
        parse.config.*(key->count) = static_cast<int64_t>(*number);
    } else {
        std::string text(value);
        if (!key->check(value, text))
            return refuse(key->expected);
        parse.config.*(key->text) = std::move(text);
    }
    return 1;
}

// An IP literal: the only kind of address a listening socket takes
// without a name lookup.
bool ipLiteral(const std::string& host, bool bracketed)
{
    unsigned char address[sizeof(in6_addr)];
    return bracketed ? inet_pton(AF_INET6, host.c_str(), address) == 1 : inet_pton(AF_INET, host.c_str(), address) == 1;
}

bool hostName(std::string_view host)
{
    if (host.empty() || host.size() > 253 || host.front() == '-' || host.front() == '.')
        return false;
    return std::all_of(host.begin(), host.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.'; });
}

bool listenAddress(std::string_view text, std::string&) { return text == "off" || parseListenAddress(text); }

bool brokerAddress(std::string_view text, std::string&) { return text.empty() || parseBrokerAddress(text).has_value(); }

bool nodeName(std::string_view text, std::string&)
{
    return !text.empty() && text.size() <= 64 && std::all_of(text.begin(), text.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
    });
}

bool absolutePath(std::string_view text, std::string&) { return !text.empty() && text[0] == '/'; }

// No wildcards and no empty levels: the prefix heads topics kivod publishes.
bool topicPrefix(std::string_view text, std::string&)
{
    if (text == "off")
        return true;
    if (text.empty() || text.size() > 128 || text.front() == '/' || text.back() == '/' ||
        text.find("//") != std::string_view::npos)
        return false;
    return std::all_of(text.begin(), text.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '/';
    });
}

// "HOST:PORT" or "[HOST]:PORT" split; a missing port is 0 when optional.
std::optional<HostPort> splitHostPort(std::string_view text, bool portRequired)
{
    HostPort result;
    std::string_view portText;
    if (!text.empty() && text.front() == '[') {
        const size_t close = text.find(']');
        if (close == std::string_view::npos)
            return std::nullopt;
        result.host = std::string(text.substr(1, close - 1));
        result.bracketed = true;
        const std::string_view rest = text.substr(close + 1);
        if (!rest.empty() && rest.front() != ':')
            return std::nullopt;
        portText = rest.empty() ? rest : rest.substr(1);
        if (rest == ":")
            return std::nullopt;
    } else {
        const size_t colon = text.rfind(':');
        result.host = std::string(text.substr(0, colon));
        if (colon != std::string_view::npos) {
            portText = text.substr(colon + 1);
            if (portText.empty())
                return std::nullopt;
        }
    }
    if (portText.empty())
        return portRequired ? std::nullopt : std::optional<HostPort>(result);
    unsigned port = 0;
    const auto [end, error] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
    if (error != std::errc() || end != portText.data() + portText.size() || port < 1 || port > 65535)
        return std::nullopt;
    result.port = static_cast<uint16_t>(port);
    return result;
}

} // namespace

std::optional<HostPort> parseListenAddress(std::string_view text)
{
    std::optional<HostPort> address = splitHostPort(text, true);
    if (!address || !ipLiteral(address->host, address->bracketed))
        return std::nullopt;
    return address;
}

std::optional<HostPort> parseBrokerAddress(std::string_view text)
{
    std::optional<HostPort> address = splitHostPort(text, false);
    if (!address || !(address->bracketed ? ipLiteral(address->host, true) : hostName(address->host)))
        return std::nullopt;
    return address;
}

std::vector<std::string> splitCommand(std::string_view text, std::string& error)
{
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    bool quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"') {
                quoted = false;
            } else if (c == '\\' && i + 1 < text.size() && (text[i + 1] == '"' || text[i + 1] == '\\')) {
                word += text[++i];
            } else {
                word += c;
            }
        } else if (c == ' ' || c == '\t') {
            if (inWord)
                words.push_back(std::move(word));
            word.clear();
            inWord = false;
        } else if (c == '"') {
            quoted = true;
            inWord = true;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (quoted) {
        error = "a double quote left open";
        return {};
    }
    if (inWord)
        words.push_back(std::move(word));
    return words;
}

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
