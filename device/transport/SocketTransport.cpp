/*
 * Carries the link's frames to a simulator service over a Unix stream socket. An exchange takes
 * the lock, makes sure a connection stands, sends the driven clock if its time has changed, and
 * then makes the round trip; control commands take the same path. Failure at one step ends the
 * call, and the reason is kept for whyNoReply(). A round trip that brings no acceptable reply
 * closes the connection, because a stream cannot tell a late reply from the next one.
 */
#include "transport/SocketTransport.h"

#include "base/DebugLog.h"
#include "base/PollDeadline.h"
#include "protocol/Protocol.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace kivo {
namespace {

using Clock = std::chrono::steady_clock;

// -1 with errno telling why when no service takes the connection.
int connectTo(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path needs room for its closing zero, which the copy below includes. On Linux sun_path
    // has 108 bytes, so 107 characters fit and 108 give ENAMETOOLONG.
    if (path.empty() || path.size() >= sizeof(address.sun_path)) {
        errno = path.empty() ? ENOENT : ENAMETOOLONG;
        return -1;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    // A full backlog gives EAGAIN at once on a non-blocking Unix socket: that
    // is a service too busy to answer, so no module.
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        // close() may change errno, and the caller builds its message from the connect error.
        const int error = errno;
        close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

// A hang-up counts as ready: the read or write that follows says what it was.
bool waitFor(int fd, short events, Clock::time_point deadline) {
    const PollResult result = pollUntil(fd, events, deadline);
    return result == PollResult::Ready || result == PollResult::HungUp;
}

// What a failed connect means to a user: which of the usual causes it was.
std::string connectFailure(const std::string& path, int error) {
    switch (error) {
    case ENOENT:
        return "no service: nothing at " + path;
    case ECONNREFUSED:
        return "no service listens on " + path + " (a service that ended left its socket)";
    case EACCES:
    case EPERM:
        return "permission denied on " + path + " (another user's socket or folder)";
    case EAGAIN:
        return "the service on " + path + " is too busy to take a connection";
    default:
        return "no service answers on " + path + ": " + std::strerror(error);
    }
}

std::string turnedAway(const std::string& path, const Frame& frame) {
    // The payload's first byte is the reason; an empty payload reads as 0.
    const uint8_t reason = frame.payload.empty() ? 0 : frame.payload[0];
    return "the service on " + path +
           (reason == protocol::kServiceFull ? " is full: every place for a program is taken"
            : reason == protocol::kOtherUser ? " serves another user"
                                             : " turned this program away");
}

std::string timedOut(const char* what) {
    return std::string(what) + " within " + std::to_string(SocketTransport::kExchangeTimeoutMs) + " ms";
}

// Sends the whole buffer or fails with the reason in failure. A stream may take part of it: if 4
// of 10 bytes go, the next send starts at offset 4 with 6 left.
bool sendAll(int fd, const std::vector<uint8_t>& bytes, Clock::time_point deadline, std::string& failure) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // Without MSG_NOSIGNAL a service that has closed its end would raise SIGPIPE, which by
        // default ends the process; this way it is an ordinary EPIPE.
        const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            if (waitFor(fd, POLLOUT, deadline)) continue;
            failure = timedOut("no room to send");
            return false;
        } else {
            failure = std::string("sending failed: ") + std::strerror(errno);
            return false;
        }
    }
    return true;
}

