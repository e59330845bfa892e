// The electrical and thermal side of the simulated module: the regulated
// output under its load with the current limit, the input current from the
// losses, the thump output, and a temperature that follows the losses.
#ifndef KIVO_POWERSTAGE_H
#define KIVO_POWERSTAGE_H

#include "sim/SimInputs.h"

#include <cstdint>

namespace kivo {

struct PowerCommand {
    bool outputOn = false;
    bool thumpOn = false;
    double setVolts = 12.0;
    double limitAmps = 10.0;
};

struct PowerReadings {
    double vin = 0.0;
    double iin = 0.0;
    double vout = 0.0;
    double iout = 0.0;
    double vign = 0.0;
    double pout = 0.0;
    double vthump = 0.0;
    double temperature = 25.0;
    bool currentLimited = false;
};

class PowerStage {
public:
    static constexpr double kRippleVolts = 0.04;
    static constexpr double kMinimumInputVolts = 4.5;  // below it the converter stops

    explicit PowerStage(bool ripple);

    void step(double seconds, const SimInputs& inputs, const PowerCommand& command);
    // A module that has stood long enough to take on the surrounding temperature.
    void coolTo(double celsius) { readings_.temperature = celsius; }
    const PowerReadings& readings() const { return readings_; }

private:
    double ripple();

    bool ripple_;
    uint32_t noise_ = 0x2545f491u;
    PowerReadings readings_;
};

}  // namespace kivo

#endif
