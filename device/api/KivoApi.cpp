// The C functions of kivolib.h. Getters read the snapshot and nothing else.
#include "base/ResultWords.h"
#include "engine/Library.h"
#include "kivo/kivolib.h"
#include "parameters/ParameterTable.h"
#include "protocol/ModuleState.h"

#include <algorithm>
#include <cstring>
#include <string>

using kivo::Library;
using kivo::ParameterTable;

namespace {

// Each getter reads a single value, so relaxed order is enough. Two getters called in a row may
// still show values from different refreshes.
constexpr auto kRelaxed = std::memory_order_relaxed;

kivo::Snapshot& live() { return Library::instance().snapshot(); }

// Cuts the text to fit and always ends it with a zero byte: "temperature" in a buffer of 8 becomes
// "tempera". A null buffer means the caller does not want that field. The size must be at least 1,
// since size - 1 would wrap at 0.
void copyText(char* buffer, std::size_t size, const char* text) {
    if (buffer == nullptr) return;
    const std::size_t length = std::min(std::strlen(text), size - 1);
    std::memcpy(buffer, text, length);
    buffer[length] = '\0';
}

}  // namespace

extern "C" {

using Names = kivo::ModuleState;
// The entries are listed by hand in the order of kNames, so a further state needs a new entry here
// and a larger bound.
const char* const STATE_MACHINE[11] = {Names::kNames[0], Names::kNames[1], Names::kNames[2], Names::kNames[3],
                                       Names::kNames[4], Names::kNames[5], Names::kNames[6], Names::kNames[7],
                                       Names::kNames[8], Names::kNames[9], Names::kNames[10]};

bool kivoOpenDeviceHandler(int refreshMs) { return Library::instance().open(refreshMs); }
void kivoCloseDeviceHandler(void) { Library::instance().close(); }

int kivoLibraryVersion(void) { return KIVO_VERSION; }
const char* kivoDeviceBackend(void) { return Library::instance().backend(); }
const char* kivoResultText(int code) { return kivo::resultWords(code); }

unsigned char isKIVOConnected(void) { return live().connectionState(); }
unsigned char getKIVOMode(void) { return live().mode.load(kRelaxed); }
unsigned char getKIVOVerMajor(void) { return live().versionMajor.load(kRelaxed); }
unsigned char getKIVOVerMinor(void) { return live().versionMinor.load(kRelaxed); }

double getKIVOVIn(void) { return live().vin.load(kRelaxed); }
double getKIVOIIn(void) { return live().iin.load(kRelaxed); }
double getKIVOVOut(void) { return live().vout.load(kRelaxed); }
double getKIVOIOut(void) { return live().iout.load(kRelaxed); }
double getKIVOVIgnition(void) { return live().vign.load(kRelaxed); }
double getKIVOPOut(void) { return live().pout.load(kRelaxed); }
double getKIVOVThump(void) { return live().vthump.load(kRelaxed); }
double getKIVOTemperature(void) { return live().temperature.load(kRelaxed); }

int getKIVOTimer(int index) {
    // An index out of range gives 0, which a caller cannot tell from a timer that stands at 0.
    if (index < 0 || index >= kivo::LiveBlock::kTimers) return 0;
    return live().timers[static_cast<std::size_t>(index)].load(kRelaxed);
}

unsigned char getKIVODbgByte(int index) {
    if (index < 0 || index >= kivo::LiveBlock::kDebugBytes) return 0;
    return live().debug[static_cast<std::size_t>(index)].load(kRelaxed);
}

int getKIVOStateMachine(void) { return live().state.load(kRelaxed); }
unsigned int getKIVOInputFlags(void) { return live().inputFlags.load(kRelaxed); }
unsigned int getKIVOOutputFlags(void) { return live().outputFlags.load(kRelaxed); }

// This is the number of slots, gaps included. Callers loop up to it and skip each index for which
// getKIVOVariableData returns false.
int getKIVOMaxVariableCnt(void) { return kivo::kParameterSlots; }

// Any of the four buffers may be null. The others must have the KIVO_..._SIZE lengths, because the
// sizes are assumed here and not passed in. On false no buffer has been touched.
bool getKIVOVariableData(int index, char* name, char* value, char* unit, char* description) {
    const kivo::ParameterDefinition* definition = ParameterTable::find(index);
    if (definition == nullptr) return false;
    copyText(name, KIVO_NAME_SIZE, definition->name);
    if (value != nullptr) {
        // The value comes from the PC copy and not from the module, so it includes edits that have
        // not been saved. The copy is read only when the caller wants the value.
        const std::string text = ParameterTable::format(index, Library::instance().parameters().value(index));
        copyText(value, KIVO_VALUE_SIZE, text.c_str());
    }
    copyText(unit, KIVO_UNIT_SIZE, definition->unit);
    copyText(description, KIVO_DESCRIPTION_SIZE, definition->description);
    return true;
}

bool getKIVOVariableRange(int index, char* minimum, char* maximum) {
    const kivo::ParameterDefinition* definition = ParameterTable::find(index);
    if (definition == nullptr) return false;
    // The temporary string lives until the end of the full statement, so its c_str() stays valid
    // during the copy.
    copyText(minimum, KIVO_VALUE_SIZE, ParameterTable::format(index, definition->minimum).c_str());
    copyText(maximum, KIVO_VALUE_SIZE, ParameterTable::format(index, definition->maximum).c_str());
    return true;
}

// Changes the PC copy alone; nothing is sent to the module here. Text that does not parse or is
// out of range leaves the old value in place.
bool setKIVOVariableData(int index, const char* value) {
    int32_t parsed = 0;
    if (value == nullptr || ParameterTable::parse(index, value, parsed) != kivo::ParseOutcome::Ok) return false;
    Library::instance().parameters().set(index, parsed);
    return true;
}

bool startKIVOLoadingSettings(bool toFile, int reserved) { return Library::instance().startLoad(toFile, reserved); }
bool startKIVOSaveSettings(bool fromFile) { return Library::instance().startSave(fromFile); }
// While the link moves parameters this state holds the progress, and afterwards KIVO_TRANSFER_OK
// or an error code. The save state below works the same way.
unsigned char getKIVOLoadingSettingsState(void) { return live().loadState.load(kRelaxed); }
unsigned char getKIVOSaveSettingsState(void) { return live().saveState.load(kRelaxed); }

// Both slot numbers are packed in one 16-bit atomic, so they belong together even if the link
// thread stores a new pair meanwhile. 0x0305 gives lower 3 and upper 5. Either pointer may be
// null, and without a pair neither is written.
bool getKIVORefusedPair(int* lower, int* upper) {
    const uint16_t pair = live().refusedPair.load(kRelaxed);
    if (pair == kivo::Snapshot::kNoPair) return false;
    if (lower != nullptr) *lower = pair >> 8;
    if (upper != nullptr) *upper = pair & 0xff;
    return true;
}

bool setKIVOCommand1Byte(int command, int value) { return Library::instance().sendCommand(command, value); }
bool setKIVOCommandBuffer(int count, const unsigned char* bytes) { return Library::instance().sendRaw(count, bytes); }

bool restartKIVO(void) { return Library::instance().restart(false); }
bool restartKIVOInBootloaderMode(void) { return Library::instance().restart(true); }

}  // extern "C"
