/*
 * Exchanges frames with a hidraw device as a run of fixed-size reports. An exchange first empties
 * the device's queue, then writes the request's reports and reads until the assembler yields a
 * whole frame, with one deadline over both. A time-out leaves the transport usable, while a failed
 * or hung-up descriptor marks it gone for good.
 */
#include "transport/HidrawTransport.h"

#include "base/DebugLog.h"
#include "base/PollDeadline.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace kivo {
namespace {

// The deadline counts on this clock, not the link's: nowMs may be driven and says nothing about
// how long a device takes.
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
    // One deadline covers all reports and the reply. With 200 ms, a write that takes 30 leaves 170
    // for the answer.
    const int64_t deadline = monotonicMs() + timeoutMs_;
    for (const hid::Report& report : hid::split(request)) {
        if (!writeReport(report, deadline)) return std::nullopt;
    }
    std::optional<std::vector<uint8_t>> reply = readReply(deadline);
    if (reply) failure_.clear();
    return reply;
}

// The descriptor stays open until the destructor; gone_ is what keeps later exchanges off it.
void HidrawTransport::lose(const char* call, const char* why) {
    gone_ = true;
    failure_ = std::string("the device failed (") + call + ": " + why + ")";
}

// A reply that came after its exchange timed out must not pass for the
// answer to the next request.
bool HidrawTransport::discardStale() {
    uint8_t buffer[kReadBuffer];
    for (;;) {
        const ssize_t got = ::read(fd_, buffer, sizeof buffer);
        if (got > 0) continue;
        if (got < 0 && (errno == EAGAIN || errno == EINTR)) return true;
        lose("read", got < 0 ? std::strerror(errno) : "hung up");
        return false;
    }
}

bool HidrawTransport::wait(short events, int64_t deadline) {
    // The number goes back to a time point of the same steady clock that monotonicMs() read, so
    // the two must keep using one clock.
    const std::chrono::steady_clock::time_point until{std::chrono::milliseconds(deadline)};
    switch (pollUntil(fd_, events, until)) {
    case PollResult::Ready:
        return true;
    case PollResult::TimedOut:
        failure_ = "no answer within " + std::to_string(timeoutMs_) + " ms";
        return false;
    case PollResult::Failed:
        lose("poll", std::strerror(errno));
        return false;
    case PollResult::HungUp:
        // Hang-up or error without data: the device is gone.
        lose("poll", "hung up");
        return false;
    }
    return false;
}

bool HidrawTransport::writeReport(const hid::Report& report, int64_t deadline) {
    for (;;) {
        const ssize_t put = ::write(fd_, report.data(), report.size());
        // A report goes out whole or not at all. A short write counts as a lost device, since the
        // rest sent alone would be taken for a new report.
        if (put == static_cast<ssize_t>(report.size())) return true;
        if (put < 0 && errno == EINTR) continue;
        if (put < 0 && errno == EAGAIN) {
            if (wait(POLLOUT, deadline)) continue;
            return false;
        }
        lose("write", put < 0 ? std::strerror(errno) : "cut short");
        return false;
    }
}

std::optional<std::vector<uint8_t>> HidrawTransport::readReply(int64_t deadline) {
    // Drops the reports of a reply that was cut off by an earlier time-out, so they cannot join
    // this one.
    assembler_.reset();
    uint8_t buffer[kReadBuffer];
    while (wait(POLLIN, deadline)) {
        const ssize_t got = ::read(fd_, buffer, sizeof buffer);
        if (got < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        if (got <= 0) {
            lose("read", got < 0 ? std::strerror(errno) : "hung up");
            return std::nullopt;
        }
        if (std::optional<std::vector<uint8_t>> frame = assembler_.feed(buffer, static_cast<std::size_t>(got))) {
            return frame;
        }
        // A refused report does not end the exchange: reading goes on until the deadline. The
        // buffer is not initialised, so bytes past got are logged as 0.
        if (assembler_.refused() != nullptr) {
            DebugLog::write(DebugLog::Level::Event, "usb: report refused, %s: %zd bytes, starting %02x %02x %02x",
                            assembler_.refused(), got, buffer[0], got > 1 ? buffer[1] : 0, got > 2 ? buffer[2] : 0);
        }
    }
    return std::nullopt;
}

}  // namespace kivo