std::optional<Frame> receiveFrame(int fd, FrameCodec& codec, Clock::time_point deadline, std::string& failure) {
    for (;;) {
        // Asked before reading, because the last recv may have brought more than one frame, and a
        // frame already in the codec must not wait for new bytes.
        if (std::optional<Frame> frame = codec.next()) return frame;
        uint8_t buffer[1024];
        const ssize_t n = recv(fd, buffer, sizeof(buffer), 0);
        if (n > 0) {
            codec.feed(buffer, static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            if (waitFor(fd, POLLIN, deadline)) continue;
            failure = timedOut("no reply");
            return std::nullopt;
        } else {
            // Zero from recv is an orderly close by the service, for which errno says nothing.
            failure = n == 0 ? std::string("the service closed the connection")
                             : std::string("receiving failed: ") + std::strerror(errno);
            return std::nullopt;
        }
    }
}

// One request and its reply on an open descriptor, which stays open whatever happens; the caller
// decides whether to close it. Nothing returned means failure says why.
std::optional<Frame> roundTripOn(const std::string& path, int fd, FrameCodec& codec, const Frame& request,
                                 std::string& failure) {
    // Sending and receiving share this limit: if sending waits 100 of the 250 ms, the reply has
    // 150 left.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(SocketTransport::kExchangeTimeoutMs);
    std::optional<Frame> reply;
    if (sendAll(fd, FrameCodec::encode(request), deadline, failure)) {
        reply = receiveFrame(fd, codec, deadline, failure);
    } else {
        // A service that turned this program away closed after saying why.
        std::string unused;
        // The deadline is already due, so this picks up what has arrived and does not wait for
        // more. Its own error goes to unused, which keeps the send error in failure as the reason.
        reply = receiveFrame(fd, codec, Clock::now(), unused);
        if (!reply || reply->type != (protocol::kTurnedAway | protocol::kReplyBit)) return std::nullopt;
    }
    if (reply && reply->type == (protocol::kTurnedAway | protocol::kReplyBit)) {
        failure = turnedAway(path, *reply);
        return std::nullopt;
    }
    // Bytes the codec threw away are put on the trail even when a good reply followed them.
    if (const FrameCodec::Dropped dropped = codec.takeDropped(); dropped.any()) {
        DebugLog::write(DebugLog::Level::Event, "socket: dropped %s", dropped.describe().c_str());
    }
    // Besides the reply to this very request, two others are let through for the caller to
    // interpret: no module, and module restarting. An empty reply also leaves here, with the
    // reason receiveFrame() gave.
    if (!reply || reply->type == (request.type | protocol::kReplyBit) ||
        reply->type == (protocol::kNoModule | protocol::kReplyBit) ||
        reply->type == (protocol::kRestarting | protocol::kReplyBit)) {
        return reply;
    }
    char refused[96];
    std::snprintf(refused, sizeof refused, "reply of type 0x%02x refused: it does not answer %s", reply->type,
                  protocol::typeName(request.type));
    DebugLog::write(DebugLog::Level::Event, "socket: %s", refused);
    failure = refused;
    return std::nullopt;
}

}  // namespace

SocketTransport::SocketTransport(std::string path, bool drivenClock)
    : path_(std::move(path)), drivenClock_(drivenClock) {}

SocketTransport::~SocketTransport() {
    if (fd_ >= 0) close(fd_);
}

// Uses a connection of its own and closes it again, so it needs no SocketTransport. A service that
// turns the program away counts as not answering.
bool SocketTransport::serviceAnswers(const std::string& path) {
    const int fd = connectTo(path);
    if (fd < 0) return false;
    FrameCodec codec;
    std::string failure;
    const bool answered = roundTripOn(path, fd, codec, Frame{protocol::kHello, {}}, failure).has_value();
    close(fd);
    return answered;
}

bool SocketTransport::connected(int64_t nowMs) {
    if (fd_ >= 0) return true;
    // After an attempt at 5000, calls up to 5999 return false at once and 6000 tries again. A
    // clock that has gone back, say to 200, does not block the retry. While held back, failure_
    // keeps the reason of the last attempt.
    if (lastAttemptMs_ && nowMs >= *lastAttemptMs_ && nowMs - *lastAttemptMs_ < kRetryMs) return false;
    lastAttemptMs_ = nowMs;
    fd_ = connectTo(path_);
    attached_.store(fd_ >= 0, std::memory_order_relaxed);
    // Half a frame left from the old connection would spoil the first reply on the new one.
    incoming_ = FrameCodec();
    // A newly connected service has not been told the time, so it must be sent even if the link's
    // clock has not moved.
    clockSentMs_ = -1;
    if (fd_ < 0) {
        failure_ = connectFailure(path_, errno);
        sayWhy();
        return false;
    }
    DebugLog::write(DebugLog::Level::Event, "socket: connected to %s", path_.c_str());
    return true;
}

