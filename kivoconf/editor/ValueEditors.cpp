#include "ValueEditors.h"

namespace {

constexpr int kLowestLimit = 560;
constexpr int kHighestLimit = 37680;
constexpr int kLimitStep = 1280;

} // namespace

ValueEditor EditorForName(std::string_view name)
{
    if (name == "IOUT_LIMIT")
        return ValueEditor::Choice;
    if (name == "CONFIG1" || name == "CONFIG2")
        return ValueEditor::Bits;
    return ValueEditor::Plain;
}

std::vector<std::string> CurrentLimitChoices()
{
    std::vector<std::string> choices;
    for (int limit = kLowestLimit; limit <= kHighestLimit; limit += kLimitStep)
        choices.push_back(std::to_string(limit));
    return choices;
}

std::array<bool, 8> BitsFromValue(std::string_view value)
{
    std::array<bool, 8> bits{};
    for (size_t i = 0; i < bits.size() && i < value.size(); ++i)
        bits[i] = value[i] != '0';
    return bits;
}

std::string ValueFromBits(const std::array<bool, 8>& bits)
{
    std::string value;
    for (bool bit : bits)
        value += bit ? '1' : '0';
    return value;
}
