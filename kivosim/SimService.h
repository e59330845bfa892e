// The simulator service: one simulated module served to many clients on a
// listening Unix socket. Each client's requests are answered in order; a
// client that sends garbage or an oversized frame, or stops reading its
// replies, is dropped without holding up the others, and only peers of the
// served user get in.
#ifndef KIVOSIM_SIMSERVICE_H
#define KIVOSIM_SIMSERVICE_H

#include "FrameCodec.h"
#include "ModuleControl.h"
#include "SimModule.h"

#include <chrono>
#include <cstdint>
#include <list>
#include <string>
#include <sys/types.h>

namespace kivo {

struct ServiceOptions {
    SimOptions sim;
    double speed = 1.0;        // simulated seconds per real second
    bool drivenClock = false;  // the module's time moves only by Clock commands (tests)
    uid_t servedUid = 0;       // the one user whose programs are served
};

class SimService {
public:
    static constexpr std::size_t kMaxClients = 32;
    static constexpr std::size_t kMaxUnsentBytes = 64 * 1024;

    // listenFd: a listening stream socket, not owned.
    SimService(int listenFd, const ServiceOptions& options);
    ~SimService();
    SimService(const SimService&) = delete;
    SimService& operator=(const SimService&) = delete;

    // Serves until a quit command or until stopFd becomes readable.
    void run(int stopFd);

private:
    struct Client {
        int fd = -1;
        FrameCodec incoming;
        std::vector<uint8_t> unsent;
    };

    void acceptClient();
    bool receive(Client& client);
    bool send(Client& client);
    Frame answer(const Frame& request);
    Frame control(const Frame& request);
    std::string status() const;
    void catchUp();

    const int listenFd_;
    const ServiceOptions options_;
    const std::chrono::steady_clock::time_point start_;
    SimModule module_;
    int64_t drivenNowMs_ = 0;
    bool quit_ = false;
    std::list<Client> clients_;
};

}  // namespace kivo

#endif
