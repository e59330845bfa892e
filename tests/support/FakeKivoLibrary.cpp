// The functions of kivolib.h the programs call, answering from kivotest::fake() and recording
// every call in its log.
#include "FakeKivo.h"
#include "kivo/kivolib.h"

#include <algorithm>
#include <cstdio>
#include <string>

using kivotest::fake;

namespace {

// Logs one call and passes its result through. The value is an argument, so it is worked out
// before the call enters the log, and it is handed on even while recording is off.
template <typename T>
T answer(std::string call, T value)
{
    fake().calls.add(std::move(call));
    return value;
}

std::string number(int value)
{
    return std::to_string(value);
}

std::string flag(bool value)
{
    return value ? "1" : "0";
}

// Logs the buffer's role instead of its address, so that the entry is the same in every run and an
// exact key can match it.
std::string buffer(const char* pointer, const char* role)
{
    return pointer != nullptr ? role : "null";
}

std::string hexBytes(const std::vector<unsigned char>& bytes)
{
    std::string text;
    for (const unsigned char byte : bytes) {
        // Room for two hex digits and the NUL, which is enough for the largest byte, "ff".
        char digits[4];
        std::snprintf(digits, sizeof digits, "%02x", byte);
        if (!text.empty())
            text += ' ';
        text += digits;
    }
    return text;
}

// Copies as much text as fits and always terminates it; a null destination is skipped. The size
// must be at least 1, since size - 1 would wrap at 0. With size 4, "abcdef" arrives as "abc" and a
// NUL.
void copyField(char* destination, std::size_t size, const std::string& text)
{
    if (destination == nullptr)
        return;
    const std::size_t length = std::min(text.size(), size - 1);
    // std::string::copy writes no terminator, so the next line must add it.
    text.copy(destination, length);
    destination[length] = '\0';
}

int variableCount()
{
    const kivotest::FakeKivo& state = fake();
    if (state.maxVariableCount)
        return *state.maxVariableCount;
    // The map is ordered by index, so its last entry has the highest one. Parameters at 0 and 7
    // give 8, gaps included.
    return state.parameters.empty() ? 0 : state.parameters.rbegin()->first + 1;
}

} // namespace

// Valid indexes are 0 to 10.
const char* const STATE_MACHINE[11] = {"S0", "S1", "S2", "S3", "S4", "S5", "S6", "S7", "S8", "S9", "S10"};

bool kivoOpenDeviceHandler(int refreshMs)
{
    return answer("kivoOpenDeviceHandler(" + number(refreshMs) + ")", true);
}

const char* kivoDeviceBackend(void)
{
    // The pointer leads into the fake's own string, so it holds only until backend is changed or
    // the fake is reset.
    return answer("kivoDeviceBackend()", fake().backend.c_str());
}

void kivoCloseDeviceHandler(void)
{
    fake().calls.add("kivoCloseDeviceHandler()");
}

unsigned char isKIVOConnected(void)
{
    // Each call uses up one queued value, even while the log is not recording.
    return answer("isKIVOConnected()", fake().connection.next());
}

unsigned char getKIVOMode(void)
{
    return answer("getKIVOMode()", fake().mode);
}

unsigned char getKIVOVerMajor(void)
{
    return answer("getKIVOVerMajor()", fake().versionMajor);
}

unsigned char getKIVOVerMinor(void)
{
    return answer("getKIVOVerMinor()", fake().versionMinor);
}

double getKIVOVIn(void)
{
    return answer("getKIVOVIn()", fake().vIn);
}

double getKIVOIIn(void)
{
    return answer("getKIVOIIn()", fake().iIn);
}

double getKIVOVOut(void)
{
    return answer("getKIVOVOut()", fake().vOut);
}

double getKIVOIOut(void)
{
    return answer("getKIVOIOut()", fake().iOut);
}

double getKIVOVIgnition(void)
{
    return answer("getKIVOVIgnition()", fake().vIgnition);
}

double getKIVOPOut(void)
{
    return answer("getKIVOPOut()", fake().pOut);
}

double getKIVOVThump(void)
{
    return answer("getKIVOVThump()", fake().vThump);
}

double getKIVOTemperature(void)
{
    return answer("getKIVOTemperature()", fake().temperature);
}

int getKIVOTimer(int index)
{
    const auto& timers = fake().timers;
    // Indexes 0 to 9 are known. Another index reads as 0 but is still logged with the number asked
    // for.
    const bool known = index >= 0 && static_cast<std::size_t>(index) < timers.size();
    return answer("getKIVOTimer(" + number(index) + ")", known ? timers[static_cast<std::size_t>(index)] : 0);
}

unsigned char getKIVODbgByte(int index)
{
    const auto& bytes = fake().debugBytes;
    // The same rule as for the timers, with indexes 0 to 30.
    const bool known = index >= 0 && static_cast<std::size_t>(index) < bytes.size();
    return answer("getKIVODbgByte(" + number(index) + ")",
                  known ? bytes[static_cast<std::size_t>(index)] : static_cast<unsigned char>(0));
}

