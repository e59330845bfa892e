#include "Recorder.h"

#include <cmath>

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
    const Trip* before = trips_.open();
    const double crankMinBefore = before ? before->crankMinVin : NAN;
    TripTracker::Change change = read ? trips_.observe(now) : trips_.lose(now.at);
    if (change.ended) {
        sink_.updateTrip(*change.ended);
        add(EventKind::TripEnd, change.endedAt, tripEndName(change.ended->ending));
    }
    if (change.opened) {
        sink_.updateTrip(*trips_.open());
        add(EventKind::TripStart, now, change.opened);
    }
    if (!read) {
        nextSampleMs_.reset();
        return;
    }
    // A crank dip lasts less than a sample interval: each new lowest VIn of
    // the crank window is kept too, so the history shows the dip where it was.
    const Trip* trip = trips_.open();
    const bool crankLow = trip && !change.ended && trip->crankMinVin == now.vin &&
                          (std::isnan(crankMinBefore) || now.vin < crankMinBefore);
    sample(now, change.opened != nullptr, crankLow);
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

// On the monotonic clock, one every interval from the module's arrival, and
// one out of turn at a new crank low; an open trip's row is brought up to
// date with those on the grid.
void Recorder::sample(const ModuleSample& now, bool tripStored, bool crankLow)
{
    if (nextSampleMs_ && now.at.monoMs < *nextSampleMs_) {
        if (crankLow)
            sink_.addSample(now);
        return;
    }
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
