// Which back end the library talks to, from KIVO_DEVICE (see DeviceOptions):
// the one it names, or with nothing named a module plugged in over USB (at
// open or later), else the per-user simulator service when one answers at
// open, else the embedded simulated module.
#ifndef KIVO_BACKENDCHOICE_H
#define KIVO_BACKENDCHOICE_H

#include "SimTransport.h"
#include "SocketTransport.h"
#include "Transport.h"
#include "UsbFirstTransport.h"

#include <memory>
#include <string>

namespace kivo {

struct Backend {
    std::unique_ptr<Transport> transport;
    SimTransport* sim = nullptr;            // set for the embedded module
    SocketTransport* socket = nullptr;      // set for the simulator service
    UsbFirstTransport* usbFirst = nullptr;  // set when nothing was named
    const char* name = "none";              // "usb", "socket", "sim" or "none"
    bool named = true;                      // false: KIVO_DEVICE named nothing usable, so no module
    std::string why;                        // for the debug trail
};

// Warns on stderr, in one line, why a KIVO_DEVICE text was not usable.
// hidrawLoopback: a simulated module is reached through the usb back end
// (SimHidrawTransport).
Backend chooseBackend(const char* device, bool drivenClock, bool hidrawLoopback = false);

}  // namespace kivo

#endif
