/*
 * Keeps a list of plugged-in module nodes and at most one of them open. An exchange first brings
 * the list up to date, opens a module if none is open, and passes the request on; a device that
 * proves gone is closed, so the next exchange can open another.
 */
#include "transport/UsbTransport.h"

#include "base/DebugLog.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace kivo {

UsbTransport::UsbTransport(std::unique_ptr<HidrawBus> bus, int timeoutMs)
    : bus_(std::move(bus)), timeoutMs_(timeoutMs) {}

std::optional<std::vector<uint8_t>> UsbTransport::exchange(const std::vector<uint8_t>& request, int64_t nowMs) {
    follow(nowMs);
    if (!device_) openModule();
    if (!device_) return std::nullopt;
    std::optional<std::vector<uint8_t>> reply = device_->exchange(request, nowMs);
    failure_ = reply ? std::string() : device_->whyNoReply();
    // The reason was copied into failure_ first, because closing destroys the device it came from.
    if (device_->gone()) closeModule(failure_);
    return reply;
}

// Hot-plug events make the change immediate. Where no udev daemon sends any
// (containers, early boot) the list is read again, once a second while no
// module is open.
void UsbTransport::follow(int64_t nowMs) {
    for (HidrawBus::Change& change : bus_->changes()) {
        const auto known = std::find(present_.begin(), present_.end(), change.node);
        if (change.added) {
            // A scan may have listed the node before its event was read, so it is not added twice.
            if (known == present_.end()) present_.push_back(std::move(change.node));
            continue;
        }
        if (known != present_.end()) present_.erase(known);
        // Plugged in again and still not readable, the module earns a new warning.
        reported_.erase(change.node);
        if (change.node == node_) closeModule("unplugged");
    }
    if (!device_ && nowMs >= nextScan_) {
        present_ = bus_->modules();
        nextScan_ = nowMs + kRescanMs;
    }
}

bool UsbTransport::found(int64_t nowMs) {
    follow(nowMs);
    return device_ || !present_.empty();
}

void UsbTransport::openModule() {
    failure_ = "no module plugged in";
    // The first node that opens is taken. If none does, failure_ tells of the last one tried.
    for (const std::string& node : present_) {
        const int fd = bus_->open(node);
        if (fd >= 0) {
            device_ = std::make_unique<HidrawTransport>(fd, timeoutMs_);
            node_ = node;
            DebugLog::write(DebugLog::Level::Event, "module opened at %s", node_.c_str());
            return;
        }
        // A failed open returns -errno: -13, EACCES on Linux, becomes strerror(13).
        failure_ = "the module at " + node + " cannot be opened: " + std::strerror(-fd);
        if ((fd == -EACCES || fd == -EPERM) && reported_.insert(node).second) {
            DebugLog::write(DebugLog::Level::Warning,
                            "Kivo found at %s but not readable: install the udev rule 70-kivo.rules "
                            "and plug the module in again",
                            node.c_str());
        }
    }
}

void UsbTransport::closeModule(const std::string& why) {
    DebugLog::write(DebugLog::Level::Event, "module at %s gone (%s)", node_.c_str(), why.c_str());
    device_.reset();
    node_.clear();
}

}  // namespace kivo
