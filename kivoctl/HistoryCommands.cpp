#include "HistoryCommands.h"

#include "EventReport.h"
#include "ExitCode.h"
#include "HistoryPaths.h"
#include "HistoryReport.h"
#include "Output.h"
#include "StopSignals.h"
#include "TimeText.h"
#include "TripReport.h"

#include <cerrno>
#include <limits>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using kivo::HistoryReader;
using kivo::HistoryStep;

// kivod commits every few seconds: a follower that asks once a second
// shows each batch soon and costs the disk nothing.
constexpr long kFollowPeriodMs = 1000;

bool exists(const std::string& path)
{
    struct stat info {};
    return !path.empty() && ::stat(path.c_str(), &info) == 0;
}

std::optional<HistoryReader> openDatabase(const std::string& given, int& status)
{
    std::string path = given;
    if (path.empty()) {
        const std::string user = kivo::userDatabasePath();
        path = exists(user) ? user : kivo::systemDatabasePath();
        if (!exists(path)) {
            const std::string where = user.empty() ? path +
                                                         " does not exist (and without XDG_STATE_HOME or HOME "
                                                         "there is no user's database)"
                                                   : "neither " + user + " nor " + path + " exists";
            status = Fail(kExitNoInput, "no history database: " + where + "; kivod makes one when it runs");
            return std::nullopt;
        }
    }
    std::string error;
    std::optional<HistoryReader> reader = HistoryReader::open(path, error);
    if (!reader)
        status = Fail(kExitNoInput, error);
    return reader;
}

std::string span(const HistoryOptions& options)
{
    return LocalIsoTime(options.fromMs) + " and " + LocalIsoTime(options.toMs);
}

// True when the reader of standard output went away, so a follower that has
// nothing to write yet still ends.
bool outputClosed()
{
    pollfd out{STDOUT_FILENO, 0, 0};
    return ::poll(&out, 1, 0) == 1 && (out.revents & (POLLERR | POLLHUP)) != 0;
}

} // namespace

int RunHistory(const HistoryOptions& options)
{
    int status = kExitDone;
    const std::optional<HistoryReader> reader = openDatabase(options.database, status);
    if (!reader)
        return status;
    const HistoryStep finest = reader->chooseStep(options.fromMs, options.toMs);
    if (options.step && *options.step < finest)
        return Fail(kExitRefused, std::string("--step ") + StepWord(*options.step) + ": the database keeps from " +
                                      LocalIsoTime(options.fromMs) + " on only a row every " +
                                      (finest == HistoryStep::Minute ? "minute (--step 1m)" : "hour (--step 1h)") +
                                      "; ask for that step or a later --since");
    const HistoryStep step = options.step.value_or(finest);
    const std::vector<kivo::HistoryRow> rows = reader->history(options.fromMs, options.toMs, step);
    if (!reader->lastError().empty())
        return Fail(kExitNoInput, reader->lastError());
    std::string text;
    switch (options.format) {
    case HistoryOptions::Format::Table:
        text = rows.empty() ? "no readings between " + span(options) + "\n" : HistoryTable(rows, step);
        break;
    case HistoryOptions::Format::Csv:
        text = HistoryCsv(rows, step);
        break;
    case HistoryOptions::Format::Json:
        text = HistoryJsonLines(rows, step);
        break;
    }
    return Print(text) ? kExitDone : PrintFailure();
}

int RunTrips(const HistoryOptions& options)
{
    int status = kExitDone;
    const std::optional<HistoryReader> reader = openDatabase(options.database, status);
    if (!reader)
        return status;
    const std::vector<kivo::Trip> trips = reader->trips(options.fromMs, options.toMs);
    if (!reader->lastError().empty())
        return Fail(kExitNoInput, reader->lastError());
    std::string text;
    if (options.format == HistoryOptions::Format::Json)
        text = TripJsonLines(trips);
    else
        text = trips.empty() ? "no trips between " + span(options) + "\n" : TripTable(trips);
    return Print(text) ? kExitDone : PrintFailure();
}

int RunEvents(const HistoryOptions& options)
{
    // Before the database is read, so that only the wait below takes the
    // signals; a single listing leaves them alone.
    std::optional<StopSignals> stop;
    if (options.follow)
        stop.emplace();
    int status = kExitDone;
    const std::optional<HistoryReader> reader = openDatabase(options.database, status);
    if (!reader)
        return status;
    const bool json = options.format == HistoryOptions::Format::Json;
    const std::int64_t toMs = options.follow ? std::numeric_limits<std::int64_t>::max() : options.toMs;
    std::int64_t lastId = 0;
    const auto print = [&](const std::vector<kivo::StoredEvent>& events) {
        std::string text;
        for (const kivo::StoredEvent& event : events) {
            text += json ? EventJsonLine(event) : EventLine(event);
            lastId = event.id;
        }
        return text.empty() || Print(text);
    };
    const std::vector<kivo::StoredEvent> first = reader->events(options.fromMs, toMs);
    if (!reader->lastError().empty())
        return Fail(kExitNoInput, reader->lastError());
    if (!options.follow && first.empty() && !json)
        return Print("no events between " + span(options) + "\n") ? kExitDone : PrintFailure();
    if (!print(first))
        return PrintFailure();
    if (!options.follow)
        return kExitDone;
    timespec next{};
    clock_gettime(CLOCK_REALTIME, &next);
    for (;;) {
        next.tv_nsec += kFollowPeriodMs * 1'000'000;
        next.tv_sec += next.tv_nsec / 1'000'000'000;
        next.tv_nsec %= 1'000'000'000;
        if (stop->WaitUntil(next))
            return kExitDone;
        if (outputClosed())
            return PrintFailure(EPIPE);
        const std::vector<kivo::StoredEvent> more = reader->events(options.fromMs, toMs, lastId);
        if (!reader->lastError().empty())
            return Fail(kExitNoInput, reader->lastError());
        if (!print(more))
            return PrintFailure();
    }
}
