#include "ParameterValue.h"

#include "kivo/kivolib.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>

std::string ParameterValue(int index)
{
    std::array<char, KIVO_VALUE_SIZE> value{};
    return getKIVOVariableData(index, nullptr, value.data(), nullptr, nullptr) ? value.data() : "";
}

double ParameterNumber(const char* name, double scale, int& index)
{
    char found[KIVO_NAME_SIZE];
    char value[KIVO_VALUE_SIZE];
    if (index < 0 || !getKIVOVariableData(index, found, value, nullptr, nullptr) || std::strcmp(found, name) != 0) {
        index = -1;
        const int count = getKIVOMaxVariableCnt();
        for (int i = 0; i < count && index < 0; ++i) {
            if (getKIVOVariableData(i, found, value, nullptr, nullptr) && std::strcmp(found, name) == 0)
                index = i;
        }
        if (index < 0)
            return NAN;
    }
    char* end = nullptr;
    const double parsed = std::strtod(value, &end);
    return end != value ? parsed / scale : NAN;
}
