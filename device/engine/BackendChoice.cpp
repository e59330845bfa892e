/*
 * Turns the KIVO_DEVICE text into a ready Backend: chooseBackend has it parsed, then one small
 * builder makes the transport, its name and the reason for the trail. The Backend owns the
 * transport, while sim, socket and usbFirst are plain pointers into what was built, kept so that
 * callers can reach the concrete type. They stay good when a Backend is moved, as the objects sit
 * on the heap. A text that cannot be used still gives a working Backend, one without a module.
 */
#include "engine/BackendChoice.h"

#include "base/DebugLog.h"
#include "engine/DeviceOptions.h"
#include "sim/SimHidrawTransport.h"
#include "transport/NoneTransport.h"
#include "transport/ServiceSocket.h"
#include "transport/UdevHidrawBus.h"

namespace kivo {
namespace {

// With the loopback the name is "usb", yet sim is set as well, so the simulated module can still
// be controlled directly.
Backend embedded(const SimOptions& options, bool hidrawLoopback, std::string why) {
    Backend backend;
    backend.why = std::move(why);
    if (hidrawLoopback) {
        auto loopback = std::make_unique<SimHidrawTransport>(options);
        // Taken before the move on the next line, which leaves loopback null.
        backend.sim = &loopback->module();
        backend.transport = std::move(loopback);
        backend.name = "usb";
        backend.why += ", through the hidraw loopback";
        return backend;
    }
    auto sim = std::make_unique<SimTransport>(options);
    backend.sim = sim.get();
    backend.transport = std::move(sim);
    backend.name = "sim";
    return backend;
}

// Shared by the named usb back end and the default one, so both run with the same bus and timeout.
std::unique_ptr<UsbTransport> usbTransport() {
    return std::make_unique<UsbTransport>(std::make_unique<UdevHidrawBus>(), HidrawTransport::kTimeoutMs);
}

Backend usb(std::string why) {
    Backend backend;
    backend.transport = usbTransport();
    backend.name = "usb";
    backend.why = std::move(why);
    return backend;
}

// The simulator service, if any, stands in until a module is plugged in.
Backend usbFirst(Backend fallback) {
    // The fallback's transport is handed on, but fallback.socket keeps pointing at the same
    // object, which is how byDefault, current() and the library still reach the service behind the
    // wrapper.
    auto first = std::make_unique<UsbFirstTransport>(usbTransport(), std::move(fallback.transport));
    fallback.usbFirst = first.get();
    fallback.transport = std::move(first);
    fallback.name = "none";
    return fallback;
}

Backend service(const std::string& path, bool drivenClock, std::string why) {
    Backend backend;
    auto socket = std::make_unique<SocketTransport>(path, drivenClock);
    backend.socket = socket.get();
    backend.transport = std::move(socket);
    backend.name = "socket";
    backend.why = std::move(why);
    return backend;
}

// A false `named` is what makes Library::open return false, although the session opens all the
// same.
Backend none(bool named, std::string why) {
    Backend backend;
    backend.transport = std::make_unique<NoneTransport>();
    backend.named = named;
    backend.why = std::move(why);
    return backend;
}

// No module until one is plugged in or a service answers: a simulated
// module is never taken for a real one.
Backend byDefault(bool drivenClock) {
    const std::optional<std::string> path = defaultServiceSocket();
    Backend backend = usbFirst(path ? service(*path, drivenClock, {}) : none(true, {}));
    // The service is tried only when USB is not in use. Without a path the fallback is none(),
    // socket is null and answers stays false.
    const bool answers = !backend.usbFirst->usingUsb() && backend.socket != nullptr && backend.socket->attach();
    if (backend.usbFirst->usingUsb()) {
        backend.why = "KIVO_DEVICE unset; a module is plugged in";
    } else if (!path) {
        backend.why = "KIVO_DEVICE unset; no module plugged in, no XDG_RUNTIME_DIR for a simulator service";
    } else {
        backend.why = std::string("KIVO_DEVICE unset; no module plugged in, ") + (answers ? "a" : "no") +
                      " simulator service answers on " + *path;
    }
    return backend;
}

}  // namespace

Backend chooseBackend(const char* device, bool drivenClock, bool hidrawLoopback) {
    std::string error;
    const std::optional<DeviceOptions> options = DeviceOptions::parse(device, error);
    if (!options) {
        DebugLog::write(DebugLog::Level::Warning, "%s; no module", error.c_str());
        return none(false, "KIVO_DEVICE is not usable");
    }
    // A null device parses as Default, which writes its own reason; the check is still needed, as
    // a string must not be built from a null pointer.
    const std::string named = std::string("KIVO_DEVICE=") + (device != nullptr ? device : "");
    switch (options->backend) {
    case DeviceOptions::Backend::None:
        return none(true, named);
    case DeviceOptions::Backend::Socket:
        return service(options->socketPath, drivenClock, named);
    case DeviceOptions::Backend::Sim: {
        if (options->scenarioPath.empty()) return embedded(options->sim, hidrawLoopback, named);
        std::string error;
        // The parsed options are const, so the loaded scenario goes into a copy.
        SimOptions sim = options->sim;
        sim.scenario = Scenario::load(options->scenarioPath, error);
        if (!sim.scenario) {
            DebugLog::write(DebugLog::Level::Warning, "%s; no module", error.c_str());
            return none(false, "the scenario file is not usable");
        }
        return embedded(sim, hidrawLoopback, named);
    }
    case DeviceOptions::Backend::Usb:
        return usb(named);
    case DeviceOptions::Backend::Default:
        return byDefault(drivenClock);
    }
    // Each enumerator returns above; this covers a value outside the enum.
    return none(false, {});
}

// A named back end keeps its fixed name whether or not anything answers. With nothing named the
// answer can change from call to call, and USB is asked before the service.
const char* Backend::current() const {
    if (usbFirst == nullptr) return name;
    if (usbFirst->usingUsb()) return "usb";
    return socket != nullptr && socket->attached() ? "socket" : "none";
}

}  // namespace kivo
