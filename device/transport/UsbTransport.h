// The usb back end: the module as a hidraw device. Follows hot-plug through
// the bus, so a module pulled out reads as gone at the next exchange and a
// module plugged in (again) is opened by itself; says once per device node
// when a module is there but the user may not open it.
#ifndef KIVO_USBTRANSPORT_H
#define KIVO_USBTRANSPORT_H

#include "transport/HidrawBus.h"
#include "transport/HidrawTransport.h"

#include <memory>
#include <set>
#include <string>

namespace kivo {

class UsbTransport final : public Transport {
public:
    static constexpr int64_t kRescanMs = 1000;

    explicit UsbTransport(std::unique_ptr<HidrawBus> bus, int timeoutMs = HidrawTransport::kTimeoutMs);

    std::optional<std::vector<uint8_t>> exchange(const std::vector<uint8_t>& request, int64_t nowMs) override;
    std::string whyNoReply() const override { return failure_; }

    // The device node in use; empty while no module is open.
    const std::string& node() const { return node_; }
    // Whether a module is plugged in (readable or not), as far as the bus
    // has told by nowMs; never waits.
    bool found(int64_t nowMs);

private:
    void follow(int64_t nowMs);
    void openModule();
    void closeModule(const std::string& why);

    std::unique_ptr<HidrawBus> bus_;
    const int timeoutMs_;
    std::vector<std::string> present_;
    std::set<std::string> reported_;
    std::unique_ptr<HidrawTransport> device_;
    std::string node_;
    std::string failure_;
    int64_t nextScan_ = 0;
};

}  // namespace kivo

#endif
