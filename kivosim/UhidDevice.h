// The simulated module presented to the kernel as a USB HID device through
// /dev/uhid: the kernel makes a /dev/hidrawN of it, and what programs write
// there arrives here as output reports; replies go back as input reports.
#ifndef KIVOSIM_UHIDDEVICE_H
#define KIVOSIM_UHIDDEVICE_H

#include "protocol/HidReports.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kivo {

class UhidDevice {
public:
    static constexpr const char* kPath = "/dev/uhid";

    // One request frame in, its reply frame out (nothing: no answer).
    using Handler = std::function<std::optional<std::vector<uint8_t>>(const std::vector<uint8_t>&)>;

    // Plugs the device in; nothing, with the reason in error, when it cannot.
    static std::unique_ptr<UhidDevice> create(std::string& error);
    ~UhidDevice();
    UhidDevice(const UhidDevice&) = delete;
    UhidDevice& operator=(const UhidDevice&) = delete;

    // For the caller's poll loop: readable when the kernel has sent something.
    int fd() const { return fd_; }
    // Handles one event from the kernel; false when /dev/uhid failed.
    bool handleEvent(const Handler& handler);

private:
    explicit UhidDevice(int fd) : fd_(fd) {}
    bool sendInput(const hid::Report& report);

    int fd_;
    hid::ReportAssembler assembler_;
};

}  // namespace kivo

#endif
