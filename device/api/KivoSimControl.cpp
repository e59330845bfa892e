// The C functions of kivosim.h.
#include "engine/Library.h"
#include "kivo/kivosim.h"

using kivo::Library;
using kivo::ModuleControl;

namespace {

// All the module controls below pass through here as a kind and one number. The default value
// serves kinds that carry none.
bool control(ModuleControl::Kind kind, double value = 0.0) { return Library::instance().control({kind, value}); }

}  // namespace

extern "C" {

void kivoSimUseDrivenClock(bool driven) { Library::instance().useDrivenClock(driven); }

void kivoSimUseHidrawLoopback(bool loopback) { Library::instance().useHidrawLoopback(loopback); }

bool kivoSimAdvance(int ms) { return Library::instance().advance(ms); }

// On and off travel as 1.0 and 0.0, because a control has a single double for its value.
bool kivoSimSetIgnition(bool on) { return control(ModuleControl::Kind::Ignition, on ? 1.0 : 0.0); }

bool kivoSimSetInputVoltage(double volts) { return control(ModuleControl::Kind::InputVoltage, volts); }

bool kivoSimSetLoad(double amps) { return control(ModuleControl::Kind::Load, amps); }

bool kivoSimSetPlugged(bool plugged) { return control(ModuleControl::Kind::Plugged, plugged ? 1.0 : 0.0); }

// Sends the kind alone; the value stays at 0.
bool kivoSimFailNextTransfer(void) { return control(ModuleControl::Kind::FailNextTransfer); }

}  // extern "C"
