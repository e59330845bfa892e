#include "ListeningSocket.h"

#include "SocketTransport.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace kivo {
namespace {

constexpr int kFirstActivatedFd = 3;  // SD_LISTEN_FDS_START
constexpr int kBacklog = 16;

std::string describe(const std::string& what) { return what + ": " + std::strerror(errno); }

}  // namespace

ListeningSocket::~ListeningSocket() {
    if (fd_ >= 0) close(fd_);
    if (!boundPath_.empty()) unlink(boundPath_.c_str());
    if (lockFd_ >= 0) close(lockFd_);
}

bool ListeningSocket::adoptActivated(bool& adopted) {
    adopted = false;
    const char* pid = std::getenv("LISTEN_PID");
    const char* count = std::getenv("LISTEN_FDS");
    if (pid == nullptr || count == nullptr || std::atol(pid) != getpid()) return true;
    // Children of the service must not take the socket for theirs.
    unsetenv("LISTEN_PID");
    unsetenv("LISTEN_FDS");
    unsetenv("LISTEN_FDNAMES");
    if (std::atoi(count) != 1) {
        error_ = "expected exactly one socket from systemd, got LISTEN_FDS=" + std::string(count);
        return false;
    }
    int type = 0;
    int listening = 0;
    socklen_t size = sizeof(type);
    const bool stream = getsockopt(kFirstActivatedFd, SOL_SOCKET, SO_TYPE, &type, &size) == 0 && type == SOCK_STREAM;
    size = sizeof(listening);
    const bool accepts =
        getsockopt(kFirstActivatedFd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) == 0 && listening != 0;
    if (!stream || !accepts) {
        error_ = "the socket from systemd is no listening stream socket";
        return false;
    }
    fcntl(kFirstActivatedFd, F_SETFD, FD_CLOEXEC);
    fcntl(kFirstActivatedFd, F_SETFL, fcntl(kFirstActivatedFd, F_GETFL) | O_NONBLOCK);
    fd_ = kFirstActivatedFd;
    adopted = true;
    return true;
}

bool ListeningSocket::bind(const std::string& path, bool createFolder) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof(address.sun_path)) {
        error_ = "socket path too long: " + path;
        return false;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const std::string folder = path.substr(0, path.find_last_of('/'));
    if (createFolder && !folder.empty() && mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        error_ = describe("cannot create " + folder);
        return false;
    }
    if (SocketTransport::serviceAnswers(path)) {
        error_ = "a service already answers on " + path;
        return false;
    }
    const std::string lockPath = path + ".lock";
    lockFd_ = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lockFd_ < 0) {
        error_ = describe("cannot open " + lockPath);
        return false;
    }
    if (flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
        error_ = "another kivosim holds " + lockPath;
        return false;
    }
    // Holding the lock, whatever socket is there was left by a run that ended.
    unlink(path.c_str());
    fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ < 0) {
        error_ = describe("socket");
        return false;
    }
    const mode_t mask = umask(0177);
    const int bound = ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    umask(mask);
    if (bound != 0) {
        error_ = describe("cannot bind " + path);
        return false;
    }
    boundPath_ = path;
    if (listen(fd_, kBacklog) != 0) {
        error_ = describe("listen on " + path);
        return false;
    }
    return true;
}

}  // namespace kivo
