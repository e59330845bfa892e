// The debug console's command parser on arbitrary text: one byte for every
// three characters, each the low 8 bits of what the C library's base-16
// strtoul makes of its pair alone (this target runs in the C locale); and
// the command line's strict reading, whose bytes, when it takes the text,
// are the console's.
#include "CommandText.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::vector<unsigned char> bytes = ParseCommandBytes(text);
    if (bytes.size() != CommandByteCount(size)) std::abort();
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const std::string pair = text.substr(3 * i, 2);
        if (bytes[i] != (std::strtoul(pair.c_str(), nullptr, 16) & 0xFF)) std::abort();
    }
    std::string error;
    const std::optional<std::vector<unsigned char>> strict = ParseStrictCommandBytes(text, error);
    if (strict.has_value() != error.empty() || (strict && *strict != bytes)) std::abort();
    if (error.find('\n') != std::string::npos) std::abort();
    const std::string blanked = BlankTabs(text);
    if (blanked.size() != size || blanked.find('\t') != std::string::npos) std::abort();
    return 0;
}
