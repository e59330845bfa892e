// Which two parameters the module found contradicting when it refused a
// save, in words both programs show.
#pragma once

#include <string>

// "VIN_OFF must be below VIN_ON", or empty when the last save named no pair.
std::string RefusedPairText();
