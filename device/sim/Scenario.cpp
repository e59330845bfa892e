/*
 * Reads scenario text into a checked list of steps. load() brings a file into memory and hands it
 * to parse(), which feeds a Parser line by line; the Parser splits off comments, checks the time
 * and lets command() turn the rest into a step. The first fault ends the parse with a message that
 * names the line, so a caller gets a whole scenario or none. The limits enforced here are also
 * what the player relies on, above all times that never go back.
 */
#include "sim/Scenario.h"

#include "DriveScenarioText.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kivo {
namespace {

constexpr int64_t kMinLoopMs = 1000;

// The views point into the text of line and are valid only as long as it is.
std::vector<std::string_view> words(std::string_view line) {
    std::vector<std::string_view> result;
    std::size_t at = 0;
    while (at < line.size()) {
        const std::size_t start = line.find_first_not_of(" \t", at);
        if (start == std::string_view::npos) break;
        const std::size_t end = std::min(line.find_first_of(" \t", start), line.size());
        result.push_back(line.substr(start, end - start));
        at = end;
    }
    return result;
}

// strtod alone would accept hex, inf and nan and stop quietly at trailing text; the letter check,
// the finite test and the end check refuse these. value is written even when the result is false.
bool number(std::string_view text, double low, double high, double& value) {
    const std::string copy(text);
    char* end = nullptr;
    value = std::strtod(copy.c_str(), &end);
    return !copy.empty() && end == copy.c_str() + copy.size() && std::isfinite(value) && value >= low &&
           value <= high && copy.find_first_of("xXnN") == std::string::npos;
}

bool seconds(std::string_view text, int64_t& ms) {
    if (!text.empty() && text.back() == 's') text.remove_suffix(1);
    double value = 0.0;
    if (!number(text, 0.0, Scenario::kMaxSeconds, value)) return false;
    // Rounded to whole milliseconds: "1.5s" and "1.5" both give 1500. On failure ms keeps what it
    // held.
    ms = std::llround(value * 1000.0);
    return true;
}

// Carries what spans lines: the steps so far, the last time and whether loop was seen. It keeps
// references to the name and the error text, so both must outlive it.
class Parser {
public:
    Parser(const std::string& name, std::string& error) : name_(name), error_(error) {}

    bool line(std::string_view text, int number) {
        number_ = number;
        if (text.size() > Scenario::kMaxLineLength) return fail("expected a line of at most 200 characters");
        const std::size_t comment = std::min(text.find('#'), text.size());
        for (std::size_t at = 0; at < text.size(); ++at) {
            const char c = text[at];
            // A comment may be in any language; the steps are ASCII.
            const bool inComment = at > comment && static_cast<unsigned char>(c) >= 0x80;
            // Bytes from 0x80 up fail one of the two comparisons whether char is signed or not, so
            // outside a comment they are refused.
            if ((c < ' ' || c > '~') && c != '\t' && !inComment) return fail("expected printable text");
        }
        text = text.substr(0, comment);
        const std::vector<std::string_view> w = words(text);
        if (w.empty()) return true;
        // Blank and comment lines have returned above, so they may still follow loop.
        if (looped_) return fail("expected nothing after loop");
        ScenarioStep step;
        // Requiring three words guarantees that command() finds its verb in w[0].
        if (w[0] != "at" || w.size() < 3) return fail("expected 'at TIME COMMAND'");
        if (!seconds(w[1], step.atMs)) return fail("expected a time in seconds after 'at'");
        // Equal times pass, and such steps keep their order in the file.
        if (step.atMs < lastMs_) return fail("expected a time not before the step above");
        lastMs_ = step.atMs;
        return command(step, std::vector<std::string_view>(w.begin() + 2, w.end()));
    }

