// The debug console's command text: raw bytes typed as hexadecimal pairs.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// How many bytes a text of this length gives: one per three characters,
// the last one possibly short.
std::size_t CommandByteCount(std::size_t textLength);

// The text with every tab turned into a blank, as it is sent and remembered.
std::string BlankTabs(std::string text);

// One byte for each pair of characters at 0, 3, 6, ...; the character after
// a pair is a separator whatever it is. A pair is read like a base-16 strtoul
// of those two characters alone: leading white space, an optional sign and
// 0x prefix, digits up to the first non-digit (none gives 0), a minus negates
// modulo 2^32; the byte is the low 8 bits.
std::vector<unsigned char> ParseCommandBytes(std::string_view text);
