/*
 * Runs a poll loop that serves one simulated module to socket clients and, when asked, to the
 * kernel as a HID device. A socket request goes from receive through answer to the module or to
 * control, and its reply waits in the client's unsent bytes until send gets it out. There is no
 * timer: catchUp brings the module's clock forward just before a request reaches the module. Each
 * socket client has its own Peer, while everything arriving over uhid shares uhidPeer_.
 */
#include "SimService.h"

#include "protocol/ModuleState.h"
#include "protocol/Protocol.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace kivo {
namespace {

constexpr std::size_t kReadChunk = 4096;

// The kernel supplies the peer's user id, not the client. A failed query counts as another user.
bool sameUser(int fd, uid_t uid) {
    ucred peer{};
    socklen_t size = sizeof(peer);
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == uid;
}

void appendLine(std::string& text, const char* name, const std::string& value) {
    text += name;
    text += '=';
    text += value;
    text += '\n';
}

std::string fixed(double value, int decimals) {
    char buffer[32];
    std::snprintf(buffer, sizeof(buffer), "%.*f", decimals, value);
    return buffer;
}

}  // namespace

SimService::SimService(int listenFd, const ServiceOptions& options)
    : listenFd_(listenFd), options_(options), start_(std::chrono::steady_clock::now()), module_(options.sim) {}

SimService::~SimService() {
    for (Client& client : clients_) close(client.fd);
}

void SimService::catchUp() {
    if (options_.drivenClock) {
        module_.advanceTo(drivenNowMs_);
        return;
    }
    // Measured from the start each time, so that rounding to whole milliseconds does not add up:
    // at speed 2, 1500 real milliseconds give 3000 simulated ones.
    const double realMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start_).count();
    module_.advanceTo(static_cast<int64_t>(realMs * options_.speed));
}

bool SimService::plugUhid(std::string& error) {
    uhid_ = UhidDevice::create(error);
    return uhid_ != nullptr;
}

// Over uhid, unplugging takes the device away from the kernel, as pulling
// the cable does, and plugging in makes a new one.
void SimService::followPlug() {
    // This also serves as a retry: when creating failed, or run dropped the device after an error,
    // the module is plugged while uhid_ is null, and the next command applied to the module tries
    // again.
    if (!options_.uhid || module_.plugged() == (uhid_ != nullptr)) return;
    if (!module_.plugged()) {
        uhid_.reset();
        return;
    }
    std::string error;
    if (!plugUhid(error)) std::fprintf(stderr, "kivosim: %s\n", error.c_str());
}

std::optional<std::vector<uint8_t>> SimService::answerReportFrame(const std::vector<uint8_t>& bytes) {
    // A fresh codec for each request, so that the bytes of a broken one cannot spoil the next.
    // Only the first frame in bytes is answered.
    FrameCodec codec;
    codec.feed(bytes.data(), bytes.size());
    const std::optional<Frame> request = codec.next();
    // Steering the simulator is for the socket only, not for the module's link.
    if (!request || request->type == protocol::kControl) return std::nullopt;
    catchUp();
    const std::optional<Frame> reply = module_.handle(*request, uhidPeer_);
    if (!reply) return std::nullopt;
    return FrameCodec::encode(*reply);
}

