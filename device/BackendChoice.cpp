#include "BackendChoice.h"

#include "DeviceOptions.h"
#include "NoneTransport.h"
#include "ServiceSocket.h"

#include <cstdio>

namespace kivo {
namespace {

Backend embedded(const SimOptions& options) {
    Backend backend;
    auto sim = std::make_unique<SimTransport>(options);
    backend.sim = sim.get();
    backend.transport = std::move(sim);
    return backend;
}

Backend service(const std::string& path, bool drivenClock) {
    Backend backend;
    auto socket = std::make_unique<SocketTransport>(path, drivenClock);
    backend.socket = socket.get();
    backend.transport = std::move(socket);
    return backend;
}

Backend none(bool named) {
    Backend backend;
    backend.transport = std::make_unique<NoneTransport>();
    backend.named = named;
    return backend;
}

}  // namespace

Backend chooseBackend(const char* device, bool drivenClock) {
    const std::optional<DeviceOptions> options = DeviceOptions::parse(device);
    if (!options) {
        std::fprintf(stderr, "libkivo: KIVO_DEVICE=\"%s\" is not a back end this build offers; no module\n", device);
        return none(false);
    }
    switch (options->backend) {
    case DeviceOptions::Backend::None: return none(true);
    case DeviceOptions::Backend::Socket: return service(options->socketPath, drivenClock);
    case DeviceOptions::Backend::Sim: return embedded(options->sim);
    case DeviceOptions::Backend::Default: {
        const std::optional<std::string> path = defaultServiceSocket();
        if (path && SocketTransport::serviceAnswers(*path)) return service(*path, drivenClock);
        return embedded(options->sim);
    }
    }
    return none(false);
}

}  // namespace kivo
