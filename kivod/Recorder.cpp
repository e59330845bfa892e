#include "Recorder.h"

namespace kivo {
namespace {

constexpr uint8_t kNoModule = 0;
constexpr uint8_t kRestarting = 4;

} // namespace

Recorder::Recorder(const RecorderSettings& settings, RecordSink& sink)
    : settings_(settings), sink_(sink), trips_(settings.crankWindowMs, settings.idleAmps)
{
}

void Recorder::resume(const Trip& open, bool sameBoot) { trips_.resume(open, sameBoot); }

void Recorder::poll(const ModuleSample& now, const ModuleLimits& limits)
{
    if (!lastPoll_)
        add(EventKind::RecorderStart, now);
    lastPoll_ = now;
    for (const Event& event : events_.observe(now, limits))
        sink_.addEvent(event);

    // A restarting module's readings are its last ones: nothing to judge.
    if (now.connection == kRestarting)
        return;
    const bool read = now.connection != kNoModule;
    TripTracker::Change change = read ? trips_.observe(now) : trips_.lose(now.at);
    if (change.ended) {
        sink_.updateTrip(*change.ended);
        add(EventKind::TripEnd, change.endedAt, tripEndName(change.ended->ending));
    }
    if (change.opened) {
        sink_.updateTrip(*trips_.open());
        add(EventKind::TripStart, now, change.opened);
    }
    if (read)
        sample(now, change.opened != nullptr);
    else
        nextSampleMs_.reset();
}

void Recorder::stop(const Instant& now)
{
    ModuleSample last = lastPoll_.value_or(ModuleSample{});
    last.at = now;
    add(EventKind::RecorderStop, last);
    if (Trip* trip = trips_.open())
        sink_.updateTrip(*trip);
}

void Recorder::add(EventKind kind, const ModuleSample& at, std::string detail)
{
    sink_.addEvent(Event{kind, at, std::move(detail)});
}

// On the monotonic clock, one every interval from the module's arrival; an
// open trip's row is brought up to date with it.
void Recorder::sample(const ModuleSample& now, bool tripStored)
{
    if (nextSampleMs_ && now.at.monoMs < *nextSampleMs_)
        return;
    sink_.addSample(now);
    nextSampleMs_ =
        nextSampleMs_ ? *nextSampleMs_ + settings_.sampleIntervalMs : now.at.monoMs + settings_.sampleIntervalMs;
    if (*nextSampleMs_ <= now.at.monoMs)
        nextSampleMs_ = now.at.monoMs + settings_.sampleIntervalMs; // a stalled poll: no burst to catch up
    Trip* trip = trips_.open();
    if (trip && !tripStored)
        sink_.updateTrip(*trip);
}

} // namespace kivo
