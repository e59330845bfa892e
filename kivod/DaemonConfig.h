// kivod's configuration file: what it records, how long it keeps it and how
// it judges trips. An INI file read through inih, refused whole at the first
// line it cannot take, with "FILE:LINE: " and what was expected there.
#ifndef KIVO_DAEMONCONFIG_H
#define KIVO_DAEMONCONFIG_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kivo {

struct DaemonConfig {
    // [record]
    int64_t intervalMs = 1000; // a sample every this long
    int64_t pollMs = 250;      // the library's refresh, and how often events are judged
    int64_t commitMs = 10000;  // a batch of rows written at most this often
    // [keep]
    int64_t keepRawMs = 48LL * 3600 * 1000;
    int64_t keepMinuteMs = 30LL * 24 * 3600 * 1000;
    int64_t keepHourMs = 2LL * 365 * 24 * 3600 * 1000;
    // [trips]
    int64_t crankWindowMs = 10000;
    double idleAmps = 0.5;
};

// "250ms", "10s", "5m", "48h", "30d", "2y" (a year of 365 days): a whole
// number and its unit, in milliseconds. Nothing for anything else.
std::optional<int64_t> parseDurationMs(std::string_view text);

// Reads the text of a configuration file over the defaults already in
// config. fileName only names the file in the error. On a refusal config is
// left as it was.
bool parseDaemonConfig(std::string_view text, const std::string& fileName, DaemonConfig& config, std::string& error);

// Reads the file at path. A missing file is an error only when required (a
// file named on the command line); the default file may be absent.
bool readDaemonConfig(const std::string& path, bool required, DaemonConfig& config, std::string& error);

} // namespace kivo

#endif
