// The simulated module reached through the usb back end: its reports cross a
// SOCK_SEQPACKET socket pair as they would cross /dev/hidrawN, served by a
// thread playing the module's side, and unplugging it removes the device
// node, so the whole usb path runs without hardware.
#ifndef KIVO_SIMHIDRAWTRANSPORT_H
#define KIVO_SIMHIDRAWTRANSPORT_H

#include "sim/SimTransport.h"
#include "transport/UsbTransport.h"

#include <atomic>

namespace kivo {

class SimHidrawTransport final : public Transport {
public:
    static constexpr const char* kNode = "sim-hidraw0";
    // Longer than a real module's: the module's side is a thread of this
    // process, which a busy machine may hold up.
    static constexpr int kTimeoutMs = 500;

    explicit SimHidrawTransport(const SimOptions& options);

    std::optional<std::vector<uint8_t>> exchange(const std::vector<uint8_t>& request, int64_t nowMs) override;
    std::string whyNoReply() const override { return usb_.whyNoReply(); }

    SimTransport& module() { return module_; }

private:
    class Bus;

    SimTransport module_;
    std::atomic<int64_t> now_{0};  // the link's clock, for the module's side
    UsbTransport usb_;
};

}  // namespace kivo

#endif
