// kivod's configuration file: what it records, how long it keeps it, how
// it judges trips, and what it tells beyond its database (metrics, a
// broker, hooks). An INI file read through inih, refused whole at the first
// line it cannot take, with "FILE:LINE: " and what was expected there.
#ifndef KIVO_DAEMONCONFIG_H
#define KIVO_DAEMONCONFIG_H

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
    // [metrics]
    std::string metricsListen = "127.0.0.1:9873"; // "off", or an IP literal and port
    // [mqtt], off while the broker is empty
    std::string mqttBroker;         // "HOST" or "HOST:PORT"; the port defaults to 1883, 8883 with a CA file
    std::string mqttNode;           // empty: the host name
    int64_t mqttIntervalMs = 10000; // the retained state every this long
    std::string mqttCaFile;         // TLS when set
    std::string mqttCertFile;       // a client certificate, with its key
    std::string mqttKeyFile;
    std::string mqttCredentials;                 // a file: the user name on its first line, the password on its second
    std::string mqttDiscovery = "homeassistant"; // the discovery topic prefix, or "off"
    int64_t mqttQueue = 1000;                    // events kept while the broker is away
    // [hooks]
    int64_t hookTimeoutMs = 30000;
    // By kind ("ignition-off", "state=RUNNING"): the command's words.
    std::map<std::string, std::vector<std::string>> hooks;
};

struct HostPort {
    std::string host;  // without the brackets of an IPv6 literal
    uint16_t port = 0; // 0: none given
    bool bracketed = false;
};

// "250ms", "10s", "5m", "48h", "30d", "2y" (a year of 365 days): a whole
// number and its unit, in milliseconds. Nothing for anything else.
std::optional<int64_t> parseDurationMs(std::string_view text);

// "127.0.0.1:9873", "[::1]:9873": an IP literal and a port.
std::optional<HostPort> parseListenAddress(std::string_view text);
// "broker.example", "10.0.0.2:8883", "[fd00::1]:1883": a host name or IP
// literal and an optional port.
std::optional<HostPort> parseBrokerAddress(std::string_view text);

// A hook's command as its words: split at spaces and tabs, double quotes
// group words (inside them \" and \\ stand for " and \), nothing else is
// special: no shell, no variables, no wildcards. Empty, with error set for
// an open quote, when there is no command.
std::vector<std::string> splitCommand(std::string_view text, std::string& error);

// Reads the text of a configuration file over the defaults already in
// config. fileName only names the file in the error. On a refusal config is
// left as it was.
bool parseDaemonConfig(std::string_view text, const std::string& fileName, DaemonConfig& config, std::string& error);

// Reads the file at path. A missing file is an error only when required (a
// file named on the command line); the default file may be absent.
bool readDaemonConfig(const std::string& path, bool required, DaemonConfig& config, std::string& error);

} // namespace kivo

#endif
