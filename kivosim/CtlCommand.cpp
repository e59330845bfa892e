/*
 * Turns the words of one typed command into a ModuleControl, and carries such a command to a
 * running service over its socket. The parser touches no socket and reports a wrong word or value
 * through error. The sender reads the first byte of the reply as the verdict and passes the text
 * after it on to stdout.
 */
#include "CtlCommand.h"

#include "protocol/Protocol.h"
#include "sim/Scenario.h"
#include "transport/SocketTransport.h"

#include <cstdio>
#include <cstdlib>

namespace kivo {
namespace {

// The whole text must be a number: strtod stops at the first character it cannot use, so "12V"
// leaves end at the V and fails. Empty text needs its own test, as end then equals the end of the
// text and would pass as 0. Words such as inf parse too, so the range is left to acceptable().
bool parseNumber(const std::string& text, double& value) {
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return !text.empty() && end == text.c_str() + text.size();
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
    if (verb == "fail-next-transfer") {
        // As on a bad cable: the link fails, the module refuses nothing.
        const std::optional<TransferKind> kind =
            arguments == 1 ? TransferFault::kindNamed(words[1]) : TransferKind::Any;
        // No argument means Any. With two or more arguments kind is Any as well, so the count has
        // to be tested again here.
        if (arguments <= 1 && kind) return ModuleControl{Kind::FailNextTransfer, TransferFault{*kind, true}.encode()};
        error = "fail-next-transfer takes nothing, save, load or any";
        return std::nullopt;
    }
    if (verb == "vin" || verb == "load") {
        const bool vin = verb == "vin";
        ModuleControl command{vin ? Kind::InputVoltage : Kind::Load, 0.0};
        if (arguments == 1 && parseNumber(words[1], command.value) && command.acceptable()) return command;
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
        std::fprintf(stderr, "kivosim ctl: %s\n", service.whyNoReply().c_str());
        return 1;
    }
    // An empty reply has no verdict byte, so that is tested before index 0 is read, and it counts
    // as refused.
    if (reply->empty() || (*reply)[0] != protocol::kOk) {
        std::fprintf(stderr, "kivosim ctl: the service refused the command\n");
        return 1;
    }
    // The text carries no terminator, so its length comes from the reply; a lone verdict byte
    // prints nothing.
    std::fwrite(reply->data() + 1, 1, reply->size() - 1, stdout);
    return 0;
}

}  // namespace kivo
