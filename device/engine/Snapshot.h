// What the getters answer from: the link thread writes, the caller's thread
// reads, each field on its own without a lock, so no getter ever waits.
#ifndef KIVO_SNAPSHOT_H
#define KIVO_SNAPSHOT_H

#include "protocol/LiveBlock.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace kivo {

struct Snapshot {
    static constexpr double kNoTemperature = 1000.0;
    static constexpr uint8_t kAbsent = 0;
    static constexpr uint8_t kPresent = 1;
    static constexpr uint8_t kLoading = 2;
    static constexpr uint8_t kSaving = 3;
    static constexpr uint8_t kRestarting = 4;

    std::atomic<uint8_t> linkState{kAbsent};  // kAbsent, kPresent or kRestarting
    std::atomic<uint8_t> transfer{0};         // 0, kLoading or kSaving while one is under way
    std::atomic<bool> restartPending{false};  // a restart was asked for, not yet sent
    std::atomic<uint8_t> loadState{0};
    std::atomic<uint8_t> saveState{0};
    // The pair of parameter indexes (lower << 8 | upper) the module named
    // when it refused the last save's set; kNoPair otherwise.
    static constexpr uint16_t kNoPair = 0xffff;
    std::atomic<uint16_t> refusedPair{kNoPair};

    std::atomic<uint8_t> mode{LiveBlock::kModeUnknown};
    std::atomic<uint8_t> versionMajor{0};
    std::atomic<uint8_t> versionMinor{0};
    std::atomic<double> vin{0.0};
    std::atomic<double> iin{0.0};
    std::atomic<double> vout{0.0};
    std::atomic<double> iout{0.0};
    std::atomic<double> vign{0.0};
    std::atomic<double> pout{0.0};
    std::atomic<double> vthump{0.0};
    std::atomic<double> temperature{kNoTemperature};
    std::array<std::atomic<int32_t>, LiveBlock::kTimers> timers{};
    std::array<std::atomic<uint8_t>, LiveBlock::kDebugBytes> debug{};
    std::atomic<int32_t> state{0};
    std::atomic<uint16_t> inputFlags{0};
    std::atomic<uint16_t> outputFlags{0};

    uint8_t connectionState() const;
    void publish(const LiveBlock& block);
    // The live values of no module; connection and transfer states stay.
    void showAbsent();
};

}  // namespace kivo

#endif
