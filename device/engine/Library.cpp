/*
 * Checks each call against the snapshot on the caller's thread, then posts a Request that the
 * session's Link carries out, with progress and results coming back through the snapshot. The
 * session exists from open() to close(); the snapshot and the PC copy outlast it. For transfers
 * and restarts a flag is raised in the snapshot before the request is posted, and the link lowers
 * it when the work has ended. close() settles whatever the link did not get to finish.
 */
#include "engine/Library.h"

#include "base/DebugLog.h"
#include "base/ResultWords.h"
#include "engine/BackendChoice.h"
#include "engine/Link.h"
#include "engine/LinkRunner.h"
#include "engine/RequestQueue.h"
#include "kivo/kivolib.h"
#include "protocol/Protocol.h"

#include <algorithm>
#include <cstdlib>

namespace kivo {
namespace {

// For values that stand alone. The transfer flag uses acquire and release instead, so whoever sees
// it back at 0 also sees the result code stored before it.
constexpr auto kRelaxed = std::memory_order_relaxed;

}  // namespace

// The order of the members matters: they are destroyed from last to first, so the runner goes
// before the link it drives, and the link before the queue and the transport it refers to.
struct Library::Session {
    Backend backend;
    RequestQueue requests;
    std::unique_ptr<Link> link;
    std::unique_ptr<LinkRunner> runner;
};

Library& Library::instance() {
    static Library library;
    return library;
}

// Defined here, where Session is complete, as the unique_ptr to it needs that.
Library::Library() = default;

Library::~Library() { close(); }

// A second open returns true and ignores its refreshMs. False means that KIVO_DEVICE was not
// usable; the session is open even then, without a module, and needs a close before another open
// can read the variable again.
bool Library::open(int refreshMs) {
    if (session_) return true;
    // The state left by an earlier session is wiped before the new link exists, as the link writes
    // to the same fields.
    snapshot_.showAbsent();
    snapshot_.linkState.store(Snapshot::kAbsent, kRelaxed);
    snapshot_.loadState.store(0, kRelaxed);
    snapshot_.saveState.store(0, kRelaxed);
    snapshot_.refusedPair.store(Snapshot::kNoPair, kRelaxed);
    parameters_.replace(ParameterTable::defaults());

    DebugLog::configure();
    auto session = std::make_unique<Session>();
    session->backend = chooseBackend(std::getenv("KIVO_DEVICE"), drivenClock_, hidrawLoopback_);
    // 0 or less gives 400 ms, 3 is raised to 10, and 60000 is cut to 10000.
    const int period = refreshMs <= 0 ? kDefaultRefreshMs : std::clamp(refreshMs, kMinimumRefreshMs, kMaximumRefreshMs);
    session->link = std::make_unique<Link>(*session->backend.transport, snapshot_, parameters_, session->requests,
                                           SettingsFile(SettingsFile::defaultPath()), period);
    session->runner = std::make_unique<LinkRunner>(*session->link, session->requests, drivenClock_);
    // Read before the move below, which leaves session null.
    const bool named = session->backend.named;
    session_ = std::move(session);
    DebugLog::write(DebugLog::Level::Event, "back end %s (%s); refresh every %d ms", backend(),
                    session_->backend.why.c_str(), period);
    return named;
}

const char* Library::backend() const { return session_ ? session_->backend.current() : "none"; }

void Library::close() {
    if (!session_) return;
    // The runner refers to the link and the queue, so it goes first; with the link gone as well,
    // the stores below have no competing writer there.
    session_->runner.reset();
    session_.reset();
    // A transfer that was accepted but not finished, even one still in the queue, gets its end
    // here; otherwise a caller polling its state byte would wait forever.
    const uint8_t running = snapshot_.transfer.load(std::memory_order_acquire);
    if (running != 0) {
        (running == Snapshot::kLoading ? snapshot_.loadState : snapshot_.saveState).store(KIVO_ERR_NO_MODULE, kRelaxed);
        DebugLog::write(DebugLog::Level::Event, "%s ended at close: %d (%s)",
                        running == Snapshot::kLoading ? "load" : "save", KIVO_ERR_NO_MODULE,
                        resultWords(KIVO_ERR_NO_MODULE));
    }
    snapshot_.transfer.store(0, std::memory_order_release);
    snapshot_.restartPending.store(false, kRelaxed);
    snapshot_.linkState.store(Snapshot::kAbsent, kRelaxed);
    snapshot_.showAbsent();
    DebugLog::write(DebugLog::Level::Event, "closed");
}

// True when the transfer may not start; the reason is then in its state byte,
// unless a transfer of the same kind runs and owns that byte.
bool Library::refuseTransfer(std::atomic<uint8_t>& state, uint8_t kind, int reserved, const char* name) {
    const uint8_t running = snapshot_.transfer.load(std::memory_order_acquire);
    if (running == kind) {
        DebugLog::write(DebugLog::Level::Event, "%s refused: one runs already", name);
        return true;
    }
    // Busy outranks a bad argument, and that outranks a missing module: a load with reserved 1
    // during a save reports KIVO_ERR_BUSY.
    uint8_t code = 0;
    if (running != 0 || snapshot_.restartPending.load(kRelaxed) ||
        snapshot_.linkState.load(kRelaxed) == Snapshot::kRestarting) {
        code = KIVO_ERR_BUSY;
    } else if (reserved != 0) {
        code = KIVO_ERR_ARGUMENT;
    } else if (!session_ || snapshot_.linkState.load(kRelaxed) != Snapshot::kPresent) {
        code = KIVO_ERR_NO_MODULE;
    }
    if (code == 0) return false;
    DebugLog::write(DebugLog::Level::Event, "%s refused: %d (%s)", name, code, resultWords(code));
    state.store(code, kRelaxed);
    return true;
}

bool Library::startLoad(bool toFile, int reserved) {
    const char* name = Link::transferName(true, toFile);
    if (refuseTransfer(snapshot_.loadState, Snapshot::kLoading, reserved, name)) return false;
    // Past the check session_ is set. The old result is cleared before the transfer is announced,
    // so it cannot be taken for the new one's.
    snapshot_.loadState.store(0, kRelaxed);
    // Raised before the post: the link may finish at once and lower the flag, and raising it
    // afterwards would leave it stuck.
    snapshot_.transfer.store(Snapshot::kLoading, std::memory_order_release);
    Request request;
    request.kind = Request::Kind::Load;
    request.file = toFile;
    session_->requests.post(std::move(request));
    return true;
}

bool Library::startSave(bool fromFile) {
    const char* name = Link::transferName(false, fromFile);
    if (refuseTransfer(snapshot_.saveState, Snapshot::kSaving, 0, name)) return false;
    snapshot_.saveState.store(0, kRelaxed);
    snapshot_.refusedPair.store(Snapshot::kNoPair, kRelaxed);
    snapshot_.transfer.store(Snapshot::kSaving, std::memory_order_release);
    Request request;
    request.kind = Request::Kind::Save;
    request.file = fromFile;
    // The values and the revision they are based on are taken now, so later edits of the PC copy
    // stay out of this save. For a save from the file, the link reads the file's values over them.
    request.values = parameters_.values(request.revision);
    session_->requests.post(std::move(request));
    return true;
}

// True says that the command was queued, not that the module accepted it; the link does not report
// a refusal back.
bool Library::sendCommand(int command, int value) {
    if (!session_ || snapshot_.linkState.load(kRelaxed) != Snapshot::kPresent) return false;
    // Checked before the narrowing below, which would turn 256 into 0.
    if (command < 0 || command > 255 || value < 0 || value > 255) return false;
    Request request;
    request.kind = Request::Kind::Command;
    request.bytes = {static_cast<uint8_t>(command), static_cast<uint8_t>(value)};
    session_->requests.post(std::move(request));
    return true;
}

bool Library::sendRaw(int count, const unsigned char* bytes) {
    if (!session_ || snapshot_.linkState.load(kRelaxed) != Snapshot::kPresent) return false;
    if (bytes == nullptr || count <= 0 || count > KIVO_COMMAND_BUFFER_SIZE) return false;
    Request request;
    request.kind = Request::Kind::RawCommand;
    // The bytes are copied, so the caller may reuse its buffer on return.
    request.bytes.assign(bytes, bytes + count);
    session_->requests.post(std::move(request));
    return true;
}

bool Library::restart(bool bootloader) {
    if (!session_ || snapshot_.linkState.load(kRelaxed) != Snapshot::kPresent ||
        snapshot_.transfer.load(std::memory_order_acquire) != 0 || snapshot_.restartPending.load(kRelaxed)) {
        return false;
    }
    // Covers the time until the link handles the request: meanwhile transfers are refused as busy
    // and a second restart is turned down.
    snapshot_.restartPending.store(true, kRelaxed);
    Request request;
    request.kind = bootloader ? Request::Kind::RestartBootloader : Request::Kind::Restart;
    session_->requests.post(std::move(request));
    return true;
}

bool Library::advance(int64_t ms) { return session_ && session_->runner->advance(ms); }

int64_t Library::sessionNow() const { return session_ ? session_->runner->now() : 0; }

bool Library::control(const ModuleControl& command) {
    if (!session_ || !command.acceptable()) return false;
    if (SimTransport* sim = session_->backend.sim) {
        bool applied = false;
        sim->control(sessionNow(), [&](SimModule& module) { applied = module.apply(command); });
        return applied;
    }
    if (SocketTransport* socket = session_->backend.socket) {
        const std::optional<std::vector<uint8_t>> reply = socket->control(command, sessionNow());
        // No reply, an empty one and a refusal all count as not applied.
        return reply && !reply->empty() && (*reply)[0] == protocol::kOk;
    }
    return false;
}

}  // namespace kivo
