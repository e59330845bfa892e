// The endless short drive the simulated module plays by default: parked,
// ignition on, crank dip, running on the alternator, ignition off, and a
// pause long enough for the shut-down sequence and the hard off.
#ifndef KIVO_DRIVESCRIPT_H
#define KIVO_DRIVESCRIPT_H

#include <cstdint>

namespace kivo {

// What the car offers the module at one moment.
struct SimInputs {
    double sourceVolts = 12.6;
    bool ignition = false;
    double loadAmps = 0.0;  // what the load draws while the output is on
};

class DriveScript {
public:
    static constexpr int64_t kCycleMs = 95'000;
    static constexpr int64_t kIgnitionOnMs = 5'000;
    static constexpr int64_t kCrankStartMs = 6'000;
    static constexpr int64_t kCrankEndMs = 6'800;
    static constexpr int64_t kIgnitionOffMs = 62'000;
    static constexpr int64_t kComputerOffMs = 73'000;

    static SimInputs at(int64_t ms);
};

}  // namespace kivo

#endif
