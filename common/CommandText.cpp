#include "CommandText.h"

#include <algorithm>
#include <cstdint>

namespace {

// White space as the C locale has it, so the result never depends on the
// user's locale.
bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

unsigned char parsePair(std::string_view pair)
{
    size_t i = 0;
    while (i < pair.size() && isSpace(pair[i]))
        ++i;
    bool negative = false;
    if (i < pair.size() && (pair[i] == '+' || pair[i] == '-'))
        negative = pair[i++] == '-';
    // A 0x prefix counts only with a digit after it, which a pair never has
    // room for: "0x" reads as the number 0 followed by a stop.
    std::uint32_t value = 0;
    for (; i < pair.size() && hexDigit(pair[i]) >= 0; ++i)
        value = value * 16 + static_cast<std::uint32_t>(hexDigit(pair[i]));
    if (negative)
        value = 0u - value;
    return static_cast<unsigned char>(value & 0xFF);
}

} // namespace

std::size_t CommandByteCount(std::size_t textLength) { return (textLength + 2) / 3; }

std::string BlankTabs(std::string text)
{
    std::replace(text.begin(), text.end(), '\t', ' ');
    return text;
}

std::vector<unsigned char> ParseCommandBytes(std::string_view text)
{
    std::vector<unsigned char> bytes;
    bytes.reserve(CommandByteCount(text.size()));
    for (size_t p = 0; p < text.size(); p += 3)
        bytes.push_back(parsePair(text.substr(p, 2)));
    return bytes;
}
