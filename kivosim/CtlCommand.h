// `kivosim ctl COMMAND`: one control command sent to a running service.
#ifndef KIVOSIM_CTLCOMMAND_H
#define KIVOSIM_CTLCOMMAND_H

#include "protocol/ModuleControl.h"

#include <optional>
#include <string>
#include <vector>

namespace kivo {

// The command the words name: ignition on|off, vin VOLTS, load AMPS, unplug,
// plug, fail-next-transfer [save|load|any], status, quit. Nothing, with error
// set, otherwise.
std::optional<ModuleControl> parseCtlCommand(const std::vector<std::string>& words, std::string& error);

// Sends command to the service on path and prints a status reply. The exit
// code: 0 done, 1 no service answered or it refused.
int runCtlCommand(const std::string& path, const ModuleControl& command);

}  // namespace kivo

#endif
