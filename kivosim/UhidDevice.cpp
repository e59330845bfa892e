/*
 * Speaks the kernel's uhid protocol, in which a read or write on /dev/uhid carries one event.
 * create registers the device and the destructor takes it away; in between, handleEvent gathers
 * output reports into a request, has the caller's handler answer it, and sends the reply back as
 * input reports before it returns. The descriptor is opened blocking, so handleEvent should be
 * called only once poll reports it readable.
 */
#include "UhidDevice.h"

#include "protocol/UsbId.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/uhid.h>
#include <unistd.h>

namespace kivo {
namespace {

// An event counts as delivered only when it is taken whole; a signal that interrupts the write
// just means another try.
bool writeEvent(int fd, const uhid_event& event) {
    for (;;) {
        const ssize_t put = ::write(fd, &event, sizeof event);
        if (put < 0 && errno == EINTR) continue;
        return put == static_cast<ssize_t>(sizeof event);
    }
}

}  // namespace

std::unique_ptr<UhidDevice> UhidDevice::create(std::string& error) {
    const int fd = ::open(kPath, O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        error = std::string(kPath) + ": " + std::strerror(errno);
        return nullptr;
    }
    uhid_event event{};
    event.type = UHID_CREATE2;
    uhid_create2_req& create = event.u.create2;
    std::snprintf(reinterpret_cast<char*>(create.name), sizeof create.name, "Kivo (simulated)");
    std::snprintf(reinterpret_cast<char*>(create.phys), sizeof create.phys, "kivosim");
    create.rd_size = sizeof hid::kReportDescriptor;
    std::memcpy(create.rd_data, hid::kReportDescriptor, sizeof hid::kReportDescriptor);
    create.bus = 0x03;  // USB, as the module is
    create.vendor = usb::kVendorId;
    create.product = usb::kProductId;
    if (!writeEvent(fd, event)) {
        error = std::string(kPath) + ": the kernel refused the device: " + std::strerror(errno);
        ::close(fd);
        return nullptr;
    }
    // The constructor is private, which make_unique could not reach.
    return std::unique_ptr<UhidDevice>(new UhidDevice(fd));
}

// The result of the write is ignored, because closing the descriptor takes the device away as
// well.
UhidDevice::~UhidDevice() {
    uhid_event event{};
    event.type = UHID_DESTROY;
    writeEvent(fd_, event);
    ::close(fd_);
}

bool UhidDevice::sendInput(const hid::Report& report) {
    uhid_event event{};
    event.type = UHID_INPUT2;
    event.u.input2.size = static_cast<uint16_t>(report.size());
    std::memcpy(event.u.input2.data, report.data(), report.size());
    return writeEvent(fd_, event);
}

bool UhidDevice::handleEvent(const Handler& handler) {
    uhid_event event{};
    const ssize_t got = ::read(fd_, &event, sizeof event);
    if (got < 0) return errno == EINTR || errno == EAGAIN;
    if (got < static_cast<ssize_t>(sizeof event.type)) return false;
    switch (event.type) {
    case UHID_OUTPUT: {
        const uhid_output_req& output = event.u.output;
        if (output.rtype != UHID_OUTPUT_REPORT) return true;
        // The assembler gives nothing until a request is complete. The size is cut to the data
        // array, so that a larger figure cannot lead the read past its end.
        const std::optional<std::vector<uint8_t>> request =
            assembler_.feed(output.data, std::min<std::size_t>(output.size, sizeof output.data));
        if (!request) return true;
        const std::optional<std::vector<uint8_t>> reply = handler(*request);
        if (!reply) return true;
        for (const hid::Report& report : hid::split(*reply)) {
            if (!sendInput(report)) return false;
        }
        return true;
    }
    case UHID_GET_REPORT: {
        // No feature reports: say so, or the asking program waits for the kernel's time-out.
        uhid_event answer{};
        answer.type = UHID_GET_REPORT_REPLY;
        // The id ties this answer to the kernel's question; without the right one the asking
        // program would go on waiting.
        answer.u.get_report_reply.id = event.u.get_report.id;
        answer.u.get_report_reply.err = EIO;
        return writeEvent(fd_, answer);
    }
    // Answered with an error for the same reason as UHID_GET_REPORT: the program that asked is
    // held up until a reply comes.
    case UHID_SET_REPORT: {
        uhid_event answer{};
        answer.type = UHID_SET_REPORT_REPLY;
        answer.u.set_report_reply.id = event.u.set_report.id;
        answer.u.set_report_reply.err = EIO;
        return writeEvent(fd_, answer);
    }
    default:
        return true;  // start, stop, open, close: nothing to do
    }
}

}  // namespace kivo
