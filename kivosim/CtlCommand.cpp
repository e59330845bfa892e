#include "CtlCommand.h"

#include "Protocol.h"
#include "SocketTransport.h"

#include <cstdio>
#include <cstdlib>

namespace kivo {
namespace {

constexpr double kMaxSourceVolts = 40.0;
constexpr double kMaxLoadAmps = 40.0;

bool parseNumber(const std::string& text, double maximum, double& value) {
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return !text.empty() && end == text.c_str() + text.size() && value >= 0.0 && value <= maximum;
}

}  // namespace

std::optional<ModuleControl> parseCtlCommand(const std::vector<std::string>& words, std::string& error) {
    using Kind = ModuleControl::Kind;
    const std::string verb = words.empty() ? std::string() : words[0];
    const std::size_t arguments = words.empty() ? 0 : words.size() - 1;
    struct Plain {
        const char* word;
        Kind kind;
        double value;
    };
    static constexpr Plain kPlain[] = {{"unplug", Kind::Plugged, 0.0},
                                       {"plug", Kind::Plugged, 1.0},
                                       {"fail-next-transfer", Kind::FailNextTransfer, 0.0},
                                       {"status", Kind::Status, 0.0},
                                       {"quit", Kind::Quit, 0.0}};
    for (const Plain& plain : kPlain) {
        if (verb != plain.word) continue;
        if (arguments == 0) return ModuleControl{plain.kind, plain.value};
        error = verb + " takes no argument";
        return std::nullopt;
    }
    if (verb == "ignition") {
        if (arguments == 1 && (words[1] == "on" || words[1] == "off")) {
            return ModuleControl{Kind::Ignition, words[1] == "on" ? 1.0 : 0.0};
        }
        error = "ignition takes on or off";
        return std::nullopt;
    }
    if (verb == "vin" || verb == "load") {
        const bool vin = verb == "vin";
        double value = 0.0;
        if (arguments == 1 && parseNumber(words[1], vin ? kMaxSourceVolts : kMaxLoadAmps, value)) {
            return ModuleControl{vin ? Kind::InputVoltage : Kind::Load, value};
        }
        error = vin ? "vin takes volts from 0 to 40" : "load takes amperes from 0 to 40";
        return std::nullopt;
    }
    error = verb.empty() ? "a command is needed" : "unknown command " + verb;
    return std::nullopt;
}

int runCtlCommand(const std::string& path, const ModuleControl& command) {
    SocketTransport service(path, false);
    const std::optional<std::vector<uint8_t>> reply = service.control(command, 0);
    if (!reply) {
        std::fprintf(stderr, "kivosim ctl: no service answers on %s\n", path.c_str());
        return 1;
    }
    if (reply->empty() || (*reply)[0] != protocol::kOk) {
        std::fprintf(stderr, "kivosim ctl: the service refused the command\n");
        return 1;
    }
    std::fwrite(reply->data() + 1, 1, reply->size() - 1, stdout);
    return 0;
}

}  // namespace kivo
