/*
 * Advances a simulated power module in fixed ticks and answers link requests from the state those
 * ticks leave. A tick takes the scenario's inputs, steps the sequencer on the readings of the tick
 * before, then the computer and the power stage, and last ends a restart that is due. handle()
 * does not move the clock, so advanceTo() has to come first. Parameters travel one way: writes
 * fill a staged set or a save session, a commit checks that set and stores it, and the model runs
 * on it only after the apply command or a restart.
 */
#include "sim/SimModule.h"

#include "protocol/Protocol.h"

#include <algorithm>
#include <cmath>

namespace kivo {
namespace {

// Both count down from the temperature limit. With a limit of 80 degrees, derating starts at 65;
// an output cut above 80 comes back only below 70, so it does not flutter around the limit.
constexpr double kDerateBandDegrees = 15.0;
constexpr double kCoolDownDegrees = 10.0;
// The board's three configuration straps as fitted on the simulated module.
constexpr uint16_t kStraps = 1u << 8;

enum InputFlag : uint16_t {
    kProtectionOk = 1u << 0,
    kNoProtectionFault = 1u << 1,
    kNoOpenLed = 1u << 2,
    kNoShortLed = 1u << 3,
    kModePin = 1u << 11,
    kUsbSense = 1u << 12
};
enum OutputFlag : uint16_t {
    kVinGood = 1u << 0,
    kIgnGood = 1u << 1,
    kMobAlive = 1u << 2,
    kIgnRose = 1u << 6,
    kIgnFell = 1u << 7,
    kEnableOut = 1u << 8,
    kThump = 1u << 9,
    kCtrlFrequency = 1u << 10,
    kNoPowerSwitch = 1u << 11
};

int32_t milli(double value) { return static_cast<int32_t>(std::lround(value * 1000.0)); }

// Cuts off further decimals and saturates: 12.34 gives 123, and 25.5 or more gives 255.
uint8_t tenths(double value) { return static_cast<uint8_t>(std::clamp(value * 10.0, 0.0, 255.0)); }

}  // namespace

SimModule::SimModule(const SimOptions& options)
    : power_(!options.steady), steady_(options.steady), stored_(ParameterTable::defaults()) {
    if (options.dumb) stored_[kMode] = 0;
    staged_ = active_ = stored_;
    if (options.steady) {
        // The ignition is on from the start, and the shut-down time keeps its default.
        inputs_ = SimInputs{options.sourceVolts, true, options.loadAmps, inputs_.ambientCelsius};
        advanceTo(kSettleMs);
        // From here the link's time 0 means the settled moment: the model has run 600 s, yet now()
        // reads 0, and advanceTo(10) runs just one more tick.
        clockOffset_ = now_;
        return;
    }
    // The options act as factors on the scenario: a source of 27.6 V over the reference 13.8 V
    // doubles its voltages.
    scenario_.emplace(options.scenario ? *options.scenario : Scenario::drive(), inputs_,
                      options.sourceVolts / SimOptions::kReferenceVolts, options.loadAmps / SimOptions::kReferenceAmps);
    // The inputs at time 0 must be in place before the power stage is set to their ambient
    // temperature.
    scenario_->playTo(0, inputs_, events_);
    power_.coolTo(inputs_.ambientCelsius);
}

void SimModule::advanceTo(int64_t ms) {
    // Runs whole ticks only and leaves the rest for later: asked for 25 ms, the clock stops at 20,
    // and a call for 30 runs the next tick. A time already reached runs nothing.
    while (now_ + kTickMs <= ms + clockOffset_) {
        now_ += kTickMs;
        tick();
    }
}

void SimModule::tick() {
    if (scenario_) {
        events_.clear();
        scenario_->playTo(now_, inputs_, events_);
        for (const ScenarioStep& event : events_) {
            if (event.kind == ScenarioStep::Kind::FailNextTransfer)
                failNextTransfer(TransferFault::decode(event.value).value_or(TransferFault{}));
            else
                plugged_ = event.kind == ScenarioStep::Kind::Plug;
        }
    }
    // Taken once, so a restart that ends at the bottom of this tick leaves the sequencer's first
    // step and the output to the next one.
    const bool running = phase_ == Phase::Running;
    const PowerReadings& readings = power_.readings();
    if (running) sequencer_.step(kTickMs, readings.vin, readings.vign, active_);

    const double limit = active_[kTempLimit];
    if (readings.temperature > limit) overTemperature_ = true;
    if (readings.temperature < limit - kCoolDownDegrees) overTemperature_ = false;
    // Derating halves the current limit below, so 10000 mA is applied as 5 A. It follows the
    // temperature directly, without the hysteresis of the cut-off.
    const bool derate = (active_[kConfig2] & kTempDerate) && readings.temperature >= limit - kDerateBandDegrees;

    PowerCommand command;
    command.outputOn = running && sequencer_.outputOn() && !overTemperature_;
    command.thumpOn = running && sequencer_.thumpOn();
    command.setVolts = active_[kVoutSet] / 1000.0;
    command.limitAmps = active_[kIoutLimit] / 1000.0 / (derate ? 2.0 : 1.0);
    // In mode 0, or without the start pulse configured, nothing presses the computer's switch to
    // start it, so it has to start when power arrives.
    const bool startsOnPower = active_[kMode] == 0 || !(active_[kConfig1] & kStartPulse);
    computer_.step(kTickMs, readings.vout > 0.0, sequencer_.switchPressed(), startsOnPower, inputs_.shutDownMs);
    SimInputs offered = inputs_;
    offered.loadAmps = computer_.draw(inputs_.loadAmps);
    power_.step(kTickMs / 1000.0, offered, command);

    if (!running && now_ >= phaseEnd_) {
        resetCause_ = phase_ == Phase::Bootloader ? kBootloaderExit : kRestart;
        phase_ = Phase::Running;
        sequencer_.reset();
        // Writes that were staged but not committed are lost here, and so are open saves: their
        // tokens are answered with kChanged afterwards. The stored set and its revision survive.
        staged_ = active_ = stored_;
        sessions_ = {};
    }
}

void SimModule::setIgnition(bool on) {
    // Without this the scenario's next playTo() could overwrite the value set here.
    scenario_.reset();
    inputs_.ignition = on;
}

void SimModule::setSourceVoltage(double volts) {
    scenario_.reset();
    inputs_.sourceVolts = volts;
}

void SimModule::setLoad(double amps) {
    scenario_.reset();
    inputs_.loadAmps = amps;
}

// The sequencer is reset at once and not stepped until the phase ends, so it stays in its initial
// state meanwhile. At 10 ms a tick, a reboot of 800 ms takes 80 ticks.
void SimModule::startReset(Phase phase, int64_t durationMs) {
    phase_ = phase;
    phaseEnd_ = now_ + durationMs;
    sequencer_.reset();
}

void SimModule::failNextTransfer(TransferFault fault) {
    fault_ = fault;
    faultCountdown_ = kGoodExchangesBeforeFailure + 1;
}

bool SimModule::apply(const ModuleControl& command) {
    if (!command.acceptable()) return false;
    using Kind = ModuleControl::Kind;
    switch (command.kind) {
    case Kind::Ignition:
        setIgnition(command.value != 0.0);
        return true;
    case Kind::InputVoltage:
        setSourceVoltage(command.value);
        return true;
    case Kind::Load:
        setLoad(command.value);
        return true;
    case Kind::Plugged:
        setPlugged(command.value != 0.0);
        return true;
    case Kind::FailNextTransfer:
        // Dereferenced without a check, relying on acceptable() above to have turned away values
        // that do not decode.
        failNextTransfer(*TransferFault::decode(command.value));
        return true;
    case Kind::Status:
    case Kind::Quit:
    case Kind::Clock:
        return false;
    }
    return false;
}

std::optional<Frame> SimModule::handle(const Frame& request, Peer& peer) {
    // Set on each call, answered or not, so the text means something only after an empty return.
    silence_ = !plugged_                    ? "the simulated module is unplugged"
               : phase_ == Phase::Rebooting ? "the simulated module is restarting"
                                            : "the simulated module is in its bootloader";
    if (!plugged_ || phase_ != Phase::Running) return std::nullopt;
    const bool parameter = request.type == protocol::kReadParameter || request.type == protocol::kWriteParameter;
    // Comes before the dispatch, so a write picked to fail changes nothing, whether it is refused
    // or its reply is lost.
    if (parameter && failThisExchange(request.type, peer)) {
        if (fault_.linkLost) {
            silence_ = "the simulated link lost the reply (fail-next-transfer)";
            return std::nullopt;
        }
        return reply(request, {protocol::kRefused});
    }
    switch (request.type) {
    case protocol::kHello:
        peer.finding = true;
        return reply(request, {kVersionMajor, kVersionMinor});
    case protocol::kReadLive:
        peer.finding = false;
        return reply(request, live().encode());
    case protocol::kReadParameter:
        return reply(request, readParameter(request.payload));
    case protocol::kWriteParameter:
        return reply(request, writeParameter(request.payload));
    case protocol::kReadRevision: {
        std::vector<uint8_t> answer{protocol::kOk};
        protocol::putUint32(answer, revision_);
        return reply(request, answer);
    }
    case protocol::kBeginSave:
        return reply(request, beginSave(request.payload));
    case protocol::kCommitParameters:
        return reply(request, commit(request.payload));
    case protocol::kEndSave:
        return reply(request, endSave(request.payload));
    case protocol::kCommand:
        return reply(request, command(request.payload));
    case protocol::kRawCommand:
        return reply(request, rawCommand(request.payload));
    case protocol::kRestart:
        return reply(request, restart(request.payload));
    default:
        return reply(request, {protocol::kUnknown});
    }
}

Frame SimModule::reply(const Frame& request, std::vector<uint8_t> payload) const {
    return Frame{static_cast<uint8_t>(request.type | protocol::kReplyBit), std::move(payload)};
}

bool SimModule::failThisExchange(uint8_t type, const Peer& peer) {
    const bool load = type == protocol::kReadParameter;
    // A kind other than Any and Load matches writes only.
    const bool hit = fault_.kind == TransferKind::Any || (fault_.kind == TransferKind::Load) == load;
    // Exchanges that do not match leave the countdown alone. It stops at 0, which also means
    // disarmed, so a fault strikes once and has to be armed again.
    if (faultCountdown_ == 0 || peer.finding || !hit) return false;
    return --faultCountdown_ == 0;
}

std::vector<uint8_t> SimModule::readParameter(const std::vector<uint8_t>& payload) {
    if (payload.size() != 1 || ParameterTable::find(payload[0]) == nullptr) {
        return {protocol::kRefused};
    }
    std::vector<uint8_t> answer{protocol::kOk};
    // Answers from the stored set, so a staged write is not visible here until its commit.
    protocol::putInt32(answer, stored_[payload[0]]);
    return answer;
}

std::vector<uint8_t> SimModule::writeParameter(const std::vector<uint8_t>& payload) {
    // One byte of parameter number and four of value; a sixth byte is the token of the save it
    // belongs to. Without a token the write goes to the shared staged set.
    if ((payload.size() != 5 && payload.size() != 6)) return {protocol::kRefused};
    SaveSession* staging = payload.size() == 6 ? session(payload[5]) : nullptr;
    if (payload.size() == 6 && staging == nullptr) return {protocol::kChanged};
    const int32_t value = protocol::getInt32(payload.data() + 1);
    // Checks this value alone. Contradictions between parameters wait for the commit, because a
    // save may pass through them on its way to a consistent set.
    if (!ParameterTable::accepts(payload[0], value)) return {protocol::kRefused};
    (staging ? staging->values : staged_)[payload[0]] = value;
    return {protocol::kOk};
}

SimModule::SaveSession* SimModule::session(uint8_t token) {
    for (SaveSession& candidate : sessions_) {
        if (candidate.open && candidate.token == token) {
            // Any use restarts the idle time. A save idle for longer than kSaveIdleMs is still
            // found here as long as no other has taken its slot.
            candidate.lastUsed = now_;
            return &candidate;
        }
    }
    return nullptr;
}

bool SimModule::saveRunning() const {
    // A save left idle for 5000 ms no longer counts, so an abandoned one cannot block restarts for
    // good.
    return std::any_of(sessions_.begin(), sessions_.end(),
                       [this](const SaveSession& s) { return s.open && now_ - s.lastUsed < kSaveIdleMs; });
}

// A save names the revision its values were read at; a save that would
// revert a commit made since is refused before anything is staged.
std::vector<uint8_t> SimModule::beginSave(const std::vector<uint8_t>& payload) {
    if (payload.size() != 0 && payload.size() != 4) return {protocol::kRefused};
    const bool named = payload.size() == 4;
    if (named && protocol::getUint32(payload.data()) != revision_) return {protocol::kChanged};
    // Takes the first slot that is closed or idle for too long; with four saves in use the answer
    // is kBusy. The new session starts from a copy of the stored set, so a program needs to write
    // only what it changes.
    auto free = std::find_if(sessions_.begin(), sessions_.end(),
                             [this](const SaveSession& s) { return !s.open || now_ - s.lastUsed >= kSaveIdleMs; });
    if (free == sessions_.end()) return {protocol::kBusy};
    // The token wraps from 255 to 1, skipping 0.
    if (++lastToken_ == 0) ++lastToken_;
    *free = SaveSession{true, lastToken_, named, revision_, now_, stored_};
    return {protocol::kOk, lastToken_};
}

std::vector<uint8_t> SimModule::commit(const std::vector<uint8_t>& payload) {
    if (payload.size() > 1) return {protocol::kRefused};
    SaveSession* staging = payload.empty() ? nullptr : session(payload[0]);
    if (!payload.empty() && staging == nullptr) return {protocol::kChanged};
    const ParameterValues values = staging ? staging->values : staged_;
    // Checked again because another save may have committed since beginSave(). If two begin at
    // revision 1 and the first commits, the revision is 2 and the second gets kChanged instead of
    // undoing the first.
    const bool changed = staging && staging->revisionNamed && staging->revision != revision_;
    // Closed before the outcome is known, so a refused commit also ends its save and the program
    // has to begin a new one. The tokenless set stays staged.
    if (staging) staging->open = false;
    if (changed) return {protocol::kChanged};
    if (const std::optional<ParameterOrder> order = ParameterTable::contradiction(values)) {
        return {protocol::kRefused, static_cast<uint8_t>(order->lower), static_cast<uint8_t>(order->upper)};
    }
    // The active set is left as it is: the model keeps its old values until they are applied or
    // the module restarts.
    stored_ = values;
    ++revision_;
    std::vector<uint8_t> answer{protocol::kOk};
    protocol::putUint32(answer, revision_);
    return answer;
}

std::vector<uint8_t> SimModule::endSave(const std::vector<uint8_t>& payload) {
    if (payload.size() != 1) return {protocol::kRefused};
    // An unknown token is answered with kOk too, so ending a save twice, or after its commit, does
    // no harm.
    if (SaveSession* staging = session(payload[0])) staging->open = false;
    return {protocol::kOk};
}

std::vector<uint8_t> SimModule::command(const std::vector<uint8_t>& payload) {
    if (payload.size() != 2) return {protocol::kRefused};
    // Recorded before the checks, so the debug bytes also show commands that were refused.
    lastCommand_ = payload[0];
    lastCommandValue_ = payload[1];
    if (payload[0] != kApplyStoredCommand) return {protocol::kUnknown};
    if (payload[1] != kApplyStoredKey) return {protocol::kRefused};
    active_ = stored_;
    ++appliedCount_;
    return {protocol::kOk};
}

std::vector<uint8_t> SimModule::rawCommand(const std::vector<uint8_t>& payload) {
    ++rawCount_;
    lastRaw_ = payload;
    return {protocol::kOk};
}

std::vector<uint8_t> SimModule::restart(const std::vector<uint8_t>& payload) {
    if (payload.size() != 1 || payload[0] > 1) return {protocol::kRefused};
    // A restart would end another program's save half-way.
    if (saveRunning()) return {protocol::kBusy};
    // The phase changes within this request, whose kOk still goes out; the next request meets
    // silence.
    if (payload[0] == 1)
        startReset(Phase::Bootloader, kBootloaderMs);
    else
        startReset(Phase::Rebooting, kRebootMs);
    return {protocol::kOk};
}

LiveBlock SimModule::live() const {
    LiveBlock block;
    const PowerReadings& r = power_.readings();
    // The mode reads as unknown during a restart and until the sequencer has left its initial
    // state.
    const bool started = phase_ == Phase::Running && sequencer_.state() != Sequencer::kInit;
    block.mode = started ? static_cast<uint8_t>(active_[kMode]) : LiveBlock::kModeUnknown;
    block.versionMajor = kVersionMajor;
    block.versionMinor = kVersionMinor;
    block.vinMv = milli(r.vin);
    block.iinMa = milli(r.iin);
    block.voutMv = milli(r.vout);
    block.ioutMa = milli(r.iout);
    block.vignMv = milli(r.vign);
    block.poutMw = milli(r.pout);
    block.vthumpMv = milli(r.vthump);
    block.temperatureMilliC = milli(r.temperature);
    for (int i = 0; i < LiveBlock::kTimers; ++i) block.timers[i] = sequencer_.timer(i);
    block.state = sequencer_.state();

    const bool protectionOk = !r.currentLimited && !overTemperature_;
    // Current limiting clears only kProtectionOk; over-temperature clears kNoProtectionFault as
    // well.
    block.inputFlags = static_cast<uint16_t>(
        (protectionOk ? kProtectionOk : 0) | (overTemperature_ ? 0 : kNoProtectionFault) | kNoOpenLed | kNoShortLed |
        kStraps | (active_[kMode] == 1 ? kModePin : 0) | (plugged_ ? kUsbSense : 0));
    // The output and thump flags follow the power stage's voltages, not what the sequencer asks
    // for.
    const bool outputOn = r.vout > 0.0;
    block.outputFlags = static_cast<uint16_t>(
        (sequencer_.vinGood() ? kVinGood : 0) | (sequencer_.ignitionGood() ? kIgnGood : 0) |
        (sequencer_.computerAlive() ? kMobAlive : 0) | (sequencer_.ignitionRose() ? kIgnRose : 0) |
        (sequencer_.ignitionFell() ? kIgnFell : 0) | (outputOn ? kEnableOut : 0) | (r.vthump > 0.0 ? kThump : 0) |
        (outputOn && (active_[kConfig1] & kFrequencySpread) ? kCtrlFrequency : 0) |
        (sequencer_.switchPressed() ? 0 : kNoPowerSwitch));
    fillDebug(block);
    return block;
}

// Debug bytes: 0 state, 1 mode, 2 conversion ratio VOut/VIn (128 = 1:1), 3 VIn, 4 VIgn, 5 VOut
// (0.1 V), 6 IOut (0.1 A), 7 temperature (degrees), 8/9 active CONFIG1/2,
// 10/11 last one-byte command and its value, 12 re-applies, 13 faults (b0
// current limit, b1 over-temperature), 14 reset cause, 15 uptime (s, low
// byte; 0 on a steady module, which must look the same at any time), 16 raw
// commands received, 17 length of the last one, 18-30 its first 13 bytes.
void SimModule::fillDebug(LiveBlock& block) const {
    const PowerReadings& r = power_.readings();
    auto& d = block.debug;
    d[0] = static_cast<uint8_t>(block.state);
    d[1] = block.mode;
    // Guards the division when there is no input. 12 V in and 6 V out give 64; from about twice
    // the input upwards the byte stays at 255.
    d[2] = r.vin > 0.0 ? static_cast<uint8_t>(std::clamp(r.vout / r.vin * 128.0, 0.0, 255.0)) : 0;
    d[3] = tenths(r.vin);
    d[4] = tenths(r.vign);
    d[5] = tenths(r.vout);
    d[6] = tenths(r.iout);
    d[7] = static_cast<uint8_t>(std::clamp(r.temperature, 0.0, 255.0));
    d[8] = static_cast<uint8_t>(active_[kConfig1]);
    d[9] = static_cast<uint8_t>(active_[kConfig2]);
    d[10] = lastCommand_;
    d[11] = lastCommandValue_;
    d[12] = appliedCount_;
    d[13] = static_cast<uint8_t>((r.currentLimited ? 1 : 0) | (overTemperature_ ? 2 : 0));
    d[14] = resetCause_;
    d[15] = steady_ ? 0 : static_cast<uint8_t>((now_ / 1000) & 0xff);
    d[16] = rawCount_;
    d[17] = static_cast<uint8_t>(std::min<std::size_t>(lastRaw_.size(), 255));
    // The length byte tells the full size up to 255, while the echo is cut to the room left in the
    // block.
    const std::size_t echoed = std::min<std::size_t>(lastRaw_.size(), LiveBlock::kDebugBytes - 18);
    std::copy_n(lastRaw_.begin(), echoed, d.begin() + 18);
}

}  // namespace kivo
