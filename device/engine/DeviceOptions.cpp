/*
 * Parses the KIVO_DEVICE text from left to right into a DeviceOptions: first the whole-word back
 * ends, then "socket:", then the comma-separated list after "sim:". Each sim option is matched
 * against two flags and a table of numeric options, and the first bad one ends the parse with a
 * one-line error.
 */
#include "engine/DeviceOptions.h"

#include <cstdio>
#include <cstdlib>

namespace kivo {
namespace {

// One numeric option: the limits and unit serve both the check and its message, and the member
// pointer says where the value goes, so one parser does for all rows.
struct NumberOption {
    std::string_view prefix;
    double minimum;
    double maximum;
    const char* unit;
    double SimOptions::*field;
};

constexpr NumberOption kNumberOptions[] = {
    {"vin=", SimOptions::kMinSourceVolts, SimOptions::kMaxSourceVolts, "volts", &SimOptions::sourceVolts},
    {"load=", SimOptions::kMinLoadAmps, SimOptions::kMaxLoadAmps, "amperes", &SimOptions::loadAmps}};

// The comparisons refuse NaN too.
bool parseNumber(std::string_view text, const NumberOption& option, SimOptions& sim, std::string& error) {
    // strtod needs a terminated string, which a view into the middle of the text is not.
    const std::string copy(text.substr(option.prefix.size()));
    char* end = nullptr;
    const double parsed = std::strtod(copy.c_str(), &end);
    // "12V" stops strtod at the V and is refused. The empty check is needed because "load=" would
    // otherwise read as 0, which is within the load range.
    if (copy.empty() || end != copy.c_str() + copy.size()) {
        error = std::string(text) + " is not a number";
        return false;
    }
    if (!(parsed >= option.minimum && parsed <= option.maximum)) {
        char range[64];
        std::snprintf(range, sizeof range, " is out of range (%g to %g %s)", option.minimum, option.maximum,
                      option.unit);
        error = std::string(text) + range;
        return false;
    }
    sim.*option.field = parsed;
    return true;
}

bool parseSimOption(std::string_view option, SimOptions& sim, std::string& error) {
    // The assignment sets the flag and, being true, is also the success result.
    if (option == "steady") return sim.steady = true;
    if (option == "dumb") return sim.dumb = true;
    for (const NumberOption& number : kNumberOptions) {
        if (option.substr(0, number.prefix.size()) == number.prefix) return parseNumber(option, number, sim, error);
    }
    error = "\"" + std::string(option) + "\" is not an option of sim";
    return false;
}

}  // namespace

std::optional<DeviceOptions> DeviceOptions::parse(const char* text, std::string& error) {
    DeviceOptions options;
    const std::string_view value = text == nullptr ? std::string_view() : std::string_view(text);
    if (value.empty()) return options;
    options.backend = Backend::Sim;
    if (value == "sim") return options;
    if (value == "none") {
        options.backend = Backend::None;
        return options;
    }
    if (value == "usb") {
        options.backend = Backend::Usb;
        return options;
    }
    // A bare "socket:" without a path falls through to the error below.
    if (value.substr(0, 7) == "socket:" && value.size() > 7) {
        options.backend = Backend::Socket;
        options.socketPath = std::string(value.substr(7));
        return options;
    }
    if (value.substr(0, 4) != "sim:") {
        error = "KIVO_DEVICE=\"" + std::string(value) + "\" is not a back end this build offers";
        return std::nullopt;
    }
    std::string_view rest = value.substr(4);
    // "sim:vin=12,dumb" takes "vin=12", then "dumb", then stops. A trailing comma is accepted, an
    // empty option before a comma is refused, and a repeated option overwrites the earlier value.
    while (!rest.empty()) {
        // The file name takes the rest, commas and all.
        if (rest.substr(0, 9) == "scenario=" && rest.size() > 9) {
            options.scenarioPath = std::string(rest.substr(9));
            // Testing here is enough: scenario= ends the list, so steady can only have come before
            // it.
            if (!options.sim.steady) return options;
            error = "KIVO_DEVICE=\"" + std::string(value) + "\": steady and scenario= exclude each other";
            return std::nullopt;
        }
        const std::size_t comma = rest.find(',');
        if (!parseSimOption(rest.substr(0, comma), options.sim, error)) {
            error = "KIVO_DEVICE=\"" + std::string(value) + "\": " + error;
            return std::nullopt;
        }
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
    return options;
}

}  // namespace kivo
