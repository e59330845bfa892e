// kivosim: the simulated Kivo served to every program of the user, and
// `kivosim ctl` to steer it.
#include "CtlCommand.h"
#include "ListeningSocket.h"
#include "SimService.h"
#include "sim/SimModule.h"
#include "transport/ServiceSocket.h"

#include <CLI/CLI.hpp>

#include <csignal>
#include <cstdio>
#include <sys/signalfd.h>
#include <unistd.h>

namespace {

// Exit status for a command line that cannot be used; a failure while setting up the service
// returns 1 instead.
constexpr int kBadArguments = 2;

// "Steady input voltage (6 to 36, default 13.8); scales the scenario's voltages otherwise"
std::string steadyHelp(const char* what, double low, double high, double fallback, const char* scaled) {
    char text[160];
    // snprintf cuts the text to 159 characters and a terminator, so a long description is
    // shortened and cannot overrun the buffer.
    std::snprintf(text, sizeof text, "%s (%g to %g, default %.1f); scales the scenario's %s otherwise", what, low, high,
                  fallback, scaled);
    return text;
}

// CLI::Range lets NaN through, as every comparison with it is false.
CLI::Validator finiteRange(double low, double high) {
    char range[64];
    std::snprintf(range, sizeof range, "%g to %g", low, high);
    // The validator outlives this function, so it captures a std::string copy and not the local
    // buffer.
    const std::string text = range;
    return CLI::Validator(
        [low, high, text](std::string& input) {
            double value = 0.0;
            // Both bounds are tested as what must hold, so NaN fails and falls through to the
            // message. An empty string tells CLI11 that the value is accepted.
            if (CLI::detail::lexical_cast(input, value) && value >= low && value <= high) return std::string();
            return input + " is not a number from " + text;
        },
        "FLOAT in " + text);
}

// An empty path means the default socket. The result has no value when there is no default either,
// which both callers report as XDG_RUNTIME_DIR not being set.
std::optional<std::string> socketPath(const std::string& given) {
    if (!given.empty()) return given;
    return kivo::defaultServiceSocket();
}

int serve(const std::string& given, const kivo::ServiceOptions& options) {
    kivo::ListeningSocket listener;
    bool activated = false;
    // A false return is an error, while `activated` says whether a socket was handed over at
    // start. With an activated socket the path in `given` is not used.
    if (!listener.adoptActivated(activated)) {
        std::fprintf(stderr, "kivosim: %s\n", listener.error().c_str());
        return 1;
    }
    if (!activated) {
        const std::optional<std::string> path = socketPath(given);
        if (!path) {
            std::fprintf(stderr, "kivosim: XDG_RUNTIME_DIR is not set; give the socket with --socket PATH\n");
            return 1;
        }
        // The second argument tells bind whether the path is the default one or came from the
        // user.
        if (!listener.bind(*path, given.empty())) {
            std::fprintf(stderr, "kivosim: %s\n", listener.error().c_str());
            return 1;
        }
    }

    // SIGINT and SIGTERM end the service through its loop, so the socket is removed.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Blocking must come before signalfd: an unblocked signal would still end the process by its
    // default action instead of waiting to be read. Threads started later inherit this mask.
    sigprocmask(SIG_BLOCK, &stopSignals, nullptr);
    // Writing to a client that has gone would otherwise kill the whole service; with the signal
    // ignored, the write fails with EPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    const int stopFd = signalfd(-1, &stopSignals, SFD_CLOEXEC);
    if (stopFd < 0) {
        std::perror("kivosim: signalfd");
        return 1;
    }
    // The listener is declared before the service and so is destroyed after it, which keeps the
    // descriptor open for the service's whole life.
    kivo::SimService service(listener.fd(), options);
    std::string error;
    // The device is plugged before the loop starts, so a user who asked for --uhid gets an error
    // and not a service without it.
    if (options.uhid && !service.plugUhid(error)) {
        std::fprintf(stderr, "kivosim: %s; the simulated module cannot be a USB device here\n", error.c_str());
        close(stopFd);
        return 1;
    }
    service.run(stopFd);
    close(stopFd);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Serves one simulated Kivo module to every program of the user on a Unix socket.", "kivosim"};
    app.set_help_flag("-h,--help", "Print this help and exit");
    app.require_subcommand(0, 1);

    std::string socket;
    kivo::ServiceOptions options;
    options.servedUid = geteuid();
    const CLI::Option* socketOption =
        app.add_option("--socket", socket, "Socket to listen on (default $XDG_RUNTIME_DIR/kivo/module.sock)");
    app.add_option("--speed", options.speed, "Simulated time runs FACTOR times faster (1 to 100)")
        ->check(finiteRange(1.0, 100.0));
    std::string scenario;
    CLI::Option* scenarioOption =
        app.add_option("--scenario", scenario, "Play this scenario file instead of the built-in drive");
    // Giving both --steady and --scenario is a parse error and ends with kBadArguments.
    app.add_flag("--steady", options.sim.steady, "No drive, no ripple: ignition on, settled")->excludes(scenarioOption);
    app.add_flag("--dumb", options.sim.dumb, "The module starts in Dumb mode");
    using kivo::SimOptions;
    // Help text and check take the same constants, so the printed limits are the enforced ones.
    app.add_option("--vin", options.sim.sourceVolts,
                   steadyHelp("Steady input voltage", SimOptions::kMinSourceVolts, SimOptions::kMaxSourceVolts,
                              SimOptions::kReferenceVolts, "voltages"))
        ->check(finiteRange(SimOptions::kMinSourceVolts, SimOptions::kMaxSourceVolts));
    app.add_option("--load", options.sim.loadAmps,
                   steadyHelp("Steady load current", SimOptions::kMinLoadAmps, SimOptions::kMaxLoadAmps,
                              SimOptions::kReferenceAmps, "loads"))
        ->check(finiteRange(SimOptions::kMinLoadAmps, SimOptions::kMaxLoadAmps));
    app.add_flag("--uhid", options.uhid, "Also present the module to the kernel as a USB HID device through /dev/uhid");
    // An empty group name hides the option from the help output.
    app.add_flag("--driven-clock", options.drivenClock, "For tests: the module's time moves only when a client sets it")
        ->group("");

    CLI::App* ctl = app.add_subcommand("ctl", "Send one command to a running service");
    std::string ctlSocket;
    std::vector<std::string> words;
    const CLI::Option* ctlSocketOption =
        ctl->add_option("--socket", ctlSocket, "The service's socket (default $XDG_RUNTIME_DIR/kivo/module.sock)");
    // The words are only collected here: `kivosim ctl vin 12.5` gives {"vin", "12.5"}, which
    // parseCtlCommand judges later. No words at all is a parse error.
    ctl->add_option(
           "command", words,
           "ignition on|off, vin VOLTS, load AMPS, unplug, plug, fail-next-transfer [save|load|any], status, quit")
        ->required();

    try {
        // CallForHelp derives from ParseError, so its handler must come first, or asking for help
        // would print an error and return 2.
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::fputs((ctl->parsed() ? ctl->help() : app.help()).c_str(), stdout);
        return 0;
    } catch (const CLI::ParseError& error) {
        std::fprintf(stderr, "kivosim: %s (see kivosim --help)\n", error.what());
        return kBadArguments;
    }

    // An empty path would quietly mean the default socket.
    if ((socketOption->count() > 0 && socket.empty()) || (ctlSocketOption->count() > 0 && ctlSocket.empty())) {
        std::fprintf(stderr, "kivosim: --socket needs a path\n");
        return kBadArguments;
    }

    if (ctl->parsed()) {
        std::string error;
        // The command is checked before the socket is looked up, so a mistyped one returns 2 even
        // when no service is running.
        const std::optional<kivo::ModuleControl> command = kivo::parseCtlCommand(words, error);
        if (!command) {
            std::fprintf(stderr, "kivosim ctl: %s\n", error.c_str());
            return kBadArguments;
        }
        const std::optional<std::string> path = socketPath(ctlSocket);
        if (!path) {
            std::fprintf(stderr, "kivosim ctl: XDG_RUNTIME_DIR is not set; give the socket with --socket PATH\n");
            return 1;
        }
        return kivo::runCtlCommand(*path, *command);
    }
    // The file is loaded before serve() opens a socket, so a bad scenario stops the program before
    // any client can connect. Without --scenario, options.sim.scenario keeps its default.
    if (!scenario.empty()) {
        std::string error;
        options.sim.scenario = kivo::Scenario::load(scenario, error);
        if (!options.sim.scenario) {
            std::fprintf(stderr, "kivosim: %s\n", error.c_str());
            return 1;
        }
    }
    return serve(socket, options);
}
