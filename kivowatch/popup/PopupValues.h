// The texts of the popup's values, read from the device library when asked.
#pragma once

#include <string>

// The value of item 0 (the mode) to 7 (the temperature), read now. The mode
// is asked for only with a module connected.
std::string ReadValueText(int item);
// A reading with two decimals and its unit letter: 12.5, 'V' -> "12.50V".
std::string FormatReading(double value, char unit);
// Whole degrees truncated toward zero with a Latin-1 degree sign; "---"
// for 1000 and above, which is no reading.
std::string FormatTemperature(double celsius);
