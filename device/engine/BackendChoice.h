// Which back end the library talks to, from KIVO_DEVICE (see DeviceOptions):
// the one it names, or with nothing named a module plugged in over USB, else
// the per-user simulator service, else no module; both are looked for at
// open and while open. The embedded simulated module only when named.
#ifndef KIVO_BACKENDCHOICE_H
#define KIVO_BACKENDCHOICE_H

#include "sim/SimTransport.h"
#include "transport/SocketTransport.h"
#include "transport/Transport.h"
#include "transport/UsbFirstTransport.h"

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

    // The name of the back end in use now; with nothing named "none" until a
    // module is plugged in or a service takes the connection. Any thread.
    const char* current() const;
};

// Warns on stderr, in one line, why a KIVO_DEVICE text was not usable.
// hidrawLoopback: a simulated module is reached through the usb back end
// (SimHidrawTransport).
Backend chooseBackend(const char* device, bool drivenClock, bool hidrawLoopback = false);

}  // namespace kivo

#endif
