#include "DriveScript.h"

#include <cmath>

namespace kivo {

SimInputs DriveScript::at(int64_t ms) {
    const int64_t t = ms % kCycleMs;
    SimInputs inputs;
    inputs.ignition = t >= kIgnitionOnMs && t < kIgnitionOffMs;
    if (t < kIgnitionOnMs) {
        inputs.sourceVolts = 12.6;  // resting battery
    } else if (t < kCrankStartMs) {
        inputs.sourceVolts = 12.4;  // ignition loads the battery a little
    } else if (t < kCrankEndMs) {
        inputs.sourceVolts = 7.6;  // starter motor
    } else if (t < kIgnitionOffMs) {
        inputs.sourceVolts = 14.2;  // alternator charging
    } else {
        inputs.sourceVolts = 12.7;  // engine off, surface charge
    }
    // The computer on the output idles in standby until it is started and
    // again after it has shut down; while running its draw wanders a little.
    const double pi = std::acos(-1.0);
    const bool computerRunning = t >= kCrankEndMs && t < kComputerOffMs;
    inputs.loadAmps = computerRunning ? 3.0 + 0.6 * std::sin(2.0 * pi * static_cast<double>(t) / 9000.0) : 0.25;
    return inputs;
}

}  // namespace kivo
