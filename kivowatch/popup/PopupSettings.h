// The popup's persistent settings: profile integers of the program object
// in the section "Kivo Tray" (under the company key set at start-up).
#pragma once

namespace popup_settings {

constexpr const char* kSkin = "Skin";
constexpr const char* kTransparency = "Transparency";
constexpr const char* kAlwaysOnTop = "AlwaysOnTop";
constexpr const char* kX = "X";
constexpr const char* kY = "Y";

// The resting opacities the appearance dialog offers, in per cent.
constexpr int kMinTransparency = 10;
constexpr int kMaxTransparency = 100;

int Read(const char* entry, int defaultValue);
void Write(const char* entry, int value);
// The resting opacity percentage: 50 when absent or 0, else kept within the
// 10 to 100 the appearance dialog offers, whatever was stored by hand.
int ReadTransparency();

} // namespace popup_settings
