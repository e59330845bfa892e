/*
 * Passes the popup's integers to and from the program object's profile; without a program object,
 * reads give the default and writes are dropped.
 */
#include "PopupSettings.h"

#include "WinApp.h"

#include <algorithm>

namespace popup_settings {

namespace {

constexpr const char* kSection = "Kivo Tray";
constexpr int kDefaultTransparency = 50;

} // namespace

int Read(const char* entry, int defaultValue)
{
    const CWinApp* app = AfxGetApp();
    return app ? static_cast<int>(app->GetProfileInt(kSection, entry, defaultValue)) : defaultValue;
}

void Write(const char* entry, int value)
{
    if (CWinApp* app = AfxGetApp())
        app->WriteProfileInt(kSection, entry, value);
}

int ReadTransparency()
{
    const int stored = Read(kTransparency, kDefaultTransparency);
    // Tested before the clamp, which would turn 0 into 10 rather than 50.
    if (stored == 0)
        return kDefaultTransparency;
    return std::clamp(stored, kMinTransparency, kMaxTransparency);
}

} // namespace popup_settings
