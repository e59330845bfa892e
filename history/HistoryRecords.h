// The records of the module's past that kivod keeps: samples, events and
// trips, as the recorder makes them and the history database gives them back.
#ifndef KIVO_HISTORYRECORDS_H
#define KIVO_HISTORYRECORDS_H

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kivo {

// A moment on two clocks: the wall clock, which may step (no real-time clock,
// NTP, GPS), and the boot's monotonic clock, which never does.
struct Instant {
    int64_t wallMs = 0; // since 1970-01-01 UTC
    int64_t monoMs = 0; // CLOCK_BOOTTIME
};

// What the module showed at one moment.
struct ModuleSample {
    Instant at;
    uint8_t connection = 0; // isKIVOConnected(): 0 none, 1 idle, 2 loading, 3 saving, 4 restarting
    uint8_t mode = 255;     // KIVO_MODE_*
    int32_t state = 0;      // state machine number
    uint16_t inputFlags = 0;
    uint16_t outputFlags = 0;
    double vin = 0.0;
    double iin = 0.0;
    double vout = 0.0;
    double iout = 0.0;
    double pout = 0.0;
    double vign = 0.0;
    double vthump = 0.0;
    double temperature = NAN; // NaN: no reading
};

enum class EventKind {
    ModuleBack,
    ModuleGone,
    State,
    Mode,
    Flag,
    IgnitionOn,
    IgnitionOff,
    Transfer,
    Restart,
    LowBattery,
    Hot,
    LowVin,
    TripStart,
    TripEnd,
    ClockStep,
    RecorderStart,
    RecorderStop
};

// The words the database, kivoctl and the hooks use: "module-back", "state", ...
const char* eventKindName(EventKind kind);
std::optional<EventKind> eventKindFromName(std::string_view name);

struct Event {
    EventKind kind = EventKind::State;
    ModuleSample sample; // the values at that moment; sample.at is the event's time
    std::string detail;  // what changed, in words: "IDLE -> IGN_WAIT", "Protection ok off"
};

enum class TripEnd { Open, Clean, Cut, IgnitionBack, ModuleGone };

// "open", "clean", "cut", "ignition-back", "module-gone"
const char* tripEndName(TripEnd end);
std::optional<TripEnd> tripEndFromName(std::string_view name);

// One ignition cycle.
struct Trip {
    int64_t id = 0; // the database's; 0 until stored
    Instant start;
    Instant end;              // while open: its last update
    int64_t durationMs = 0;   // on the monotonic clock, never negative
    double crankMinVin = NAN; // lowest VIn in the crank window after ignition on
    double averageVin = NAN;  // while RUNNING
    double energyWh = 0.0;    // delivered to the computer
    double peakIout = 0.0;
    double peakTemperature = NAN;
    TripEnd ending = TripEnd::Open;
};

} // namespace kivo

#endif
