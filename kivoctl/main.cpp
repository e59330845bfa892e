// kivoctl: reads and sets the Kivo module from the command line. Each run
// opens the device library, waits for the module, does one job and closes
// the library again.
#include "CommandText.h"
#include "DataLogger.h"
#include "ExitCode.h"
#include "HistoryCommands.h"
#include "ModuleMetrics.h"
#include "ModuleSession.h"
#include "Output.h"
#include "ParameterList.h"
#include "ParameterValue.h"
#include "StatusReport.h"
#include "StopSignals.h"
#include "TimeText.h"
#include "Transfer.h"
#include "Utf8.h"
#include "base/ReplacingFile.h"
#include "kivo/kivolib.h"
#include "parameters/ParameterTable.h"
#include "parameters/SettingsFile.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <optional>
#include <unistd.h>

namespace {

constexpr const char* kExitCodes = R"(Exit status:
  0   done
  1   a value was refused or malformed
  2   no module
  3   a transfer failed (or a restart could not start)
  64  the command line was wrong
  66  no history database, or one that cannot be read (history, trips, events)
  74  an output file or stream could not be written

KIVO_DEVICE picks the library's back end (see kivoctl(1)).)";

struct Assignment {
    std::string name;
    std::string value;
};

int noModule() { return Fail(kExitNoModule, "no module"); }

int printJsonOrText(bool json, const nlohmann::ordered_json& object, const std::string& text)
{
    return Print(json ? object.dump() + "\n" : text) ? kExitDone : PrintFailure();
}

int runStatus(bool json, std::optional<double> watchSeconds)
{
    if (!watchSeconds) {
        ModuleSession session;
        if (!session.WaitForModule()) {
            // Scripts still get the object, with the back end and no readings.
            if (json && !Print(StatusJson(ReadStatus()).dump() + "\n"))
                return PrintFailure();
            return noModule();
        }
        const ModuleStatus status = ReadStatus();
        return printJsonOrText(json, StatusJson(status), StatusText(status));
    }
    StopSignals stop;
    ModuleSession session;
    if (!session.WaitForModule())
        return noModule();
    // A table redrawn in place for a person; JSON lines for anything else.
    const bool table = !json && isatty(STDOUT_FILENO) == 1;
    const long periodNs = static_cast<long>(*watchSeconds * 1e9);
    timespec next{};
    clock_gettime(CLOCK_REALTIME, &next);
    for (;;) {
        const ModuleStatus status = ReadStatus();
        const std::string text = table ? "\033[H\033[2J" + StatusText(status) : StatusJson(status).dump() + "\n";
        if (!Print(text))
            return PrintFailure();
        next.tv_sec += periodNs / 1'000'000'000;
        next.tv_nsec += periodNs % 1'000'000'000;
        if (next.tv_nsec >= 1'000'000'000) {
            next.tv_sec += 1;
            next.tv_nsec -= 1'000'000'000;
        }
        if (stop.WaitUntil(next))
            return kExitDone;
    }
}

int runParams(bool json, bool csv)
{
    ModuleSession session;
    if (!session.WaitForModule())
        return noModule();
    const std::vector<Parameter> parameters = ReadParameters();
    if (csv)
        return Print(ParametersCsv(parameters)) ? kExitDone : PrintFailure();
    return printJsonOrText(json, ParametersJson(parameters), ParametersText(parameters));
}

// The names are the library's own, known without a module, so a wrong one
// is said at once instead of after the wait for a module. A name given
// twice to set is refused: which of its values should win?
int checkNames(const std::vector<std::string>& names, bool once)
{
    const std::vector<Parameter> parameters = ReadParameters();
    int status = kExitDone;
    for (auto name = names.begin(); name != names.end(); ++name) {
        if (!FindParameter(parameters, *name))
            status = Fail(kExitRefused, "no parameter named " + *name);
        else if (once && std::find(names.begin(), name, *name) != name)
            status = Fail(kExitRefused, *name + " is given more than once");
    }
    return status;
}

int runGet(const std::vector<std::string>& names)
{
    if (const int status = checkNames(names, false); status != kExitDone)
        return status;
    ModuleSession session;
    if (!session.WaitForModule())
        return noModule();
    const std::vector<Parameter> parameters = ReadParameters();
    std::string values;
    for (const std::string& name : names)
        values += Latin1ToUtf8(FindParameter(parameters, name)->value) + "\n";
    return Print(values) ? kExitDone : PrintFailure();
}

int runSet(const std::vector<Assignment>& assignments, bool sync)
{
    std::vector<std::string> names;
    for (const Assignment& a : assignments)
        names.push_back(a.name);
    if (const int status = checkNames(names, true); status != kExitDone)
        return status;
    ModuleSession session;
    if (!session.WaitForModule())
        return noModule();
    const std::vector<Parameter> parameters = ReadParameters();
    // Every value goes through the library; if any is refused, the ones
    // taken before it are put back, so nothing changes.
    std::vector<std::pair<int, std::string>> earlier;
    int status = kExitDone;
    for (const Assignment& a : assignments) {
        const Parameter* parameter = FindParameter(parameters, a.name);
        const std::string before = ParameterValue(parameter->index);
        if (!setKIVOVariableData(parameter->index, a.value.c_str())) {
            status = Fail(kExitRefused, a.name + "=" + a.value + " refused (" +
                                            Latin1ToUtf8(kivo::ParameterTable::rangeText(parameter->index)) + ")");
            continue;
        }
        earlier.emplace_back(parameter->index, before);
    }
    if (status != kExitDone) {
        for (auto it = earlier.rbegin(); it != earlier.rend(); ++it)
            setKIVOVariableData(it->first, it->second.c_str());
        return status;
    }
    std::string result;
    if (sync) {
        // Only this run's values go on top of what another program saved meanwhile.
        const TransferResult save = RunSaveOnTop([&] {
            return std::all_of(assignments.begin(), assignments.end(), [&](const Assignment& a) {
                return setKIVOVariableData(FindParameter(parameters, a.name)->index, a.value.c_str());
            });
        });
        if (!save.succeeded)
            return Fail(kExitTransferFailed, save.text);
        // As kivoconf does after a sync by default: the module runs on the
        // new values at once.
        setKIVOCommand1Byte(KIVO_CMD_APPLY_STORED, KIVO_APPLY_KEY);
        // Read back what the module now holds.
        const TransferResult load = RunLoad(false);
        if (!load.succeeded)
            return Fail(kExitTransferFailed,
                        save.text + ", the module has the new values; reading them back failed: " + load.text);
        result = save.text + "\n";
    } else {
        std::fputs("kivoctl: values checked, nothing saved: add --sync to save them to the module\n", stderr);
    }
    for (const Assignment& a : assignments)
        result += a.name + "=" + Latin1ToUtf8(ParameterValue(FindParameter(parameters, a.name)->index)) + "\n";
    return Print(result) ? kExitDone : PrintFailure();
}

int runFileTransfer(bool toFile)
{
    ModuleSession session;
    if (!session.WaitForModule())
        return noModule();
    const TransferResult result = toFile ? RunLoad(true) : RunSave(true);
    // The library's own rule; without XDG_CONFIG_HOME and HOME it has no place.
    const std::string path = kivo::SettingsFile::defaultPath();
    const std::string place = path.empty() ? "(no place: neither XDG_CONFIG_HOME nor HOME is set)" : path;
    if (!result.succeeded && !toFile && result.finalState != KIVO_ERR_NO_MODULE) {
        // The library reads the file the same way: it says where it went wrong.
        kivo::ParameterValues values{};
        std::string fault;
        if (kivo::SettingsFile(path).read(values, &fault) != kivo::SettingsFile::ReadOutcome::Ok)
            return Fail(kExitTransferFailed, result.text + ", settings file " + place + ": " + fault);
    }
    if (!result.succeeded)
        return Fail(kExitTransferFailed, result.text + ", settings file " + place);
    return Print(result.text + ": " + place + "\n") ? kExitDone : PrintFailure();
}

// As kivoconf's export: a fresh load first, and the file replaced only after
// the whole set is written. "-" is standard output.
int runExport(const std::string& fileName)
{
    const bool toStdout = fileName == "-";
    kivo::ReplacingFile file;
    std::string error;
    if (!toStdout && !file.open(fileName, error))
        return Fail(kExitIoError, "cannot write " + fileName + ": " + error);
    ModuleSession session;
    if (!session.WaitForModule())
        return noModule();
    const TransferResult load = RunLoad(false);
    if (!load.succeeded)
        return Fail(kExitTransferFailed, load.text);
    if (toStdout)
        return Print(ParametersCsv(ReadParameters())) ? kExitDone : PrintFailure();
    if (!file.write(ParametersCsv(ReadParameters()), error) || !file.commit(error))
        return Fail(kExitIoError, "cannot write " + fileName + ": " + error);
    return kExitDone;
}

int runRestart(bool bootloader)
{
    ModuleSession session;
    if (!session.WaitForModule())
        return noModule();
    if (!(bootloader ? restartKIVOInBootloaderMode() : restartKIVO()))
        return Fail(kExitTransferFailed, "the module cannot restart now: a transfer or a restart is running");
    return kExitDone;
}

int runSend(const std::vector<unsigned char>& bytes)
{
    ModuleSession session;
    if (!session.WaitForModule())
        return noModule();
    if (!setKIVOCommandBuffer(static_cast<int>(bytes.size()), bytes.data()))
        return noModule();
    return kExitDone;
}

// The options history, trips and events share.
struct RangeArguments {
    std::string since;
    std::string until = "now";
    std::string database;
};

void addRangeOptions(CLI::App* command, RangeArguments& range, const char* since)
{
    command
        ->add_option("--since", range.since,
                     std::string("From a span before now (30m, 2h, 7d, 2w) or a local date and time (2026-12-18 "
                                 "14:00); default ") +
                         since + ".")
        ->type_name("TIME");
    command->add_option("--until", range.until, "Up to TIME (default now).")->type_name("TIME");
    command->add_option("--database", range.database, "Read FILE, not the user's or the system's history database.")
        ->type_name("FILE");
}

// Turns the range's words into times; the exit status when one is wrong.
std::optional<int> readRange(const RangeArguments& range, HistoryOptions& options)
{
    const std::int64_t nowMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    const std::optional<std::int64_t> from = ParseTimeArgument(range.since, nowMs);
    const std::optional<std::int64_t> to = ParseTimeArgument(range.until, nowMs);
    for (const auto& [name, text, time] : {std::tuple{"--since", range.since, from}, {"--until", range.until, to}}) {
        if (!time)
            return Fail(kExitUsage, std::string(name) + ": " + text +
                                        " is neither a span before now (30m, 2h, 7d, 2w) nor a date and time "
                                        "(2026-12-18, 2026-12-18 14:00, 2026-12-18T14:00:05+01:00)");
    }
    // A follower has no end.
    if (!options.follow && *from >= *to)
        return Fail(kExitUsage, "--since " + range.since + " is not before --until " + range.until);
    options.fromMs = *from;
    options.toMs = *to;
    options.database = range.database;
    return std::nullopt;
}

std::string joined(const std::vector<std::string>& words)
{
    std::string text;
    for (const std::string& word : words)
        text += (text.empty() ? "" : " ") + word;
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    // A reader that goes away is seen as a failed write, not a signal.
    std::signal(SIGPIPE, SIG_IGN);

    CLI::App app{"kivoctl: reads and sets the Kivo power-supply module from the command line.", "kivoctl"};
    app.require_subcommand(1);
    app.footer(kExitCodes);
    app.set_version_flag("--version", std::string("kivoctl ") + KIVOCTL_VERSION);

    bool json = false;
    bool csv = false;
    auto* status = app.add_subcommand("status", "Readings, mode, state, flags and timers.");
    status->add_flag("--json", json, "One JSON object instead of a table.");
    std::string watch;
    auto* watchOption =
        status->add_option("--watch", watch, "Repeat every SECONDS (default 1) until interrupted.")->expected(0, 1);
    watchOption->type_name("[SECONDS]");

    auto* params = app.add_subcommand("params", "Every parameter with value, unit, range and description.");
    auto* paramsJson = params->add_flag("--json", json, "A JSON array.");
    params->add_flag("--csv", csv, "The lines of kivoconf's CSV export.")->excludes(paramsJson);

    std::vector<std::string> names;
    auto* get = app.add_subcommand("get", "Print the values of the named parameters, one a line.");
    get->add_option("NAME", names, "Parameter names.")->required();

    std::vector<std::string> assignments;
    bool sync = false;
    auto* set = app.add_subcommand("set", "Check parameter values; with --sync save them to the module.");
    set->add_option("NAME=VALUE", assignments, "Parameters and their new values.")->required();
    set->add_flag("--sync", sync, "Save the parameters to the module.");

    app.add_subcommand("save-file", "Copy the module's parameters to the library's settings file.");
    app.add_subcommand("load-file", "Copy the library's settings file to the module.");

    std::string exportFile;
    auto* exportCommand = app.add_subcommand("export", "Write the parameters to a CSV file as kivoconf does.");
    exportCommand->add_option("FILE", exportFile, "The CSV file, replaced only after a complete write; - for stdout.")
        ->required();

    std::string interval = "1";
    LogOptions logOptions;
    std::string timestamps = "kivoconf";
    auto* log = app.add_subcommand("log", "Log the readings as CSV until interrupted.");
    log->add_option("--interval", interval, "Whole seconds between rows (default 1).")->type_name("SECONDS");
    log->add_option("--output", logOptions.fileName,
                    "Log to FILE (never overwritten; FILE-2.csv... instead) and not stdout.")
        ->type_name("FILE");
    log->add_option("--timestamps", timestamps,
                    "kivoconf (default): kivoconf's columns; iso: an ISO 8601 time with its zone first.")
        ->check(CLI::IsMember({"kivoconf", "iso"}))
        ->type_name("FORMAT");
    log->add_flag("--wait", logOptions.wait, "Wait for a module as long as it takes, not three seconds.");

    bool bootloader = false;
    auto* restart = app.add_subcommand("restart", "Restart the module.");
    restart->add_flag("--bootloader", bootloader, "Restart into the bootloader.");

    std::vector<std::string> hex;
    auto* send = app.add_subcommand("send", "Send raw debug bytes (at most 256).");
    send->add_option("HEX", hex, "Bytes as two hexadecimal digits each, one blank, ':', ',' or '-' between two.")
        ->required();

    app.add_subcommand("metrics", "The live state in the Prometheus text format.");

    // The recorder's database: these never open the device library.
    HistoryOptions historyOptions;
    RangeArguments range;
    std::string step;
    auto* history = app.add_subcommand("history", "The readings kivod recorded, raw or per minute or hour.");
    addRangeOptions(history, range, "1h");
    history->add_option("--step", step, "raw, 1m or 1h (default the finest the database keeps back to --since).")
        ->check(CLI::IsMember({"raw", "1m", "1h"}))
        ->type_name("STEP");
    auto* historyCsv = history->add_flag("--csv", csv, "CSV with a header line instead of a table.");
    history->add_flag("--json", json, "One JSON object a line instead of a table.")->excludes(historyCsv);

    auto* trips = app.add_subcommand("trips", "The trips kivod recorded, one per ignition cycle, and how each ended.");
    addRangeOptions(trips, range, "7d");
    trips->add_flag("--json", json, "One JSON object a line instead of a table.");

    auto* events = app.add_subcommand("events", "The events kivod recorded, one a line.");
    addRangeOptions(events, range, "24h");
    events->add_flag("--json", json, "One JSON object a line.");
    events->add_flag("--follow", historyOptions.follow, "Then print new events as kivod records them, until stopped.")
        ->excludes(events->get_option("--until"));

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        return Fail(kExitUsage, std::string(e.what()) + " (kivoctl --help lists the commands)");
    }

