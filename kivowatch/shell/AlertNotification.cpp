/*
 * Words a module alert as a desktop notification, quoting the readings behind it where the alert
 * has any. The two connection alerts are of normal urgency and share "connection" as their last
 * string; the battery, temperature and input alerts are critical and each has its own.
 */
#include "shell/AlertNotification.h"

#include "ReadingText.h"

#include <cstdio>
#include <string>

namespace {

// Keeps two decimals, so 11.5 becomes "11.50 V".
std::string Volts(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.2f V", value);
    return text;
}

} // namespace

platform::DesktopNotification AlertNotification(ModuleAlert alert, const ModuleReading& r)
{
    using Urgency = platform::DesktopNotification::Urgency;
    switch (alert) {
    case ModuleAlert::Disconnected:
        return {"Kivo disconnected", "The module is no longer connected.", Urgency::Normal, "connection"};
    case ModuleAlert::Connected:
        return {"Kivo connected", "The module is connected.", Urgency::Normal, "connection"};
    case ModuleAlert::BatteryLow:
        return {"Kivo: battery low",
                "Input " + Volts(r.vIn) + ", near the module's cut-off at " + Volts(r.vinOff) + " (VIN_OFF).",
                Urgency::Critical, "battery"};
    case ModuleAlert::Overheating:
        return {"Kivo: running hot",
                "Temperature " + FormatPopupTemperature(r.temperature) + ", the module switches its output off above " +
                    FormatPopupTemperature(r.tempLimit) + " (TEMP_LIMIT).",
                Urgency::Critical, "temperature"};
    case ModuleAlert::LowVin:
        return {"Kivo: output off, input too low",
                "The module switched its output off (LOW_VIN) at an input of " + Volts(r.vIn) + ".", Urgency::Critical,
                "lowvin"};
    }
    // Reached only by a value without a case above, which gets an empty notification.
    return {};
}
