// kivod's HTTP endpoint for Prometheus: GET (or HEAD) /metrics and nothing
// else, on one thread of libmicrohttpd's own. Requests are bounded in size,
// time and number, so a client that stalls, trickles or floods cannot hold
// it; a second thread, asleep while no one is connected, cuts the overdue.
#ifndef KIVO_METRICSSERVER_H
#define KIVO_METRICSSERVER_H

#include "DaemonConfig.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

struct MHD_Connection;
struct MHD_Daemon;

namespace kivo {

struct MetricsServerLimits {
    unsigned idleSeconds = 5;     // a connection that sends or takes nothing this long is closed
    unsigned requestSeconds = 10; // a request not answered this long after it began is cut, however it trickles
    unsigned connections = 8;     // at once; more wait in the kernel's backlog
    size_t requestBytes = 16384;  // request line and headers; more is refused with 431 or 414
};

class MetricsServer {
public:
    // The page's text; called on the server's thread for each GET or HEAD.
    using Page = std::function<std::string()>;

    // Listens on an IP literal's port (0 takes a free one). Null, with the
    // reason in error ("Address already in use"), when it cannot.
    static std::unique_ptr<MetricsServer> start(const HostPort& address, Page page, std::string& error,
                                                const MetricsServerLimits& limits = {});
    ~MetricsServer();
    MetricsServer(const MetricsServer&) = delete;
    MetricsServer& operator=(const MetricsServer&) = delete;

    uint16_t port() const { return port_; }

    // libmicrohttpd's notes on a connection: opened (with its socket) or
    // closed, and a request on it answered.
    void connectionOpened(MHD_Connection* connection, int fd);
    void connectionClosed(MHD_Connection* connection);
    void requestAnswered(MHD_Connection* connection);

private:
    // A connection from its start, or since its last answer when kept open.
    struct Open {
        int fd = -1;
        std::chrono::steady_clock::time_point since;
        bool cut = false;
    };

    MetricsServer(Page page, uint16_t port, unsigned requestSeconds)
        : page_(std::move(page)), port_(port), requestTime_(requestSeconds)
    {
    }
    // Cuts the connections past their time; sleeps while there are none.
    void cutOverdue();

    Page page_;
    uint16_t port_;
    std::chrono::seconds requestTime_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<MHD_Connection*, Open> open_;
    bool stopping_ = false;
    std::thread cutter_;
    MHD_Daemon* daemon_ = nullptr;
};

} // namespace kivo

#endif
