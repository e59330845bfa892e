#include "HookEnvironment.h"

#include "ModuleStatus.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <string_view>
#include <utility>

namespace kivo {
namespace {

// systemd's messages to kivod itself: a hook that used them would speak for
// kivod to its service manager.
constexpr std::array<std::string_view, 3> kServiceNames{"NOTIFY_SOCKET", "WATCHDOG_PID", "WATCHDOG_USEC"};

bool named(std::string_view entry, std::string_view name) { return entry.substr(0, entry.find('=')) == name; }

// Milli-units, as the module measures; empty for no reading.
std::string number(double value, int decimals = 3)
{
    if (!std::isfinite(value))
        return {};
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

} // namespace

std::optional<std::string> hookKind(const Event& event)
{
    switch (event.kind) {
    case EventKind::IgnitionOff:
    case EventKind::IgnitionOn:
    case EventKind::LowBattery:
    case EventKind::Hot:
    case EventKind::ModuleGone:
    case EventKind::ModuleBack:
    case EventKind::TripEnd:
        return std::string(eventKindName(event.kind));
    case EventKind::State: {
        // "OLD -> NEW"
        const size_t arrow = event.detail.rfind(" -> ");
        if (arrow == std::string::npos)
            return std::nullopt;
        return "state=" + event.detail.substr(arrow + 4);
    }
    default:
        return std::nullopt;
    }
}

std::string utcIsoTime(int64_t wallMs)
{
    const int64_t seconds = wallMs >= 0 ? wallMs / 1000 : (wallMs - 999) / 1000;
    const std::time_t time = static_cast<std::time_t>(seconds);
    std::tm utc{};
    gmtime_r(&time, &utc);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(wallMs - seconds * 1000));
    return text;
}

std::vector<std::string> hookEnvironment(const HookCall& call, const char* const* parent)
{
    const ModuleSample& sample = call.event.sample;
    // A trip's names are there, empty, for the other kinds too, so none
    // comes from kivod's own environment.
    const Trip trip = call.trip.value_or(Trip{});
    const auto ofTrip = [&](const std::string& value) { return call.trip ? value : std::string(); };
    const std::vector<std::pair<std::string_view, std::string>> own{
        {"KIVO_EVENT", call.kind},
        {"KIVO_DETAIL", call.event.detail},
        {"KIVO_TIME", utcIsoTime(sample.at.wallMs)},
        {"KIVO_TIME_MS", std::to_string(sample.at.wallMs)},
        {"KIVO_MISSED", std::to_string(call.missed)},
        {"KIVO_VIN", number(sample.vin)},
        {"KIVO_IIN", number(sample.iin)},
        {"KIVO_VOUT", number(sample.vout)},
        {"KIVO_IOUT", number(sample.iout)},
        {"KIVO_POUT", number(sample.pout)},
        {"KIVO_VIGN", number(sample.vign)},
        {"KIVO_TEMP", number(sample.temperature, 1)},
        {"KIVO_STATE", StateName(sample.state)},
        {"KIVO_MODE", ModeWord(sample.mode)},
        {"KIVO_TRIP_ID", ofTrip(trip.id > 0 ? std::to_string(trip.id) : std::string())},
        {"KIVO_TRIP_START", ofTrip(utcIsoTime(trip.start.wallMs))},
        {"KIVO_TRIP_END", ofTrip(utcIsoTime(trip.end.wallMs))},
        {"KIVO_TRIP_ENDING", ofTrip(tripEndName(trip.ending))},
        {"KIVO_TRIP_DURATION_S", ofTrip(number(static_cast<double>(trip.durationMs) / 1000.0, 1))},
        {"KIVO_TRIP_CRANK_MIN_V", ofTrip(number(trip.crankMinVin))},
        {"KIVO_TRIP_AVERAGE_V", ofTrip(number(trip.averageVin))},
        {"KIVO_TRIP_ENERGY_WH", ofTrip(number(trip.energyWh))},
        {"KIVO_TRIP_PEAK_IOUT", ofTrip(number(trip.peakIout))},
        {"KIVO_TRIP_PEAK_TEMP", ofTrip(number(trip.peakTemperature, 1))},
    };

    std::vector<std::string> environment;
    for (const char* const* entry = parent; entry && *entry; ++entry) {
        const auto is = [&](std::string_view name) { return named(*entry, name); };
        const bool ours = std::any_of(own.begin(), own.end(), [&](const auto& pair) { return is(pair.first); });
        if (!ours && std::none_of(kServiceNames.begin(), kServiceNames.end(), is))
            environment.emplace_back(*entry);
    }
    for (const auto& [name, value] : own)
        environment.push_back(std::string(name) + "=" + value);
    return environment;
}

} // namespace kivo
