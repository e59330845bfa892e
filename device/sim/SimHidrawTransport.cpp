/*
 * Plays the module's side of a hidraw device over a socket pair. UsbTransport opens the node
 * through Bus and gets one end; a thread holds the other, joins incoming reports into requests,
 * puts them to the module and writes each reply back as reports. exchange() stores the link's
 * clock before sending, so the thread asks the module at that same time. When a poll finds the
 * module unplugged, the thread is stopped and the connection ended.
 */
#include "sim/SimHidrawTransport.h"

#include <cerrno>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace kivo {

class SimHidrawTransport::Bus final : public HidrawBus {
public:
    Bus(SimTransport& module, const std::atomic<int64_t>& now) : module_(module), now_(now) {}
    ~Bus() override { unplug(); }
    Bus(const Bus&) = delete;
    Bus& operator=(const Bus&) = delete;

    std::vector<std::string> modules() override {
        if (!plugged()) return {};
        return {kNode};
    }

    // Tells only transitions since the last call; starting from plugged, a module that is present
    // at first gives no change.
    std::vector<Change> changes() override {
        const bool now = plugged();
        if (now == wasPlugged_) return {};
        wasPlugged_ = now;
        if (!now) unplug();
        return {{now, kNode}};
    }

    int open(const std::string& node) override {
        if (node != kNode || !plugged()) return -ENOENT;
        // Ends any earlier connection first: there is one server thread, and assigning over a
        // joinable std::thread would terminate the process.
        unplug();
        int ends[2];
        if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) return -errno;
        deviceFd_ = ends[1];
        server_ = std::thread([this, fd = ends[1]] { serve(fd); });
        return ends[0];
    }

private:
    bool plugged() {
        bool plugged = false;
        module_.control(now_.load(), [&plugged](SimModule& module) { plugged = module.plugged(); });
        return plugged;
    }

    // The module's side of the device: one report as written at a time.
    void serve(int fd) {
        hid::ReportAssembler assembler;
        uint8_t buffer[2 * hid::kReportSize];
        for (;;) {
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return;
            const std::optional<std::vector<uint8_t>> request = assembler.feed(buffer, static_cast<std::size_t>(got));
            if (!request) continue;
            const std::optional<std::vector<uint8_t>> reply = module_.exchange(*request, now_.load());
            if (!reply) continue;
            for (const hid::Report& report : hid::split(*reply)) {
                if (::write(fd, report.data(), report.size()) != static_cast<ssize_t>(report.size())) return;
            }
        }
    }

    // Pulls the device out: both ends see the connection end.
    void unplug() {
        if (!server_.joinable()) return;
        ::shutdown(deviceFd_, SHUT_RDWR);
        // The shutdown has made the blocked read return, so the join can finish. Closing only
        // afterwards keeps the descriptor number from being reused while the thread still reads
        // from it.
        server_.join();
        ::close(deviceFd_);
        deviceFd_ = -1;
    }

    SimTransport& module_;
    const std::atomic<int64_t>& now_;
    bool wasPlugged_ = true;
    int deviceFd_ = -1;
    std::thread server_;
};

// Bus holds references to module_ and now_, so both must stay declared before usb_: they are then
// built before it and destroyed after it.
SimHidrawTransport::SimHidrawTransport(const SimOptions& options)
    : module_(options), usb_(std::make_unique<Bus>(module_, now_), kTimeoutMs) {}

std::optional<std::vector<uint8_t>> SimHidrawTransport::exchange(const std::vector<uint8_t>& request, int64_t nowMs) {
    now_.store(nowMs);
    return usb_.exchange(request, nowMs);
}

}  // namespace kivo
