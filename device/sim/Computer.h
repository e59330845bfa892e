// The computer on the module's output, as the module sees it: without power
// it is off; powered, it waits in standby until its power switch is pressed
// (the module's start pulse), unless nothing will press it (no start pulse,
// or Dumb mode), in which case it starts on power; a press while it runs
// shuts it down, which takes as long as the scenario says, and after that
// it is back in standby.
#ifndef KIVO_COMPUTER_H
#define KIVO_COMPUTER_H

#include <cstdint>

namespace kivo {

class Computer {
public:
    static constexpr double kStandbyAmps = 0.25;

    // shutDownMs: how long a shut-down that begins now takes.
    void step(int32_t ms, bool powered, bool switchPressed, bool startsOnPower, int32_t shutDownMs);
    // What it draws, given what it draws while running.
    double draw(double runningAmps) const;

private:
    enum class State { Off, Standby, Running, ShuttingDown };

    State state_ = State::Off;
    bool switchWasPressed_ = false;
    int32_t shutDownLeftMs_ = 0;
};

}  // namespace kivo

#endif
