// Recorder: what kivod keeps of each poll of the module. It stores a sample
// every interval while the module is there (and the lowest VIn of a crank
// as it falls), the events between polls and
// one row an ignition cycle (a trip), all through a RecordSink. It reads no
// module itself, so tests drive it with samples.
#ifndef KIVO_RECORDER_H
#define KIVO_RECORDER_H

#include "EventDetector.h"
#include "RecordSink.h"
#include "TripTracker.h"

#include <cstdint>
#include <optional>

namespace kivo {

struct RecorderSettings {
    int64_t sampleIntervalMs = 1000; // --interval
    int64_t crankWindowMs = 10000;   // lowest VIn looked for this long after ignition on
    double idleAmps = 0.5;           // IOut at or below this: the computer has shut down
};

class Recorder {
public:
    Recorder(const RecorderSettings& settings, RecordSink& sink);

    // A trip the store still holds open from an earlier run; sameBoot when
    // that run was in this boot (its monotonic times go on).
    void resume(const Trip& open, bool sameBoot);
    // Every poll period, connected or not.
    void poll(const ModuleSample& now, const ModuleLimits& limits);
    // A RecorderStop event; an open trip is stored as it stands.
    void stop(const Instant& now);

private:
    void add(EventKind kind, const ModuleSample& at, std::string detail = {});
    void sample(const ModuleSample& now, bool tripStored, bool crankLow);

    RecorderSettings settings_;
    RecordSink& sink_;
    EventDetector events_;
    TripTracker trips_;
    std::optional<ModuleSample> lastPoll_;
    std::optional<int64_t> nextSampleMs_; // monotonic; none: at the next reading
};

} // namespace kivo

#endif