    const CLI::App* command = app.get_subcommands().front();
    const std::string name = command->get_name();
    if (name == "status") {
        std::optional<double> seconds;
        if (watchOption->count() > 0) {
            seconds = 1.0;
            if (!watch.empty()) {
                char* end = nullptr;
                seconds = std::strtod(watch.c_str(), &end);
                if (*end != '\0' || !(*seconds >= 0.1 && *seconds <= 86400))
                    return Fail(kExitUsage, "--watch: " + watch + " is not a number of seconds from 0.1 to 86400");
            }
        }
        return runStatus(json, seconds);
    }
    if (name == "params")
        return runParams(json, csv);
    if (name == "get")
        return runGet(names);
    if (name == "set") {
        std::vector<Assignment> parsed;
        for (const std::string& a : assignments) {
            const size_t equals = a.find('=');
            if (equals == std::string::npos || equals == 0)
                return Fail(kExitUsage, "\"" + a + "\" is not NAME=VALUE");
            parsed.push_back({a.substr(0, equals), a.substr(equals + 1)});
        }
        return runSet(parsed, sync);
    }
    if (name == "save-file" || name == "load-file")
        return runFileTransfer(name == "save-file");
    if (name == "export")
        return runExport(exportFile);
    if (name == "log") {
        // The rows' Sec column and the file's times step in whole seconds.
        char* end = nullptr;
        const long seconds = std::strtol(interval.c_str(), &end, 10);
        if (interval.empty() || *end != '\0' || seconds < 1 || seconds > 86400)
            return Fail(kExitUsage, "--interval: " + interval + " is not a whole number of seconds from 1 to 86400");
        logOptions.intervalSeconds = static_cast<int>(seconds);
        logOptions.isoTimes = timestamps == "iso";
        return RunDataLog(logOptions);
    }
    if (name == "history" || name == "trips" || name == "events") {
        if (range.since.empty())
            range.since = name == "history" ? "1h" : name == "trips" ? "7d" : "24h";
        if (const std::optional<int> wrong = readRange(range, historyOptions))
            return *wrong;
        historyOptions.format = json  ? HistoryOptions::Format::Json
                                : csv ? HistoryOptions::Format::Csv
                                      : HistoryOptions::Format::Table;
        if (name == "events")
            return RunEvents(historyOptions);
        if (name == "trips")
            return RunTrips(historyOptions);
        if (!step.empty())
            historyOptions.step = step == "raw"  ? kivo::HistoryStep::Raw
                                  : step == "1m" ? kivo::HistoryStep::Minute
                                                 : kivo::HistoryStep::Hour;
        return RunHistory(historyOptions);
    }
    if (name == "restart")
        return runRestart(bootloader);
    if (name == "send") {
        // Strictly, unlike the debug console: a slip in a script must not
        // send other bytes than it names.
        std::string error;
        const std::optional<std::vector<unsigned char>> bytes = ParseStrictCommandBytes(joined(hex), error);
        if (!bytes)
            return Fail(kExitRefused, "send: " + error);
        if (bytes->size() > KIVO_COMMAND_BUFFER_SIZE)
            return Fail(kExitRefused, std::to_string(bytes->size()) + " bytes are too many for one command: at most " +
                                          std::to_string(KIVO_COMMAND_BUFFER_SIZE));
        return runSend(*bytes);
    }
    // metrics: a vehicle without its module is worth a sample too.
    ModuleSession session;
    const bool present = session.WaitForModule();
    if (!Print(MetricsText(ReadStatus())))
        return PrintFailure();
    return present ? kExitDone : noModule();
}
