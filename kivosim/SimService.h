// The simulator service: one simulated module served to many clients on a
// listening Unix socket. Each client's requests are answered in order; a
// client that sends garbage or an oversized frame, or stops reading its
// replies, is dropped without holding up the others, and only peers of the
// served user get in. A client turned away is told why. With every place
// taken, one more client is let in for control frames only, so a full
// service still hears `kivosim ctl`.
#ifndef KIVOSIM_SIMSERVICE_H
#define KIVOSIM_SIMSERVICE_H

#include "UhidDevice.h"
#include "protocol/FrameCodec.h"
#include "protocol/ModuleControl.h"
#include "sim/SimModule.h"

#include <chrono>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <sys/types.h>

namespace kivo {

struct ServiceOptions {
    SimOptions sim;
    double speed = 1.0;        // simulated seconds per real second
    bool drivenClock = false;  // the module's time moves only by Clock commands (tests)
    uid_t servedUid = 0;       // the one user whose programs are served
    bool uhid = false;         // also a USB HID device through /dev/uhid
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

    // With the uhid option: plugs the module in as a USB HID device; false,
    // with the reason in error, when the kernel offers no uhid here.
    bool plugUhid(std::string& error);

    // Serves until a quit command or until stopFd becomes readable.
    void run(int stopFd);

private:
    struct Client {
        int fd = -1;
        bool controlOnly = false;  // the place kept for control when the others are taken
        FrameCodec incoming;
        std::vector<uint8_t> unsent;
        SimModule::Peer peer;
    };

    void acceptClient();
    static void turnAway(int fd, uint8_t reason);
    bool receive(Client& client);
    bool send(Client& client);
    Frame answer(const Frame& request, SimModule::Peer& peer);
    Frame control(const Frame& request);
    std::string status() const;
    void catchUp();
    std::optional<std::vector<uint8_t>> answerReportFrame(const std::vector<uint8_t>& bytes);
    void followPlug();

    const int listenFd_;
    const ServiceOptions options_;
    const std::chrono::steady_clock::time_point start_;
    SimModule module_;
    int64_t drivenNowMs_ = 0;
    bool quit_ = false;
    std::list<Client> clients_;
    std::unique_ptr<UhidDevice> uhid_;
    SimModule::Peer uhidPeer_;
};

}  // namespace kivo

#endif