void SimService::run(int stopFd) {
    std::vector<pollfd> fds;
    const UhidDevice::Handler uhidHandler = [this](const std::vector<uint8_t>& bytes) {
        return answerReportFrame(bytes);
    };
    while (!quit_) {
        // Slots 0 to 2 are fixed and the clients follow from 3 in list order. poll skips an entry
        // whose descriptor is -1, so slot 2 keeps its place without uhid.
        fds.assign({{stopFd, POLLIN, 0}, {listenFd_, POLLIN, 0}, {uhid_ ? uhid_->fd() : -1, POLLIN, 0}});
        for (const Client& client : clients_) {
            // POLLOUT is asked for only while bytes wait: an idle socket is usually writable and
            // would make poll return at once, round after round.
            fds.push_back({client.fd, short(POLLIN | (client.unsent.empty() ? 0 : POLLOUT)), 0});
        }
        if (poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) continue;
            std::perror("kivosim: poll");
            return;
        }
        if (fds[0].revents != 0) return;
        // Handled before the clients, since one of them may unplug or replug the module, after
        // which fds[2] would describe a device that is gone.
        if (uhid_ && (fds[2].revents & POLLIN) && !uhid_->handleEvent(uhidHandler)) {
            std::fprintf(stderr, "kivosim: /dev/uhid failed; the module is no longer a USB device\n");
            uhid_.reset();
        }
        // Clients first, so a newcomer is not served in this round.
        auto ready = fds.begin() + 3;
        // erase gives the next client and the loop header moves ready on in both cases, so the two
        // stay in step. The list must not grow before this loop is done, or ready would run past
        // fds.
        for (auto client = clients_.begin(); client != clients_.end(); ++ready) {
            bool keep = true;
            if (ready->revents & (POLLIN | POLLHUP | POLLERR)) keep = receive(*client);
            // Tried right after receive without waiting for POLLOUT, which also gives the reply to
            // a quit command its chance to leave before the loop ends.
            if (keep && !client->unsent.empty()) keep = send(*client);
            if (keep) {
                ++client;
            } else {
                if (client->fd >= 0) close(client->fd);
                client = clients_.erase(client);
            }
        }
        if (fds[1].revents & POLLIN) acceptClient();
    }
}

void SimService::acceptClient() {
    const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;
    const std::size_t controlOnly =
        std::count_if(clients_.begin(), clients_.end(), [](const Client& client) { return client.controlOnly; });
    // The control-only client is left out of the count. With 32 ordinary clients the 33rd gets in
    // for control only and a 34th is turned away; once an ordinary one leaves, the next newcomer
    // gets an ordinary place.
    const bool full = clients_.size() - controlOnly >= kMaxClients;
    const bool served = sameUser(fd, options_.servedUid);
    if (!served || (full && controlOnly > 0)) {
        turnAway(fd, served ? protocol::kServiceFull : protocol::kOtherUser);
        return;
    }
    clients_.push_back(Client{fd, full, {}, {}, {}});
}

// One frame saying why, then closed. A socket with no room for it at once
// only leaves its client without the reason.
void SimService::turnAway(int fd, uint8_t reason) {
    const std::vector<uint8_t> bytes =
        FrameCodec::encode(Frame{static_cast<uint8_t>(protocol::kTurnedAway | protocol::kReplyBit), {reason}});
    // With MSG_NOSIGNAL a client that is already gone causes an error here, not a SIGPIPE that
    // could end the service.
    static_cast<void>(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT));
    close(fd);
}

// False when the client is to be dropped.
bool SimService::receive(Client& client) {
    uint8_t buffer[kReadChunk];
    const ssize_t n = recv(client.fd, buffer, sizeof(buffer), 0);
    if (n < 0) return errno == EINTR || errno == EAGAIN;
    if (n == 0) return false;
    client.incoming.feed(buffer, static_cast<std::size_t>(n));
    // One read may hold several frames or a piece of one; the codec keeps the piece until more
    // bytes come.
    while (const std::optional<Frame> request = client.incoming.next()) {
        if (client.controlOnly && request->type != protocol::kControl) {
            turnAway(client.fd, protocol::kServiceFull);
            // turnAway has closed the descriptor; -1 keeps run from closing the same number again.
            client.fd = -1;
            return false;
        }
        const std::vector<uint8_t> bytes = FrameCodec::encode(answer(*request, client.peer));
        client.unsent.insert(client.unsent.end(), bytes.begin(), bytes.end());
    }
    // Junk, a bad checksum or an oversized length: this peer does not speak the protocol.
    return client.incoming.skipped() == 0 && client.unsent.size() <= kMaxUnsentBytes;
}

bool SimService::send(Client& client) {
    const ssize_t n = ::send(client.fd, client.unsent.data(), client.unsent.size(), MSG_NOSIGNAL);
    if (n < 0) return errno == EINTR || errno == EAGAIN;
    // A full socket may take only part of the bytes; the rest stays, in order, for a later round.
    client.unsent.erase(client.unsent.begin(), client.unsent.begin() + n);
    return true;
}

