// Blank and tab trimming shared by the value and settings-file parsers.
#ifndef KIVO_TEXTTRIM_H
#define KIVO_TEXTTRIM_H

#include <string_view>

namespace kivo {

inline std::string_view trimBlanks(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

}  // namespace kivo

#endif
