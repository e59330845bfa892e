// kivod's HTTP endpoint for Prometheus: GET (or HEAD) /metrics and nothing
// else, on one thread of libmicrohttpd's own. Requests are bounded in size,
// time and number, so a client that stalls or floods cannot hold it.
#ifndef KIVO_METRICSSERVER_H
#define KIVO_METRICSSERVER_H

#include "DaemonConfig.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

struct MHD_Daemon;

namespace kivo {

struct MetricsServerLimits {
    unsigned idleSeconds = 5;    // a connection that sends or takes nothing this long is closed
    unsigned connections = 8;    // at once; more wait in the kernel's backlog
    size_t requestBytes = 16384; // request line and headers; more is refused with 431 or 414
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

private:
    MetricsServer(Page page, uint16_t port) : page_(std::move(page)), port_(port) {}

    Page page_;
    uint16_t port_;
    MHD_Daemon* daemon_ = nullptr;
};

} // namespace kivo

#endif
