// The service's listening socket: handed over by systemd (LISTEN_FDS), or
// bound by the service itself, one instance per socket. A lock beside the
// socket keeps a second instance out and records which socket the instance
// bound, so that only a socket left by a kivosim that died is replaced;
// anything else at the path is refused and kept. Only a socket the service
// bound itself is removed at the end.
#ifndef KIVOSIM_LISTENINGSOCKET_H
#define KIVOSIM_LISTENINGSOCKET_H

#include <string>
#include <sys/types.h>

namespace kivo {

class ListeningSocket {
public:
    ListeningSocket() = default;
    ~ListeningSocket();
    ListeningSocket(const ListeningSocket&) = delete;
    ListeningSocket& operator=(const ListeningSocket&) = delete;

    // The socket systemd passed to this process, if any; false with error set
    // when what was passed is no listening stream socket.
    bool adoptActivated(bool& adopted);
    // Binds path (creating the default folder, 0700); the socket is 0600.
    bool bind(const std::string& path, bool createFolder);

    int fd() const { return fd_; }
    const std::string& error() const { return error_; }

private:
    bool openLock(const std::string& lockPath);
    bool clearPath(const std::string& path);
    void recordBound();

    int fd_ = -1;
    int lockFd_ = -1;
    std::string boundPath_;
    dev_t boundDevice_ = 0;
    ino_t boundInode_ = 0;
    std::string error_;
};

}  // namespace kivo

#endif
