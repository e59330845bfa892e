/* Test and tool control of libkivo's simulated module.
 *
 * For tests of a program built on libkivo, the library's own among them, and
 * for tools that drive the simulated module (KIVO_DEVICE=sim, see
 * kivo-device(7)) without a module at hand; the Kivo programs never call
 * these. Every function is safe to call at any time;
 * those that need a simulated module return false without one (for example
 * with KIVO_DEVICE=none or before kivoOpenDeviceHandler). On the socket back
 * end they control the simulator service's module, for every program
 * attached to it, and return false when no service answers.
 */
#ifndef KIVOSIM_H
#define KIVOSIM_H

#include "kivolib.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Chooses the clock of the next kivoOpenDeviceHandler: with the driven clock
 * no link thread runs; time stands still until kivoSimAdvance moves it. On
 * the socket back end the service's module then follows this clock, which
 * needs a service started with a driven clock (kivosim --driven-clock). */
KIVO_API void kivoSimUseDrivenClock(bool driven);

/* Driven clock: moves time on by ms and runs, on the calling thread, every
 * link step (refresh, transfer step, queued request) that falls due, with
 * the simulated module following. kivoSimAdvance(0) runs what is due now.
 * False without the driven clock or before open. */
KIVO_API bool kivoSimAdvance(int ms);

/* Chooses how the next kivoOpenDeviceHandler with a simulated module
 * (KIVO_DEVICE=sim..., nothing else) reaches it: directly (false, the default) or through
 * the usb back end (true), its reports crossing a socket pair as they would
 * cross /dev/hidrawN, with kivoSimSetPlugged(false) removing the device. */
KIVO_API void kivoSimUseHidrawLoopback(bool loopback);

/* Scripted inputs. The first of them stops the built-in drive; the inputs
 * not set keep the values they had at that moment. Volts and amperes are
 * taken from 0 to 40; any other value (NaN and infinities too) is refused
 * with false. */
KIVO_API bool kivoSimSetIgnition(bool on);
KIVO_API bool kivoSimSetInputVoltage(double volts);
KIVO_API bool kivoSimSetLoad(double amps);

/* Unplugs (false) or plugs in (true) the module's USB link. The module keeps
 * running on its input while unplugged. */
KIVO_API bool kivoSimSetPlugged(bool plugged);

/* The module refuses one parameter read or write halfway through the next
 * transfer, which then ends with KIVO_ERR_MODULE_REFUSED. The parameters
 * read by a program finding the module are no transfer and do not count.
 * (kivosim ctl fail-next-transfer and scenario files lose a reply instead,
 * as a bad cable does: that transfer ends with KIVO_ERR_NO_MODULE.) */
KIVO_API bool kivoSimFailNextTransfer(void);

#ifdef __cplusplus
}
#endif

#endif
