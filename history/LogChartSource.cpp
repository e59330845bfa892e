#include "LogChartSource.h"

#include <algorithm>
#include <cmath>

namespace kivo {
namespace {

// Rows further apart than this many intervals (and a second) have a gap between them.
constexpr int64_t kGapIntervals = 2;

HistoryRow rowOf(const LoggedRow& logged, bool gapBefore)
{
    HistoryRow row;
    row.wallMs = logged.wallMs;
    row.gapBefore = gapBefore;
    row.inputFlags = logged.inputFlags;
    row.outputFlags = logged.outputFlags;
    const auto stats = [&logged](float value) {
        const double kept = logged.present ? static_cast<double>(value) : NAN;
        return ReadingStats{kept, kept, kept};
    };
    row.vin = stats(logged.vin);
    row.iin = stats(logged.iin);
    row.vout = stats(logged.vout);
    row.iout = stats(logged.iout);
    row.vign = stats(logged.vign);
    row.temperature = stats(logged.temperature);
    row.pout = row.vthump = ReadingStats{};
    return row;
}

ModuleSample sampleOf(const LoggedRow& logged)
{
    ModuleSample sample;
    sample.at.wallMs = logged.wallMs;
    sample.connection = logged.present ? 1 : 0;
    sample.inputFlags = logged.inputFlags;
    sample.outputFlags = logged.outputFlags;
    if (logged.present) {
        sample.vin = logged.vin;
        sample.iin = logged.iin;
        sample.vout = logged.vout;
        sample.iout = logged.iout;
        sample.vign = logged.vign;
        sample.temperature = logged.temperature;
    } else {
        sample.vin = sample.iin = sample.vout = sample.iout = sample.vign = sample.temperature = NAN;
    }
    sample.pout = sample.vthump = NAN;
    return sample;
}

} // namespace

LogChartSource::LogChartSource(LogRecording recording) : RawRowsSource(false), log_(std::move(recording))
{
    // The interval the log was written at: the usual space between rows.
    std::vector<int64_t> spaces;
    for (size_t i = 1; i < log_.rows.size() && spaces.size() < 1000; ++i) {
        const int64_t space = log_.rows[i].wallMs - log_.rows[i - 1].wallMs;
        if (space > 0)
            spaces.push_back(space);
    }
    if (!spaces.empty()) {
        std::nth_element(spaces.begin(), spaces.begin() + static_cast<ptrdiff_t>(spaces.size() / 2), spaces.end());
        intervalMs_ = spaces[spaces.size() / 2];
    }
    // The module going and coming back, as its empty rows show.
    bool present = true;
    for (const LoggedRow& row : log_.rows) {
        if (row.present != present) {
            Event event;
            event.kind = row.present ? EventKind::ModuleBack : EventKind::ModuleGone;
            event.sample = sampleOf(row);
            events_.push_back({static_cast<int64_t>(events_.size()) + 1, event});
        }
        present = row.present;
    }
}

std::unique_ptr<LogChartSource> LogChartSource::open(const std::string& path, std::string& error)
{
    std::optional<LogRecording> log = readLog(path, error);
    if (!log)
        return nullptr;
    return std::unique_ptr<LogChartSource>(new LogChartSource(std::move(*log)));
}

std::string LogChartSource::description() const
{
    const size_t slash = log_.path.rfind('/');
    return "log " + (slash == std::string::npos ? log_.path : log_.path.substr(slash + 1));
}

std::string LogChartSource::notes() const
{
    std::string text;
    if (log_.malformed > 0)
        text = std::to_string(log_.malformed) + (log_.malformed == 1 ? " malformed row" : " malformed rows") +
               " skipped (the first on line " + std::to_string(log_.firstMalformedLine) + ")";
    if (log_.truncated)
        text += (text.empty() ? "" : "; ") + std::string("only the first ") + std::to_string(log_.rows.size()) +
                " rows read";
    return text;
}

std::optional<TimeSpan> LogChartSource::extent() const
{
    if (log_.rows.empty())
        return std::nullopt;
    const auto [oldest, newest] = std::minmax_element(
        log_.rows.begin(), log_.rows.end(), [](const LoggedRow& a, const LoggedRow& b) { return a.wallMs < b.wallMs; });
    return TimeSpan{oldest->wallMs, newest->wallMs};
}

void LogChartSource::eachRow(int64_t fromMs, int64_t toMs, const std::function<void(const HistoryRow&)>& take) const
{
    const auto& rows = log_.rows;
    // From the row before the range on, so that the first row knows whether
    // a gap lies before it; to the end, as a clock set back may have put
    // later rows into the range.
    size_t i =
        static_cast<size_t>(std::lower_bound(rows.begin(), rows.end(), fromMs,
                                             [](const LoggedRow& row, int64_t wallMs) { return row.wallMs < wallMs; }) -
                            rows.begin());
    if (i > 0)
        --i;
    for (; i < rows.size(); ++i) {
        if (rows[i].wallMs >= toMs)
            continue;
        const int64_t space = i > 0 ? rows[i].wallMs - rows[i - 1].wallMs : 0;
        take(rowOf(rows[i], space < 0 || space > kGapIntervals * intervalMs_ + 1000));
    }
}

std::vector<StoredEvent> LogChartSource::events(int64_t fromMs, int64_t toMs) const
{
    return eventsIn(events_, fromMs, toMs);
}

} // namespace kivo
