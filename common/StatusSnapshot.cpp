#include "StatusSnapshot.h"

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

std::string FormatReading(double value) { return format("%.3f", value); }

std::string FormatTemperature(double value) { return value >= 1000.0 ? "---" : FormatReading(value); }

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
    using R = StatusSnapshot;
    s.readings[R::VIn] = FormatReading(getKIVOVIn());
    s.readings[R::IIn] = FormatReading(getKIVOIIn());
    s.readings[R::VOut] = FormatReading(getKIVOVOut());
    s.readings[R::IOut] = FormatReading(getKIVOIOut());
    s.readings[R::Temp] = FormatTemperature(getKIVOTemperature());
    s.readings[R::VIgn] = FormatReading(getKIVOVIgnition());
    s.readings[R::POut] = FormatReading(getKIVOPOut());
    s.readings[R::VThump] = FormatReading(getKIVOVThump());

    for (int i = 0; i < 10; ++i)
        s.timers[static_cast<size_t>(i)] = format("%d", getKIVOTimer(i));

    std::array<std::uint8_t, 31> bytes{};
    for (int i = 30; i >= 0; --i)
        bytes[static_cast<size_t>(i)] = getKIVODbgByte(i);
    s.debugText = FormatDebugDump(bytes);

    s.stateText = FormatState(s.connState, s.connState == 0 ? 0 : getKIVOStateMachine(), STATE_MACHINE);
    s.inputFlags = static_cast<std::uint16_t>(getKIVOInputFlags());
    s.outputFlags = static_cast<std::uint16_t>(getKIVOOutputFlags());
}
