#include "ModuleAlerts.h"

#include "kivo/kivolib.h"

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

} // namespace

std::vector<ModuleAlert> ModuleAlerts::Update(const ModuleReading& r)
{
    std::vector<ModuleAlert> alerts;
    const bool firstTick = !m_started;
    m_started = true;
    if (!firstTick && r.connected != m_connected)
        alerts.push_back(r.connected ? ModuleAlert::Connected : ModuleAlert::Disconnected);
    m_connected = r.connected;
    if (!r.connected)
        return alerts; // readings without a module mean nothing; episodes stay as they were

    const double batteryLow = r.vinOff + kBatteryMargin;
    const double hot = r.tempLimit - kTemperatureMargin;
    const bool temperatureRead = r.temperature < KIVO_NO_TEMPERATURE;
    const bool battery = Episode(m_batteryLow, r.vIn < batteryLow, r.vIn >= batteryLow + kBatteryHysteresis);
    const bool overheating = Episode(m_overheating, temperatureRead && r.temperature >= hot,
                                     temperatureRead && r.temperature < hot - kTemperatureHysteresis);
    const bool lowVin = Episode(m_lowVin, r.state == kLowVinState, r.state != kLowVinState);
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
