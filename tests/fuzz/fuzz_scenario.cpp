// Scenario files: any text either parses or is refused with FILE:LINE, and
// whatever parses plays a while on a module without a fault.
#include "sim/Scenario.h"
#include "sim/SimModule.h"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using namespace kivo;
    std::string error;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::optional<Scenario> scenario = Scenario::parse(text, "f", error);
    if (!scenario) {
        if (error.rfind("f:", 0) != 0) std::abort();
        return 0;
    }
    SimOptions options;
    options.scenario = std::move(scenario);
    SimModule module(options);
    module.advanceTo(30'000);
    return 0;
}
