// The module's live state as the command-line programs report it: read once
// from the library, then put into words or JSON for a program. kivoctl and
// kivod share it, so a status, a metric and a published state agree.
#pragma once

#include "LiveValues.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <ctime>
#include <string>

struct ModuleStatus : LiveValues {
    std::time_t time = 0;
    std::uint8_t connState = 0;
    std::uint8_t mode = 255;
    unsigned major = 0;
    unsigned minor = 0;
    std::string backend = "none"; // "usb", "socket", "sim" or "none"

    bool Connected() const { return connState != 0; }
    bool TemperatureValid() const;
};

struct ReadingInfo {
    LiveValues::Reading reading;
    const char* label; // as the main window names it
    const char* key;   // in JSON
    const char* unit;  // single-byte, as our other texts
};

// The readings in the order the programs show them.
extern const std::array<ReadingInfo, LiveValues::ReadingCount> kReadingInfo;

ModuleStatus ReadStatus();

// Lower-case words for a program: "automotive", "dumb", "unknown".
std::string ModeWord(std::uint8_t mode);
// "no module", "connected", "loading parameters", "saving parameters", "restarting".
std::string ConnectionWords(std::uint8_t connState);
// The state's name, or empty while no module is connected or for a number
// without a name.
std::string StateName(const ModuleStatus& status);
// The name of a state number, or empty for a number without one.
std::string StateName(std::int32_t state);
// A reading for a program: rounded to the milli-units the module measures,
// null for no reading (NaN).
nlohmann::ordered_json ReadingJson(double value);

nlohmann::ordered_json StatusJson(const ModuleStatus& status);
