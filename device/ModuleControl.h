// One command of test or tool control for the simulated module, the same for
// the embedded module (applied directly) and the simulator service (carried
// in a Control frame: kind, then the value in thousandths as int32).
#ifndef KIVO_MODULECONTROL_H
#define KIVO_MODULECONTROL_H

#include <cstdint>
#include <optional>
#include <vector>

namespace kivo {

class SimModule;

struct ModuleControl {
    enum class Kind : uint8_t {
        Ignition = 1,  // value 1 on, 0 off
        InputVoltage,  // volts
        Load,          // amperes
        Plugged,       // value 1 plugged in, 0 unplugged
        FailNextTransfer,
        Status,  // service only: its live state as text
        Quit,    // service only: ends it
        Clock    // service with a driven clock only: module time to value seconds
    };

    Kind kind = Kind::Status;
    double value = 0.0;

    std::vector<uint8_t> encode() const;
    static std::optional<ModuleControl> decode(const std::vector<uint8_t>& payload);

    // Applies the module's own kinds; false for the service's kinds.
    bool applyTo(SimModule& module) const;
};

}  // namespace kivo

#endif
