#include "HookEnvironment.h"

#include "ModuleStatus.h"

#include <array>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <string_view>

namespace kivo {
namespace {

// systemd's messages to kivod itself: a hook that used them would speak for
// kivod to its service manager.
constexpr std::array<std::string_view, 3> kServiceNames{"NOTIFY_SOCKET", "WATCHDOG_PID", "WATCHDOG_USEC"};

// Every name a hook may be told; a trip's names are cleared for the other
// kinds too, so none comes from kivod's own environment.
constexpr std::array<std::string_view, 24> kOwnNames{"KIVO_EVENT",
                                                     "KIVO_DETAIL",
                                                     "KIVO_TIME",
                                                     "KIVO_TIME_MS",
                                                     "KIVO_MISSED",
                                                     "KIVO_VIN",
                                                     "KIVO_IIN",
                                                     "KIVO_VOUT",
                                                     "KIVO_IOUT",
                                                     "KIVO_POUT",
                                                     "KIVO_VIGN",
                                                     "KIVO_TEMP",
                                                     "KIVO_STATE",
                                                     "KIVO_MODE",
                                                     "KIVO_TRIP_ID",
                                                     "KIVO_TRIP_START",
                                                     "KIVO_TRIP_END",
                                                     "KIVO_TRIP_ENDING",
                                                     "KIVO_TRIP_DURATION_S",
                                                     "KIVO_TRIP_CRANK_MIN_V",
                                                     "KIVO_TRIP_AVERAGE_V",
                                                     "KIVO_TRIP_ENERGY_WH",
                                                     "KIVO_TRIP_PEAK_IOUT",
                                                     "KIVO_TRIP_PEAK_TEMP"};

bool dropped(std::string_view entry)
{
    const std::string_view name = entry.substr(0, entry.find('='));
    for (const std::string_view own : kOwnNames) {
        if (name == own)
            return true;
    }
    for (const std::string_view service : kServiceNames) {
        if (name == service)
            return true;
    }
    return false;
}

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
    std::vector<std::string> environment;
    for (const char* const* entry = parent; entry && *entry; ++entry) {
        if (!dropped(*entry))
            environment.emplace_back(*entry);
    }
    const auto set = [&](std::string_view name, const std::string& value) {
        environment.push_back(std::string(name) + "=" + value);
    };
    const ModuleSample& sample = call.event.sample;
    set("KIVO_EVENT", call.kind);
    set("KIVO_DETAIL", call.event.detail);
    set("KIVO_TIME", utcIsoTime(sample.at.wallMs));
    set("KIVO_TIME_MS", std::to_string(sample.at.wallMs));
    set("KIVO_MISSED", std::to_string(call.missed));
    set("KIVO_VIN", number(sample.vin));
    set("KIVO_IIN", number(sample.iin));
    set("KIVO_VOUT", number(sample.vout));
    set("KIVO_IOUT", number(sample.iout));
    set("KIVO_POUT", number(sample.pout));
    set("KIVO_VIGN", number(sample.vign));
    set("KIVO_TEMP", number(sample.temperature, 1));
    set("KIVO_STATE", StateName(sample.state));
    set("KIVO_MODE", ModeWord(sample.mode));
    if (!call.trip)
        return environment;
    const Trip& trip = *call.trip;
    set("KIVO_TRIP_ID", trip.id > 0 ? std::to_string(trip.id) : std::string());
    set("KIVO_TRIP_START", utcIsoTime(trip.start.wallMs));
    set("KIVO_TRIP_END", utcIsoTime(trip.end.wallMs));
    set("KIVO_TRIP_ENDING", tripEndName(trip.ending));
    set("KIVO_TRIP_DURATION_S", number(static_cast<double>(trip.durationMs) / 1000.0, 1));
    set("KIVO_TRIP_CRANK_MIN_V", number(trip.crankMinVin));
    set("KIVO_TRIP_AVERAGE_V", number(trip.averageVin));
    set("KIVO_TRIP_ENERGY_WH", number(trip.energyWh));
    set("KIVO_TRIP_PEAK_IOUT", number(trip.peakIout));
    set("KIVO_TRIP_PEAK_TEMP", number(trip.peakTemperature, 1));
    return environment;
}

} // namespace kivo
