// kivod: records the module's history, trips and events into an SQLite
// database, as a systemd user or system service or by hand. A libkivo
// client like the others: it never keeps the module from them.
#include "DaemonConfig.h"
#include "DaemonMetrics.h"
#include "HistoryPaths.h"
#include "HistoryWriter.h"
#include "HookRunner.h"
#include "Journal.h"
#include "MqttPublisher.h"
#include "RecordLoop.h"
#include "ServiceNotifier.h"
#include "kivo/kivolib.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <string>
#include <unistd.h>

namespace {

enum ExitCode : int {
    kExitStopped = 0,
    kExitNoDatabase = 1, // the history database refused, not opened, or the last records not stored
    kExitUsage = 64,     // as sysexits.h: command line usage error
    kExitConfig = 78     // as sysexits.h: configuration error
};

constexpr const char* kExitCodes = R"(Exit status:
  0   stopped by SIGTERM or SIGINT, the last records stored
  1   the history database could not be opened or was refused, or the
      last records could not be stored at the stop
  64  the command line was wrong
  78  the configuration file, or a file it names, was refused, or
      KIVO_DEVICE names no module

Files and everything else: kivod(8).)";

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// systemd's StateDirectory= sets STATE_DIRECTORY (a list when it names
// several): the system service. Empty: a user's kivod.
std::string stateDirectory()
{
    const std::string list = environment("STATE_DIRECTORY");
    return list.substr(0, list.find(':'));
}

std::string defaultConfigPath(bool system)
{
    if (system)
        return KIVOD_SYSCONFDIR "/kivo/kivod.conf";
    const std::string config = environment("XDG_CONFIG_HOME");
    if (!config.empty() && config[0] == '/')
        return config + "/kivo/kivod.conf";
    return environment("HOME") + "/.config/kivo/kivod.conf";
}

// CLI11's range check would call 1.5 "not in range 1 to 60".
const CLI::Validator wholeSeconds(
    [](std::string& text) {
        int value = 0;
        const char* end = text.data() + text.size();
        const auto [stop, failed] = std::from_chars(text.data(), end, value);
        if (failed != std::errc() || stop != end || value < 1 || value > 60)
            return "expected a whole number of seconds from 1 to 60, not \"" + text + "\"";
        return std::string();
    },
    "");

const CLI::Validator listenAddress(
    [](std::string& text) {
        if (text == "off" || kivo::parseListenAddress(text))
            return std::string();
        return "expected \"off\" or an IP address and port, such as 127.0.0.1:9873 or [::1]:9873, not \"" + text + "\"";
    },
    "");

int fail(int code, const std::string& message)
{
    kivo::journalLine(kivo::Priority::Error, message);
    return code;
}

} // namespace

int main(int argc, char** argv)
{
    CLI::App app{"kivod: records the Kivo module's history, trips and events.", "kivod"};
    app.footer(kExitCodes);
    app.set_version_flag("--version", std::string("kivod ") + KIVOD_VERSION);
    std::string configPath;
    std::string databasePath;
    std::optional<int> intervalSeconds;
    std::optional<std::string> listen;
    app.add_option("--config", configPath, "Configuration file (default: kivod.conf, see kivod(8))")->type_name("FILE");
    app.add_option("--database", databasePath, "History database (default: history.db in the state folder)")
        ->type_name("FILE");
    app.add_option("--interval", intervalSeconds, "Store a sample every SECONDS, 1 to 60 (default 1)")
        ->type_name("SECONDS")
        ->check(wholeSeconds);
    app.add_option("--listen", listen, "Serve /metrics on ADDR:PORT, or \"off\" (default 127.0.0.1:9873)")
        ->type_name("ADDR:PORT")
        ->check(listenAddress);
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        return fail(kExitUsage, std::string(e.what()) + " (kivod --help lists the options)");
    }

    const std::string state = stateDirectory();
    const bool system = !state.empty();
    kivo::DaemonConfig config;
    std::string error;
    const bool named = !configPath.empty();
    if (!kivo::readDaemonConfig(named ? configPath : defaultConfigPath(system), named, config, error))
        return fail(kExitConfig, error);
    if (intervalSeconds)
        config.intervalMs = *intervalSeconds * 1000LL;
    if (listen)
        config.metricsListen = *listen;

    // Blocked before the library starts its thread, which inherits the mask,
    // so only the loop's wait takes them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    if (databasePath.empty())
        databasePath = system ? state + "/history.db" : kivo::userDatabasePath();
    const kivo::Retention keep{config.keepRawMs, config.keepMinuteMs, config.keepHourMs};
    std::unique_ptr<kivo::HistoryWriter> writer = kivo::HistoryWriter::open(databasePath, keep, error);
    if (!writer)
        return fail(kExitNoDatabase, error);

    std::unique_ptr<kivo::MqttPublisher> mqtt;
    if (!config.mqttBroker.empty()) {
        char host[256] = "";
        gethostname(host, sizeof host - 1);
        kivo::MqttSettings settings;
        if (!kivo::makeMqttSettings(config, host, settings, error) ||
            !(mqtt = kivo::MqttPublisher::start(settings, error)))
            return fail(kExitConfig, error);
    }

    const kivo::LoopSettings loopSettings{config.pollMs, config.commitMs, databasePath};
    const kivo::RecorderSettings recorderSettings{config.intervalMs, config.crankWindowMs, config.idleAmps};
    if (!kivoOpenDeviceHandler(static_cast<int>(config.pollMs)))
        return fail(kExitConfig, "KIVO_DEVICE names no usable module (see kivo-device(7))");
    // Prometheus's page, served on a thread of its own (kivod(8), PROMETHEUS).
    std::optional<kivo::DaemonMetrics> metrics;
    if (config.metricsListen != "off") {
        metrics.emplace(KIVOD_VERSION);
        metrics->serve(config.metricsListen);
    }
    bool stored = false;
    {
        kivo::ServiceNotifier notifier;
        // Hooks run on a thread of their own; its end stops the runs under way.
        std::unique_ptr<kivo::HookRunner> hooks;
        if (!config.hooks.empty())
            hooks = std::make_unique<kivo::HookRunner>(config.hooks, config.hookTimeoutMs);
        kivo::RecordLoop loop(*writer, recorderSettings, loopSettings);
        if (mqtt)
            loop.addObserver(*mqtt);
        if (metrics)
            loop.addObserver(*metrics);
        if (hooks)
            loop.addObserver(*hooks);
        stored = loop.run(stopSignals, notifier);
    }
    kivoCloseDeviceHandler();
    return stored ? kExitStopped : kExitNoDatabase;
}
