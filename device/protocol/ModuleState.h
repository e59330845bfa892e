// The module's states: the numbers the live block carries, in the order and
// with the names the library gives out (STATE_MACHINE).
#ifndef KIVO_MODULESTATE_H
#define KIVO_MODULESTATE_H

#include <cstdint>

namespace kivo {

struct ModuleState {
    enum Value : int32_t {
        kInit = 0,
        kIdle,
        kIgnWait,
        kOutOn,
        kMobOn,
        kRunning,
        kIgnOffWait,
        kMobOff,
        kHardOffWait,
        kLowVin,
        kDumbOn,
        kStateCount
    };
    static constexpr const char* kNames[kStateCount] = {"INIT",          "IDLE",    "IGN_WAIT",     "OUT_ON",
                                                        "MOB_ON",        "RUNNING", "IGN_OFF_WAIT", "MOB_OFF",
                                                        "HARD_OFF_WAIT", "LOW_VIN", "DUMB_ON"};
};

}  // namespace kivo

#endif
