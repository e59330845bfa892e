#include "LiveChartSource.h"

#include <chrono>
#include <cmath>
#include <ctime>

namespace kivo {
namespace {

int64_t nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

HistoryRow rowOf(const ModuleSample& sample, bool gapBefore)
{
    HistoryRow row;
    row.wallMs = sample.at.wallMs;
    row.gapBefore = gapBefore;
    row.state = sample.state;
    row.mode = sample.mode;
    row.inputFlags = sample.inputFlags;
    row.outputFlags = sample.outputFlags;
    const bool present = sample.connection != 0;
    const auto stats = [present](double value) {
        const double kept = present ? value : NAN;
        return ReadingStats{kept, kept, kept};
    };
    row.vin = stats(sample.vin);
    row.iin = stats(sample.iin);
    row.vout = stats(sample.vout);
    row.iout = stats(sample.iout);
    row.pout = stats(sample.pout);
    row.vign = stats(sample.vign);
    row.vthump = stats(sample.vthump);
    row.temperature = stats(sample.temperature);
    return row;
}

} // namespace

LiveChartSource::LiveChartSource(size_t capacity, size_t eventCapacity)
    : RawRowsSource(true), samples_(capacity), eventCapacity_(eventCapacity), startedMs_(nowMs())
{
}

void LiveChartSource::add(const ModuleSample& sample, const std::vector<Event>& events)
{
    samples_.push(sample);
    for (const Event& event : events) {
        if (events_.size() >= eventCapacity_)
            events_.pop_front();
        events_.push_back({nextEventId_++, event});
    }
    changed_ = true;
}

std::string LiveChartSource::description() const
{
    const std::time_t since = static_cast<std::time_t>((samples_.empty() ? startedMs_ : samples_[0].at.wallMs) / 1000);
    std::tm local{};
    localtime_r(&since, &local);
    char clock[16];
    std::strftime(clock, sizeof clock, "%H:%M", &local);
    return std::string("kivoconf readings since ") + clock;
}

std::optional<TimeSpan> LiveChartSource::extent() const
{
    if (samples_.empty())
        return std::nullopt;
    return TimeSpan{samples_[0].at.wallMs, samples_[samples_.size() - 1].at.wallMs};
}

bool LiveChartSource::refresh()
{
    const bool changed = changed_;
    changed_ = false;
    return changed;
}

void LiveChartSource::eachRow(int64_t fromMs, int64_t toMs, const std::function<void(const HistoryRow&)>& take) const
{
    // From the sample before the range on, so that the first row knows
    // whether a gap lies before it.
    size_t i = samples_.lowerBound(fromMs);
    if (i > 0)
        --i;
    for (; i < samples_.size(); ++i) {
        const ModuleSample& sample = samples_[i];
        if (sample.at.wallMs >= toMs)
            continue; // not break: after the clock was set back, more may follow
        const bool gap = i > 0 && (sample.at.wallMs - samples_[i - 1].at.wallMs > kGapMs ||
                                   sample.at.wallMs < samples_[i - 1].at.wallMs);
        take(rowOf(sample, gap));
    }
}

std::vector<StoredEvent> LiveChartSource::events(int64_t fromMs, int64_t toMs) const
{
    return eventsIn(events_, fromMs, toMs);
}

std::vector<Trip> LiveChartSource::trips(int64_t, int64_t) const { return {}; }

} // namespace kivo
