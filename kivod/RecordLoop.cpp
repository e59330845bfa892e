#include "RecordLoop.h"

#include "Journal.h"
#include "kivo/kivolib.h"

#include <cerrno>
#include <ctime>

namespace kivo {
namespace {

constexpr int64_t kMaintainMs = 60 * 1000;

int64_t clockMs(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

// Boot time rather than plain monotonic time, so a suspended car PC's pause
// counts in trip durations as the time it was.
Instant now() { return Instant{clockMs(CLOCK_REALTIME), clockMs(CLOCK_BOOTTIME)}; }

// Waits up to ms for a stop signal; true when one came.
bool stopSignalWithin(const sigset_t& signals, int64_t ms)
{
    if (ms < 0)
        ms = 0;
    const timespec wait{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1'000'000};
    return sigtimedwait(&signals, nullptr, &wait) > 0;
}

} // namespace

RecordLoop::RecordLoop(HistoryWriter& writer, const RecorderSettings& recorder, const LoopSettings& settings)
    : writer_(writer), settings_(settings), counter_(writer), observing_(counter_, observers_),
      recorder_(recorder, observing_)
{
    if (const std::optional<Trip> open = writer_.openTrip())
        recorder_.resume(*open, writer_.openTripThisBoot());
}

bool RecordLoop::run(const sigset_t& stopSignals, ServiceNotifier& notifier)
{
    notifier.ready(statusText());
    const int64_t start = now().monoMs;
    int64_t nextPoll = start;
    int64_t lastCommit = start;
    int64_t lastMaintain = start - kMaintainMs;
    for (;;) {
        const Instant at = now();
        const ModuleSample sample = reader_.read(at);
        connected_ = sample.connection != KIVO_DISCONNECTED;
        recorder_.poll(sample, reader_.limits());
        for (RecordObserver* observer : observers_)
            observer->polled(reader_.status(), sample);
        // maintain() commits first: the batch goes through commit() here, so
        // a failure is reported and the count stays right.
        const bool maintainDue = at.monoMs - lastMaintain >= kMaintainMs;
        if (maintainDue || at.monoMs - lastCommit >= settings_.commitMs) {
            commit();
            lastCommit = at.monoMs;
        }
        if (maintainDue) {
            writer_.maintain(at);
            lastMaintain = at.monoMs;
        }
        notifier.status(statusText());
        notifier.keepAlive(at.monoMs);

        // A poll late by more than a period (a suspend, a busy machine)
        // starts the rhythm again instead of catching up in a burst.
        nextPoll += settings_.pollMs;
        const int64_t afterPoll = now().monoMs;
        if (nextPoll < afterPoll - settings_.pollMs)
            nextPoll = afterPoll;
        if (stopSignalWithin(stopSignals, nextPoll - afterPoll))
            break;
    }
    notifier.stopping();
    recorder_.stop(now());
    return commit();
}

bool RecordLoop::commit()
{
    const bool stored = writer_.commit();
    counter_.committed(stored);
    if (!stored && !storeFailing_)
        journalLine(Priority::Error,
                    "cannot store the history: " + writer_.lastError() + "; dropping records until it can again");
    if (stored && storeFailing_)
        journalLine(Priority::Notice, "storing the history again in " + settings_.databasePath);
    storeFailing_ = !stored;
    return stored;
}

std::string RecordLoop::statusText() const
{
    std::string text = connected_ ? std::string("module connected (") + kivoDeviceBackend() + ")" : "no module";
    text += ", " + std::to_string(counter_.stored()) + " samples stored in " + settings_.databasePath;
    if (storeFailing_)
        text += ", not storing: " + writer_.lastError();
    for (const RecordObserver* observer : observers_) {
        if (const std::string more = observer->statusText(); !more.empty())
            text += ", " + more;
    }
    return text;
}

} // namespace kivo
