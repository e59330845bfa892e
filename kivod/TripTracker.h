// TripTracker: the module's trips, one an ignition cycle, judged from its
// state machine and readings at each poll. The rules are kivod(8)'s TRIPS
// section; durations are on the monotonic clock only.
#ifndef KIVO_TRIPTRACKER_H
#define KIVO_TRIPTRACKER_H

#include "HistoryRecords.h"

#include <cstdint>
#include <optional>

namespace kivo {

class TripTracker {
public:
    // What one poll did: a trip that ended, with the moment and the values
    // it ended at, and why a new one opened (then open() holds it).
    struct Change {
        std::optional<Trip> ended;
        ModuleSample endedAt;
        const char* opened = nullptr;
    };

    TripTracker(int64_t crankWindowMs, double idleAmps);

    // The library may take this long after start to find the module again.
    static constexpr int64_t kResumeGraceMs = 10'000;

    // A trip an earlier run left open. From this boot it goes on if the
    // first poll that reads the module, within kResumeGraceMs of the first
    // poll, finds it in a trip; else it is closed as module-gone at its last
    // stored moment.
    void resume(const Trip& open, bool sameBoot);
    // A poll that read the module.
    Change observe(const ModuleSample& now);
    // A poll that found no module: an open trip ends at the last moment read.
    Change lose(const Instant& now);

    Trip* open() { return trip_ ? &*trip_ : nullptr; }

private:
    void start(const ModuleSample& now, const char* why, bool crank, Change& change);
    void end(TripEnd ending, const ModuleSample& at, Change& change);
    void closeResumed(Change& change);
    void take(const ModuleSample& now);

    int64_t crankWindowMs_;
    double idleAmps_;
    std::optional<Trip> trip_;
    std::optional<Trip> resumed_;
    bool resumedSameBoot_ = false;
    std::optional<int64_t> firstPollMs_; // monotonic
    std::optional<ModuleSample> last_;   // the previous poll that read the module, none after it went
    bool crankWatched_ = false;
    bool outputSeen_ = false;    // the output has been on in this trip
    bool waitForOutput_ = false; // a trip ended by the output going off mid-trip; the next opens with it
    double runningVoltMs_ = 0.0; // VIn over the time seen RUNNING
    int64_t runningMs_ = 0;
};

} // namespace kivo

#endif
