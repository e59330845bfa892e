// Builds a ChartColumns from rows of any tier handed to it one at a time, so
// a query or a buffer never needs to be copied before it is drawn. Each row
// lands in the column of its time (a tier's bucket in that of its start;
// the tier choice keeps a bucket no wider than a column).
#ifndef KIVO_CHARTDECIMATOR_H
#define KIVO_CHARTDECIMATOR_H

#include "ChartColumns.h"

#include <array>
#include <cstdint>

namespace kivo {

class ChartDecimator {
public:
    // width is clamped to 1 .. kMaxChartWidth; an empty or reversed range
    // gives columns that stay empty.
    ChartDecimator(int64_t fromMs, int64_t toMs, int width, HistoryStep step, bool hasStates = true);

    // A row in the order recorded: its min and max (raw: min = avg = max),
    // avg as the first and last value. Rows outside [from, to) count only
    // for the breaks: a row before the range joins the first column's line.
    void add(const HistoryRow& row);
    // The state machine entered `state` at that time.
    void addState(int64_t wallMs, int32_t state);
    // Nothing joins what comes before to what comes next (module gone, a
    // gap in a buffer).
    void addBreak();

    ChartColumns take();

private:
    static void place(ChartColumns::Series& series, size_t column, const ReadingStats& stats, bool breakBefore);

    ChartColumns columns_;
    std::array<bool, kChartSeriesCount> pendingBreak_{};
    std::vector<std::vector<int32_t>> states_;
};

// Wider charts than this are drawn from this many columns.
constexpr int kMaxChartWidth = 8192;

} // namespace kivo

#endif
