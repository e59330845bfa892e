#include "BackendText.h"

std::string BackendText(const char* backend)
{
    const std::string name = backend != nullptr ? backend : "none";
    if (name == "socket")
        return "Back end: socket (kivosim, simulated)";
    if (name == "sim")
        return "Back end: sim (simulated in the program)";
    return "Back end: " + name;
}
