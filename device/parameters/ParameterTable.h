// The module's parameter set as the library knows it without a module:
// names, units, descriptions, ranges, defaults, and the value text rules.
#ifndef KIVO_PARAMETERTABLE_H
#define KIVO_PARAMETERTABLE_H

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kivo {

enum class ParameterKind {
    Integer,      // plain decimal number within [minimum, maximum]
    CurrentStep,  // decimal number on the grid minimum + step * k
    Bits          // eight "0"/"1" characters, bit 7 first
};

struct ParameterDefinition {
    const char* name;
    const char* unit;
    const char* description;
    ParameterKind kind;
    int32_t minimum;
    int32_t maximum;
    int32_t fallback;
};

// Slot numbers. Slot 10 is deliberately left empty: callers must skip gaps.
enum ParameterIndex : int {
    kMode = 0,
    kVoutSet,
    kIoutLimit,
    kIgnOnDelay,
    kMobOnDelay,
    kMobPulseWidth,
    kThumpDelay,
    kIgnOffDelay,
    kHardOffTime,
    kIgnCancelTime,
    kEmptySlot,
    kVinOn,
    kVinOff,
    kVinDebounce,
    kIgnThreshold,
    kIgnDebounce,
    kConfig1,
    kConfig2,
    kTempLimit,
    kParameterSlots
};

// CONFIG1 and CONFIG2 bits.
enum Config1Bit : int32_t {
    kStartPulse = 1 << 0,
    kStopPulse = 1 << 1,
    kThumpEnable = 1 << 2,
    kFrequencySpread = 1 << 3
};
enum Config2Bit : int32_t { kIgnCancel = 1 << 0, kTempDerate = 1 << 1 };

using ParameterValues = std::array<int32_t, kParameterSlots>;

enum class ParseOutcome { Ok, Malformed, OutOfRange };

// Two parameters whose descriptions say the lower one stays below the upper.
struct ParameterOrder {
    int lower;
    int upper;
};

class ParameterTable {
public:
    static constexpr int32_t kCurrentStepMa = 1280;

    // nullptr for the empty slot and for indexes outside 0..kParameterSlots-1.
    static const ParameterDefinition* find(int index);
    static int indexOf(std::string_view name);
    static ParameterValues defaults();

    // Blanks and tabs around the text are ignored; anything else that is
    // not the parameter's format is Malformed.
    static ParseOutcome parse(int index, std::string_view text, int32_t& value);
    static bool accepts(int index, int32_t value);
    static std::string format(int index, int32_t value);
    // The first rule between two parameters that values break, if any: a set
    // the module must refuse as a whole.
    static std::optional<ParameterOrder> contradiction(const ParameterValues& values);
    // What parse takes, in words, with the single-byte unit:
    // "560 to 37680 mA in steps of 1280", "0 to 1", "eight 0 and 1
    // characters". Empty for an index naming no parameter.
    static std::string rangeText(int index);
};

}  // namespace kivo

#endif
