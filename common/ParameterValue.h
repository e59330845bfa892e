// A parameter's value as the library's PC copy holds it now: kivoctl's text
// by index, and the tray's number by name.
#pragma once

#include <string>

// The value text, empty when the library has no parameter at that index.
std::string ParameterValue(int index);
// The value of the parameter of that name divided by `scale`; NaN when there
// is none. `index` remembers where the name was found (-1: not yet), so a
// caller that asks each tick reads one record, not the table.
double ParameterNumber(const char* name, double scale, int& index);
