#include "ModuleMetrics.h"

#include "StatusLabels.h"
#include "kivo/kivolib.h"

#include <cmath>
#include <cstdio>

namespace {

void family(std::string& text, const char* name, const char* help) { MetricFamily(text, name, "gauge", help); }

// Every sample names the back end, so a simulated module is never counted
// as a vehicle's real one.
void metric(std::string& text, const std::string& backend, const char* name, const std::string& labels, double value)
{
    text += std::string(name) + "{" + labels + (labels.empty() ? "" : ",") + "backend=\"" + backend + "\"} " +
            MetricValue(value) + "\n";
}

void flags(std::string& text, const std::string& backend, const char* name, const char* help, std::uint16_t word,
           const std::array<FlagName, 16>& names)
{
    family(text, name, help);
    for (size_t bit = 0; bit < names.size(); ++bit) {
        if (names[bit].tool)
            metric(text, backend, name, std::string("flag=\"") + names[bit].tool + "\"", (word >> bit) & 1u);
    }
}

} // namespace

void MetricFamily(std::string& text, const char* name, const char* type, const char* help)
{
    text += std::string("# HELP ") + name + " " + help + "\n# TYPE " + name + " " + type + "\n";
}

std::string MetricValue(double value)
{
    // Milli-units are what the module measures; more digits would be noise.
    char number[40];
    std::snprintf(number, sizeof number, "%.15g", std::round(value * 1000.0) / 1000.0);
    return number;
}

std::string MetricsText(const ModuleStatus& s)
{
    std::string text;
    family(text, "kivo_connected", "Whether a Kivo module is connected (1) or not (0).");
    metric(text, s.backend, "kivo_connected", "", s.Connected() ? 1 : 0);
    if (!s.Connected())
        return text;

    family(text, "kivo_firmware_info", "Firmware version of the module.");
    metric(text, s.backend, "kivo_firmware_info",
           "version=\"" + std::to_string(s.major) + "." + std::to_string(s.minor) + "\"", 1);
    family(text, "kivo_mode", "Operating mode of the module: 1 for the current one.");
    for (const char* mode : {"dumb", "automotive", "unknown"})
        metric(text, s.backend, "kivo_mode", std::string("mode=\"") + mode + "\"", ModeWord(s.mode) == mode ? 1 : 0);
    family(text, "kivo_state", "State machine of the module: 1 for the current state.");
    for (int state = 0; state < 11; ++state)
        metric(text, s.backend, "kivo_state", std::string("state=\"") + STATE_MACHINE[state] + "\"",
               s.state == state ? 1 : 0);

    struct Gauge {
        const char* name;
        const char* help;
        LiveValues::Reading reading;
    };
    static constexpr Gauge kGauges[] = {
        {"kivo_input_volts", "Input voltage (VIn).", ModuleStatus::VIn},
        {"kivo_input_amperes", "Input current (IIn).", ModuleStatus::IIn},
        {"kivo_output_volts", "Output voltage (VOut).", ModuleStatus::VOut},
        {"kivo_output_amperes", "Output current (IOut).", ModuleStatus::IOut},
        {"kivo_output_watts", "Output power (POut).", ModuleStatus::POut},
        {"kivo_ignition_volts", "Ignition line voltage (VIgn).", ModuleStatus::VIgn},
        {"kivo_thump_volts", "Thump output voltage (VThump).", ModuleStatus::VThump},
    };
    for (const Gauge& gauge : kGauges) {
        family(text, gauge.name, gauge.help);
        metric(text, s.backend, gauge.name, "", s.readings[gauge.reading]);
    }
    // No sample at all when the module has no valid reading, rather than a
    // number that would look like one.
    if (s.TemperatureValid()) {
        family(text, "kivo_temperature_celsius", "Temperature of the module.");
        metric(text, s.backend, "kivo_temperature_celsius", "", s.readings[ModuleStatus::Temp]);
    }
    flags(text, s.backend, "kivo_input_flag", "Input flags of the module by name: 1 set, 0 clear.", s.inputFlags,
          kInputFlagNames);
    flags(text, s.backend, "kivo_output_flag", "Output flags of the module by name: 1 set, 0 clear.", s.outputFlags,
          kOutputFlagNames);
    return text;
}
