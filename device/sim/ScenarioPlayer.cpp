/*
 * Turns scenario steps into input values at a given time. playTo() applies the steps that have
 * fallen due, each at its own due time, and then reads the three ramps at the requested time;
 * unplug, plug and failure steps go to the caller as events. Because due times are used, the
 * spacing of the calls does not shift a ramp.
 */
#include "sim/ScenarioPlayer.h"

#include <cmath>

namespace kivo {

double ScenarioPlayer::Ramp::at(int64_t ms) const {
    // A length of 0 is a jump and must return here, before the division; the constructor's start
    // values are held this way too.
    if (ms >= startMs + lengthMs || lengthMs <= 0) return to;
    return from + (to - from) * static_cast<double>(ms - startMs) / static_cast<double>(lengthMs);
}

ScenarioPlayer::ScenarioPlayer(const Scenario& scenario, const SimInputs& start, double voltScale, double loadScale)
    : steps_(scenario.steps()) {
    for (ScenarioStep& step : steps_) {
        if (step.kind == ScenarioStep::Kind::SourceVolts) step.value *= voltScale;
        if (step.kind == ScenarioStep::Kind::Load) step.value *= loadScale;
    }
    source_.to = start.sourceVolts;
    load_.to = start.loadAmps;
    ambient_.to = start.ambientCelsius;
}

void ScenarioPlayer::playTo(int64_t ms, SimInputs& inputs, std::vector<ScenarioStep>& events) {
    while (next_ < steps_.size() && cycleStartMs_ + steps_[next_].atMs <= ms) {
        const ScenarioStep& step = steps_[next_];
        const int64_t atMs = cycleStartMs_ + step.atMs;
        if (step.kind == ScenarioStep::Kind::Loop) {
            // The loop's due time starts the next cycle: with a loop at 60 s, a step at 5 s plays
            // again at 65 s. Inputs and ramps carry over.
            cycleStartMs_ = atMs;
            next_ = 0;
            continue;
        }
        apply(step, atMs, inputs, events);
        ++next_;
    }
    inputs.sourceVolts = source_.at(ms);
    inputs.loadAmps = load_.at(ms);
    inputs.ambientCelsius = ambient_.at(ms);
}

void ScenarioPlayer::apply(const ScenarioStep& step, int64_t atMs, SimInputs& inputs,
                           std::vector<ScenarioStep>& events) {
    // A new ramp starts from the value the old one has reached: 12 to 14 V over 2 s, interrupted
    // after 1 s, goes on from 13 V.
    Ramp* ramp = nullptr;
    switch (step.kind) {
    case ScenarioStep::Kind::Ignition:
        inputs.ignition = step.value != 0.0;
        return;
    case ScenarioStep::Kind::SourceVolts:
        ramp = &source_;
        break;
    case ScenarioStep::Kind::Load:
        ramp = &load_;
        break;
    case ScenarioStep::Kind::Ambient:
        ramp = &ambient_;
        break;
    case ScenarioStep::Kind::ShutDown:
        inputs.shutDownMs = static_cast<int32_t>(std::lround(step.value * 1000.0));
        return;
    case ScenarioStep::Kind::Unplug:
    case ScenarioStep::Kind::Plug:
    case ScenarioStep::Kind::FailNextTransfer:
        events.push_back(step);
        return;
    case ScenarioStep::Kind::Loop:
        return;
    }
    *ramp = Ramp{ramp->at(atMs), step.value, atMs, step.rampMs};
}

}  // namespace kivo
