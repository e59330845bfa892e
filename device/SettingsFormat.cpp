/*
 * Turns the parameter set into INI-style text and back. Parsing is strict: one known section, and
 * each defined parameter exactly once. It works line by line into a local set and hands that over
 * at the end, so a failure leaves the caller's values untouched.
 */
#include "SettingsFormat.h"
#include "TextTrim.h"

#include <array>

namespace kivo {
namespace {

// Accepts printable ASCII, tab and line ends. The unsigned type matters: as signed chars, bytes
// from 0x80 up would be negative and miss the upper check.
bool plainText(std::string_view text) {
    for (unsigned char c : text) {
        const bool control = c < 0x20 && c != '\t' && c != '\r' && c != '\n';
        if (control || c >= 0x7f) return false;
    }
    return true;
}

}  // namespace

ParseOutcome SettingsFormat::parse(std::string_view text, ParameterValues& values) {
    if (text.size() > kMaxFileSize || !plainText(text)) return ParseOutcome::Malformed;

    ParameterValues read = ParameterTable::defaults();
    std::array<bool, kParameterSlots> seen{};
    bool inSection = false;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // The last line may lack a newline; then the rest of the text is used up, which ends the
        // loop.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.size() > kMaxLineLength) return ParseOutcome::Malformed;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        line = trimBlanks(line);
        if (line.empty() || line.front() == ';' || line.front() == '#') continue;

        if (line.front() == '[') {
            // A lone "[" fails the first test, so size - 2 cannot wrap below zero.
            if (line.back() != ']' || trimBlanks(line.substr(1, line.size() - 2)) != kSection) {
                return ParseOutcome::Malformed;
            }
            inSection = true;
            continue;
        }
        const std::size_t equals = line.find('=');
        if (!inSection || equals == std::string_view::npos) return ParseOutcome::Malformed;
        const int index = ParameterTable::indexOf(trimBlanks(line.substr(0, equals)));
        // Unknown names and duplicates are refused, so neither a typing error nor a second value
        // passes unnoticed.
        if (index < 0 || seen[index]) return ParseOutcome::Malformed;
        seen[index] = true;
        const ParseOutcome outcome = ParameterTable::parse(index, line.substr(equals + 1), read[index]);
        if (outcome != ParseOutcome::Ok) return outcome;
    }
    // Defaults do not fill in for absent entries: one missing parameter rejects the whole file.
    for (int index = 0; index < kParameterSlots; ++index) {
        if (ParameterTable::find(index) != nullptr && !seen[index]) return ParseOutcome::Malformed;
    }
    values = read;
    return ParseOutcome::Ok;
}

// Writes defined parameters in slot order. The leading ';' line is a comment to parse.
std::string SettingsFormat::format(const ParameterValues& values) {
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
