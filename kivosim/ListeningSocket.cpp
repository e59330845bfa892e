/*
 * Gets the process its one listening Unix socket, by adopting descriptor 3 from systemd or by
 * binding a path, and cleans up at the end. Binding is a chain in which the order matters: early
 * refusals, the lock, clearing a stale socket, then bind, record and listen. Device and inode
 * numbers tie it together: they are written to the lock file after a bind, compared by the next
 * start before it replaces a socket, and compared by the destructor before it unlinks. A call that
 * returns false leaves its reason in error_.
 */
#include "ListeningSocket.h"

#include "transport/SocketTransport.h"

#include <cerrno>
#include <cstdio>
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

// What a lock of ours starts with: "kivosim DEVICE INODE" of the socket bound.
constexpr char kLockTag[] = "kivosim ";

std::string describe(const std::string& what) { return what + ": " + std::strerror(errno); }

// Why what is at path is no socket to replace, or nothing when it is free or a socket.
std::string noSocketThere(const std::string& path) {
    struct stat info {};
    // lstat judges a symbolic link itself and not its target, so a link counts as no socket.
    if (lstat(path.c_str(), &info) != 0) return errno == ENOENT ? std::string() : describe("cannot look at " + path);
    if (S_ISDIR(info.st_mode)) return path + " is a folder; give the path of the socket to make";
    if (!S_ISSOCK(info.st_mode)) return path + " exists and is no socket; kivosim leaves it as it is";
    return {};
}

// True when a program accepts connections on path now.
bool listening(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The copy includes the terminator, so path must be shorter than sun_path; bind has checked
    // that before clearPath gets here.
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const int connected = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    // A full backlog is a listener too.
    const bool live = connected == 0 || errno == EAGAIN;
    close(fd);
    return live;
}

}  // namespace

// The lock is closed last: while it is held no other instance gets past openLock, so none can bind
// the path between the comparison and the unlink. The lock file itself stays. An adopted socket
// has no boundPath_, so its file is kept.
ListeningSocket::~ListeningSocket() {
    if (fd_ >= 0) close(fd_);
    // The socket is removed only while it is still the one bound here.
    struct stat info {};
    if (!boundPath_.empty() && lstat(boundPath_.c_str(), &info) == 0 && info.st_dev == boundDevice_ &&
        info.st_ino == boundInode_) {
        unlink(boundPath_.c_str());
    }
    if (lockFd_ >= 0) close(lockFd_);
}

// True with adopted false means that nothing was passed to this process. LISTEN_PID is compared
// because variables inherited from a parent may be meant for another process.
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
    // The passed descriptor may lack both flags, which bind asks for when it makes a socket: no
    // inheritance by programs started from here, and no blocking when accept finds nobody waiting.
    fcntl(kFirstActivatedFd, F_SETFD, FD_CLOEXEC);
    fcntl(kFirstActivatedFd, F_SETFL, fcntl(kFirstActivatedFd, F_GETFL) | O_NONBLOCK);
    fd_ = kFirstActivatedFd;
    adopted = true;
    return true;
}

bool ListeningSocket::bind(const std::string& path, bool createFolder) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.empty()) {
        error_ = "the socket path is empty";
        return false;
    }
    // The terminator needs a place too, hence >=: on Linux sun_path has 108 bytes, so 107
    // characters fit and 108 are refused.
    if (path.size() >= sizeof(address.sun_path)) {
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
    // Before the lock, so nothing is made beside what is refused.
    if (const std::string refused = noSocketThere(path); !refused.empty()) {
        error_ = refused;
        return false;
    }
    if (!openLock(path + ".lock") || !clearPath(path)) return false;
    fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ < 0) {
        error_ = describe("socket");
        return false;
    }
    // The mode is settled as bind creates the file: 0777 without 0177 gives 0600, with no moment
    // at which it is wider. The mask belongs to the whole process, so the old one goes back before
    // the result is even looked at.
    const mode_t mask = umask(0177);
    const int bound = ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    umask(mask);
    if (bound != 0) {
        error_ = describe("cannot bind " + path);
        return false;
    }
    // Set before listen, so that the destructor also removes the socket when listen fails.
    boundPath_ = path;
    recordBound();
    if (listen(fd_, kBacklog) != 0) {
        error_ = describe("listen on " + path);
        return false;
    }
    return true;
}

