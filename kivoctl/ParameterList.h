// The module's parameters as the library's PC copy holds them.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

struct Parameter {
    int index = 0;
    // The library's single-byte texts.
    std::string name;
    std::string value;
    std::string unit;
    std::string minimum;
    std::string maximum;
    std::string description;
};

std::vector<Parameter> ReadParameters();
// Null when no parameter has that name.
const Parameter* FindParameter(const std::vector<Parameter>& parameters, const std::string& name);

// For a person, for a program, and the lines of the CSV export (all UTF-8).
std::string ParametersText(const std::vector<Parameter>& parameters);
nlohmann::ordered_json ParametersJson(const std::vector<Parameter>& parameters);
std::string ParametersCsv(const std::vector<Parameter>& parameters);