int getKIVOStateMachine(void)
{
    return answer("getKIVOStateMachine()", fake().stateNumber);
}

unsigned int getKIVOInputFlags(void)
{
    return answer("getKIVOInputFlags()", fake().inputFlags);
}

unsigned int getKIVOOutputFlags(void)
{
    return answer("getKIVOOutputFlags()", fake().outputFlags);
}

int getKIVOMaxVariableCnt(void)
{
    return answer("getKIVOMaxVariableCnt()", variableCount());
}

bool getKIVOVariableData(int index, char* name, char* value, char* unit, char* description)
{
    // Logged before the lookup, so failed reads show up in the log as well.
    fake().calls.add("getKIVOVariableData(" + number(index) + "," + buffer(name, "name") + "," +
                     buffer(value, "value") + "," + buffer(unit, "unit") + "," +
                     buffer(description, "description") + ")");
    const auto found = fake().parameters.find(index);
    // Fails before any buffer is written, so the caller's buffers keep what they held.
    if (found == fake().parameters.end() || found->second.unreadable)
        return false;
    const kivotest::FakeParameter& parameter = found->second;
    copyField(name, KIVO_NAME_SIZE, parameter.name);
    copyField(value, KIVO_VALUE_SIZE, parameter.value);
    copyField(unit, KIVO_UNIT_SIZE, parameter.unit);
    copyField(description, KIVO_DESCRIPTION_SIZE, parameter.description);
    return true;
}

bool setKIVOVariableData(int index, const char* value)
{
    // Must come before the std::string is built, which may not be done from a null pointer. The
    // acceptValue rule is not asked.
    if (value == nullptr)
        return answer("setKIVOVariableData(" + number(index) + ",null)", false);
    const std::string text = value;
    fake().calls.add("setKIVOVariableData(" + number(index) + "," + text + ")");
    auto& parameters = fake().parameters;
    const auto found = parameters.find(index);
    // A rule, when set, decides alone, even for an index without a parameter. Such a text is
    // accepted but stored nowhere: the lookup uses find(), so no parameter is created and the
    // maximum count does not move.
    const bool accepted = fake().acceptValue ? fake().acceptValue(index, text) : found != parameters.end();
    if (accepted && found != parameters.end())
        found->second.value = text;
    return accepted;
}

bool startKIVOLoadingSettings(bool toFile, int reserved)
{
    fake().calls.add("startKIVOLoadingSettings(" + flag(toFile) + "," + number(reserved) + ")");
    // The queues are filled before the start returns, so the caller's first poll already sees the
    // script.
    fake().startTransfer(kivotest::TransferKind::Load);
    return true;
}

bool startKIVOSaveSettings(bool fromFile)
{
    fake().calls.add("startKIVOSaveSettings(" + flag(fromFile) + ")");
    fake().startTransfer(kivotest::TransferKind::Save);
    return true;
}

unsigned char getKIVOLoadingSettingsState(void)
{
    // Takes one value from the state queue, so reading twice in one polling step would put it out
    // of step with the connection queue.
    return answer("getKIVOLoadingSettingsState()", fake().loadState.next());
}

unsigned char getKIVOSaveSettingsState(void)
{
    return answer("getKIVOSaveSettingsState()", fake().saveState.next());
}

bool getKIVORefusedPair(int* lower, int* upper)
{
    // Either pointer may be null. With no pair set, both targets are left untouched and the result
    // is false.
    const auto pair = fake().refusedPair;
    if (pair && lower != nullptr)
        *lower = pair->first;
    if (pair && upper != nullptr)
        *upper = pair->second;
    return answer("getKIVORefusedPair()", pair.has_value());
}

bool setKIVOCommand1Byte(int command, int value)
{
    return answer("setKIVOCommand1Byte(" + number(command) + "," + number(value) + ")", true);
}

bool setKIVOCommandBuffer(int count, const unsigned char* bytes)
{
    // The bytes are stored before the count is judged, so a test can also inspect a refused buffer
    // that is too long. Three bytes 1, 10 and 255 are logged as "setKIVOCommandBuffer(3:01 0a
    // ff)".
    std::vector<unsigned char>& sent = fake().lastCommandBuffer;
    if (bytes != nullptr && count > 0)
        sent.assign(bytes, bytes + count);
    else
        sent.clear();
    // An empty buffer already covers null bytes and counts of 0 or less, which leaves only the
    // upper limit to check.
    const bool taken = !sent.empty() && count <= KIVO_COMMAND_BUFFER_SIZE;
    return answer("setKIVOCommandBuffer(" + number(count) + ":" + hexBytes(sent) + ")", taken);
}

bool restartKIVO(void)
{
    // Only logged: the connection and mode stay as the test set them.
    return answer("restartKIVO()", true);
}

bool restartKIVOInBootloaderMode(void)
{
    return answer("restartKIVOInBootloaderMode()", true);
}