// The lock is a small file of ours: a file there that holds anything else is
// someone's, and kept.
bool ListeningSocket::openLock(const std::string& lockPath) {
    lockFd_ = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lockFd_ < 0) {
        error_ = describe("cannot open " + lockPath);
        return false;
    }
    struct stat info {};
    char head[sizeof kLockTag - 1] = {};
    // An empty file counts as ours: one just created, or truncated by a recordBound that got no
    // further, has no tag yet.
    const bool ours = fstat(lockFd_, &info) == 0 && S_ISREG(info.st_mode) &&
                      (info.st_size == 0 || (pread(lockFd_, head, sizeof head, 0) == ssize_t(sizeof head) &&
                                             std::memcmp(head, kLockTag, sizeof head) == 0));
    if (!ours) {
        error_ = lockPath + " is not kivosim's lock; kivosim leaves it as it is";
        return false;
    }
    // The kernel drops this lock when the descriptor goes, also when the process dies, so a crash
    // leaves nothing locked. LOCK_NB refuses at once instead of waiting.
    if (flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
        error_ = "another kivosim holds " + lockPath;
        return false;
    }
    return true;
}

// Holding the lock: the path must be free, or hold the socket the last
// kivosim on it bound (recorded in the lock) with nothing listening.
bool ListeningSocket::clearPath(const std::string& path) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) {
        if (errno == ENOENT) return true;
        error_ = describe("cannot look at " + path);
        return false;
    }
    // Looked at again under the lock, as the path may have changed since bind checked it.
    if (const std::string refused = noSocketThere(path); !refused.empty()) {
        error_ = refused;
        return false;
    }
    if (listening(path)) {
        error_ = "another program listens on " + path + "; kivosim leaves it as it is";
        return false;
    }
    unsigned long long device = 0;
    unsigned long long inode = 0;
    char record[64] = {};
    const ssize_t size = pread(lockFd_, record, sizeof record - 1, 0);
    // With "kivosim 42 1337" in the lock, only a socket with device 42 and inode 1337 is replaced.
    // An empty or incomplete record fails sscanf, and the socket stays.
    const bool recorded = size > 0 && std::sscanf(record, "kivosim %llu %llu", &device, &inode) == 2 &&
                          device == info.st_dev && inode == info.st_ino;
    if (!recorded) {
        error_ = path + " is a socket kivosim did not make; kivosim leaves it as it is";
        return false;
    }
    if (unlink(path.c_str()) != 0) {
        error_ = describe("cannot replace " + path);
        return false;
    }
    return true;
}

void ListeningSocket::recordBound() {
    struct stat info {};
    if (lstat(boundPath_.c_str(), &info) != 0) return;
    boundDevice_ = info.st_dev;
    boundInode_ = info.st_ino;
    char record[64];
    const int size =
        std::snprintf(record, sizeof record, "%s%llu %llu\n", kLockTag, static_cast<unsigned long long>(info.st_dev),
                      static_cast<unsigned long long>(info.st_ino));
    // Truncating first keeps the tail of a longer old record from staying behind the new one. The
    // longest record has 8 + 20 + 1 + 20 + 1 = 50 characters, so the 64 bytes hold it. A failure
    // is only reported, as this run can serve without the record.
    if (ftruncate(lockFd_, 0) == 0 && pwrite(lockFd_, record, std::size_t(size), 0) == size) return;
    std::fprintf(stderr, "kivosim: cannot record the socket in its lock; a socket left by a crash will be kept\n");
}

}  // namespace kivo
