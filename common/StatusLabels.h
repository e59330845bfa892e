// The names of the flag bits and the timers: the status page's texts and
// kivoctl's words side by side, so both keep to one order and one meaning.
#pragma once

#include <array>

// One bit of a flag word. The page's text is fixed as the page shows it
// ("---" for a bit without a meaning); the tool's name is null there.
struct FlagName {
    const char* page;
    const char* tool;
};
// Bits 0 to 15 of the input and the output flag word.
extern const std::array<FlagName, 16> kInputFlagNames;
extern const std::array<FlagName, 16> kOutputFlagNames;

// One timer: the page's label ends in a colon, the tool's name does not.
struct TimerName {
    int index; // for getKIVOTimer
    const char* page;
    const char* tool;
};
// The ten timers in the order the status page lists them.
extern const std::array<TimerName, 10> kTimerNames;
