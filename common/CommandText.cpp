#include "CommandText.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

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

// A character as a message shows it: printable ones quoted, others by code.
std::string shown(char c)
{
    if (c == ' ')
        return "a blank";
    char text[16];
    if (c > ' ' && c < 0x7f)
        std::snprintf(text, sizeof text, "'%c'", c);
    else
        std::snprintf(text, sizeof text, "\\x%02X", static_cast<unsigned char>(c));
    return text;
}

std::string at(std::size_t position, char c)
{
    return "character " + std::to_string(position + 1) + " (" + shown(c) + ")";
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

std::optional<std::vector<unsigned char>> ParseStrictCommandBytes(std::string_view text, std::string& error)
{
    if (text.empty()) {
        error = "no bytes to send";
        return std::nullopt;
    }
    std::vector<unsigned char> bytes;
    for (std::size_t p = 0;; p += 3) {
        const std::string byte = "byte " + std::to_string(bytes.size() + 1);
        if (p == text.size()) {
            error = "the text ends with a separator: a byte must follow it";
            return std::nullopt;
        }
        for (std::size_t digit = p; digit < p + 2; ++digit) {
            if (digit == text.size()) {
                error = byte + " has only one hexadecimal digit: each byte takes two";
                return std::nullopt;
            }
            if (hexDigit(text[digit]) < 0) {
                error = at(digit, text[digit]) + ": " + byte + " takes two hexadecimal digits";
                return std::nullopt;
            }
        }
        bytes.push_back(static_cast<unsigned char>(hexDigit(text[p]) * 16 + hexDigit(text[p + 1])));
        if (p + 2 == text.size())
            return bytes;
        if (kStrictByteSeparators.find(text[p + 2]) == std::string_view::npos) {
            error =
                at(p + 2, text[p + 2]) + ": " + byte + " must be followed by one separator (a blank, ':', ',' or '-')";
            return std::nullopt;
        }
    }
}
