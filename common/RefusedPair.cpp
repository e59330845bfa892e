#include "RefusedPair.h"

#include "kivo/kivolib.h"

#include <array>

namespace {

std::string nameOf(int index)
{
    std::array<char, KIVO_NAME_SIZE> name{};
    if (!getKIVOVariableData(index, name.data(), nullptr, nullptr, nullptr))
        return "parameter " + std::to_string(index);
    return name.data();
}

} // namespace

std::string RefusedPairText()
{
    int lower = 0;
    int upper = 0;
    if (!getKIVORefusedPair(&lower, &upper))
        return {};
    return nameOf(lower) + " must be below " + nameOf(upper);
}
