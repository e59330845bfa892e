// The time range the History window shows, and how the user moves it: the
// presets, zoom about a point, pan, a chosen span, and following the newest
// data while the right edge is at it. No toolkit: the window hands it
// pixels and wall times.
#ifndef KIVO_TIMEVIEW_H
#define KIVO_TIMEVIEW_H

#include <cstdint>

namespace kivo {

enum class RangePreset { TenMinutes, Hour, Day, Week, Month, All };

class TimeView {
public:
    // The narrowest span a zoom reaches.
    static constexpr int64_t kMinSpanMs = 10 * 1000;

    static int64_t presetSpanMs(RangePreset preset); // 0 for All

    // The data runs from oldestMs to newestMs (inclusive); a view to the
    // newest data ends just after it.
    void setExtent(int64_t oldestMs, int64_t newestMs);
    // The preset's span ending at the newest data (All: the whole extent),
    // following.
    void choose(RangePreset preset);
    // Back to the last chosen preset.
    void reset() { choose(preset_); }
    // Scales the span by factor (below 1 zooms in) keeping the time at
    // fraction (0 left edge .. 1 right edge) where it is.
    void zoom(double factor, double fraction);
    // Moves by deltaMs (positive: later); never past the newest data.
    void pan(int64_t deltaMs);
    // Shows [fromMs, toMs) (a dragged rectangle, a trip).
    void show(int64_t fromMs, int64_t toMs);

    int64_t fromMs() const { return fromMs_; }
    int64_t toMs() const { return toMs_; }
    int64_t spanMs() const { return toMs_ - fromMs_; }
    bool following() const { return following_; }
    RangePreset preset() const { return preset_; }

    // Pixel of a wall time in a chart width pixels wide, and back.
    double xOf(int64_t wallMs, int width) const;
    int64_t timeAt(double x, int width) const;

private:
    int64_t end() const { return newestMs_ + 1; }
    int64_t presetSpan() const;
    // Keeps the span inside sensible bounds and decides whether it follows.
    void settle();

    int64_t oldestMs_ = 0;
    int64_t newestMs_ = 0;
    int64_t fromMs_ = 0;
    int64_t toMs_ = kMinSpanMs;
    bool following_ = true;
    bool atPreset_ = true; // no zoom or pan since the preset was chosen
    RangePreset preset_ = RangePreset::Hour;
};

} // namespace kivo

#endif
