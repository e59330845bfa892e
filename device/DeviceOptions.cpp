#include "DeviceOptions.h"

#include <cstdlib>

namespace kivo {
namespace {

bool parseNumber(std::string_view text, double minimum, double maximum, double& value) {
    const std::string copy(text);
    char* end = nullptr;
    const double parsed = std::strtod(copy.c_str(), &end);
    if (copy.empty() || end != copy.c_str() + copy.size() || !(parsed >= minimum && parsed <= maximum)) {
        return false;
    }
    value = parsed;
    return true;
}

bool parseSimOption(std::string_view option, SimOptions& sim) {
    if (option == "steady") return sim.steady = true;
    if (option == "dumb") return sim.dumb = true;
    if (option.substr(0, 4) == "vin=") return parseNumber(option.substr(4), 6.0, 36.0, sim.sourceVolts);
    if (option.substr(0, 5) == "load=") return parseNumber(option.substr(5), 0.0, 40.0, sim.loadAmps);
    return false;
}

}  // namespace

std::optional<DeviceOptions> DeviceOptions::parse(const char* text) {
    DeviceOptions options;
    const std::string_view value = text == nullptr ? std::string_view() : std::string_view(text);
    if (value.empty()) return options;
    options.backend = Backend::Sim;
    if (value == "sim") return options;
    if (value == "none") {
        options.backend = Backend::None;
        return options;
    }
    if (value.substr(0, 7) == "socket:" && value.size() > 7) {
        options.backend = Backend::Socket;
        options.socketPath = std::string(value.substr(7));
        return options;
    }
    if (value.substr(0, 4) != "sim:") return std::nullopt;
    std::string_view rest = value.substr(4);
    while (!rest.empty()) {
        const std::size_t comma = rest.find(',');
        if (!parseSimOption(rest.substr(0, comma), options.sim)) return std::nullopt;
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
    return options;
}

}  // namespace kivo
