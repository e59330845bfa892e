// The back end when KIVO_DEVICE is not set: a module plugged in over USB
// wins over the fallback (a simulator), at open and whenever it is plugged
// in later, so a user who starts the programs first and plugs the module in
// afterwards sees the module. Once the module has been seen, the link stays
// with it: pulled out, it reads as gone, as a module does.
#ifndef KIVO_USBFIRSTTRANSPORT_H
#define KIVO_USBFIRSTTRANSPORT_H

#include "transport/UsbTransport.h"

#include <atomic>
#include <memory>

namespace kivo {

class UsbFirstTransport final : public Transport {
public:
    UsbFirstTransport(std::unique_ptr<UsbTransport> usb, std::unique_ptr<Transport> fallback);

    std::optional<std::vector<uint8_t>> exchange(const std::vector<uint8_t>& request, int64_t nowMs) override;
    std::string whyNoReply() const override;

    // May be asked from any thread.
    bool usingUsb() const { return usingUsb_.load(std::memory_order_relaxed); }

private:
    std::unique_ptr<UsbTransport> usb_;
    std::unique_ptr<Transport> fallback_;
    std::atomic<bool> usingUsb_{false};
    bool tookOver_ = false;  // in the last exchange
};

}  // namespace kivo

#endif
