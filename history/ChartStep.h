// Which tier a chart reads for a range and a width: the finest whose rows
// stay within kChartRowsPerColumn a pixel column, never finer than the
// database still holds for the range's start. Raw rows are counted at one a
// second, kivod's interval. The rule keeps a roll-up bucket narrower than a
// column: the minute tier is chosen only above 100 s a column, the hour
// tier only above 6000 s.
#ifndef KIVO_CHARTSTEP_H
#define KIVO_CHARTSTEP_H

#include "HistoryReader.h"

#include <cstdint>

namespace kivo {

constexpr int64_t kChartRowsPerColumn = 100;

// The period of a tier's rows in ms (raw: the nominal 1 s).
int64_t stepPeriodMs(HistoryStep step);
HistoryStep chooseChartStep(int64_t rangeMs, int width, HistoryStep finestHeld = HistoryStep::Raw);

} // namespace kivo

#endif
