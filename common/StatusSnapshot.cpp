#include "StatusSnapshot.h"

#include "ReadingText.h"
#include "kivo/kivolib.h"

#include <cstdio>

namespace {

std::string format(const char* pattern, auto... args)
{
    char buffer[128];
    const int n = std::snprintf(buffer, sizeof buffer, pattern, args...);
    return std::string(buffer, static_cast<size_t>(n < 0 ? 0 : std::min<int>(n, sizeof buffer - 1)));
}

std::string modeText(std::uint8_t mode)
{
    switch (mode) {
    case 0:
        return " Mode:Dumb";
    case 1:
        return " Mode:Automotive";
    case 255:
        return "Mode:wait ...";
    default:
        return format(" Mode:Unknown(%d)", static_cast<int>(mode));
    }
}

const char* connSuffix(std::uint8_t connState)
{
    switch (connState) {
    case 2:
        return " (Loading params ...)";
    case 3:
        return " (Saving params ...)";
    case 4:
        return " (Restarting ...)";
    default:
        return "";
    }
}

} // namespace

std::string ComposeTitle(unsigned major, unsigned minor, std::uint8_t mode, std::uint8_t connState)
{
    return format("Kivo Connected v%d.%d", static_cast<int>(major), static_cast<int>(minor)) + modeText(mode) +
           connSuffix(connState);
}

std::string FormatDebugDump(const std::array<std::uint8_t, 31>& bytes)
{
    std::string text;
    text.reserve(92);
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0)
            text += ' ';
        text += format("%02x", bytes[i]);
    }
    return text;
}

std::string FormatState(std::uint8_t connState, int state, const char* const names[11])
{
    if (connState == 0)
        return "Disconnected";
    if (static_cast<unsigned>(state) >= 11)
        return format("[%d] UNKNOWN", state);
    return format("[%d] %s", state, names[state]);
}

void ReadLiveValues(StatusSnapshot& s)
{
    const LiveValues live = ReadLiveNumbers(s.connState);
    for (size_t r = 0; r < live.readings.size(); ++r)
        s.readings[r] = r == LiveValues::Temp ? FormatTemperature(live.readings[r]) : FormatReading(live.readings[r]);
    for (size_t i = 0; i < live.timers.size(); ++i)
        s.timers[i] = format("%d", live.timers[i]);
    s.debugText = FormatDebugDump(live.debugBytes);
    s.stateText = FormatState(s.connState, live.state, STATE_MACHINE);
    s.inputFlags = live.inputFlags;
    s.outputFlags = live.outputFlags;
    s.numbers = live;
}
