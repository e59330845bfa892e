#include "ParameterCsv.h"

#include "Utf8.h"

namespace {

std::string field(std::string_view text)
{
    if (text.find_first_of(",\"\r\n") == std::string_view::npos)
        return std::string(text);
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

} // namespace

std::string ParameterCsvLine(int index, std::string_view name, std::string_view value, std::string_view unit)
{
    // Appended piece by piece: g++ 12 at -O3 warns falsely (-Wrestrict) on "[" + string.
    std::string line = "[";
    line += std::to_string(index);
    line += "],";
    line += field(name);
    line += ',';
    line += field(value);
    line += ',';
    line += field(unit);
    line += "\r\n";
    return Latin1ToUtf8(line);
}
