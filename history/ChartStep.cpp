#include "ChartStep.h"

#include <algorithm>

namespace kivo {

int64_t stepPeriodMs(HistoryStep step)
{
    switch (step) {
    case HistoryStep::Raw:
        return 1000;
    case HistoryStep::Minute:
        return 60 * 1000;
    case HistoryStep::Hour:
        return 60 * 60 * 1000;
    }
    return 1000;
}

HistoryStep chooseChartStep(int64_t rangeMs, int width, HistoryStep finestHeld)
{
    const int64_t budget = std::max(width, 1) * kChartRowsPerColumn;
    for (const HistoryStep step : {HistoryStep::Raw, HistoryStep::Minute}) {
        if (step >= finestHeld && rangeMs / stepPeriodMs(step) <= budget)
            return step;
    }
    return HistoryStep::Hour;
}

} // namespace kivo
