// One command of test or tool control for the simulated module, the same for
// the embedded module (applied directly) and the simulator service (carried
// in a Control frame: kind, then the value in thousandths as int32).
#ifndef KIVO_MODULECONTROL_H
#define KIVO_MODULECONTROL_H

#include <cstdint>
#include <optional>
#include <vector>

namespace kivo {

struct ModuleControl {
    enum class Kind : uint8_t {
        Ignition = 1,      // value 1 on, 0 off
        InputVoltage,      // volts
        Load,              // amperes
        Plugged,           // value 1 plugged in, 0 unplugged
        FailNextTransfer,  // value a TransferFault; 0: any transfer, the module refuses
        Status,            // service only: its live state as text
        Quit,              // service only: ends it
        Clock              // service with a driven clock only: module time to value seconds
    };

    // The most input voltage and load a command sets; scenarios keep to them too.
    static constexpr double kMaxVolts = 40.0;
    static constexpr double kMaxAmps = 40.0;

    Kind kind = Kind::Status;
    double value = 0.0;

    // Whether the value is one the kind takes: a finite number in its range.
    bool acceptable() const;

    // For an acceptable command only: a value out of range may not fit.
    std::vector<uint8_t> encode() const;
    static std::optional<ModuleControl> decode(const std::vector<uint8_t>& payload);
};

}  // namespace kivo

#endif
