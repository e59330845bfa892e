// The simulated module's state machine: debounces the input voltage and the
// ignition line, and sequences the output, the computer's power switch (MOB
// pulses) and the thump output by the parameters and the operating mode.
// Timers count up while their state runs and keep their last count after;
// the thump timer stops at THUMP_DELAY.
#ifndef KIVO_SEQUENCER_H
#define KIVO_SEQUENCER_H

#include "parameters/ParameterTable.h"
#include "protocol/ModuleState.h"

#include <array>
#include <cstdint>

namespace kivo {

class Sequencer {
public:
    // The module's states, by their numbers in the live block.
    using State = ModuleState::Value;
    using enum ModuleState::Value;
    // Timer numbers as the status page labels them.
    enum Timer : int {
        kOutToMobTimer = 0,  // ms
        kInitTimer,          // ms
        kIgnToOutTimer,      // s
        kThumpTimer,         // s
        kMobPulseTimer,      // ms
        kIgnOffToMobTimer,   // s
        kHardOffTimer,       // s
        kIgnCancelTimer,     // s
        kVinCountTimer,      // ms
        kIgnCountTimer,      // ms
        kTimerCount
    };
    static constexpr int32_t kInitTimeMs = 1000;

    Sequencer();

    // Power-on or reset: back to INIT with nothing debounced yet.
    void reset();
    void step(int32_t ms, double vin, double vign, const ParameterValues& parameters);

    State state() const { return state_; }
    int32_t timer(int index) const;  // in the unit of its label
    bool outputOn() const;
    bool thumpOn() const { return thumpOn_; }
    bool switchPressed() const { return state_ == kMobOn || state_ == kMobOff; }
    bool computerAlive() const { return state_ == kRunning || state_ == kIgnOffWait || state_ == kMobOff; }
    bool vinGood() const { return vinGood_; }
    bool ignitionGood() const { return ignitionGood_; }
    bool ignitionRose() const { return ignitionRose_; }
    bool ignitionFell() const { return ignitionFell_; }

private:
    void debounce(int32_t ms, double vin, double vign, const ParameterValues& parameters);
    void sequence(int32_t ms, const ParameterValues& parameters);
    void sequenceAutomotive(const ParameterValues& parameters);
    void clearDumbEdges(int32_t ms, const ParameterValues& parameters);
    bool elapsed(Timer timer, int32_t limitMs) const { return elapsedMs_[timer] >= limitMs; }
    void enter(State state);

    State state_ = kInit;
    std::array<int32_t, kTimerCount> elapsedMs_{};
    bool vinGood_ = false;
    bool ignitionGood_ = false;
    bool ignitionRose_ = false;
    bool ignitionFell_ = false;
    bool thumpOn_ = false;
    int32_t edgeAgeMs_ = 0;  // since the last debounced ignition edge
};

}  // namespace kivo

#endif
