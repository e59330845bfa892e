// A scenario: what the car does to the simulated module over time, read from
// a small line-based text file. One step a line, `#` starts a comment:
//   at TIME ignition on|off
//   at TIME vin VOLTS [over SECONDS]      input voltage, optionally ramped
//   at TIME load AMPS [over SECONDS]      what the running computer draws
//   at TIME ambient CELSIUS [over SECONDS]
//   at TIME shutdown SECONDS              how long the computer takes to shut down (8 s at first)
//   at TIME unplug | plug
//   at TIME fail-next-transfer [save|load|any]   the link fails halfway through it
//   at TIME loop                          play again from the start (last line)
// TIME is in seconds from the start (a trailing "s" is allowed), at most a
// week, and never goes back. Comments may hold non-ASCII text. A file with
// any fault is refused whole, with FILE:LINE: and what was expected there.
#ifndef KIVO_SCENARIO_H
#define KIVO_SCENARIO_H

#include "protocol/ModuleControl.h"
#include "protocol/TransferFault.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kivo {

struct ScenarioStep {
    enum class Kind { Ignition, SourceVolts, Load, Ambient, ShutDown, Unplug, Plug, FailNextTransfer, Loop };

    int64_t atMs = 0;
    Kind kind = Kind::Ignition;
    double value = 0.0;  // FailNextTransfer: a TransferFault
    int64_t rampMs = 0;
};

class Scenario {
public:
    static constexpr std::size_t kMaxBytes = 256 * 1024;
    static constexpr std::size_t kMaxLineLength = 200;
    static constexpr double kMaxVolts = ModuleControl::kMaxVolts;
    static constexpr double kMaxAmps = ModuleControl::kMaxAmps;
    static constexpr double kMinAmbient = -40.0;
    static constexpr double kMaxAmbient = 85.0;
    static constexpr double kMaxSeconds = 7 * 24 * 3600.0;
    // As long as the longest hard-off timer.
    static constexpr double kMaxShutDownSeconds = 3600.0;

    // name is what error messages call the text (the file's path).
    static std::optional<Scenario> parse(std::string_view text, const std::string& name, std::string& error);
    // Only a regular file is read: a FIFO or a folder is refused at once.
    static std::optional<Scenario> load(const std::string& path, std::string& error);
    // The endless short drive the simulated module plays unless told otherwise.
    static const Scenario& drive();

    const std::vector<ScenarioStep>& steps() const { return steps_; }

private:
    std::vector<ScenarioStep> steps_;
};

}  // namespace kivo

#endif
