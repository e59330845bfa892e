// The module's live state as one ReadLive reply carries it, in whole
// milli-units so the wire needs no floating point.
#ifndef KIVO_LIVEBLOCK_H
#define KIVO_LIVEBLOCK_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace kivo {

struct LiveBlock {
    static constexpr int kTimers = 10;
    static constexpr int kDebugBytes = 31;
    static constexpr uint8_t kModeUnknown = 255;

    uint8_t mode = kModeUnknown;
    uint8_t versionMajor = 0;
    uint8_t versionMinor = 0;
    int32_t vinMv = 0;
    int32_t iinMa = 0;
    int32_t voutMv = 0;
    int32_t ioutMa = 0;
    int32_t vignMv = 0;
    int32_t poutMw = 0;
    int32_t vthumpMv = 0;
    int32_t temperatureMilliC = 0;
    std::array<int32_t, kTimers> timers{};
    std::array<uint8_t, kDebugBytes> debug{};
    int32_t state = 0;
    uint16_t inputFlags = 0;
    uint16_t outputFlags = 0;

    std::vector<uint8_t> encode() const;
    static std::optional<LiveBlock> decode(const std::vector<uint8_t>& bytes);
};

}  // namespace kivo

#endif
