#pragma once

#include "CallLog.h"
#include "FakeParameter.h"
#include "PolledByte.h"
#include "kivo/kivolib.h"

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kivotest {

enum class TransferKind { Load, Save };

// The state behind the fake device library. Every function of kivolib.h
// answers from here and appends itself to `calls`. Link `kivo_fake` instead
// of the real library; call fake().reset() at the start of every test.
//
// Defaults (also after reset) are a library without a module: connection 0,
// mode 255, version 0.0, readings 0, temperature 1000.0, timers, debug bytes,
// state number and flags 0, load and save states 0, no parameters, no
// transfer scripts, every value offered to an existing parameter accepted.
//
// Transfers. scriptTransfer(kind, progress, final) arms a script that every
// later start of that kind (startKIVOLoadingSettings for Load,
// startKIVOSaveSettings for Save) plays, until replaced or reset. Playing it:
//   - isKIVOConnected() returns 2 (Load) or 3 (Save) once per progress value,
//     then the connection's steady value from before the start (usually 1);
//   - the kind's state getter returns the progress values in the same steps,
//     then `final` for good.
// So a loop that reads the state once per running poll sees every progress
// value, leaves the loop, and reads `final`. An empty progress list is a
// library that finishes before start returns: no running state at all.
// A start replaces whatever the connection and state queues still held. A
// start with no script armed changes nothing: set the queues by hand for
// anything unusual (say connection.script({3, 3}, 0) for a module that
// leaves mid-way).
//
// Open, close, setters, starters and restarts report the request as taken
// (true); setKIVOCommandBuffer refuses counts outside 1..256.
class FakeKivo {
public:
    void reset();
    // A module plugged in: connected, in the given mode, with the given
    // firmware version (the simulated module's 1.2 unless named). Readings,
    // parameters and state stay as the test set them.
    void connectModule(unsigned char mode = KIVO_MODE_AUTOMOTIVE, unsigned char major = 1, unsigned char minor = 2);

    PolledByte connection{KIVO_DISCONNECTED}; // isKIVOConnected
    PolledByte loadState;                     // getKIVOLoadingSettingsState
    PolledByte saveState;                     // getKIVOSaveSettingsState

    unsigned char mode = KIVO_MODE_UNKNOWN;
    std::string backend = "none"; // kivoDeviceBackend
    unsigned char versionMajor = 0;
    unsigned char versionMinor = 0;

    double vIn = 0.0;
    double iIn = 0.0;
    double vOut = 0.0;
    double iOut = 0.0;
    double vIgnition = 0.0;
    double pOut = 0.0;
    double vThump = 0.0;
    double temperature = KIVO_NO_TEMPERATURE;

    std::array<int, 10> timers{};                 // other indices read as 0
    std::array<unsigned char, 31> debugBytes{};   // other indices read as 0
    int stateNumber = 0;
    unsigned int inputFlags = 0;
    unsigned int outputFlags = 0;

    // Parameters by index; missing indices are gaps. getKIVOVariableData
    // writes at most 255 / 255 / 255 / 1023 characters and a NUL.
    std::map<int, FakeParameter> parameters;
    // getKIVOMaxVariableCnt(): this when set (0 and negatives included),
    // else one above the highest parameter index, 0 without parameters.
    std::optional<int> maxVariableCount;

    // setKIVOVariableData(index, text) answers acceptValue(index, text);
    // without a rule it accepts exactly when the index has a parameter. An
    // accepted text becomes the parameter's value (when it has one).
    std::function<bool(int index, const std::string& text)> acceptValue;
    // A rule with one fixed answer.
    void acceptValues(bool answer);

    void scriptTransfer(TransferKind kind, std::vector<unsigned char> progress, unsigned char finalState);
    // Called by the start functions: plays the kind's script, if armed.
    void startTransfer(TransferKind kind);

    // The bytes of the last setKIVOCommandBuffer call.
    std::vector<unsigned char> lastCommandBuffer;
    // getKIVORefusedPair(): the indexes (lower, upper) when set.
    std::optional<std::pair<int, int>> refusedPair;

    CallLog calls;

private:
    struct TransferScript {
        std::vector<unsigned char> progress;
        unsigned char finalState;
    };
    std::optional<TransferScript> loadScript_;
    std::optional<TransferScript> saveScript_;
};

// The one fake state of the process.
FakeKivo& fake();

} // namespace kivotest
