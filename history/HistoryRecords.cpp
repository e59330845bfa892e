#include "HistoryRecords.h"

#include <array>
#include <utility>

namespace kivo {
namespace {

// clang-format off
constexpr std::array<std::pair<EventKind, const char*>, 17> kEventNames{{
    {EventKind::ModuleBack,    "module-back"},
    {EventKind::ModuleGone,    "module-gone"},
    {EventKind::State,         "state"},
    {EventKind::Mode,          "mode"},
    {EventKind::Flag,          "flag"},
    {EventKind::IgnitionOn,    "ignition-on"},
    {EventKind::IgnitionOff,   "ignition-off"},
    {EventKind::Transfer,      "transfer"},
    {EventKind::Restart,       "restart"},
    {EventKind::LowBattery,    "low-battery"},
    {EventKind::Hot,           "hot"},
    {EventKind::LowVin,        "low-vin"},
    {EventKind::TripStart,     "trip-start"},
    {EventKind::TripEnd,       "trip-end"},
    {EventKind::ClockStep,     "clock-step"},
    {EventKind::RecorderStart, "recorder-start"},
    {EventKind::RecorderStop,  "recorder-stop"},
}};

constexpr std::array<std::pair<TripEnd, const char*>, 5> kTripEndNames{{
    {TripEnd::Open,         "open"},
    {TripEnd::Clean,        "clean"},
    {TripEnd::Cut,          "cut"},
    {TripEnd::IgnitionBack, "ignition-back"},
    {TripEnd::ModuleGone,   "module-gone"},
}};
// clang-format on

template <typename Value, std::size_t N>
const char* nameOf(const std::array<std::pair<Value, const char*>, N>& names, Value value)
{
    for (const auto& [each, name] : names) {
        if (each == value)
            return name;
    }
    return "";
}

template <typename Value, std::size_t N>
std::optional<Value> valueOf(const std::array<std::pair<Value, const char*>, N>& names, std::string_view name)
{
    for (const auto& [each, eachName] : names) {
        if (name == eachName)
            return each;
    }
    return std::nullopt;
}

} // namespace

const char* eventKindName(EventKind kind) { return nameOf(kEventNames, kind); }

std::optional<EventKind> eventKindFromName(std::string_view name) { return valueOf(kEventNames, name); }

const char* tripEndName(TripEnd end) { return nameOf(kTripEndNames, end); }

std::optional<TripEnd> tripEndFromName(std::string_view name) { return valueOf(kTripEndNames, name); }

} // namespace kivo
