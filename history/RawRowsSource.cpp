#include "RawRowsSource.h"

#include "ChartDecimator.h"

namespace kivo {

ChartColumns RawRowsSource::chart(int64_t fromMs, int64_t toMs, int width) const
{
    ChartDecimator decimator(fromMs, toMs, width, HistoryStep::Raw, hasStates_);
    eachRow(fromMs, toMs, [&decimator](const HistoryRow& row) { decimator.add(row); });
    return decimator.take();
}

std::vector<HistoryRow> RawRowsSource::rows(int64_t fromMs, int64_t toMs, HistoryStep /*step*/) const
{
    std::vector<HistoryRow> found;
    eachRow(fromMs, toMs, [&](const HistoryRow& row) {
        if (row.wallMs >= fromMs)
            found.push_back(row);
    });
    return found;
}

HistoryStep RawRowsSource::chartStep(int64_t, int64_t, int) const { return HistoryStep::Raw; }

} // namespace kivo
