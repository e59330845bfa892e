#include "ParameterList.h"

#include "ParameterCsv.h"
#include "Utf8.h"
#include "kivo/kivolib.h"

#include <array>
#include <cstdio>

namespace {

// Words of the text put on lines of at most `width` characters, each line
// starting with `indent`.
std::string wrapped(const std::string& text, const std::string& indent, size_t width)
{
    std::string result;
    std::string line = indent;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(' ', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string word = text.substr(start, end - start);
        if (line.size() > indent.size() && line.size() + 1 + word.size() > width) {
            result += line + "\n";
            line = indent;
        }
        if (line.size() > indent.size())
            line += ' ';
        line += word;
        start = end + 1;
    }
    if (line.size() > indent.size())
        result += line + "\n";
    return result;
}

} // namespace

std::vector<Parameter> ReadParameters()
{
    std::vector<Parameter> parameters;
    const int count = getKIVOMaxVariableCnt();
    for (int index = 0; index < count; ++index) {
        std::array<char, KIVO_NAME_SIZE> name{};
        std::array<char, KIVO_VALUE_SIZE> value{};
        std::array<char, KIVO_UNIT_SIZE> unit{};
        std::array<char, KIVO_DESCRIPTION_SIZE> description{};
        if (!getKIVOVariableData(index, name.data(), value.data(), unit.data(), description.data()))
            continue;
        std::array<char, KIVO_VALUE_SIZE> minimum{};
        std::array<char, KIVO_VALUE_SIZE> maximum{};
        getKIVOVariableRange(index, minimum.data(), maximum.data());
        parameters.push_back(
            {index, name.data(), value.data(), unit.data(), minimum.data(), maximum.data(), description.data()});
    }
    return parameters;
}

const Parameter* FindParameter(const std::vector<Parameter>& parameters, const std::string& name)
{
    for (const Parameter& parameter : parameters) {
        if (parameter.name == name)
            return &parameter;
    }
    return nullptr;
}

std::string ParametersText(const std::vector<Parameter>& parameters)
{
    std::string text = "NAME             VALUE     UNIT  RANGE\n";
    for (const Parameter& p : parameters) {
        char head[160];
        std::snprintf(head, sizeof head, "%-16s %-9s %-5s %s..%s\n", p.name.c_str(), p.value.c_str(), p.unit.c_str(),
                      p.minimum.c_str(), p.maximum.c_str());
        text += head + wrapped(p.description, "    ", 78);
    }
    return Latin1ToUtf8(text);
}

nlohmann::ordered_json ParametersJson(const std::vector<Parameter>& parameters)
{
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const Parameter& p : parameters) {
        // A number is a JSON number; "bits" stay the text of eight 0 and 1
        // characters that set takes.
        const auto json = [&p](const std::string& text) {
            return p.unit == "bits" ? nlohmann::ordered_json(text) : nlohmann::ordered_json(std::stoll(text));
        };
        list.push_back({{"index", p.index},
                        {"name", Latin1ToUtf8(p.name)},
                        {"value", json(p.value)},
                        {"unit", Latin1ToUtf8(p.unit)},
                        {"minimum", json(p.minimum)},
                        {"maximum", json(p.maximum)},
                        {"description", Latin1ToUtf8(p.description)}});
    }
    return list;
}

std::string ParametersCsv(const std::vector<Parameter>& parameters)
{
    std::string lines;
    for (const Parameter& p : parameters)
        lines += ParameterCsvLine(p.index, p.name, p.value, p.unit);
    return lines;
}
