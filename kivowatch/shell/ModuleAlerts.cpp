/*
 * Turns successive module readings into one-off alerts and words each alert as a desktop
 * notification. Update compares the connection with the previous tick and runs battery,
 * temperature and low-input state through Episode, whose flags persist in ModuleAlerts between
 * ticks. AlertNotification keeps no state and takes its figures from the reading passed with the
 * alert.
 */
#include "shell/ModuleAlerts.h"

#include "ReadingText.h"
#include "kivo/kivolib.h"

#include <cstdio>
#include <string>

namespace {

// Enters at `enter`, leaves only once `leave` holds; returns true on entering.
bool Episode(bool& active, bool enter, bool leave)
{
    if (!active && enter) {
        active = true;
        return true;
    }
    if (active && leave)
        active = false;
    return false;
}

std::string Volts(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.2f V", value);
    return text;
}

} // namespace

std::vector<ModuleAlert> ModuleAlerts::Update(const ModuleReading& r)
{
    std::vector<ModuleAlert> alerts;
    // The first tick has no earlier connection state to compare with, so it only records the
    // current one.
    const bool firstTick = !m_bStarted;
    m_bStarted = true;
    if (!firstTick && r.connected != m_bConnected)
        alerts.push_back(r.connected ? ModuleAlert::Connected : ModuleAlert::Disconnected);
    m_bConnected = r.connected;
    if (!r.connected)
        return alerts; // readings without a module mean nothing; episodes stay as they were

    // With VIN_OFF at 11.0 V the episode begins below 11.5 V and ends at 11.8 V; 11.6 V changes
    // nothing either way. A NaN limit makes both comparisons false, so the flag keeps its value.
    const double batteryLow = r.vinOff + kBatteryMargin;
    // With TEMP_LIMIT at 80 the episode begins at 75 degrees and ends below 73.
    const double hot = r.tempLimit - kTemperatureMargin;
    // A value that is no measurement may neither begin nor end an episode.
    const bool temperatureRead = r.temperature < KIVO_NO_TEMPERATURE;
    const bool battery = Episode(m_bBatteryLow, r.vIn < batteryLow, r.vIn >= batteryLow + kBatteryHysteresis);
    const bool overheating = Episode(m_bOverheating, temperatureRead && r.temperature >= hot,
                                     temperatureRead && r.temperature < hot - kTemperatureHysteresis);
    const bool lowVin = Episode(m_bLowVin, r.state == kLowVinState, r.state != kLowVinState);
    // Returns only after the episodes have run, so their flags are set and a battery already low
    // is not reported on the second tick.
    if (firstTick)
        return alerts; // found so at start-up
    if (battery)
        alerts.push_back(ModuleAlert::BatteryLow);
    if (overheating)
        alerts.push_back(ModuleAlert::Overheating);
    if (lowVin)
        alerts.push_back(ModuleAlert::LowVin);
    return alerts;
}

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
    // Reached only by a value outside the enumerators.
    return {};
}
