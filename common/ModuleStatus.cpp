#include "ModuleStatus.h"

#include "StatusLabels.h"
#include "kivo/kivolib.h"

#include <cmath>

namespace {

std::string isoTime(std::time_t time)
{
    std::tm utc{};
    gmtime_r(&time, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

nlohmann::ordered_json flagJson(std::uint16_t word, const std::array<FlagName, 16>& names)
{
    nlohmann::ordered_json flags = nlohmann::ordered_json::object();
    for (size_t bit = 0; bit < names.size(); ++bit) {
        if (names[bit].tool)
            flags[names[bit].tool] = (word >> bit & 1u) != 0;
    }
    return flags;
}

} // namespace

const std::array<ReadingInfo, LiveValues::ReadingCount> kReadingInfo = {{
    {LiveValues::VIn, "VIn", "vin", "V"},
    {LiveValues::IIn, "IIn", "iin", "A"},
    {LiveValues::VOut, "VOut", "vout", "V"},
    {LiveValues::IOut, "IOut", "iout", "A"},
    {LiveValues::VIgn, "VIgn", "vign", "V"},
    {LiveValues::POut, "POut", "pout", "W"},
    {LiveValues::VThump, "VThump", "vthump", "V"},
    {LiveValues::Temp, "Temperature", "temperature",
     "\xb0"
     "C"},
}};

bool ModuleStatus::TemperatureValid() const { return readings[Temp] < KIVO_NO_TEMPERATURE; }

ModuleStatus ReadStatus()
{
    ModuleStatus s;
    s.time = std::time(nullptr);
    s.backend = kivoDeviceBackend();
    s.connState = isKIVOConnected();
    s.mode = getKIVOMode();
    s.major = getKIVOVerMajor();
    s.minor = getKIVOVerMinor();
    static_cast<LiveValues&>(s) = ReadLiveNumbers(s.connState);
    return s;
}

std::string ModeWord(std::uint8_t mode)
{
    return mode == KIVO_MODE_DUMB ? "dumb" : mode == KIVO_MODE_AUTOMOTIVE ? "automotive" : "unknown";
}

std::string ConnectionWords(std::uint8_t connState)
{
    switch (connState) {
    case KIVO_DISCONNECTED:
        return "no module";
    case KIVO_CONNECTED:
        return "connected";
    case KIVO_LOADING:
        return "loading parameters";
    case KIVO_SAVING:
        return "saving parameters";
    case KIVO_RESTARTING:
        return "restarting";
    default:
        return "connected";
    }
}

std::string StateName(const ModuleStatus& status)
{
    return status.Connected() ? StateName(status.state) : std::string();
}

std::string StateName(std::int32_t state)
{
    if (state < 0 || state > 10)
        return {};
    return STATE_MACHINE[state];
}

nlohmann::ordered_json ReadingJson(double value)
{
    // Milli-units are what the module measures; more digits would be noise.
    return std::isnan(value) ? nlohmann::ordered_json() : nlohmann::ordered_json(std::round(value * 1000.0) / 1000.0);
}

nlohmann::ordered_json StatusJson(const ModuleStatus& s)
{
    nlohmann::ordered_json json;
    json["time"] = isoTime(s.time);
    json["connected"] = s.Connected();
    json["connection"] = ConnectionWords(s.connState);
    json["connection_state"] = s.connState;
    json["backend"] = s.backend;
    json["firmware"] = s.Connected() ? nlohmann::ordered_json(std::to_string(s.major) + "." + std::to_string(s.minor))
                                     : nlohmann::ordered_json();
    json["mode"] = ModeWord(s.mode);
    json["mode_number"] = s.mode;
    json["state"] = s.Connected() ? nlohmann::ordered_json(s.state) : nlohmann::ordered_json();
    const std::string name = StateName(s);
    json["state_name"] = name.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(name);
    nlohmann::ordered_json readings = nlohmann::ordered_json::object();
    for (const ReadingInfo& info : kReadingInfo) {
        // Without a module the library's zeros are no readings.
        const bool invalid = !s.Connected() || (info.reading == LiveValues::Temp && !s.TemperatureValid());
        readings[info.key] = invalid ? nlohmann::ordered_json() : ReadingJson(s.readings[info.reading]);
    }
    json["readings"] = readings;
    json["input_flag_word"] = s.inputFlags;
    json["output_flag_word"] = s.outputFlags;
    json["input_flags"] = flagJson(s.inputFlags, kInputFlagNames);
    json["output_flags"] = flagJson(s.outputFlags, kOutputFlagNames);
    nlohmann::ordered_json timers = nlohmann::ordered_json::object();
    for (const TimerName& timer : kTimerNames)
        timers[timer.tool] = s.timers[static_cast<size_t>(timer.index)];
    json["timers"] = timers;
    return json;
}
