/*
 * Sends requests to the fallback back end until a USB module is found, then to USB. The exchange
 * that notices the module sends nothing and returns no answer.
 */
#include "UsbFirstTransport.h"

#include <cstdio>

namespace kivo {

UsbFirstTransport::UsbFirstTransport(std::unique_ptr<UsbTransport> usb, std::unique_ptr<Transport> fallback,
                                     bool verbose)
    : usb_(std::move(usb)), fallback_(std::move(fallback)), verbose_(verbose) {
    // Looks once at time 0, so a module already plugged in is used from the first exchange.
    usingUsb_.store(usb_->found(0), std::memory_order_relaxed);
}

std::optional<std::vector<uint8_t>> UsbFirstTransport::exchange(const std::vector<uint8_t>& request, int64_t nowMs) {
    if (usingUsb()) return usb_->exchange(request, nowMs);
    if (!usb_->found(nowMs)) return fallback_->exchange(request, nowMs);
    usingUsb_.store(true, std::memory_order_relaxed);
    if (verbose_) std::fprintf(stderr, "libkivo: a module was plugged in; back end now usb\n");
    // No answer this once: the link starts over (hello, parameters) with the module.
    return std::nullopt;
}

}  // namespace kivo
