#include "EventDetector.h"

#include "StatusLabels.h"
#include "protocol/ModuleState.h"

#include <cstdio>
#include <string>

namespace kivo {
namespace {

constexpr uint8_t kNoModule = 0;
constexpr uint8_t kLoading = 2;
constexpr uint8_t kSaving = 3;
constexpr uint8_t kRestarting = 4;
constexpr uint8_t kModeUnknown = 255;
constexpr uint16_t kIgnGood = 1u << 1;
// The protection, fault and LED lines of the input flag word.
constexpr int kWatchedInputBits = 4;

bool read(const ModuleSample& sample) { return sample.connection != kNoModule && sample.connection != kRestarting; }

Event event(EventKind kind, const ModuleSample& sample, std::string detail = {})
{
    return Event{kind, sample, std::move(detail)};
}

std::string stateName(int32_t state)
{
    if (state >= 0 && state < ModuleState::kStateCount)
        return ModuleState::kNames[state];
    return "state " + std::to_string(state);
}

std::string modeName(uint8_t mode)
{
    switch (mode) {
    case 0:
        return "Dumb";
    case 1:
        return "Automotive";
    default:
        return "mode " + std::to_string(mode);
    }
}

const char* transferName(uint8_t connection) { return connection == kLoading ? "load" : "save"; }

bool transfer(uint8_t connection) { return connection == kLoading || connection == kSaving; }

std::string format(const char* pattern, double a, double b = 0.0)
{
    char text[96];
    std::snprintf(text, sizeof text, pattern, a, b);
    return text;
}

} // namespace

std::vector<Event> EventDetector::observe(const ModuleSample& now, const ModuleLimits& limits)
{
    std::vector<Event> events;
    if (lastPoll_) {
        const int64_t before = lastPoll_->at.wallMs - lastPoll_->at.monoMs;
        const int64_t step = now.at.wallMs - now.at.monoMs - before;
        if (step > kClockStepMs || step < -kClockStepMs)
            events.push_back(event(EventKind::ClockStep, now, format("%+.1f s", static_cast<double>(step) / 1000.0)));
    }
    connection(now, lastPoll_ ? lastPoll_->connection : kNoModule, events);
    if (read(now) && lastRead_)
        readings(now, *lastRead_, events);
    alerts(now, limits, events);

    lastPoll_ = now;
    if (now.connection == kNoModule)
        lastRead_.reset();
    else if (read(now))
        lastRead_ = now;
    if (read(now) && now.mode != kModeUnknown)
        knownMode_ = now.mode;
    return events;
}

void EventDetector::connection(const ModuleSample& now, uint8_t before, std::vector<Event>& events)
{
    if (now.connection == before)
        return;
    if (now.connection == kNoModule) {
        // Said at the last moment the module was read, with what it showed
        // then, its connection state too: readers take 0 for no readings.
        events.push_back(event(EventKind::ModuleGone, lastRead_.value_or(*lastPoll_)));
        return;
    }
    if (before == kNoModule)
        events.push_back(event(EventKind::ModuleBack, now));
    if (transfer(before))
        events.push_back(event(EventKind::Transfer, now, std::string(transferName(before)) + " ends"));
    if (transfer(now.connection))
        events.push_back(event(EventKind::Transfer, now, std::string(transferName(now.connection)) + " begins"));
    if (now.connection == kRestarting)
        events.push_back(event(EventKind::Restart, now, "restarting"));
}

void EventDetector::readings(const ModuleSample& now, const ModuleSample& before, std::vector<Event>& events)
{
    if ((now.outputFlags & kIgnGood) != (before.outputFlags & kIgnGood)) {
        const bool on = now.outputFlags & kIgnGood;
        events.push_back(event(on ? EventKind::IgnitionOn : EventKind::IgnitionOff, now));
    }
    if (now.state != before.state)
        events.push_back(event(EventKind::State, now, stateName(before.state) + " -> " + stateName(now.state)));
    if (now.mode != kModeUnknown && knownMode_ != kModeUnknown && now.mode != knownMode_)
        events.push_back(event(EventKind::Mode, now, modeName(knownMode_) + " -> " + modeName(now.mode)));
    for (int bit = 0; bit < kWatchedInputBits; ++bit) {
        const uint16_t mask = static_cast<uint16_t>(1u << bit);
        if ((now.inputFlags & mask) != (before.inputFlags & mask)) {
            const bool on = now.inputFlags & mask;
            events.push_back(
                event(EventKind::Flag, now, std::string(kInputFlagNames[bit].tool) + (on ? " on" : " off")));
        }
    }
}

void EventDetector::alerts(const ModuleSample& now, const ModuleLimits& limits, std::vector<Event>& events)
{
    // A restart's readings are the module's last ones, not new ones.
    if (now.connection == kRestarting)
        return;
    ModuleReading reading;
    reading.connected = read(now);
    reading.vIn = now.vin;
    reading.temperature = now.temperature;
    reading.state = now.state;
    reading.vinOff = limits.vinOff;
    reading.tempLimit = limits.tempLimit;
    for (const ModuleAlert alert : alerts_.Update(reading)) {
        switch (alert) {
        case ModuleAlert::BatteryLow:
            events.push_back(
                event(EventKind::LowBattery, now, format("VIn %.2f V, VIN_OFF %.2f V", now.vin, limits.vinOff)));
            break;
        case ModuleAlert::Overheating:
            events.push_back(event(EventKind::Hot, now,
                                   format("%.1f \u00b0C, TEMP_LIMIT %.0f \u00b0C", now.temperature, limits.tempLimit)));
            break;
        case ModuleAlert::LowVin:
            events.push_back(event(EventKind::LowVin, now, format("output off at VIn %.2f V", now.vin)));
            break;
        case ModuleAlert::Connected:
        case ModuleAlert::Disconnected:
            break; // module-back and module-gone say it, at the right moment
        }
    }
}

} // namespace kivo
