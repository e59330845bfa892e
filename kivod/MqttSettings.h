// What kivod's MQTT publisher needs from the [mqtt] section, made ready at
// start: the broker split into host and port, the node named, the user name
// and password read from the credentials file.
#ifndef KIVO_MQTTSETTINGS_H
#define KIVO_MQTTSETTINGS_H

#include "DaemonConfig.h"

#include <cstdint>
#include <string>

namespace kivo {

struct MqttSettings {
    std::string host;
    int port = 1883;
    std::string node; // the topics' second level: kivo/<node>/...
    int64_t intervalMs = 10000;
    std::string caFile;   // empty: no TLS
    std::string certFile; // with keyFile, or both empty
    std::string keyFile;
    std::string user; // empty: none sent
    std::string password;
    std::string discoveryPrefix; // empty: no discovery
    int64_t queue = 1000;

    std::string topic(const char* leaf) const { return "kivo/" + node + "/" + leaf; }
    std::string brokerName() const;
};

// Fills settings from the configuration (its broker already checked);
// hostName stands in for an empty node, with what a topic level cannot hold
// made '_'. False, with the error, for a certificate without its key or
// without TLS, or a credentials file that cannot be used.
bool makeMqttSettings(const DaemonConfig& config, const std::string& hostName, MqttSettings& settings,
                      std::string& error);

// The credentials file: the user name on the first line, the password on the
// second. Refused when others than its owner and group may read it.
bool readMqttCredentials(const std::string& path, std::string& user, std::string& password, std::string& error);

enum class TlsFile { Authority, Certificate, Key };

// Checks at start what the TLS library would only find at each connection:
// a readable PEM file of the kind, and a key without a passphrase, which a
// service has no one to type. setting names the key in the error.
bool checkTlsFile(const std::string& path, TlsFile kind, const char* setting, std::string& error);

} // namespace kivo

#endif
