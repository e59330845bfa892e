// A reading put into words: the configuration program's and kivoctl's three
// decimals, and the popup's shorter texts with their units.
#pragma once

#include <string>

// "%.3f".
std::string FormatReading(double value);
// "%.3f", and "---" for a temperature that is no valid reading.
std::string FormatTemperature(double value);
// Two decimals and the unit letter: 12.5, 'V' -> "12.50V".
std::string FormatPopupReading(double value, char unit);
// Whole degrees truncated toward zero with a Latin-1 degree sign; "---" for
// 1000 and above, which is no reading.
std::string FormatPopupTemperature(double celsius);