Frame SimService::answer(const Frame& request, SimModule::Peer& peer) {
    // Control goes ahead of catchUp because a Clock command must move drivenNowMs_ before the
    // module is advanced; control calls catchUp itself.
    if (request.type == protocol::kControl) return control(request);
    catchUp();
    if (std::optional<Frame> reply = module_.handle(request, peer)) return *reply;
    // Another program's restart is no reason to give the module up for gone.
    if (module_.restarting()) return Frame{static_cast<uint8_t>(protocol::kRestarting | protocol::kReplyBit), {}};
    const std::string why = module_.whySilent();
    return Frame{static_cast<uint8_t>(protocol::kNoModule | protocol::kReplyBit), {why.begin(), why.end()}};
}

Frame SimService::control(const Frame& request) {
    Frame reply{static_cast<uint8_t>(protocol::kControl | protocol::kReplyBit), {protocol::kOk}};
    const std::optional<ModuleControl> command = ModuleControl::decode(request.payload);
    if (!command || !command->acceptable()) {
        reply.payload[0] = protocol::kRefused;
        return reply;
    }
    if (command->kind == ModuleControl::Kind::Clock) {
        // Seconds become whole milliseconds, and the clock never goes back: 2.5 gives 2500, and a
        // later 1.0 leaves it at 2500.
        if (!options_.drivenClock)
            reply.payload[0] = protocol::kRefused;
        else
            drivenNowMs_ = std::max(drivenNowMs_, static_cast<int64_t>(std::llround(command->value * 1000.0)));
    }
    // Comes before apply, so that the time already passed is simulated with the old inputs.
    catchUp();
    switch (command->kind) {
    case ModuleControl::Kind::Status: {
        const std::string text = status();
        // The text goes behind the kOk byte, where runCtlCommand looks for it.
        reply.payload.insert(reply.payload.end(), text.begin(), text.end());
        break;
    }
    case ModuleControl::Kind::Quit:
        quit_ = true;
        break;
    case ModuleControl::Kind::Clock:
        break;
    default:
        module_.apply(*command);
        followPlug();
        break;
    }
    return reply;
}

// Writes name=value lines, with the module's thousandths turned into volts, amperes and degrees: a
// vinMv of 12345 becomes vin=12.345. The clients figure includes the one asking.
std::string SimService::status() const {
    const LiveBlock live = module_.live();
    const SimInputs& inputs = module_.inputs();
    std::string text;
    appendLine(text, "plugged", module_.plugged() ? "1" : "0");
    appendLine(text, "clients", std::to_string(clients_.size()));
    appendLine(text, "time", fixed(static_cast<double>(module_.now()) / 1000.0, 2));
    appendLine(text, "speed", fixed(options_.speed, 1));
    appendLine(text, "ignition", inputs.ignition ? "1" : "0");
    appendLine(text, "source_volts", fixed(inputs.sourceVolts, 2));
    appendLine(text, "load_amps", fixed(inputs.loadAmps, 2));
    appendLine(text, "state", ModuleState::kNames[live.state]);
    appendLine(text, "mode", std::to_string(live.mode));
    appendLine(text, "vin", fixed(live.vinMv / 1000.0, 3));
    appendLine(text, "iin", fixed(live.iinMa / 1000.0, 3));
    appendLine(text, "vout", fixed(live.voutMv / 1000.0, 3));
    appendLine(text, "iout", fixed(live.ioutMa / 1000.0, 3));
    appendLine(text, "vignition", fixed(live.vignMv / 1000.0, 3));
    appendLine(text, "temperature", fixed(live.temperatureMilliC / 1000.0, 1));
    char flags[16];
    std::snprintf(flags, sizeof(flags), "%04x", live.inputFlags);
    appendLine(text, "input_flags", flags);
    std::snprintf(flags, sizeof(flags), "%04x", live.outputFlags);
    appendLine(text, "output_flags", flags);
    return text;
}

}  // namespace kivo
