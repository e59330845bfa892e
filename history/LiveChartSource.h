// kivoconf's own readings since it started, for a chart when no kivod
// records: a bounded ring of the polls (kCapacity samples, 6 h at four
// polls a second, 96 bytes each: 8.3 MB at most) and of their events.
//
// Events come from the caller: kivoconf runs kivod's EventDetector (in
// kivo_recorder; it needs neither the writer nor the database) on each poll
// and hands its events here, so both programs name the same moments the
// same way, with one copy of the rules. A poll
// without a module (connection 0) breaks the lines and adds no values.
#ifndef KIVO_LIVECHARTSOURCE_H
#define KIVO_LIVECHARTSOURCE_H

#include "RawRowsSource.h"
#include "SampleRing.h"

#include <cstddef>
#include <deque>
#include <vector>

namespace kivo {

class LiveChartSource : public RawRowsSource {
public:
    static constexpr size_t kCapacity = 6 * 3600 * 4;
    static constexpr size_t kEventCapacity = 10000;
    // Polls further apart than this have a gap between them (kivoconf was
    // stopped in a debugger, the machine slept).
    static constexpr int64_t kGapMs = 5000;

    explicit LiveChartSource(size_t capacity = kCapacity, size_t eventCapacity = kEventCapacity);

    // One poll and the events it gave.
    void add(const ModuleSample& sample, const std::vector<Event>& events = {});

    std::string description() const override; // "kivoconf readings since HH:MM" (local time)
    std::optional<TimeSpan> extent() const override;
    bool live() const override { return true; }
    bool refresh() override;
    std::vector<StoredEvent> events(int64_t fromMs, int64_t toMs) const override;
    std::vector<Trip> trips(int64_t fromMs, int64_t toMs) const override;
    std::string lastError() const override { return {}; }

private:
    void eachRow(int64_t fromMs, int64_t toMs, const std::function<void(const HistoryRow&)>& take) const override;

    SampleRing samples_;
    size_t eventCapacity_;
    std::deque<StoredEvent> events_;
    int64_t nextEventId_ = 1;
    int64_t startedMs_; // said until the first poll
    bool changed_ = false;
};

} // namespace kivo

#endif
