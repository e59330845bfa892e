// The texts of the popup's values, read from the device library when asked.
#pragma once

#include <string>

// The value of item 0 (the mode) to 7 (the temperature), read now. The mode
// is asked for only with a module connected.
std::string ReadValueText(int item);
