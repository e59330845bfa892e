#include "TimeView.h"

#include <algorithm>
#include <cmath>

namespace kivo {

int64_t TimeView::presetSpanMs(RangePreset preset)
{
    constexpr int64_t minute = 60 * 1000;
    switch (preset) {
    case RangePreset::TenMinutes:
        return 10 * minute;
    case RangePreset::Hour:
        return 60 * minute;
    case RangePreset::Day:
        return 24 * 60 * minute;
    case RangePreset::Week:
        return 7 * 24 * 60 * minute;
    case RangePreset::Month:
        return 30 * 24 * 60 * minute;
    case RangePreset::All:
        break;
    }
    return 0;
}

void TimeView::setExtent(int64_t oldestMs, int64_t newestMs)
{
    oldestMs_ = oldestMs;
    newestMs_ = std::max(oldestMs, newestMs);
    if (!following_)
        return;
    // Following keeps the right edge at the newest data; All grows with it.
    if (atPreset_) {
        choose(preset_);
        return;
    }
    const int64_t span = spanMs();
    toMs_ = end();
    fromMs_ = toMs_ - span;
}

void TimeView::choose(RangePreset preset)
{
    preset_ = preset;
    atPreset_ = true;
    following_ = true;
    toMs_ = end();
    fromMs_ = toMs_ - presetSpan();
}

int64_t TimeView::presetSpan() const
{
    const int64_t span = presetSpanMs(preset_);
    return span > 0 ? span : std::max(kMinSpanMs, end() - oldestMs_);
}

void TimeView::zoom(double factor, double fraction)
{
    if (!(factor > 0))
        return;
    fraction = std::clamp(fraction, 0.0, 1.0);
    const double span = static_cast<double>(spanMs());
    const double anchor = static_cast<double>(fromMs_) + fraction * span;
    const double newSpan = std::max(static_cast<double>(kMinSpanMs), span * factor);
    fromMs_ = std::llround(anchor - fraction * newSpan);
    toMs_ = fromMs_ + std::llround(newSpan);
    settle();
}

void TimeView::pan(int64_t deltaMs)
{
    fromMs_ += deltaMs;
    toMs_ += deltaMs;
    settle();
}

void TimeView::show(int64_t fromMs, int64_t toMs)
{
    if (toMs < fromMs)
        std::swap(fromMs, toMs);
    fromMs_ = fromMs;
    toMs_ = std::max(toMs, fromMs + kMinSpanMs);
    settle();
}

void TimeView::settle()
{
    atPreset_ = false;
    const int64_t span = std::max(kMinSpanMs, spanMs());
    // Nothing lies beyond the newest data, and some of the data stays in view.
    if (toMs_ > end())
        toMs_ = end();
    if (toMs_ < oldestMs_ + span / 10)
        toMs_ = oldestMs_ + span / 10;
    fromMs_ = toMs_ - span;
    following_ = toMs_ >= end();
}

double TimeView::xOf(int64_t wallMs, int width) const
{
    return static_cast<double>(wallMs - fromMs_) * width / static_cast<double>(spanMs());
}

int64_t TimeView::timeAt(double x, int width) const
{
    return fromMs_ + std::llround(x * static_cast<double>(spanMs()) / std::max(1, width));
}

} // namespace kivo
