// A time range of readings made ready to draw at a chart's pixel width: per
// pixel column and series the lowest and highest value (so no spike is lost
// however long the range) and the first and last (so a line can run from
// one column into the next), where lines must break (recorded gaps, no
// reading), and the states the state machine passed through in each column.
#ifndef KIVO_CHARTCOLUMNS_H
#define KIVO_CHARTCOLUMNS_H

#include "HistoryReader.h"

#include <array>
#include <cstdint>
#include <vector>

namespace kivo {

// The series a chart draws, in this order.
enum class ChartSeries { VIn, VIgn, VOut, IIn, IOut, POut, Temperature };
constexpr int kChartSeriesCount = 7;

// "VIn", "VIgn", "VOut", "IIn", "IOut", "POut", "Temp"
const char* chartSeriesName(ChartSeries series);
// The values of one row for each series: VIn ... Temperature.
std::array<const ReadingStats*, kChartSeriesCount> chartReadings(const HistoryRow& row);

struct ChartColumns {
    // One series over the columns; every vector holds `width` values.
    struct Series {
        std::vector<double> min, max;    // NaN: no value in the column
        std::vector<double> first, last; // the column's first and last value, NaN alike
        // 1: no line joins this column's first value to the last value of
        // the column before it that has one (a gap, or no reading between).
        std::vector<uint8_t> breakBefore;
    };

    int64_t fromMs = 0;
    int64_t toMs = 0;
    int width = 0;
    HistoryStep step = HistoryStep::Raw; // the tier the rows came from
    std::array<Series, kChartSeriesCount> series;
    // The states in column i, each once, in the order they were first seen:
    // states[stateStart[i] .. stateStart[i + 1]). stateStart has width + 1
    // entries. A state is in a column when a row there had it or the state
    // machine entered it there (a state event), so one shorter than a
    // column, or than a roll-up's minute, still shows.
    std::vector<int32_t> states;
    std::vector<uint32_t> stateStart;
    bool hasStates = true; // false for a CSV log, which records no state
    int64_t rows = 0;      // rows read for the chart

    const Series& operator[](ChartSeries which) const { return series[static_cast<size_t>(which)]; }
    // Column i covers [columnStartMs(i), columnStartMs(i + 1)).
    int64_t columnStartMs(int column) const;
    // The column that holds a wall time; -1 outside [fromMs, toMs).
    int columnAt(int64_t wallMs) const;
};

} // namespace kivo

#endif
