// The socket back end: the module of a simulator service (kivosim) on a Unix
// stream socket. No socket, a refused connection, a time-out or a service
// that goes away all read as no module; a lost connection is tried again at
// most once a second of the link's clock, so the module comes back by itself
// when the service does. Every exchange has a time-out, so a stalled service
// holds the link thread up briefly and never the caller's thread.
#ifndef KIVO_SOCKETTRANSPORT_H
#define KIVO_SOCKETTRANSPORT_H

#include "protocol/FrameCodec.h"
#include "protocol/ModuleControl.h"
#include "transport/Transport.h"

#include <atomic>
#include <mutex>
#include <string>

namespace kivo {

class SocketTransport final : public Transport {
public:
    static constexpr int kExchangeTimeoutMs = 250;
    static constexpr int64_t kRetryMs = 1000;

    // With a driven clock the service's module follows the link's clock: each
    // new time is sent to it before the exchange (the service must run with
    // its own driven clock).
    SocketTransport(std::string path, bool drivenClock);
    ~SocketTransport() override;
    SocketTransport(const SocketTransport&) = delete;
    SocketTransport& operator=(const SocketTransport&) = delete;

    std::optional<std::vector<uint8_t>> exchange(const std::vector<uint8_t>& request, int64_t nowMs) override;
    std::string whyNoReply() const override;

    // The service's reply (status, then any text), or nothing when no service answers.
    std::optional<std::vector<uint8_t>> control(const ModuleControl& command, int64_t nowMs);

    // Connects now, whatever the pace of retries: true when a service takes
    // the connection.
    bool attach();
    // True while a connection to a service stands; may be asked from any thread.
    bool attached() const { return attached_.load(std::memory_order_relaxed); }

    // True when a service answers on path now (a service with its module
    // unplugged answers too).
    static bool serviceAnswers(const std::string& path);

private:
    bool connected(int64_t nowMs);
    bool followClock(int64_t nowMs);
    std::optional<Frame> roundTrip(const Frame& request, int64_t nowMs);
    void sayWhy();

    mutable std::mutex mutex_;
    const std::string path_;
    const bool drivenClock_;
    int fd_ = -1;
    std::atomic<bool> attached_{false};  // fd_ >= 0, for other threads
    std::optional<int64_t> lastAttemptMs_;
    int64_t clockSentMs_ = -1;
    FrameCodec incoming_;
    std::string failure_;
    std::string said_;  // the failure last written to the trail
};

}  // namespace kivo

#endif
