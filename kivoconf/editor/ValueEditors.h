// The value editors of the parameter edit dialog, apart from any window.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

enum class ValueEditor { Plain, Choice, Bits };

// "IOUT_LIMIT" gets the choice editor, "CONFIG1" and "CONFIG2" the bit
// editor, every other name (letter case counts) the plain one.
ValueEditor EditorForName(std::string_view name);

// The choice editor's items: the current limits 560, 1840, ... 37680.
std::vector<std::string> CurrentLimitChoices();

// The bit editor's boxes, bit 7 first: a box is checked unless its
// character is "0"; positions the text does not reach stay unchecked.
std::array<bool, 8> BitsFromValue(std::string_view value);
// Eight characters "0" or "1", bit 7 first.
std::string ValueFromBits(const std::array<bool, 8>& bits);
