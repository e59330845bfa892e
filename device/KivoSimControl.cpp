// The C functions of kivosim.h.
#include "kivosim.h"

#include "Library.h"

using kivo::Library;
using kivo::SimModule;

namespace {

constexpr int kRefuseAfterParameters = 9;

}  // namespace

extern "C" {

void kivoSimUseDrivenClock(bool driven) { Library::instance().useDrivenClock(driven); }

const char* kivoDeviceBackend(void) { return Library::instance().backend(); }

void kivoSimUseHidrawLoopback(bool loopback) { Library::instance().useHidrawLoopback(loopback); }

bool kivoSimAdvance(int ms) { return Library::instance().advance(ms); }

bool kivoSimSetIgnition(bool on) {
    return Library::instance().controlSim([on](SimModule& module) { module.setIgnition(on); });
}

bool kivoSimSetInputVoltage(double volts) {
    return Library::instance().controlSim([volts](SimModule& module) { module.setSourceVoltage(volts); });
}

bool kivoSimSetLoad(double amps) {
    return Library::instance().controlSim([amps](SimModule& module) { module.setLoad(amps); });
}

bool kivoSimSetPlugged(bool plugged) {
    return Library::instance().controlSim([plugged](SimModule& module) { module.setPlugged(plugged); });
}

bool kivoSimFailNextTransfer(void) {
    return Library::instance().controlSim(
        [](SimModule& module) { module.refuseParameterExchange(kRefuseAfterParameters); });
}

}  // extern "C"
