// Plays a scenario on the simulated module's clock: the inputs at any time
// (ramps included) and the one-off events that fell due since the last call.
// Voltages and loads can be scaled, so one drive serves a 24 V truck too.
#ifndef KIVO_SCENARIOPLAYER_H
#define KIVO_SCENARIOPLAYER_H

#include "sim/Scenario.h"
#include "sim/SimInputs.h"

#include <cstdint>
#include <vector>

namespace kivo {

class ScenarioPlayer {
public:
    ScenarioPlayer(const Scenario& scenario, const SimInputs& start, double voltScale, double loadScale);

    // Moves to ms (never back), updates inputs, and appends the due events
    // (Unplug, Plug, FailNextTransfer steps) in order.
    void playTo(int64_t ms, SimInputs& inputs, std::vector<ScenarioStep>& events);

private:
    struct Ramp {
        double from = 0.0;
        double to = 0.0;
        int64_t startMs = 0;
        int64_t lengthMs = 0;
        double at(int64_t ms) const;
    };

    void apply(const ScenarioStep& step, int64_t atMs, SimInputs& inputs, std::vector<ScenarioStep>& events);

    std::vector<ScenarioStep> steps_;
    std::size_t next_ = 0;
    int64_t cycleStartMs_ = 0;
    Ramp source_;
    Ramp load_;
    Ramp ambient_;
};

}  // namespace kivo

#endif
