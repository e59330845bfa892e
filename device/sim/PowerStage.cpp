/*
 * Models the module's converter in time steps: from source voltage, load and command, step() works
 * out the output, then the losses, the input current and the temperature. Later values build on
 * earlier ones, so the order of the calculations matters. Of the readings, only the temperature
 * depends on the step before.
 */
#include "sim/PowerStage.h"

#include <algorithm>

namespace kivo {
namespace {

constexpr double kWiringOhms = 0.01;
constexpr double kLoadRegulationOhms = 0.004;
constexpr double kSwitchingLossWatts = 0.35;
constexpr double kConductionOhms = 0.015;
constexpr double kProportionalLoss = 0.03;
constexpr double kQuiescentWatts = 0.06;
constexpr double kThermalOhmsPerWatt = 8.0;  // degrees per watt of loss
constexpr double kThermalTimeSeconds = 45.0;
constexpr double kIgnitionLineShare = 0.985;
constexpr double kThumpDropVolts = 0.15;

}  // namespace

PowerStage::PowerStage(bool ripple) : ripple_(ripple) {}

double PowerStage::ripple() {
    if (!ripple_) return 0.0;
    // An xorshift generator with a fixed seed, so runs repeat. The remainder 0 to 2000 maps to -1
    // to 1: 500 gives -0.02 V.
    noise_ ^= noise_ << 13;
    noise_ ^= noise_ >> 17;
    noise_ ^= noise_ << 5;
    return kRippleVolts * (static_cast<double>(noise_ % 2001) / 1000.0 - 1.0);
}

void PowerStage::step(double seconds, const SimInputs& inputs, const PowerCommand& command) {
    PowerReadings& r = readings_;
    const double source = std::max(0.0, inputs.sourceVolts + ripple());
    const bool running = command.outputOn && source > kMinimumInputVolts;

    r.currentLimited = running && inputs.loadAmps > command.limitAmps;
    if (!running) {
        r.iout = 0.0;
        r.vout = 0.0;
    } else if (r.currentLimited) {
        r.iout = command.limitAmps;
        // The voltage sags in proportion to the overload: 12 V set, a 10 A limit and a 15 A load
        // give 8 V.
        r.vout = command.setVolts * command.limitAmps / inputs.loadAmps;
    } else {
        r.iout = std::max(0.0, inputs.loadAmps);
        r.vout = command.setVolts - kLoadRegulationOhms * r.iout;
    }
    r.pout = r.vout * r.iout;
    const double losses = running ? kSwitchingLossWatts + kConductionOhms * r.iout * r.iout + kProportionalLoss * r.pout
                                  : kQuiescentWatts;
    r.iin = source > 1.0 ? (r.pout + losses) / source : 0.0;
    r.vin = std::max(0.0, source - kWiringOhms * r.iin);
    r.vign = inputs.ignition ? kIgnitionLineShare * source : 0.0;
    r.vthump = command.thumpOn ? std::max(0.0, r.vin - kThumpDropVolts) : 0.0;

    const double target = inputs.ambientCelsius + kThermalOhmsPerWatt * losses;
    // The share is capped at 1, so a step longer than the time constant lands on the target
    // instead of overshooting it.
    r.temperature += (target - r.temperature) * std::min(1.0, seconds / kThermalTimeSeconds);
}

}  // namespace kivo
