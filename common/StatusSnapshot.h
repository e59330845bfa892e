// What one poll tick reads from the module and how it is put into words.
#pragma once

#include "LiveValues.h"

#include <array>
#include <cstdint>
#include <string>

struct StatusSnapshot {
    using Reading = LiveValues::Reading;
    using enum LiveValues::Reading;

    std::uint8_t connState = 255;
    std::uint8_t mode = 255;
    std::string title;
    std::array<std::string, ReadingCount> readings;
    std::array<std::string, 10> timers;
    std::string debugText;
    std::string stateText;
    std::uint16_t inputFlags = 0;
    std::uint16_t outputFlags = 0;
    // The numbers the texts were made from.
    LiveValues numbers;
};

// The window title for a connected module.
std::string ComposeTitle(unsigned major, unsigned minor, std::uint8_t mode, std::uint8_t connState);
// The 31 debug bytes, byte 0 first, as two lower-case hex digits each.
std::string FormatDebugDump(const std::array<std::uint8_t, 31>& bytes);
std::string FormatState(std::uint8_t connState, int state, const char* const names[11]);

// Reads every live value of one tick and puts it into the snapshot's texts
// (connState and mode are the caller's).
void ReadLiveValues(StatusSnapshot& snapshot);
