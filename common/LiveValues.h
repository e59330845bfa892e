// Every live value of one tick, read from the device library as numbers; the
// status page, the data log and kivoctl put them into words each their way.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

struct LiveValues {
    // The readings in the order they are asked for.
    enum Reading { VIn, IIn, VOut, IOut, Temp, VIgn, POut, VThump, ReadingCount };

    std::array<double, ReadingCount> readings{};
    std::array<int, 10> timers{}; // by timer index
    std::array<std::uint8_t, 31> debugBytes{};
    int state = 0; // 0 without a module
    std::uint16_t inputFlags = 0;
    std::uint16_t outputFlags = 0;
};

// Reads them all in the order the module is asked for them: the readings,
// the timers, the debug bytes from the last down, the state (only while
// connState says a module is there) and the two flag words.
LiveValues ReadLiveNumbers(std::uint8_t connState);
