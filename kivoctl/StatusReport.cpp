#include "StatusReport.h"

#include "ReadingText.h"
#include "StatusLabels.h"
#include "StatusSnapshot.h"
#include "Utf8.h"
#include "kivo/kivolib.h"

#include <cstdio>

namespace {

std::string modeText(std::uint8_t mode)
{
    switch (mode) {
    case KIVO_MODE_DUMB:
        return "Dumb";
    case KIVO_MODE_AUTOMOTIVE:
        return "Automotive";
    case KIVO_MODE_UNKNOWN:
        return "not yet known";
    default:
        return "Unknown(" + std::to_string(mode) + ")";
    }
}

std::string flagList(std::uint16_t word, const std::array<FlagName, 16>& names)
{
    std::string list;
    for (size_t bit = 0; bit < names.size(); ++bit) {
        if (names[bit].tool && (word >> bit & 1u)) {
            if (!list.empty())
                list += ", ";
            list += names[bit].tool;
        }
    }
    return list.empty() ? "-" : list;
}

std::string line(const char* label, const std::string& value)
{
    char head[32];
    std::snprintf(head, sizeof head, "%-14s", label);
    return head + value + "\n";
}

} // namespace

std::string StatusText(const ModuleStatus& s)
{
    std::string text = line("Connection", ConnectionWords(s.connState));
    text += line("Back end", s.backend);
    if (s.Connected()) {
        text += line("Firmware", "v" + std::to_string(s.major) + "." + std::to_string(s.minor));
        text += line("Mode", modeText(s.mode));
    }
    text += line("State", FormatState(s.connState, s.state, STATE_MACHINE));
    for (const ReadingInfo& info : kReadingInfo) {
        const double reading = s.readings[info.reading];
        const std::string value =
            info.reading == LiveValues::Temp ? FormatTemperature(reading) : FormatReading(reading);
        char field[64];
        std::snprintf(field, sizeof field, "%9s %s", value.c_str(), value == "---" ? "" : info.unit);
        text += line(info.label, field);
    }
    text += line("Input flags", flagList(s.inputFlags, kInputFlagNames));
    text += line("Output flags", flagList(s.outputFlags, kOutputFlagNames));
    text += "Timers\n";
    for (const TimerName& timer : kTimerNames) {
        char row[80];
        std::snprintf(row, sizeof row, "  %-31s %8d\n", timer.tool, s.timers[static_cast<size_t>(timer.index)]);
        text += row;
    }
    return Latin1ToUtf8(text);
}
