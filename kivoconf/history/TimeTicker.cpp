#include "TimeTicker.h"

namespace kivo {

double TimeTicker::getTickStep(const QCPRange& range)
{
    constexpr double minute = 60;
    constexpr double day = 24 * 3600;
    double step = QCPAxisTickerDateTime::getTickStep(range);
    // The base offers 2.5 s and 2.5 min; labels of whole seconds or minutes
    // would drop their half.
    if (step == 2.5 || step == 2.5 * minute)
        step *= 0.8;
    const double span = range.size();
    if (step < minute)
        setDateTimeFormat(QStringLiteral("HH:mm:ss"));
    else if (step < day)
        setDateTimeFormat(span <= 1.5 * day ? QStringLiteral("HH:mm") : QStringLiteral("ddd d MMM HH:mm"));
    else
        setDateTimeFormat(span <= 8 * day ? QStringLiteral("ddd d MMM") : QStringLiteral("d MMM"));
    return step;
}

} // namespace kivo
