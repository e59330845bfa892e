#include "MetricsServer.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <microhttpd.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace kivo {
namespace {

// The version of the text format Prometheus asks for.
constexpr const char* kPageType = "text/plain; version=0.0.4; charset=utf-8";

// What parseListenAddress took, as the socket calls want it.
bool socketAddress(const HostPort& from, sockaddr_storage& address, socklen_t& length)
{
    address = {};
    if (from.bracketed) {
        auto& v6 = reinterpret_cast<sockaddr_in6&>(address);
        v6.sin6_family = AF_INET6;
        v6.sin6_port = htons(from.port);
        length = sizeof v6;
        return inet_pton(AF_INET6, from.host.c_str(), &v6.sin6_addr) == 1;
    }
    auto& v4 = reinterpret_cast<sockaddr_in&>(address);
    v4.sin_family = AF_INET;
    v4.sin_port = htons(from.port);
    length = sizeof v4;
    return inet_pton(AF_INET, from.host.c_str(), &v4.sin_addr) == 1;
}

MHD_Result plain(MHD_Connection* connection, unsigned code, const char* text, const char* allow = nullptr)
{
    MHD_Response* response =
        MHD_create_response_from_buffer(std::strlen(text), const_cast<char*>(text), MHD_RESPMEM_PERSISTENT);
    if (!response)
        return MHD_NO; // out of memory: the connection is closed
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, "text/plain; charset=utf-8");
    if (allow)
        MHD_add_response_header(response, MHD_HTTP_HEADER_ALLOW, allow);
    const MHD_Result queued = MHD_queue_response(connection, code, response);
    MHD_destroy_response(response);
    return queued;
}

MHD_Result answer(void* server, MHD_Connection* connection, const char* url, const char* method,
                  const char* /*version*/, const char* /*upload*/, size_t* /*uploadSize*/, void** /*state*/)
{
    if (std::strcmp(url, "/metrics") != 0)
        return plain(connection, MHD_HTTP_NOT_FOUND, "Not Found\n");
    if (std::strcmp(method, MHD_HTTP_METHOD_GET) != 0 && std::strcmp(method, MHD_HTTP_METHOD_HEAD) != 0)
        return plain(connection, MHD_HTTP_METHOD_NOT_ALLOWED, "Method Not Allowed\n", "GET, HEAD");
    const std::string text = (*static_cast<MetricsServer::Page*>(server))();
    MHD_Response* response =
        MHD_create_response_from_buffer(text.size(), const_cast<char*>(text.data()), MHD_RESPMEM_MUST_COPY);
    if (!response)
        return MHD_NO;
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, kPageType);
    const MHD_Result queued = MHD_queue_response(connection, MHD_HTTP_OK, response);
    MHD_destroy_response(response);
    return queued;
}

void noteConnection(void* server, MHD_Connection* connection, void** /*context*/, MHD_ConnectionNotificationCode code)
{
    auto& self = *static_cast<MetricsServer*>(server);
    if (code == MHD_CONNECTION_NOTIFY_STARTED) {
        const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
        self.connectionOpened(connection, info ? info->connect_fd : -1);
    } else {
        self.connectionClosed(connection);
    }
}

void noteAnswered(void* server, MHD_Connection* connection, void** /*context*/, MHD_RequestTerminationCode /*code*/)
{
    static_cast<MetricsServer*>(server)->requestAnswered(connection);
}

} // namespace

std::unique_ptr<MetricsServer> MetricsServer::start(const HostPort& where, Page page, std::string& error,
                                                    const MetricsServerLimits& limits)
{
    sockaddr_storage address{};
    socklen_t length = 0;
    if (!socketAddress(where, address, length)) {
        error = "not an IP address";
        return nullptr;
    }
    // Our own socket, so a refusal names its reason (the port in use) and
    // port 0 can tell which port it got. Not inherited by hook commands.
    const int fd = socket(address.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    const int on = 1;
    if (fd < 0 || setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
        bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(fd, 16) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        error = std::strerror(errno);
        if (fd >= 0)
            close(fd);
        return nullptr;
    }
    const uint16_t port = ntohs(address.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6&>(address).sin6_port
                                                              : reinterpret_cast<sockaddr_in&>(address).sin_port);
    std::unique_ptr<MetricsServer> server(new MetricsServer(std::move(page), port, limits.requestSeconds));
    // The idle time-out alone lets a client that sends a byte now and then
    // hold a connection for ever; the cutter bounds a request's whole time.
    // No MHD_USE_ERROR_LOG: what a client gets wrong is no news for the journal.
    server->daemon_ = MHD_start_daemon(
        MHD_USE_EPOLL_INTERNAL_THREAD | MHD_USE_ITC, 0, nullptr, nullptr, &answer, &server->page_,
        MHD_OPTION_LISTEN_SOCKET, fd, MHD_OPTION_CONNECTION_LIMIT, limits.connections, MHD_OPTION_CONNECTION_TIMEOUT,
        limits.idleSeconds, MHD_OPTION_CONNECTION_MEMORY_LIMIT, limits.requestBytes, MHD_OPTION_NOTIFY_CONNECTION,
        &noteConnection, server.get(), MHD_OPTION_NOTIFY_COMPLETED, &noteAnswered, server.get(), MHD_OPTION_END);
    if (!server->daemon_) {
        close(fd);
        error = "the HTTP server did not start";
        return nullptr;
    }
    server->cutter_ = std::thread([s = server.get()] { s->cutOverdue(); });
    return server;
}

MetricsServer::~MetricsServer()
{
    // Waits for its thread and closes the listening socket; every
    // connection is told closed before its socket goes.
    MHD_stop_daemon(daemon_);
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_one();
    if (cutter_.joinable())
        cutter_.join();
}

void MetricsServer::connectionOpened(MHD_Connection* connection, int fd)
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        open_[connection] = Open{fd, std::chrono::steady_clock::now()};
    }
    changed_.notify_one();
}

void MetricsServer::connectionClosed(MHD_Connection* connection)
{
    // Its socket is closed after this returns, never while the cutter holds it.
    const std::lock_guard<std::mutex> lock(mutex_);
    open_.erase(connection);
}

void MetricsServer::requestAnswered(MHD_Connection* connection)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    if (const auto open = open_.find(connection); open != open_.end())
        open->second.since = std::chrono::steady_clock::now();
}

void MetricsServer::cutOverdue()
{
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
        const auto now = std::chrono::steady_clock::now();
        auto next = std::chrono::steady_clock::time_point::max();
        for (auto& [connection, open] : open_) {
            if (open.cut || open.fd < 0)
                continue;
            const auto due = open.since + requestTime_;
            if (due <= now) {
                // libmicrohttpd sees the end and closes the connection itself.
                shutdown(open.fd, SHUT_RDWR);
                open.cut = true;
            } else {
                next = std::min(next, due);
            }
        }
        if (next == std::chrono::steady_clock::time_point::max())
            changed_.wait(lock);
        else
            changed_.wait_until(lock, next);
    }
}

} // namespace kivo
