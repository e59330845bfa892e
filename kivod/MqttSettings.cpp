#include "MqttSettings.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sys/stat.h>

namespace kivo {

std::string MqttSettings::brokerName() const
{
    const bool v6 = host.find(':') != std::string::npos;
    return (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

bool readMqttCredentials(const std::string& path, std::string& user, std::string& password, std::string& error)
{
    struct stat info {};
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        error = "[mqtt] credentials " + path + ": " + (S_ISDIR(info.st_mode) ? "a folder" : std::strerror(errno));
        return false;
    }
    // As with a private key: a password every user may read is no secret.
    if (info.st_mode & S_IROTH) {
        error = path + ": every user may read the MQTT password; allow only its owner and group (chmod o-r)";
        return false;
    }
    std::ifstream file(path);
    if (!file || !std::getline(file, user)) {
        error = path + ": cannot read the MQTT user name (the first line)";
        return false;
    }
    if (!std::getline(file, password))
        password.clear();
    for (std::string* line : {&user, &password}) {
        if (!line->empty() && line->back() == '\r')
            line->pop_back();
    }
    if (user.empty()) {
        error = path + ": the first line, the MQTT user name, is empty";
        return false;
    }
    return true;
}

bool checkTlsFile(const std::string& path, TlsFile kind, const char* setting, std::string& error)
{
    const std::string where = std::string("[mqtt] ") + setting + " " + path + ": ";
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        error = where + std::strerror(errno);
        return false;
    }
    std::ifstream file(path, std::ios::binary);
    if (!S_ISREG(info.st_mode) || !file) {
        error = where + (S_ISREG(info.st_mode) ? std::strerror(errno) : "not a file");
        return false;
    }
    // PEM files are a few kilobytes; a CA bundle may be some hundreds.
    constexpr std::streamsize kMaxBytes = 4 << 20;
    std::string text(static_cast<size_t>(std::min<std::streamsize>(info.st_size, kMaxBytes)), '\0');
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<size_t>(file.gcount()));
    const bool key = kind == TlsFile::Key;
    const bool found =
        key ? text.find("-----BEGIN ") != std::string::npos && text.find("PRIVATE KEY-----") != std::string::npos
            : text.find("-----BEGIN CERTIFICATE-----") != std::string::npos;
    if (!found) {
        error = where + (key ? "no private key in PEM form" : "no certificate in PEM form");
        return false;
    }
    if (key && (text.find("ENCRYPTED") != std::string::npos)) {
        error = where +
                "the key has a passphrase, which kivod cannot type; store it without one "
                "(openssl pkey -in KEY -out PLAIN-KEY) and keep it readable by kivod alone";
        return false;
    }
    return true;
}

bool makeMqttSettings(const DaemonConfig& config, const std::string& hostName, MqttSettings& settings,
                      std::string& error)
{
    const HostPort broker = parseBrokerAddress(config.mqttBroker).value_or(HostPort{});
    settings.host = broker.host;
    settings.port = broker.port != 0 ? broker.port : config.mqttCaFile.empty() ? 1883 : 8883;
    if (config.mqttCertFile.empty() != config.mqttKeyFile.empty()) {
        error = "[mqtt] cert-file and key-file: give both or neither";
        return false;
    }
    if (!config.mqttCertFile.empty() && config.mqttCaFile.empty()) {
        error = "[mqtt] cert-file: a client certificate needs TLS, which ca-file switches on";
        return false;
    }
    settings.node = config.mqttNode;
    if (settings.node.empty()) {
        for (const char c : hostName)
            settings.node += std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' ? c : '_';
        if (settings.node.empty()) {
            error = "[mqtt] node: the host name is empty; name the node";
            return false;
        }
    }
    settings.intervalMs = config.mqttIntervalMs;
    settings.caFile = config.mqttCaFile;
    settings.certFile = config.mqttCertFile;
    settings.keyFile = config.mqttKeyFile;
    settings.discoveryPrefix = config.mqttDiscovery == "off" ? std::string() : config.mqttDiscovery;
    settings.queue = config.mqttQueue;
    if (!config.mqttCredentials.empty())
        return readMqttCredentials(config.mqttCredentials, settings.user, settings.password, error);
    return true;
}

} // namespace kivo
