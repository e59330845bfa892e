// What the car offers the simulated module at one moment.
#ifndef KIVO_SIMINPUTS_H
#define KIVO_SIMINPUTS_H

#include <cstdint>

namespace kivo {

struct SimInputs {
    double sourceVolts = 12.6;
    bool ignition = false;
    double loadAmps = 0.0;  // what the computer on the output draws while it runs
    double ambientCelsius = 25.0;
    int32_t shutDownMs = 8000;  // how long the computer takes from its shut-down press to standby
};

}  // namespace kivo

#endif
