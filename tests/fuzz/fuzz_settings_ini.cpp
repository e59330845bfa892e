// The settings file parser on arbitrary bytes: it must never crash, and what
// it accepts must be in range and survive writing and reading back.
#include "parameters/SettingsFormat.h"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using namespace kivo;
    ParameterValues values{};
    if (SettingsFormat::parse(std::string_view(reinterpret_cast<const char*>(data), size), values) != ParseOutcome::Ok) {
        return 0;
    }
    for (int index = 0; index < kParameterSlots; ++index) {
        if (ParameterTable::find(index) != nullptr && !ParameterTable::accepts(index, values[index])) std::abort();
    }
    ParameterValues again{};
    if (SettingsFormat::parse(SettingsFormat::format(values), again) != ParseOutcome::Ok || again != values) {
        std::abort();
    }
    return 0;
}