    bool finish(std::vector<ScenarioStep>& steps) {
        if (steps_.empty()) {
            // An empty text has had no line counted, yet the message needs a line number of at
            // least 1.
            number_ = std::max(number_, 1);
            return fail("expected at least one step");
        }
        steps = std::move(steps_);
        return true;
    }

private:
    bool command(ScenarioStep step, const std::vector<std::string_view>& w) {
        using Kind = ScenarioStep::Kind;
        const std::string_view verb = w[0];
        const std::size_t arguments = w.size() - 1;
        if (verb == "ignition") {
            if (arguments != 1 || (w[1] != "on" && w[1] != "off")) return fail("expected on or off after ignition");
            step.kind = Kind::Ignition;
            step.value = w[1] == "on" ? 1.0 : 0.0;
        } else if (verb == "vin" || verb == "load" || verb == "ambient") {
            step.kind = verb == "vin" ? Kind::SourceVolts : verb == "load" ? Kind::Load : Kind::Ambient;
            const double low = step.kind == Kind::Ambient ? Scenario::kMinAmbient : 0.0;
            const double high = step.kind == Kind::SourceVolts ? Scenario::kMaxVolts
                                : step.kind == Kind::Load      ? Scenario::kMaxAmps
                                                               : Scenario::kMaxAmbient;
            if (arguments < 1 || !number(w[1], low, high, step.value)) {
                return fail(verb == "vin"    ? "expected volts from 0 to 40 after vin"
                            : verb == "load" ? "expected amperes from 0 to 40 after load"
                                             : "expected degrees Celsius from -40 to 85 after ambient");
            }
            // A malformed ramp falls through to the next test, where its argument count is not one
            // and the line is refused. Without a ramp rampMs stays 0 and the value changes at
            // once.
            if (arguments == 3 && w[2] == "over" && seconds(w[3], step.rampMs)) {
                // a ramp
            } else if (arguments != 1) {
                return fail("expected nothing or 'over SECONDS' after the value");
            }
        } else if (verb == "shutdown") {
            step.kind = Kind::ShutDown;
            if (arguments != 1 || !number(w[1], 0.0, Scenario::kMaxShutDownSeconds, step.value))
                return fail("expected seconds from 0 to 3600 after shutdown");
        } else if (verb == "fail-next-transfer") {
            // Two or more arguments also give Any here, so the count test below is what refuses
            // them.
            const std::optional<TransferKind> kind =
                arguments == 1 ? TransferFault::kindNamed(w[1]) : TransferKind::Any;
            if (arguments > 1 || !kind) return fail("expected nothing, save, load or any after fail-next-transfer");
            step.kind = Kind::FailNextTransfer;
            // linkLost is set whatever the kind, so "save" is carried as 1 + 4 = 5.
            step.value = TransferFault{*kind, true}.encode();
        } else if (verb == "unplug" || verb == "plug" || verb == "loop") {
            if (arguments != 0) return fail("expected nothing after " + std::string(verb));
            step.kind = verb == "unplug" ? Kind::Unplug : verb == "plug" ? Kind::Plug : Kind::Loop;
            // ScenarioPlayer moves its cycle start on by the loop time, so a loop at 0 would keep
            // playTo() spinning forever.
            if (step.kind == Kind::Loop && step.atMs < kMinLoopMs) return fail("expected a loop time of at least 1 s");
            looped_ = step.kind == Kind::Loop;
        } else {
            return fail("expected ignition, vin, load, ambient, shutdown, unplug, plug, fail-next-transfer or loop");
        }
        steps_.push_back(step);
        return true;
    }

    bool fail(const std::string& expected) {
        error_ = name_ + ":" + std::to_string(number_) + ": " + expected;
        return false;
    }

    const std::string& name_;
    std::string& error_;
    std::vector<ScenarioStep> steps_;
    int number_ = 0;
    int64_t lastMs_ = 0;
    bool looped_ = false;
};

}  // namespace

std::optional<Scenario> Scenario::parse(std::string_view text, const std::string& name, std::string& error) {
    Parser parser(name, error);
    if (text.size() > kMaxBytes) {
        error = name + ":1: expected a file of at most 256 KiB";
        return std::nullopt;
    }
    int number = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        // Without a newline end is npos and substr takes the rest, so the last line needs no line
        // end.
        std::string_view line = text.substr(0, end);
        // Lets CRLF files pass: a carriage return left in place would fail the printable check.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!parser.line(line, ++number)) return std::nullopt;
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    Scenario scenario;
    if (!parser.finish(scenario.steps_)) return std::nullopt;
    return scenario;
}

std::optional<Scenario> Scenario::load(const std::string& path, std::string& error) {
    // Without O_NONBLOCK opening a FIFO would wait for a writer.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat info {};
    if (fd < 0 || fstat(fd, &info) != 0) {
        error = path + ": cannot be read: " + std::strerror(errno);
        if (fd >= 0) close(fd);
        return std::nullopt;
    }
    // Tested on the open descriptor, not the path, so the file checked is the one read.
    if (!S_ISREG(info.st_mode)) {
        error = path + (S_ISDIR(info.st_mode) ? ": is a folder, not a scenario file" : ": is not a regular file");
        close(fd);
        return std::nullopt;
    }
    // One byte more than allowed, so an oversized file reaches parse() too long and is refused
    // there, instead of being cut to size and accepted.
    std::string text(kMaxBytes + 1, '\0');
    std::size_t size = 0;
    while (size < text.size()) {
        const ssize_t n = read(fd, text.data() + size, text.size() - size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = path + ": cannot be read: " + std::strerror(errno);
            close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        size += static_cast<std::size_t>(n);
    }
    close(fd);
    text.resize(size);
    return parse(text, path, error);
}

const Scenario& Scenario::drive() {
    static const Scenario scenario = [] {
        // Parsed once, on first use. The built-in text must be valid, as the result is
        // dereferenced without a check.
        std::string error;
        return *parse(kDriveScenarioText, "drive.scenario", error);
    }();
    return scenario;
}

}  // namespace kivo
