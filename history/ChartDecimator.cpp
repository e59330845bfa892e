#include "ChartDecimator.h"

#include <algorithm>
#include <cmath>

namespace kivo {

ChartDecimator::ChartDecimator(int64_t fromMs, int64_t toMs, int width, HistoryStep step, bool hasStates)
{
    columns_.fromMs = fromMs;
    columns_.toMs = std::max(fromMs, toMs);
    columns_.width = std::clamp(width, 1, kMaxChartWidth);
    columns_.step = step;
    columns_.hasStates = hasStates;
    const auto size = static_cast<size_t>(columns_.width);
    for (ChartColumns::Series& series : columns_.series) {
        series.min.assign(size, NAN);
        series.max.assign(size, NAN);
        series.first.assign(size, NAN);
        series.last.assign(size, NAN);
        series.breakBefore.assign(size, 0);
    }
    states_.resize(size);
}

void ChartDecimator::add(const HistoryRow& row)
{
    if (row.gapBefore)
        addBreak();
    const int column = columns_.columnAt(row.wallMs);
    if (column < 0 && row.wallMs >= columns_.toMs)
        return;
    if (column >= 0)
        ++columns_.rows;
    const auto readings = chartReadings(row);
    for (size_t i = 0; i < kChartSeriesCount; ++i) {
        const ReadingStats& stats = *readings[i];
        if (std::isnan(stats.min) || std::isnan(stats.max)) {
            pendingBreak_[i] = true; // no reading: the line stops here
            continue;
        }
        // A row before the range only lets the line run on into it.
        if (column >= 0)
            place(columns_.series[i], static_cast<size_t>(column), stats, pendingBreak_[i]);
        pendingBreak_[i] = false;
    }
    if (column >= 0 && columns_.hasStates)
        addState(row.wallMs, row.state);
}

void ChartDecimator::place(ChartColumns::Series& series, size_t column, const ReadingStats& stats, bool breakBefore)
{
    const double value = std::isnan(stats.avg) ? stats.min : stats.avg;
    if (std::isnan(series.min[column])) {
        series.min[column] = stats.min;
        series.max[column] = stats.max;
        series.first[column] = value;
        series.breakBefore[column] = breakBefore ? 1 : 0;
    } else {
        series.min[column] = std::min(series.min[column], stats.min);
        series.max[column] = std::max(series.max[column], stats.max);
    }
    series.last[column] = value;
}

void ChartDecimator::addState(int64_t wallMs, int32_t state)
{
    const int column = columns_.columnAt(wallMs);
    if (column < 0 || !columns_.hasStates)
        return;
    std::vector<int32_t>& seen = states_[static_cast<size_t>(column)];
    if (std::find(seen.begin(), seen.end(), state) == seen.end())
        seen.push_back(state);
}

void ChartDecimator::addBreak() { pendingBreak_.fill(true); }

ChartColumns ChartDecimator::take()
{
    columns_.states.clear();
    columns_.stateStart.clear();
    columns_.stateStart.reserve(states_.size() + 1);
    for (const std::vector<int32_t>& seen : states_) {
        columns_.stateStart.push_back(static_cast<uint32_t>(columns_.states.size()));
        columns_.states.insert(columns_.states.end(), seen.begin(), seen.end());
    }
    columns_.stateStart.push_back(static_cast<uint32_t>(columns_.states.size()));
    return std::move(columns_);
}

} // namespace kivo
