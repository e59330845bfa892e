// The back end chosen by the KIVO_DEVICE environment variable:
//   (unset), ""              a module plugged in over USB, else the per-user
//                             simulator service, else no module (both are
//                             looked for at open and while open)
//   "sim"                     the embedded simulated module playing the endless drive
//   "sim:OPT,OPT,..."         the embedded simulated module with options:
//       steady     no drive and no ripple: ignition on, settled, for screenshots
//       dumb       the module starts in Dumb mode (MODE 0)
//       vin=VOLTS  steady input voltage (6 to 36, default 13.8)
//       load=AMPS  steady load current (0 to 40, default 3.0)
//       scenario=FILE  plays the scenario file instead of the drive (last
//                  option, not with steady); vin and load scale a scenario's
//                  voltages and loads by VOLTS/13.8 and AMPS/3.0
//   "none"                    no module attached
//   "socket:PATH"             the simulator service (kivosim) listening on PATH
//   "usb"                     the module plugged in over USB (hidraw)
#ifndef KIVO_DEVICEOPTIONS_H
#define KIVO_DEVICEOPTIONS_H

#include "sim/SimModule.h"

#include <optional>
#include <string>
#include <string_view>

namespace kivo {

struct DeviceOptions {
    enum class Backend { Default, Sim, None, Socket, Usb };

    Backend backend = Backend::Default;
    SimOptions sim;
    std::string socketPath;
    std::string scenarioPath;  // sim: a scenario file, read at open

    // Nothing for a text that names no back end or carries a bad option,
    // with error saying which in one line (a value out of range gives the range).
    static std::optional<DeviceOptions> parse(const char* text, std::string& error);
};

}  // namespace kivo

#endif
