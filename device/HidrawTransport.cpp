#include "HidrawTransport.h"

#include <cerrno>
#include <chrono>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace kivo {
namespace {

int64_t monotonicMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Larger than a report, so an oversized one shows as such instead of being cut.
constexpr std::size_t kReadBuffer = 2 * hid::kReportSize;

}  // namespace

HidrawTransport::HidrawTransport(int fd, int timeoutMs) : fd_(fd), timeoutMs_(timeoutMs) {
    // Every wait goes through poll with the deadline; a read must never block.
    const int flags = ::fcntl(fd_, F_GETFL);
    if (flags >= 0 && !(flags & O_NONBLOCK)) ::fcntl(fd_, F_SETFL, flags | O_NONBLOCK);
}

HidrawTransport::~HidrawTransport() {
    if (fd_ >= 0) ::close(fd_);
}

std::optional<std::vector<uint8_t>> HidrawTransport::exchange(const std::vector<uint8_t>& request, int64_t) {
    if (gone_ || !discardStale()) return std::nullopt;
    const int64_t deadline = monotonicMs() + timeoutMs_;
    for (const hid::Report& report : hid::split(request)) {
        if (!writeReport(report, deadline)) return std::nullopt;
    }
    return readReply(deadline);
}

// A reply that came after its exchange timed out must not pass for the
// answer to the next request.
bool HidrawTransport::discardStale() {
    uint8_t buffer[kReadBuffer];
    for (;;) {
        const ssize_t got = ::read(fd_, buffer, sizeof buffer);
        if (got > 0) continue;
        if (got < 0 && (errno == EAGAIN || errno == EINTR)) return true;
        gone_ = true;
        return false;
    }
}

bool HidrawTransport::wait(short events, int64_t deadline) {
    for (;;) {
        const int64_t left = deadline - monotonicMs();
        if (left <= 0) return false;
        pollfd entry{fd_, events, 0};
        const int ready = ::poll(&entry, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) {
            gone_ = true;
            return false;
        }
        if (ready == 0) return false;
        if (entry.revents & events) return true;
        // Hang-up or error without data: the device is gone.
        gone_ = true;
        return false;
    }
}

bool HidrawTransport::writeReport(const hid::Report& report, int64_t deadline) {
    for (;;) {
        const ssize_t put = ::write(fd_, report.data(), report.size());
        if (put == static_cast<ssize_t>(report.size())) return true;
        if (put < 0 && errno == EINTR) continue;
        if (put < 0 && errno == EAGAIN) {
            if (wait(POLLOUT, deadline)) continue;
            return false;
        }
        gone_ = true;
        return false;
    }
}

std::optional<std::vector<uint8_t>> HidrawTransport::readReply(int64_t deadline) {
    assembler_.reset();
    uint8_t buffer[kReadBuffer];
    while (wait(POLLIN, deadline)) {
        const ssize_t got = ::read(fd_, buffer, sizeof buffer);
        if (got < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        if (got <= 0) {
            gone_ = true;
            return std::nullopt;
        }
        if (std::optional<std::vector<uint8_t>> frame = assembler_.feed(buffer, static_cast<std::size_t>(got))) {
            return frame;
        }
    }
    return std::nullopt;
}

}  // namespace kivo
