/*
 * Routes exchanges to the fallback until a usb module is found, and to usb from then on. The
 * switch goes one way, and the exchange that makes it reaches neither back end.
 */
#include "transport/UsbFirstTransport.h"

#include "base/DebugLog.h"

namespace kivo {

UsbFirstTransport::UsbFirstTransport(std::unique_ptr<UsbTransport> usb, std::unique_ptr<Transport> fallback)
    : usb_(std::move(usb)), fallback_(std::move(fallback)) {
    // A module already present is used from the first exchange, without the empty one that a later
    // takeover costs.
    usingUsb_.store(usb_->found(0), std::memory_order_relaxed);
}

std::optional<std::vector<uint8_t>> UsbFirstTransport::exchange(const std::vector<uint8_t>& request, int64_t nowMs) {
    tookOver_ = false;
    if (usingUsb()) return usb_->exchange(request, nowMs);
    if (!usb_->found(nowMs)) return fallback_->exchange(request, nowMs);
    usingUsb_.store(true, std::memory_order_relaxed);
    tookOver_ = true;
    DebugLog::write(DebugLog::Level::Event, "a module was plugged in; back end now usb");
    // No answer this once: the link starts over (hello, parameters) with the module.
    return std::nullopt;
}

std::string UsbFirstTransport::whyNoReply() const {
    if (tookOver_) return "a module was plugged in and takes over";
    return usingUsb() ? usb_->whyNoReply() : fallback_->whyNoReply();
}

}  // namespace kivo
