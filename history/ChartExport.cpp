#include "ChartExport.h"

#include "ChartColumns.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace kivo {
namespace {

constexpr std::array<const char*, kChartSeriesCount> kKeys{"vin", "vign", "vout", "iin", "iout", "pout", "temperature"};

// "2026-06-01T12:00:00.250+02:00"
std::string localTime(int64_t wallMs)
{
    const int64_t seconds = wallMs >= 0 ? wallMs / 1000 : -((-wallMs + 999) / 1000);
    const std::time_t time = static_cast<std::time_t>(seconds);
    std::tm local{};
    localtime_r(&time, &local);
    char clock[32];
    char zone[8];
    std::strftime(clock, sizeof clock, "%Y-%m-%dT%H:%M:%S", &local);
    std::strftime(zone, sizeof zone, "%z", &local);
    char text[64];
    std::snprintf(text, sizeof text, "%s.%03d%.3s:%s", clock, static_cast<int>(wallMs - seconds * 1000), zone,
                  zone + 3);
    return text;
}

void appendValue(std::string& text, double value)
{
    text += ',';
    if (std::isnan(value))
        return;
    char number[32];
    std::snprintf(number, sizeof number, "%.3f", value);
    text += number;
}

} // namespace

std::string chartCsv(const std::vector<HistoryRow>& rows, HistoryStep step, bool hasStates)
{
    const bool raw = step == HistoryStep::Raw;
    std::string text = "time,gap_before,state";
    for (const char* key : kKeys) {
        const std::string name = key;
        text += raw ? "," + name : "," + name + "_min," + name + "_avg," + name + "_max";
    }
    text += '\n';
    for (const HistoryRow& row : rows) {
        text += localTime(row.wallMs) + (row.gapBefore ? ",1," : ",0,");
        if (hasStates)
            text += std::to_string(row.state);
        for (const ReadingStats* stats : chartReadings(row)) {
            if (raw) {
                appendValue(text, stats->avg);
            } else {
                appendValue(text, stats->min);
                appendValue(text, stats->avg);
                appendValue(text, stats->max);
            }
        }
        text += '\n';
    }
    return text;
}

} // namespace kivo
