#include "ChartColumns.h"

namespace kivo {
namespace {

// A range of any length times a width does not overflow.
__extension__ using Wide = __int128;

} // namespace

const char* chartSeriesName(ChartSeries series)
{
    switch (series) {
    case ChartSeries::VIn:
        return "VIn";
    case ChartSeries::VIgn:
        return "VIgn";
    case ChartSeries::VOut:
        return "VOut";
    case ChartSeries::IIn:
        return "IIn";
    case ChartSeries::IOut:
        return "IOut";
    case ChartSeries::POut:
        return "POut";
    case ChartSeries::Temperature:
        return "Temp";
    }
    return "";
}

std::array<const ReadingStats*, kChartSeriesCount> chartReadings(const HistoryRow& row)
{
    return {&row.vin, &row.vign, &row.vout, &row.iin, &row.iout, &row.pout, &row.temperature};
}

int64_t ChartColumns::columnStartMs(int column) const
{
    if (width <= 0)
        return fromMs;
    // The first time t with (t - from) * width / range >= column.
    const Wide range = static_cast<Wide>(toMs) - fromMs;
    const Wide scaled = range * column;
    return fromMs + static_cast<int64_t>((scaled + width - 1) / width);
}

int ChartColumns::columnAt(int64_t wallMs) const
{
    if (wallMs < fromMs || wallMs >= toMs || width <= 0)
        return -1;
    const Wide offset = static_cast<Wide>(wallMs) - fromMs;
    return static_cast<int>(offset * width / (static_cast<Wide>(toMs) - fromMs));
}

} // namespace kivo
