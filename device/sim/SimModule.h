// The simulated Kivo: its firmware's side of the link protocol, the stored
// and active parameter sets, restart and bootloader, the USB plug, and the
// model (sequencer and power stage) advanced in fixed ticks of its own clock.
#ifndef KIVO_SIMMODULE_H
#define KIVO_SIMMODULE_H

#include "parameters/ParameterTable.h"
#include "protocol/FrameCodec.h"
#include "protocol/LiveBlock.h"
#include "protocol/ModuleControl.h"
#include "sim/Computer.h"
#include "sim/PowerStage.h"
#include "sim/Scenario.h"
#include "sim/ScenarioPlayer.h"
#include "sim/Sequencer.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace kivo {

struct SimOptions {
    static constexpr double kReferenceVolts = 13.8;
    static constexpr double kReferenceAmps = 3.0;
    // What the steady input and load may be, wherever they are chosen.
    static constexpr double kMinSourceVolts = 6.0;
    static constexpr double kMaxSourceVolts = 36.0;
    static constexpr double kMinLoadAmps = 0.0;
    static constexpr double kMaxLoadAmps = 40.0;

    bool steady = false;  // no scenario, no ripple, settled at start
    bool dumb = false;    // starts with MODE 0
    // Steady: the input and the load. With a scenario: its voltages and loads
    // are scaled by these over the reference values.
    double sourceVolts = kReferenceVolts;
    double loadAmps = kReferenceAmps;
    std::optional<Scenario> scenario;  // nothing: the built-in drive
};

class SimModule {
public:
    static constexpr uint8_t kVersionMajor = 1;
    static constexpr uint8_t kVersionMinor = 2;
    static constexpr int32_t kTickMs = 10;
    static constexpr int64_t kRebootMs = 800;
    static constexpr int64_t kBootloaderMs = 4000;
    static constexpr int64_t kSettleMs = 600'000;
    static constexpr uint8_t kApplyStoredCommand = 3;
    static constexpr uint8_t kApplyStoredKey = 0xAA;
    static constexpr int kGoodExchangesBeforeFailure = 9;
    // Saves staged at once, each by its own program; one left alone this long
    // may be taken over.
    static constexpr int kSaveSessions = 4;
    static constexpr int64_t kSaveIdleMs = 5000;

    // One program talking to the module. Between its Hello and its first
    // ReadLive it is finding the module (reading every parameter as it
    // does), which is no transfer, so an injected failure waits for later.
    struct Peer {
        bool finding = false;
    };

    explicit SimModule(const SimOptions& options);

    // Runs the model up to the given time of the module's clock.
    void advanceTo(int64_t ms);

    // One request at the time reached; nothing when the module cannot answer (unplugged,
    // rebooting, in its bootloader) or a reply is lost (see failNextTransfer).
    std::optional<Frame> handle(const Frame& request, Peer& peer);
    std::optional<Frame> handle(const Frame& request) { return handle(request, peer_); }
    // Why the last handle() gave nothing, for the trail.
    const char* whySilent() const { return silence_; }

    // Scripted inputs: any of them stops the scenario.
    void setIgnition(bool on);
    void setSourceVoltage(double volts);
    void setLoad(double amps);
    void setPlugged(bool plugged) { plugged_ = plugged; }
    // The next transfer of the fault's kind fails at its tenth parameter exchange.
    void failNextTransfer(TransferFault fault = {});
    // Applies a command of the module's own kinds; false for the service's
    // kinds and for an unacceptable value.
    bool apply(const ModuleControl& command);

    LiveBlock live() const;
    const SimInputs& inputs() const { return inputs_; }
    bool plugged() const { return plugged_; }
    // Not answering because of a restart (not its bootloader).
    bool restarting() const { return plugged_ && phase_ == Phase::Rebooting; }
    uint32_t revision() const { return revision_; }
    int64_t now() const { return now_ - clockOffset_; }

private:
    enum class Phase { Running, Rebooting, Bootloader };
    enum ResetCause : uint8_t { kPowerOn = 0, kRestart = 1, kBootloaderExit = 2 };
    struct SaveSession {
        bool open = false;
        uint8_t token = 0;
        bool revisionNamed = false;  // a save from a settings file names none
        uint32_t revision = 0;
        int64_t lastUsed = 0;
        ParameterValues values{};
    };

    void tick();
    void startReset(Phase phase, int64_t durationMs);
    bool failThisExchange(uint8_t type, const Peer& peer);
    Frame reply(const Frame& request, std::vector<uint8_t> payload) const;
    std::vector<uint8_t> readParameter(const std::vector<uint8_t>& payload);
    std::vector<uint8_t> writeParameter(const std::vector<uint8_t>& payload);
    std::vector<uint8_t> beginSave(const std::vector<uint8_t>& payload);
    std::vector<uint8_t> commit(const std::vector<uint8_t>& payload);
    std::vector<uint8_t> endSave(const std::vector<uint8_t>& payload);
    SaveSession* session(uint8_t token);
    bool saveRunning() const;
    std::vector<uint8_t> command(const std::vector<uint8_t>& payload);
    std::vector<uint8_t> rawCommand(const std::vector<uint8_t>& payload);
    std::vector<uint8_t> restart(const std::vector<uint8_t>& payload);
    void fillDebug(LiveBlock& block) const;

    std::optional<ScenarioPlayer> scenario_;
    std::vector<ScenarioStep> events_;
    SimInputs inputs_;
    Sequencer sequencer_;
    PowerStage power_;
    Computer computer_;
    bool steady_ = false;
    ParameterValues stored_;
    ParameterValues staged_;  // of writes and commits without a token
    ParameterValues active_;
    uint32_t revision_ = 1;
    uint8_t lastToken_ = 0;
    std::array<SaveSession, kSaveSessions> sessions_{};
    int64_t now_ = 0;
    int64_t clockOffset_ = 0;  // steady modules start settled, ahead of the link clock
    Phase phase_ = Phase::Running;
    int64_t phaseEnd_ = 0;
    bool plugged_ = true;
    bool overTemperature_ = false;
    TransferFault fault_;
    int faultCountdown_ = 0;  // parameter exchanges of the fault's kind until it strikes; 0: none
    Peer peer_;               // the only program, when the module is not shared
    const char* silence_ = "";
    ResetCause resetCause_ = kPowerOn;
    uint8_t lastCommand_ = 0;
    uint8_t lastCommandValue_ = 0;
    uint8_t appliedCount_ = 0;
    uint8_t rawCount_ = 0;
    std::vector<uint8_t> lastRaw_;
};

}  // namespace kivo

#endif
