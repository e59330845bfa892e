// One opened hidraw device (or anything that keeps report boundaries, such
// as a SOCK_SEQPACKET socket): writes a request frame as reports and reads
// the reply's reports, all within a time-out, so a module that hangs costs
// one time-out and never more.
#ifndef KIVO_HIDRAWTRANSPORT_H
#define KIVO_HIDRAWTRANSPORT_H

#include "protocol/HidReports.h"
#include "transport/Transport.h"

namespace kivo {

class HidrawTransport final : public Transport {
public:
    static constexpr int kTimeoutMs = 200;

    // Takes the descriptor over (and makes it non-blocking).
    explicit HidrawTransport(int fd, int timeoutMs = kTimeoutMs);
    ~HidrawTransport() override;
    HidrawTransport(const HidrawTransport&) = delete;
    HidrawTransport& operator=(const HidrawTransport&) = delete;

    std::optional<std::vector<uint8_t>> exchange(const std::vector<uint8_t>& request, int64_t nowMs) override;
    std::string whyNoReply() const override { return failure_; }

    // The device went away (unplugged, or its descriptor failed); nothing
    // more can come through this one.
    bool gone() const { return gone_; }

private:
    bool discardStale();
    bool writeReport(const hid::Report& report, int64_t deadline);
    std::optional<std::vector<uint8_t>> readReply(int64_t deadline);
    bool wait(short events, int64_t deadline);
    // The device is gone for good: call failed, for why.
    void lose(const char* call, const char* why);

    int fd_;
    const int timeoutMs_;
    bool gone_ = false;
    std::string failure_;
    hid::ReportAssembler assembler_;
};

}  // namespace kivo

#endif
