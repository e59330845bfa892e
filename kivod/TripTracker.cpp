#include "TripTracker.h"

#include "protocol/ModuleState.h"

#include <algorithm>
#include <cmath>

namespace kivo {
namespace {

using State = ModuleState::Value;
constexpr uint16_t kOutputOn = 1u << 8; // ENOUT
constexpr double kMsPerHour = 3600.0 * 1000.0;

// The ignition is on and the module brings the computer up.
bool startingUp(int32_t s)
{
    return s == State::kIgnWait || s == State::kOutOn || s == State::kMobOn || s == State::kRunning;
}

// The ignition went off and the module takes the computer down.
bool shuttingDown(int32_t s) { return s == State::kIgnOffWait || s == State::kMobOff || s == State::kHardOffWait; }

bool inTrip(int32_t s) { return startingUp(s) || shuttingDown(s); }

// Whatever ignition cycle there was has ended: no output, no trip.
bool resting(int32_t s) { return s == State::kInit || s == State::kIdle || s == State::kLowVin; }

bool outputOn(const ModuleSample& s) { return s.outputFlags & kOutputOn; }

bool poweringComputer(const ModuleSample& s) { return outputOn(s) || (inTrip(s.state) && s.state != State::kIgnWait); }

double maxReading(double peak, double value)
{
    if (std::isnan(value))
        return peak;
    return std::isnan(peak) ? value : std::max(peak, value);
}

} // namespace

TripTracker::TripTracker(int64_t crankWindowMs, double idleAmps) : crankWindowMs_(crankWindowMs), idleAmps_(idleAmps) {}

void TripTracker::resume(const Trip& open, bool sameBoot)
{
    resumed_ = open;
    resumedSameBoot_ = sameBoot;
}

TripTracker::Change TripTracker::observe(const ModuleSample& now)
{
    Change change;
    firstPollMs_ = firstPollMs_.value_or(now.at.monoMs);
    if (resumed_) {
        if (resumedSameBoot_ && (inTrip(now.state) || now.state == State::kDumbOn)) {
            trip_ = *resumed_;
            resumed_.reset();
            crankWatched_ = !std::isnan(trip_->crankMinVin) && now.at.monoMs - trip_->start.monoMs <= crankWindowMs_;
            outputSeen_ = poweringComputer(now);
            // What was stored weighs by the time it covered.
            runningMs_ = std::isnan(trip_->averageVin) ? 0 : trip_->durationMs;
            runningVoltMs_ = runningMs_ > 0 ? trip_->averageVin * static_cast<double>(runningMs_) : 0.0;
        } else {
            closeResumed(change);
        }
    }

    const bool seenBefore = last_.has_value();
    if (trip_) {
        take(now);
        const bool lastOn = seenBefore && outputOn(*last_);
        if (seenBefore && shuttingDown(last_->state) && startingUp(now.state)) {
            end(TripEnd::IgnitionBack, now, change);
            start(now, "ignition back", true, change);
        } else if (resting(now.state) && (now.state != State::kLowVin || outputSeen_)) {
            const ModuleSample& before = seenBefore ? *last_ : now;
            end(before.iout > idleAmps_ ? TripEnd::Cut : TripEnd::Clean, now, change);
        } else if (lastOn && !outputOn(now) && outputSeen_) {
            end(last_->iout > idleAmps_ ? TripEnd::Cut : TripEnd::Clean, now, change);
            waitForOutput_ = inTrip(now.state);
        }
    } else if (inTrip(now.state)) {
        if (waitForOutput_ && outputOn(now)) {
            start(now, "output on", false, change);
        } else if (!waitForOutput_) {
            const bool ignitionSeen = seenBefore && resting(last_->state);
            start(now, ignitionSeen ? "ignition on" : "found in a trip", ignitionSeen, change);
        }
    }
    if (!inTrip(now.state))
        waitForOutput_ = false;
    last_ = now;
    return change;
}

TripTracker::Change TripTracker::lose(const Instant& now)
{
    Change change;
    firstPollMs_ = firstPollMs_.value_or(now.monoMs);
    // Right after start the library is still looking for the module.
    if (resumed_ && (!resumedSameBoot_ || now.monoMs - *firstPollMs_ >= kResumeGraceMs))
        closeResumed(change);
    if (trip_ && last_)
        end(TripEnd::ModuleGone, *last_, change);
    last_.reset();
    waitForOutput_ = false;
    return change;
}

void TripTracker::start(const ModuleSample& now, const char* why, bool crank, Change& change)
{
    Trip trip;
    trip.start = trip.end = now.at;
    trip.crankMinVin = crank ? now.vin : NAN;
    trip.peakIout = now.iout;
    trip.peakTemperature = now.temperature;
    trip_ = trip;
    crankWatched_ = crank;
    outputSeen_ = poweringComputer(now);
    runningVoltMs_ = 0.0;
    runningMs_ = 0;
    change.opened = why;
}

void TripTracker::end(TripEnd ending, const ModuleSample& at, Change& change)
{
    trip_->end = at.at;
    trip_->durationMs = std::max<int64_t>(0, at.at.monoMs - trip_->start.monoMs);
    trip_->ending = ending;
    change.ended = trip_;
    change.endedAt = at;
    trip_.reset();
}

void TripTracker::closeResumed(Change& change)
{
    resumed_->ending = TripEnd::ModuleGone;
    change.ended = resumed_;
    change.endedAt = ModuleSample{};
    change.endedAt.at = resumed_->end;
    resumed_.reset();
}

// Adds this poll to the open trip: the stretch since the previous poll to
// the energy (trapezoids of POut) and, if RUNNING at both ends, to the
// average VIn; the peaks; the crank window's lowest VIn.
void TripTracker::take(const ModuleSample& now)
{
    Trip& trip = *trip_;
    if (last_) {
        const int64_t ms = now.at.monoMs - last_->at.monoMs;
        if (ms > 0) {
            trip.energyWh += (last_->pout + now.pout) / 2.0 * static_cast<double>(ms) / kMsPerHour;
            if (last_->state == State::kRunning && now.state == State::kRunning) {
                runningVoltMs_ += (last_->vin + now.vin) / 2.0 * static_cast<double>(ms);
                runningMs_ += ms;
                trip.averageVin = runningVoltMs_ / static_cast<double>(runningMs_);
            }
        }
    }
    if (crankWatched_ && now.at.monoMs - trip.start.monoMs <= crankWindowMs_)
        trip.crankMinVin = std::min(trip.crankMinVin, now.vin);
    trip.peakIout = std::max(trip.peakIout, now.iout);
    trip.peakTemperature = maxReading(trip.peakTemperature, now.temperature);
    outputSeen_ = outputSeen_ || poweringComputer(now);
    trip.end = now.at;
    trip.durationMs = std::max<int64_t>(0, now.at.monoMs - trip.start.monoMs);
}

} // namespace kivo
