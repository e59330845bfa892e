// Lines of the parameter export file.
#pragma once

#include <string>
#include <string_view>

// "[index],name,value,unit" ending in CR LF. A field that holds a comma, a
// double quote or a line break is put in double quotes with its own quotes
// doubled, so the line still splits into four fields; any other field is
// written as it is. The line is UTF-8, for the programs that read it.
std::string ParameterCsvLine(int index, std::string_view name, std::string_view value, std::string_view unit);
