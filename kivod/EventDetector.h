// EventDetector: the events between one poll of the module and the next:
// the module coming and going, transfers and restarts, state, mode, flag
// and ignition edges, the alert episodes kivowatch also raises, and steps of
// the wall clock.
#ifndef KIVO_EVENTDETECTOR_H
#define KIVO_EVENTDETECTOR_H

#include "HistoryRecords.h"
#include "ModuleAlerts.h"

#include <cmath>
#include <optional>
#include <vector>

namespace kivo {

// The module's own limits, as the library's copy of its parameters holds
// them; NaN while not known, which raises no alert.
struct ModuleLimits {
    double vinOff = NAN;    // VIN_OFF, V
    double tempLimit = NAN; // TEMP_LIMIT, °C
};

class EventDetector {
public:
    // A wall clock that moved against the monotonic one by more than this
    // between two polls has been set.
    static constexpr int64_t kClockStepMs = 2000;

    // The events of this poll, oldest first.
    std::vector<Event> observe(const ModuleSample& now, const ModuleLimits& limits);

private:
    void connection(const ModuleSample& now, uint8_t before, std::vector<Event>& events);
    void readings(const ModuleSample& now, const ModuleSample& before, std::vector<Event>& events);
    void alerts(const ModuleSample& now, const ModuleLimits& limits, std::vector<Event>& events);

    std::optional<ModuleSample> lastPoll_;
    std::optional<ModuleSample> lastRead_; // the module's last readings since it came back
    uint8_t knownMode_ = 255;              // the last mode the module reported, 255 before any
    ModuleAlerts alerts_;
};

} // namespace kivo

#endif
