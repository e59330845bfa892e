// Where a chart's readings come from, behind one interface: kivod's history
// database, kivoconf's own readings or a CSV log. Not thread-safe: one
// thread at a time may use a source (a worker may, while the window waits).
#ifndef KIVO_CHARTSOURCE_H
#define KIVO_CHARTSOURCE_H

#include "ChartColumns.h"
#include "HistoryReader.h"
#include "HistoryRecords.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kivo {

struct TimeSpan {
    int64_t fromMs = 0;
    int64_t toMs = 0; // the newest data's time; a range to it is [fromMs, toMs + 1)
};

class ChartSource {
public:
    virtual ~ChartSource() = default;

    // What it is, in words for the window: "kivod history: PATH",
    // "kivoconf readings since HH:MM", "log FILE".
    virtual std::string description() const = 0;
    // Anything to say about what was read, in one line ("3 malformed rows
    // skipped"); empty when there is nothing.
    virtual std::string notes() const { return {}; }
    // The wall times of the oldest and newest data; nullopt while none.
    virtual std::optional<TimeSpan> extent() const = 0;
    // Whether new data keeps coming, so the view may follow at the right edge.
    virtual bool live() const = 0;
    // Takes in what came since the last call; true when the data changed,
    // so the view is read again. Cheap when nothing changed.
    virtual bool refresh() = 0;

    // The readings of [fromMs, toMs) decimated to width columns, from the
    // tier chooseChartStep() picks.
    virtual ChartColumns chart(int64_t fromMs, int64_t toMs, int width) const = 0;
    // Rows of [fromMs, toMs) as kept at that step, oldest first (for export).
    virtual std::vector<HistoryRow> rows(int64_t fromMs, int64_t toMs, HistoryStep step) const = 0;
    // The step chart() reads for that range and width.
    virtual HistoryStep chartStep(int64_t fromMs, int64_t toMs, int width) const = 0;
    // Events in [fromMs, toMs), oldest first.
    virtual std::vector<StoredEvent> events(int64_t fromMs, int64_t toMs) const = 0;
    // Trips that overlap [fromMs, toMs), oldest first.
    virtual std::vector<Trip> trips(int64_t fromMs, int64_t toMs) const = 0;
    // Why the last read found nothing although there may be something (the
    // file went bad or away); empty while reading works.
    virtual std::string lastError() const = 0;
};

} // namespace kivo

#endif
