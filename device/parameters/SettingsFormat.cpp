/*
 * Turns settings text into a full parameter set and back. Parsing checks size and bytes first,
 * then goes line by line, filling a private copy of the set and marking each slot it meets; a last
 * pass looks for slots never marked, and only then does the caller's set change. Faults leave
 * through one helper that writes the message and hands back the outcome. Both directions take
 * names and value text from ParameterTable.
 */
#include "parameters/SettingsFormat.h"

#include "base/TextTrim.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace kivo {
namespace {

bool plainCharacter(unsigned char c) { return (c >= 0x20 && c < 0x7f) || c == '\t' || c == '\r' || c == '\n'; }

// Says where the first fault is, when the caller asks, and gives the outcome.
class Refusal {
public:
    explicit Refusal(std::string* fault) : fault_(fault) {}
    ParseOutcome operator()(ParseOutcome outcome, const std::string& where, const std::string& why) const {
        if (fault_ != nullptr) *fault_ = where + ": " + why;
        return outcome;
    }

private:
    // Not owned; null when the caller wants no message.
    std::string* fault_;
};

std::string lineAt(std::size_t number) { return "line " + std::to_string(number); }

std::string lineAndKey(std::size_t number, std::string_view key) {
    return lineAt(number) + ", key " + std::string(key);
}

}  // namespace

ParseOutcome SettingsFormat::parse(std::string_view text, ParameterValues& values, std::string* fault) {
    const Refusal refuse(fault);
    const ParseOutcome malformed = ParseOutcome::Malformed;
    if (text.size() > kMaxFileSize) {
        return refuse(malformed, "the file", "larger than " + std::to_string(kMaxFileSize) + " bytes");
    }
    // Done before lines are split, so the loop below meets no control bytes but tab, CR and LF.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!plainCharacter(static_cast<unsigned char>(text[i]))) {
            char code[8];
            std::snprintf(code, sizeof code, "0x%02X", static_cast<unsigned char>(text[i]));
            const std::size_t number = 1 + static_cast<std::size_t>(std::count(text.begin(), text.begin() + i, '\n'));
            return refuse(malformed, lineAt(number), std::string("byte ") + code + " is not printable ASCII");
        }
    }

    // In an accepted set only slots without a definition keep these defaults, since each defined
    // key must be present.
    ParameterValues read = ParameterTable::defaults();
    std::array<bool, kParameterSlots> seen{};
    bool inSection = false;
    for (std::size_t number = 1; !text.empty(); ++number) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // The last line may lack its newline; then all the rest is consumed, which ends the loop.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // Measured before the CR and outer blanks come off, so they count towards the limit.
        if (line.size() > kMaxLineLength) {
            return refuse(malformed, lineAt(number), "longer than " + std::to_string(kMaxLineLength) + " characters");
        }
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        line = trimBlanks(line);
        if (line.empty() || line.front() == ';' || line.front() == '#') continue;

        if (line.front() == '[') {
            // The closing bracket is tested first: a lone "[" fails there, before size minus 2
            // could wrap around.
            if (line.back() != ']' || trimBlanks(line.substr(1, line.size() - 2)) != kSection) {
                return refuse(malformed, lineAt(number), std::string(line) + " is not the [parameters] section");
            }
            // Repeating the header is allowed; keys already seen stay seen.
            inSection = true;
            continue;
        }
        // Splits at the first equals sign, so a later one belongs to the value.
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) return refuse(malformed, lineAt(number), "not NAME=value");
        const std::string_view key = trimBlanks(line.substr(0, equals));
        if (!inSection) return refuse(malformed, lineAndKey(number, key), "before the [parameters] section");
        const int index = ParameterTable::indexOf(key);
        if (index < 0) return refuse(malformed, lineAndKey(number, key), "no parameter of that name");
        if (seen[index]) return refuse(malformed, lineAndKey(number, key), "given a second time");
        seen[index] = true;
        const std::string_view value = trimBlanks(line.substr(equals + 1));
        switch (ParameterTable::parse(index, value, read[index])) {
        case ParseOutcome::Ok:
            break;
        case ParseOutcome::OutOfRange:
            return refuse(ParseOutcome::OutOfRange, lineAndKey(number, key), std::string(value) + " is out of range");
        case ParseOutcome::Malformed:
            return refuse(malformed, lineAndKey(number, key), "\"" + std::string(value) + "\" is not a valid value");
        }
    }
    // A slot without a definition has no name to ask for, so it is not called missing.
    for (int index = 0; index < kParameterSlots; ++index) {
        if (ParameterTable::find(index) != nullptr && !seen[index]) {
            return refuse(malformed, std::string("key ") + ParameterTable::find(index)->name, "missing");
        }
    }
    values = read;
    return ParseOutcome::Ok;
}

std::string SettingsFormat::format(const ParameterValues& values) {
    // The title line starts with ';', so parse skips it when the text is read back.
    std::string text = "; Kivo module parameters\n[";
    text += kSection;
    text += "]\n";
    for (int index = 0; index < kParameterSlots; ++index) {
        const ParameterDefinition* definition = ParameterTable::find(index);
        if (definition == nullptr) continue;
        text += definition->name;
        text += '=';
        text += ParameterTable::format(index, values[index]);
        text += '\n';
    }
    return text;
}

}  // namespace kivo
