// ModuleAlerts: the episodes of the module's alerts (battery low, too hot,
// LOW_VIN), which kivowatch shows as notifications and kivod records as
// events. Each alert's episode begins once; a value must move clearly back
// (hysteresis) before the next episode can begin, so a reading that wobbles
// at the edge raises nothing new. What holds at the first tick after
// start-up raises nothing.
#pragma once

#include <vector>

// What one tick read; the readings count only while connected. A limit the
// program could not read is NaN and raises nothing.
struct ModuleReading {
    bool connected = false;
    double vIn = 0.0;         // volts
    double temperature = 0.0; // degrees Celsius; 1000 and above (or NaN) is no reading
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
    bool m_started = false;
    bool m_connected = false;
    bool m_batteryLow = false;
    bool m_overheating = false;
    bool m_lowVin = false;
};
