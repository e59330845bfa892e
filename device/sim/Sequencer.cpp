/*
 * Runs the module's power sequence as a state machine driven by elapsed time. step() first
 * debounces input voltage and ignition into believed levels, then sequence() advances the current
 * state's timer and decides on a transition from those levels. enter() makes the state changes
 * after reset and clears the timers the new state depends on, so a change that sets state_
 * directly would leave old times behind. Timers are kept in milliseconds throughout.
 */
#include "sim/Sequencer.h"

#include <algorithm>

namespace kivo {
namespace {

constexpr int32_t kMsPerSecond = 1000;
constexpr int32_t kMaxEdgeAgeMs = 1 << 30;  // past every delay, short of overflow

// The timers that timer() reports in whole seconds, rounded down: 2500 ms reads as 2.
bool secondsTimer(int index) {
    return index == Sequencer::kIgnToOutTimer || index == Sequencer::kThumpTimer ||
           index == Sequencer::kIgnOffToMobTimer || index == Sequencer::kHardOffTimer ||
           index == Sequencer::kIgnCancelTimer;
}

// Counts how long raw differs from the believed level; flips it after limitMs.
bool debounced(bool believed, bool raw, int32_t ms, int32_t limitMs, int32_t& counter) {
    if (raw == believed) {
        counter = 0;
        return believed;
    }
    counter += ms;
    // With a limit of 100 ms and steps of 40 ms the level flips on the third differing step, at
    // 120 ms; one agreeing step in between starts the count again.
    if (counter < limitMs) return believed;
    counter = 0;
    return raw;
}

}  // namespace

Sequencer::Sequencer() { reset(); }

void Sequencer::reset() {
    elapsedMs_.fill(0);
    vinGood_ = ignitionGood_ = ignitionRose_ = ignitionFell_ = thumpOn_ = false;
    edgeAgeMs_ = 0;
    state_ = kInit;
}

int32_t Sequencer::timer(int index) const {
    if (index < 0 || index >= kTimerCount) return 0;
    return secondsTimer(index) ? elapsedMs_[index] / kMsPerSecond : elapsedMs_[index];
}

// Lists the states with the output off, so a newly added state has it on unless named here. It
// stays on through the stop pulse and the hard-off wait.
bool Sequencer::outputOn() const {
    return state_ != kInit && state_ != kIdle && state_ != kIgnWait && state_ != kLowVin;
}

void Sequencer::step(int32_t ms, double vin, double vign, const ParameterValues& parameters) {
    debounce(ms, vin, vign, parameters);
    sequence(ms, parameters);
}

void Sequencer::debounce(int32_t ms, double vin, double vign, const ParameterValues& parameters) {
    const double vinMv = vin * 1000.0;
    // Two thresholds give hysteresis: with on at 11 V and off at 9 V, 10 V keeps whichever level
    // is believed.
    const bool vinRaw = vinMv >= (vinGood_ ? parameters[kVinOff] : parameters[kVinOn]);
    vinGood_ = debounced(vinGood_, vinRaw, ms, parameters[kVinDebounce], elapsedMs_[kVinCountTimer]);

    const bool wasOn = ignitionGood_;
    const bool ignitionRaw = vign * 1000.0 >= parameters[kIgnThreshold];
    ignitionGood_ = debounced(ignitionGood_, ignitionRaw, ms, parameters[kIgnDebounce], elapsedMs_[kIgnCountTimer]);
    if (ignitionGood_ != wasOn) {
        ignitionRose_ = ignitionGood_;
        ignitionFell_ = !ignitionGood_;
        edgeAgeMs_ = 0;
    }
}

// Nothing in Dumb mode acts on an ignition edge, so its flag clears after
// the time the Automotive sequence would wait before acting on it.
void Sequencer::clearDumbEdges(int32_t ms, const ParameterValues& parameters) {
    // The cap keeps the sum from overflowing when an ignition level holds for weeks.
    edgeAgeMs_ = std::min(edgeAgeMs_ + ms, kMaxEdgeAgeMs);
    if (edgeAgeMs_ >= parameters[kIgnOnDelay] * kMsPerSecond) ignitionRose_ = false;
    if (edgeAgeMs_ >= parameters[kIgnOffDelay] * kMsPerSecond) ignitionFell_ = false;
}

// Clears timers on entry, so calling it for the state already held would restart that state's
// delay.
void Sequencer::enter(State state) {
    state_ = state;
    switch (state) {
    case kInit:
        elapsedMs_[kInitTimer] = 0;
        break;
    case kIdle:
        ignitionFell_ = false;
        break;
    case kIgnWait:
        elapsedMs_[kIgnToOutTimer] = 0;
        break;
    case kOutOn:
        elapsedMs_[kOutToMobTimer] = 0;
        ignitionRose_ = false;
        break;
    case kMobOn:
    case kMobOff:
        elapsedMs_[kMobPulseTimer] = 0;
        break;
    case kRunning:
    case kDumbOn:
        elapsedMs_[kThumpTimer] = 0;
        break;
    case kIgnOffWait:
        elapsedMs_[kIgnOffToMobTimer] = 0;
        break;
    case kHardOffWait:
        elapsedMs_[kHardOffTimer] = 0;
        elapsedMs_[kIgnCancelTimer] = 0;
        break;
    case kLowVin:
    case kStateCount:
        break;
    }
}

void Sequencer::sequence(int32_t ms, const ParameterValues& parameters) {
    // Indexed by State, so the entries must keep the enum's order; kTimerCount marks a state
    // without a timer. The timer advances before the transitions, so a state entered in this step
    // starts counting in the next.
    static constexpr Timer kTimerOfState[kStateCount] = {kInitTimer,     kTimerCount, kIgnToOutTimer,    kOutToMobTimer,
                                                         kMobPulseTimer, kThumpTimer, kIgnOffToMobTimer, kMobPulseTimer,
                                                         kHardOffTimer,  kTimerCount, kThumpTimer};
    const Timer running = kTimerOfState[state_];
    if (running != kTimerCount) elapsedMs_[running] += ms;
    // The thump timer has nothing more to time once the thump is due.
    elapsedMs_[kThumpTimer] = std::min(elapsedMs_[kThumpTimer], parameters[kThumpDelay] * kMsPerSecond);

    const bool dumb = parameters[kMode] == 0;
    // Cancelling the hard-off needs the ignition on without a break: any step with it off, or with
    // the option off, starts this count again.
    if (state_ == kHardOffWait && ignitionGood_ && (parameters[kConfig2] & kIgnCancel)) {
        elapsedMs_[kIgnCancelTimer] += ms;
    } else if (state_ == kHardOffWait) {
        elapsedMs_[kIgnCancelTimer] = 0;
    }

    // The order of the branches is their priority: initialisation runs to its end, then low input
    // voltage overrides both modes, and Dumb mode overrides the automotive sequence.
    if (state_ == kInit) {
        if (elapsed(kInitTimer, kInitTimeMs)) {
            enter(!vinGood_ ? kLowVin : dumb ? kDumbOn : ignitionGood_ ? kIgnWait : kIdle);
        }
    } else if (!vinGood_) {
        if (state_ != kLowVin) enter(kLowVin);
    } else if (state_ == kLowVin) {
        enter(dumb ? kDumbOn : kIdle);
    } else if (dumb) {
        // Entered once only; entering on each step would keep clearing the thump timer and the
        // thump would never fall due.
        if (state_ != kDumbOn) enter(kDumbOn);
        clearDumbEdges(ms, parameters);
    } else if (state_ == kDumbOn) {
        // The output is on in both target states, so leaving Dumb mode does not cut the power;
        // with the ignition off, the normal switch-off delay runs first.
        enter(ignitionGood_ ? kRunning : kIgnOffWait);
    } else {
        sequenceAutomotive(parameters);
    }

    // The amplifier goes off at once with the ignition, in either mode.
    const bool thumpState = state_ == kRunning || (state_ == kDumbOn && ignitionGood_);
    // In kDumbOn the timer runs from entry, with or without ignition, so once the delay has passed
    // the thump output follows the ignition directly.
    thumpOn_ = thumpState && (parameters[kConfig1] & kThumpEnable) &&
               elapsed(kThumpTimer, parameters[kThumpDelay] * kMsPerSecond);
}

void Sequencer::sequenceAutomotive(const ParameterValues& parameters) {
    const int32_t config1 = parameters[kConfig1];
    switch (state_) {
    case kIdle:
        if (ignitionGood_) enter(kIgnWait);
        break;
    case kIgnWait:
        if (!ignitionGood_)
            enter(kIdle);
        else if (elapsed(kIgnToOutTimer, parameters[kIgnOnDelay] * kMsPerSecond))
            enter(kOutOn);
        break;
    case kOutOn:
        // No start pulse has been given yet, so losing the ignition here drops the output without
        // a stop pulse or a hard-off wait.
        if (!ignitionGood_)
            enter(kIdle);
        else if (elapsed(kOutToMobTimer, parameters[kMobOnDelay]))
            enter((config1 & kStartPulse) ? kMobOn : kRunning);
        break;
    case kMobOn:
        // The ignition is not looked at, so a pulse once begun keeps its full width; a loss
        // meanwhile is noticed in kRunning.
        if (elapsed(kMobPulseTimer, parameters[kMobPulseWidth])) enter(kRunning);
        break;
    case kRunning:
        if (!ignitionGood_) enter(kIgnOffWait);
        break;
    case kIgnOffWait:
        if (ignitionGood_)
            enter(kRunning);
        else if (elapsed(kIgnOffToMobTimer, parameters[kIgnOffDelay] * kMsPerSecond)) {
            enter((config1 & kStopPulse) ? kMobOff : kHardOffWait);
        }
        break;
    case kMobOff:
        if (elapsed(kMobPulseTimer, parameters[kMobPulseWidth])) enter(kHardOffWait);
        break;
    case kHardOffWait:
        // The hard-off is tested first and wins when both are due, and it switches the output off
        // even with the ignition on. With 60 s hard-off and 5 s cancel time, ignition returning at
        // 20 s leads to kOutOn at 25 s with the output still on; returning at 57 s, it comes too
        // late.
        if (elapsed(kHardOffTimer, parameters[kHardOffTime] * kMsPerSecond)) {
            enter(ignitionGood_ ? kIgnWait : kIdle);
        } else if ((parameters[kConfig2] & kIgnCancel) &&
                   elapsed(kIgnCancelTimer, parameters[kIgnCancelTime] * kMsPerSecond) && ignitionGood_) {
            enter(kOutOn);
        }
        break;
    default:
        break;
    }
}

}  // namespace kivo
