#include "BackendChoice.h"

#include "DebugLog.h"
#include "DeviceOptions.h"
#include "NoneTransport.h"
#include "ServiceSocket.h"
#include "SimHidrawTransport.h"
#include "UdevHidrawBus.h"

namespace kivo {
namespace {

Backend embedded(const SimOptions& options, bool hidrawLoopback) {
    Backend backend;
    if (hidrawLoopback) {
        auto loopback = std::make_unique<SimHidrawTransport>(options);
        backend.sim = &loopback->module();
        backend.transport = std::move(loopback);
        backend.name = "usb";
        return backend;
    }
    auto sim = std::make_unique<SimTransport>(options);
    backend.sim = sim.get();
    backend.transport = std::move(sim);
    backend.name = "sim";
    return backend;
}

std::unique_ptr<UsbTransport> usbTransport() {
    return std::make_unique<UsbTransport>(std::make_unique<UdevHidrawBus>(), HidrawTransport::kTimeoutMs);
}

Backend usb() {
    Backend backend;
    backend.transport = usbTransport();
    backend.name = "usb";
    return backend;
}

// The simulator stands in until a module is plugged in.
Backend usbFirst(Backend fallback) {
    auto first = std::make_unique<UsbFirstTransport>(usbTransport(), std::move(fallback.transport));
    fallback.usbFirst = first.get();
    fallback.transport = std::move(first);
    return fallback;
}

Backend service(const std::string& path, bool drivenClock) {
    Backend backend;
    auto socket = std::make_unique<SocketTransport>(path, drivenClock);
    backend.socket = socket.get();
    backend.transport = std::move(socket);
    backend.name = "socket";
    return backend;
}

Backend none(bool named) {
    Backend backend;
    backend.transport = std::make_unique<NoneTransport>();
    backend.named = named;
    return backend;
}

}  // namespace

Backend chooseBackend(const char* device, bool drivenClock, bool hidrawLoopback) {
    const std::optional<DeviceOptions> options = DeviceOptions::parse(device);
    if (!options) {
        DebugLog::write(DebugLog::Level::Warning, "KIVO_DEVICE=\"%s\" is not a back end this build offers; no module",
                        device);
        return none(false);
    }
    switch (options->backend) {
    case DeviceOptions::Backend::None: return none(true);
    case DeviceOptions::Backend::Socket: return service(options->socketPath, drivenClock);
    case DeviceOptions::Backend::Sim: {
        if (options->scenarioPath.empty()) return embedded(options->sim, hidrawLoopback);
        std::string error;
        SimOptions sim = options->sim;
        sim.scenario = Scenario::load(options->scenarioPath, error);
        if (!sim.scenario) {
            DebugLog::write(DebugLog::Level::Warning, "%s; no module", error.c_str());
            return none(false);
        }
        return embedded(sim, hidrawLoopback);
    }
    case DeviceOptions::Backend::Usb: return usb();
    case DeviceOptions::Backend::Default: {
        if (hidrawLoopback) return embedded(options->sim, true);
        const std::optional<std::string> path = defaultServiceSocket();
        if (path && SocketTransport::serviceAnswers(*path)) return usbFirst(service(*path, drivenClock));
        return usbFirst(embedded(options->sim, false));
    }
    }
    return none(false);
}

}  // namespace kivo
