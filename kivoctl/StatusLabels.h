// The status page's names for the flag bits and the timers, which kivoctl
// shows with the same words.
#pragma once

#include <array>

// Names of bits 0 to 15 of the flag words; null for a bit without a meaning.
extern const std::array<const char*, 16> kInputFlagNames;
extern const std::array<const char*, 16> kOutputFlagNames;

struct TimerLabel {
    int index; // for getKIVOTimer
    const char* label;
};
// The ten timers in the order the status page lists them.
extern const std::array<TimerLabel, 10> kTimerLabels;
