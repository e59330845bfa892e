/*
 * Holds the fixed table of parameters and converts their values between text and integers. A
 * parameter's index is its position in the table, so moving an entry changes what that index means
 * in a stored value set. Text goes through parse, which picks a parser by kind and then applies
 * the limits and the step rule of accepts; format turns a value back into text that parse can
 * read. Rules that span two parameters are checked on a whole set by contradiction, since a single
 * value cannot break them. Nothing here changes after start, so the functions share no mutable
 * state.
 */
#include "parameters/ParameterTable.h"

#include "base/TextTrim.h"

#include <cstdio>

namespace kivo {
namespace {

// clang-format off
constexpr ParameterDefinition kTable[kParameterSlots] = {
    {"MODE", "", "Operating mode. 0 = Dumb: the output follows the input alone. "
     "1 = Automotive: the output follows the ignition line with the delays below "
     "and drives the computer's power switch (MOB pulses).",
     ParameterKind::Integer, 0, 1, 1},
    {"VOUT_SET", "mV", "Output voltage set point.", ParameterKind::Integer, 5000, 24000, 12000},
    {"IOUT_LIMIT", "mA", "Output current limit. Above it the output current is held "
     "at the limit and the output voltage drops. Steps of 1280 mA from 560 mA to 37680 mA.",
     ParameterKind::CurrentStep, 560, 37680, 10800},
    {"IGN_ON_DELAY", "s", "Ignition on to output on: how long the ignition must stay on "
     "before the output is switched on (Automotive mode).",
     ParameterKind::Integer, 0, 600, 2},
    {"MOB_ON_DELAY", "ms", "Output on to MOB pulse on: wait after the output came on "
     "before the start pulse goes to the computer's power switch.",
     ParameterKind::Integer, 0, 60000, 1000},
    {"MOB_PULSE_WIDTH", "ms", "MOB pulse width: how long the computer's power switch is "
     "held for the start and the shut-down pulse.",
     ParameterKind::Integer, 50, 5000, 500},
    {"THUMP_DELAY", "s", "Thump time: wait after the computer was started (Dumb mode: after "
     "the output came on) before the thump output switches the amplifier on. The thump "
     "output goes off at once when the ignition goes off.",
     ParameterKind::Integer, 0, 60, 3},
    {"IGN_OFF_DELAY", "s", "Ignition off to MOB pulse: how long the ignition must stay off "
     "before the shut-down pulse goes to the computer. The ignition coming back "
     "earlier cancels the shut-down.",
     ParameterKind::Integer, 0, 3600, 5},
    {"HARD_OFF_TIME", "s", "Hard-off timer: time the computer gets to shut down after the "
     "shut-down pulse; then the output is switched off whatever happens.",
     ParameterKind::Integer, 1, 3600, 15},
    {"IGN_CANCEL_TIME", "s", "Ignition cancel time: when the ignition comes back while the "
     "module waits for the hard off and stays on this long, the module keeps the output "
     "on and starts the computer again (needs CONFIG2 b0).",
     ParameterKind::Integer, 0, 600, 2},
    {nullptr, nullptr, nullptr, ParameterKind::Integer, 0, 0, 0},
    {"VIN_ON", "mV", "Input under-voltage threshold, rising: the input counts as good "
     "again above this voltage.",
     ParameterKind::Integer, 6000, 30000, 10500},
    {"VIN_OFF", "mV", "Input under-voltage threshold, falling: below this voltage the "
     "output is switched off (state LOW_VIN). Keep it below VIN_ON.",
     ParameterKind::Integer, 5000, 30000, 6500},
    {"VIN_DEBOUNCE", "ms", "How long the input must stay on the other side of its "
     "threshold before the module believes it.",
     ParameterKind::Integer, 10, 10000, 500},
    {"IGN_THRESHOLD", "mV", "Ignition line threshold: above it the ignition counts as on.",
     ParameterKind::Integer, 2000, 20000, 5000},
    {"IGN_DEBOUNCE", "ms", "How long the ignition line must stay on the other side of "
     "its threshold before the module believes it.",
     ParameterKind::Integer, 10, 10000, 200},
    {"CONFIG1", "bits", "Sequencing options, b7 first. b0: send the MOB start pulse after "
     "the output came on. b1: send the MOB shut-down pulse after the ignition went off. "
     "b2: drive the thump output. b3: spread the switching frequency (ctrlFREQ). "
     "b4 to b7: reserved, keep 0.",
     ParameterKind::Bits, 0, 255, 0x07},
    {"CONFIG2", "bits", "Protection options, b7 first. b0: an ignition that comes back "
     "during the hard-off wait restarts the computer after IGN_CANCEL_TIME. b1: halve "
     "the current limit within 15 degrees of TEMP_LIMIT. b2 to b7: reserved, keep 0.",
     ParameterKind::Bits, 0, 255, 0x01},
    {"TEMP_LIMIT", "\xb0" "C", "Over-temperature limit: above it the output is switched "
     "off until the module has cooled down by 10 degrees.",
     ParameterKind::Integer, 60, 125, 95},
};
// clang-format on

// Only what the descriptions rule out. VIN_OFF at or above VIN_ON makes the
// module flip between LOW_VIN and IGN_WAIT.
constexpr ParameterOrder kOrders[] = {{kVinOff, kVinOn}};

// Takes one optional sign and then digits only, so "+5" is 5 while "+-5" and "5 0" are malformed.
// The result is wider than a parameter value; the caller must check the range before narrowing it.
// On failure value is left untouched.
ParseOutcome parseDecimal(std::string_view text, int64_t& value) {
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // Catches a lone sign as well as empty text.
    if (text.empty()) return ParseOutcome::Malformed;
    int64_t magnitude = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return ParseOutcome::Malformed;
        // Tested before the multiplication, so the magnitude never exceeds 10,000,000,009 and
        // cannot overflow 64 bits. Text after this point is not looked at: "99999999999x" is out
        // of range, not malformed.
        if (magnitude > 1'000'000'000) return ParseOutcome::OutOfRange;
        magnitude = magnitude * 10 + (c - '0');
    }
    value = negative ? -magnitude : magnitude;
    return ParseOutcome::Ok;
}

// Needs exactly eight characters, b7 first, so leading zeros must be written out: "00000111" gives
// 7, "111" is malformed. A bad character leaves a partial result in value, which the caller has to
// discard.
ParseOutcome parseBits(std::string_view text, int64_t& value) {
    if (text.size() != 8) return ParseOutcome::Malformed;
    value = 0;
    for (char c : text) {
        if (c != '0' && c != '1') return ParseOutcome::Malformed;
        value = value * 2 + (c - '0');
    }
    return ParseOutcome::Ok;
}

}  // namespace

// Returns null for an empty slot as well as for an index outside the table. Slot 10 is such a gap,
// so code walking the indexes must expect null in the middle.
const ParameterDefinition* ParameterTable::find(int index) {
    if (index < 0 || index >= kParameterSlots || kTable[index].name == nullptr) return nullptr;
    return &kTable[index];
}

int ParameterTable::indexOf(std::string_view name) {
    for (int i = 0; i < kParameterSlots; ++i) {
        // The null test comes first because comparing with a null name would be undefined. The
        // match is exact, including case.
        if (kTable[i].name != nullptr && name == kTable[i].name) return i;
    }
    return -1;
}

ParameterValues ParameterTable::defaults() {
    ParameterValues values{};
    // Empty slots are filled too, with their fallback of 0.
    for (int i = 0; i < kParameterSlots; ++i) values[i] = kTable[i].fallback;
    return values;
}

bool ParameterTable::accepts(int index, int32_t value) {
    const ParameterDefinition* definition = find(index);
    if (definition == nullptr || value < definition->minimum || value > definition->maximum) {
        return false;
    }
    // Steps count from the minimum, not from zero. With steps of 1280, 10800 passes because 10800
    // - 560 is 8 steps; 11000 leaves a remainder of 200 and is refused.
    return definition->kind != ParameterKind::CurrentStep || (value - definition->minimum) % kCurrentStepMa == 0;
}

// Blanks around the text are trimmed first. An index without a parameter counts as malformed, and
// value is written only on success.
ParseOutcome ParameterTable::parse(int index, std::string_view text, int32_t& value) {
    const ParameterDefinition* definition = find(index);
    if (definition == nullptr) return ParseOutcome::Malformed;
    text = trimBlanks(text);
    int64_t parsed = 0;
    const ParseOutcome outcome =
        definition->kind == ParameterKind::Bits ? parseBits(text, parsed) : parseDecimal(text, parsed);
    if (outcome != ParseOutcome::Ok) return outcome;
    // The limits are compared in 64 bits before the cast. Narrowed first, 4294967297 would turn
    // into 1 and pass as a valid MODE.
    if (parsed < definition->minimum || parsed > definition->maximum || !accepts(index, static_cast<int32_t>(parsed))) {
        return ParseOutcome::OutOfRange;
    }
    value = static_cast<int32_t>(parsed);
    return ParseOutcome::Ok;
}

// Returns the first pair out of order, or nothing. Equal values count as a contradiction; the
// defaults, 6500 below 10500, pass.
std::optional<ParameterOrder> ParameterTable::contradiction(const ParameterValues& values) {
    for (const ParameterOrder& order : kOrders) {
        if (values[order.lower] >= values[order.upper]) return order;
    }
    return std::nullopt;
}

// Does not check the value, and an index without a parameter is written as a decimal number.
std::string ParameterTable::format(int index, int32_t value) {
    const ParameterDefinition* definition = find(index);
    if (definition != nullptr && definition->kind == ParameterKind::Bits) {
        std::string bits(8, '0');
        for (int bit = 0; bit < 8; ++bit) {
            // Bit 0 goes to the last character, mirroring parseBits: 1 becomes "00000001". Bits
            // above b7 are dropped.
            if (value & (1 << bit)) bits[7 - bit] = '1';
        }
        return bits;
    }
    // The longest number, -2147483648, takes 11 characters and the terminator.
    char text[16];
    std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
    return text;
}

std::string ParameterTable::rangeText(int index) {
    const ParameterDefinition* definition = find(index);
    if (definition == nullptr) return {};
    // The limits 0 and 255 cover every eight-bit pattern, so the expected form is given instead.
    if (definition->kind == ParameterKind::Bits) return "eight 0 and 1 characters";
    // MODE has no unit and reads "0 to 1", without a trailing space.
    const std::string unit = definition->unit[0] == '\0' ? "" : std::string(" ") + definition->unit;
    std::string text = format(index, definition->minimum) + " to " + format(index, definition->maximum) + unit;
    // The step follows the unit, as in "560 to 37680 mA in steps of 1280".
    if (definition->kind == ParameterKind::CurrentStep) text += " in steps of " + std::to_string(kCurrentStepMa);
    return text;
}

}  // namespace kivo
