// Which back end the device library uses, in words for a window, so a
// simulated module never passes for a real one.
#pragma once

#include <string>

// "Back end: usb", "Back end: socket (kivosim, simulated)", "Back end: sim
// (simulated in the program)", "Back end: none"; an unknown name as it is.
std::string BackendText(const char* backend);
