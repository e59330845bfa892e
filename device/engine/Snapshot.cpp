/*
 * Spreads one block of readings over separate atomics, and derives a single connection state from
 * three others.
 */
#include "engine/Snapshot.h"

namespace kivo {
namespace {

constexpr auto kRelaxed = std::memory_order_relaxed;

}  // namespace

uint8_t Snapshot::connectionState() const {
    // A running transfer outranks a pending restart, which outranks linkState: with transfer 2 and
    // linkState 1 the result is 2.
    const uint8_t running = transfer.load(std::memory_order_acquire);
    if (running != 0) return running;
    if (restartPending.load(kRelaxed)) return kRestarting;
    return linkState.load(kRelaxed);
}

void Snapshot::publish(const LiveBlock& block) {
    mode.store(block.mode, kRelaxed);
    versionMajor.store(block.versionMajor, kRelaxed);
    versionMinor.store(block.versionMinor, kRelaxed);
    // Dividing as double keeps the thousandths: 13500 becomes 13.5.
    vin.store(block.vinMv / 1000.0, kRelaxed);
    iin.store(block.iinMa / 1000.0, kRelaxed);
    vout.store(block.voutMv / 1000.0, kRelaxed);
    iout.store(block.ioutMa / 1000.0, kRelaxed);
    vign.store(block.vignMv / 1000.0, kRelaxed);
    pout.store(block.poutMw / 1000.0, kRelaxed);
    vthump.store(block.vthumpMv / 1000.0, kRelaxed);
    temperature.store(block.temperatureMilliC / 1000.0, kRelaxed);
    for (int i = 0; i < LiveBlock::kTimers; ++i) timers[i].store(block.timers[i], kRelaxed);
    for (int i = 0; i < LiveBlock::kDebugBytes; ++i) debug[i].store(block.debug[i], kRelaxed);
    state.store(block.state, kRelaxed);
    inputFlags.store(block.inputFlags, kRelaxed);
    outputFlags.store(block.outputFlags, kRelaxed);
}

void Snapshot::showAbsent() {
    LiveBlock nothing;
    // Scaled up because publish() divides by 1000 again: 1000.0 is held as 1000000 and comes out
    // as exactly kNoTemperature. The other fields keep LiveBlock's defaults.
    nothing.temperatureMilliC = static_cast<int32_t>(kNoTemperature * 1000.0);
    publish(nothing);
}

}  // namespace kivo
