#include "DatabaseChartSource.h"

#include "ChartDecimator.h"
#include "ChartStep.h"

#include <algorithm>

namespace kivo {

DatabaseChartSource::DatabaseChartSource(HistoryReader reader, std::string path)
    : reader_(std::move(reader)), path_(std::move(path)), dataVersion_(reader_.dataVersion())
{
}

std::unique_ptr<DatabaseChartSource> DatabaseChartSource::open(const std::string& path, std::string& error)
{
    std::optional<HistoryReader> reader = HistoryReader::open(path, error);
    if (!reader)
        return nullptr;
    return std::unique_ptr<DatabaseChartSource>(new DatabaseChartSource(std::move(*reader), path));
}

std::string DatabaseChartSource::description() const { return "kivod history: " + path_; }

std::optional<TimeSpan> DatabaseChartSource::extent() const
{
    const auto span = reader_.extent();
    if (!span)
        return std::nullopt;
    return TimeSpan{span->first, span->second};
}

bool DatabaseChartSource::refresh()
{
    const int64_t version = reader_.dataVersion();
    const bool changed = version != dataVersion_;
    dataVersion_ = version;
    return changed;
}

HistoryStep DatabaseChartSource::chartStep(int64_t fromMs, int64_t toMs, int width) const
{
    return chooseChartStep(toMs - fromMs, width, reader_.chooseStep(fromMs, toMs));
}

ChartColumns DatabaseChartSource::chart(int64_t fromMs, int64_t toMs, int width) const
{
    const HistoryStep step = chartStep(fromMs, toMs, width);
    ChartDecimator decimator(fromMs, toMs, width, step);
    // The states entered, in time order, go in with the rows: a state
    // shorter than a roll-up's bucket keeps its place in the band.
    std::vector<StoredEvent> entered = reader_.events(fromMs, toMs);
    std::erase_if(entered, [](const StoredEvent& each) { return each.event.kind != EventKind::State; });
    std::stable_sort(entered.begin(), entered.end(), [](const StoredEvent& a, const StoredEvent& b) {
        return a.event.sample.at.wallMs < b.event.sample.at.wallMs;
    });
    size_t next = 0;
    const bool read = reader_.forEachRow(fromMs, toMs, step, [&](const HistoryRow& row) {
        for (; next < entered.size() && entered[next].event.sample.at.wallMs <= row.wallMs; ++next)
            decimator.addState(entered[next].event.sample.at.wallMs, entered[next].event.sample.state);
        decimator.add(row);
    });
    if (!read)
        return ChartDecimator(fromMs, toMs, width, step).take();
    for (; next < entered.size(); ++next)
        decimator.addState(entered[next].event.sample.at.wallMs, entered[next].event.sample.state);
    return decimator.take();
}

std::vector<HistoryRow> DatabaseChartSource::rows(int64_t fromMs, int64_t toMs, HistoryStep step) const
{
    return reader_.history(fromMs, toMs, step);
}

std::vector<StoredEvent> DatabaseChartSource::events(int64_t fromMs, int64_t toMs) const
{
    return reader_.events(fromMs, toMs);
}

std::vector<Trip> DatabaseChartSource::trips(int64_t fromMs, int64_t toMs) const { return reader_.trips(fromMs, toMs); }

} // namespace kivo
