/*
 * Simulates the computer's power state and the current it draws in that state. step() compares the
 * switch with the previous call to find a release and counts a shut-down by the time passed, so it
 * has to see every stretch of simulated time; draw() reads the resulting state.
 */
#include "sim/Computer.h"

namespace kivo {

void Computer::step(int32_t ms, bool powered, bool switchPressed, bool startsOnPower, int32_t shutDownMs) {
    // A press counts when the switch is let go, as a power button does.
    const bool released = switchWasPressed_ && !switchPressed;
    // Recorded even without power, so a release during an outage is used up and cannot start the
    // computer later.
    switchWasPressed_ = switchPressed;
    if (!powered) {
        state_ = State::Off;
        return;
    }
    switch (state_) {
    case State::Off:
        state_ = startsOnPower ? State::Running : State::Standby;
        break;
    case State::Standby:
        if (released) state_ = State::Running;
        break;
    case State::Running:
        if (released) {
            state_ = State::ShuttingDown;
            shutDownLeftMs_ = shutDownMs;
        }
        break;
    case State::ShuttingDown:
        shutDownLeftMs_ -= ms;
        if (shutDownLeftMs_ <= 0) state_ = State::Standby;
        break;
    }
}

double Computer::draw(double runningAmps) const {
    switch (state_) {
    case State::Off:
        return 0.0;
    case State::Standby:
        return kStandbyAmps;
    case State::Running:
    case State::ShuttingDown:
        return runningAmps;
    }
    return 0.0;
}

}  // namespace kivo