// Needs an open fd_ and the lock. On failure it leaves fd_ at -1, so callers must return instead
// of making another round trip.
std::optional<Frame> SocketTransport::roundTrip(const Frame& request, int64_t nowMs) {
    std::optional<Frame> reply = roundTripOn(path_, fd_, incoming_, request, failure_);
    // Forgetting the last message lets the same failure be written again if it comes back after an
    // answer.
    if (reply) said_.clear();
    if (!reply) {
        sayWhy();
        // A late reply would answer the next request: start afresh, after a pause.
        close(fd_);
        fd_ = -1;
        attached_.store(false, std::memory_order_relaxed);
        lastAttemptMs_ = nowMs;
    }
    return reply;
}

// Once per change, not at every retry.
void SocketTransport::sayWhy() {
    if (failure_ == said_) return;
    DebugLog::write(DebugLog::Level::Event, "socket: %s", failure_.c_str());
    said_ = failure_;
}

bool SocketTransport::followClock(int64_t nowMs) {
    // Several exchanges at the same nowMs send the time once.
    if (!drivenClock_ || nowMs == clockSentMs_) return true;
    // The control command carries seconds: 1500 ms goes out as 1.5.
    const ModuleControl clock{ModuleControl::Kind::Clock, static_cast<double>(nowMs) / 1000.0};
    const std::optional<Frame> reply = roundTrip(Frame{protocol::kControl, clock.encode()}, nowMs);
    if (!reply) return false;
    // A refusal keeps the connection and leaves clockSentMs_ alone, so the next exchange offers
    // its time again.
    if (reply->payload.empty() || reply->payload[0] != protocol::kOk) {
        failure_ = "the service refused the driven clock";
        return false;
    }
    clockSentMs_ = nowMs;
    return true;
}

std::optional<std::vector<uint8_t>> SocketTransport::exchange(const std::vector<uint8_t>& request, int64_t nowMs) {
    FrameCodec codec;
    codec.feed(request.data(), request.size());
    const std::optional<Frame> frame = codec.next();
    if (!frame) return std::nullopt;

    std::lock_guard lock(mutex_);
    // The order matters: the clock travels over the connection, and the module must have the new
    // time before it sees the request.
    if (!connected(nowMs) || !followClock(nowMs)) return std::nullopt;
    const std::optional<Frame> reply = roundTrip(*frame, nowMs);
    if (!reply) return std::nullopt;
    if (reply->type == (protocol::kNoModule | protocol::kReplyBit)) {
        failure_ = "the service's module does not answer";
        std::string why;
        for (uint8_t c : reply->payload) {
            // The text comes from another process and ends up in the trail, so only printable
            // ASCII is kept; a line break, for example, is dropped.
            if (c >= ' ' && c <= '~') why += static_cast<char>(c);
        }
        failure_ += why.empty() ? std::string(" (unplugged or in its bootloader)") : ": " + why;
        return std::nullopt;
    }
    // Passed on: the link tells a module restarting from one gone.
    if (reply->type == (protocol::kRestarting | protocol::kReplyBit)) {
        failure_ = "the service's module is restarting";
        return FrameCodec::encode(*reply);
    }
    failure_.clear();
    return FrameCodec::encode(*reply);
}

bool SocketTransport::attach() {
    std::lock_guard lock(mutex_);
    // With no earlier attempt on record, connected() cannot hold this one back. The 0 passed next
    // becomes the time of the attempt from which the retry pause counts.
    lastAttemptMs_.reset();
    return connected(0);
}

std::string SocketTransport::whyNoReply() const {
    std::lock_guard lock(mutex_);
    return failure_;
}

std::optional<std::vector<uint8_t>> SocketTransport::control(const ModuleControl& command, int64_t nowMs) {
    std::lock_guard lock(mutex_);
    // Control goes through whenever a service is there, whatever the pace of retries.
    lastAttemptMs_.reset();
    if (!connected(nowMs) || !followClock(nowMs)) return std::nullopt;
    const std::optional<Frame> reply = roundTrip(Frame{protocol::kControl, command.encode()}, nowMs);
    // roundTrip() also lets through the no-module and restarting replies, which carry no status
    // for a control command.
    if (!reply || reply->type != (protocol::kControl | protocol::kReplyBit)) return std::nullopt;
    return reply->payload;
}

}  // namespace kivo
