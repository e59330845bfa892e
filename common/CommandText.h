// The debug console's command text: raw bytes typed as hexadecimal pairs,
// read leniently as the console does, or strictly for the command line.
#pragma once

#include <cstddef>
#include <optional>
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

// The separators the strict reading takes between two bytes.
inline constexpr std::string_view kStrictByteSeparators = " :,-";

// The strict reading for a command line, where a typing slip must not send
// other bytes: exactly two hexadecimal digits per byte and exactly one
// separator (blank, ':', ',' or '-') between two bytes, nothing before the
// first or after the last. No value, with one line in `error` saying where
// it went wrong, for any other text (also an empty one). The count is not
// limited here.
std::optional<std::vector<unsigned char>> ParseStrictCommandBytes(std::string_view text, std::string& error);
