// ModuleAlerts: which desktop notifications one watch tick raises. Each
// alert is raised once when its episode begins; a value must move clearly
// back (hysteresis) before the next episode can begin, so a reading that
// wobbles at the edge raises nothing new. What holds at the first tick after
// start-up raises nothing.
#pragma once

#include "DesktopNotifications.h"

#include <vector>

// What one tick read; the readings count only while connected. A limit the
// program could not read is NaN and raises nothing.
struct ModuleReading {
    bool connected = false;
    double vIn = 0.0;         // volts
    double temperature = 0.0; // degrees Celsius; 1000 and above is no reading
    int state = 0;            // state machine number
    double vinOff = 0.0;      // the module's VIN_OFF, volts
    double tempLimit = 0.0;   // the module's TEMP_LIMIT, degrees Celsius
};

enum class ModuleAlert { Disconnected, Connected, BatteryLow, Overheating, LowVin };

class ModuleAlerts {
public:
    // Battery low below VIN_OFF + 0.5 V, over again 0.3 V above that.
    static constexpr double kBatteryMargin = 0.5;
    static constexpr double kBatteryHysteresis = 0.3;
    // Too hot from TEMP_LIMIT - 5 °C, over again 2 °C below that.
    static constexpr double kTemperatureMargin = 5.0;
    static constexpr double kTemperatureHysteresis = 2.0;
    static constexpr int kLowVinState = 9;

    // The alerts whose episodes begin with this reading, in a fixed order.
    std::vector<ModuleAlert> Update(const ModuleReading& reading);

private:
    bool m_bStarted = false;
    bool m_bConnected = false;
    bool m_bBatteryLow = false;
    bool m_bOverheating = false;
    bool m_bLowVin = false;
};

// The notification for an alert, with the reading that raised it.
platform::DesktopNotification AlertNotification(ModuleAlert alert, const ModuleReading& reading);
