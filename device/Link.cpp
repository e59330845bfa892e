/*
 * Runs the request-and-reply conversation with one module, as a state machine driven by a clock
 * that the caller passes in. Each step first handles queued requests, then a due refresh, then at
 * most one piece of a running transfer, so long loads and saves are spread between live reads.
 * Everything sent goes through one exchange helper, and a missing reply while present leads to the
 * absent phase, which also ends a running transfer. Results leave through the shared snapshot's
 * atomics and the parameter copy.
 */
#include "Link.h"

#include "LiveBlock.h"
#include "Protocol.h"
#include "kivolib.h"

#include <algorithm>
#include <limits>

namespace kivo {
namespace {

// Slots may have gaps, so transfers count positions in this list and not raw slot numbers.
std::vector<int> parameterIndexes() {
    std::vector<int> indexes;
    for (int index = 0; index < kParameterSlots; ++index) {
        if (ParameterTable::find(index) != nullptr) indexes.push_back(index);
    }
    return indexes;
}

bool accepted(const Frame& reply) { return !reply.payload.empty() && reply.payload[0] == protocol::kOk; }

}  // namespace

Link::Link(Transport& transport, Snapshot& snapshot, ParameterCopy& parameters, RequestQueue& requests,
           SettingsFile settings, int refreshMs)
    : transport_(transport),
      snapshot_(snapshot),
      parameters_(parameters),
      requests_(requests),
      settings_(std::move(settings)),
      refreshMs_(refreshMs),
      transferStepMs_(std::max(1, refreshMs / kTransferStepsPerRefresh)),
      indexes_(parameterIndexes()) {}

// Queued requests are due at once; otherwise the earlier of the next refresh and the next transfer
// step decides.
int64_t Link::nextDue(int64_t nowMs) const {
    if (!requests_.empty()) return nowMs;
    return transfer_ ? std::min(nextRefresh_, transfer_->due) : nextRefresh_;
}

void Link::step(int64_t nowMs) {
    now_ = nowMs;
    for (Request& request : requests_.takeAll()) handle(request);
    if (now_ >= nextRefresh_) {
        refresh();
        nextRefresh_ += refreshMs_;
        // Adding the period keeps a steady beat; after a long delay the missed refreshes are
        // dropped instead of run in a burst. With a period of 100 and a refresh due at 1000,
        // running at 1030 gives 1100, but running at 1250 gives 1350.
        if (nextRefresh_ <= now_) nextRefresh_ = now_ + refreshMs_;
    }
    if (transfer_ && now_ >= transfer_->due) advanceTransfer();
}

// Gives nothing both when the transport has no answer and when the answer is not a whole frame of
// the matching type: a request of type 0x02 accepts 0x82 alone. A NoModule reply therefore counts
// as no reply.
std::optional<Frame> Link::exchange(uint8_t type, std::vector<uint8_t> payload) {
    const std::optional<std::vector<uint8_t>> answer =
        transport_.exchange(FrameCodec::encode(Frame{type, std::move(payload)}), now_);
    if (!answer) return std::nullopt;
    FrameCodec codec;
    codec.feed(answer->data(), answer->size());
    std::optional<Frame> reply = codec.next();
    if (!reply || reply->type != (type | protocol::kReplyBit)) return std::nullopt;
    return reply;
}

void Link::handle(Request& request) {
    switch (request.kind) {
    case Request::Kind::Load:
    case Request::Kind::Save: startTransfer(request); return;
    case Request::Kind::Command:
    case Request::Kind::RawCommand: {
        const uint8_t type = request.kind == Request::Kind::Command ? protocol::kCommand : protocol::kRawCommand;
        // Commands are dropped unless the module is present. A reply with a refusing status leaves
        // the link as it is; no reply at all ends it.
        if (phase_ == Phase::Present && !exchange(type, std::move(request.bytes))) goAbsent();
        return;
    }
    case Request::Kind::Restart:
    case Request::Kind::RestartBootloader: restart(request.kind == Request::Kind::RestartBootloader); return;
    }
}

// After a normal restart the link waits in its own phase for the module to return. A restart into
// the bootloader goes straight to absent.
void Link::restart(bool bootloader) {
    const bool sent = phase_ == Phase::Present && exchange(protocol::kRestart, {uint8_t(bootloader ? 1 : 0)});
    if (sent && !bootloader) {
        phase_ = Phase::Restarting;
        restartDeadline_ = now_ + kRestartTimeoutMs;
        snapshot_.mode.store(LiveBlock::kModeUnknown, std::memory_order_relaxed);
        snapshot_.linkState.store(Snapshot::kRestarting, std::memory_order_relaxed);
    } else if (phase_ == Phase::Present) {
        goAbsent();
    }
    // Cleared on every path, also when nothing was sent, so the pending mark cannot outlive the
    // request.
    snapshot_.restartPending.store(false, std::memory_order_relaxed);
}

void Link::refresh() {
    switch (phase_) {
    case Phase::Absent: connect(); break;
    case Phase::Present:
        if (!readLive()) goAbsent();
        break;
    case Phase::Restarting:
        // A failed connect leaves the phase alone, so it is tried again at each refresh until the
        // deadline.
        if (now_ >= restartDeadline_) goAbsent();
        else connect();
        break;
    }
}

// A module that appears (or comes back from a restart) hands its parameters
// to the PC copy before it counts as connected.
bool Link::connect() {
    const std::optional<Frame> hello = exchange(protocol::kHello);
    ParameterValues values{};
    // Values are gathered in a local set, and the copy is replaced after every check has passed,
    // so a module lost halfway leaves the PC copy unchanged.
    if (!hello || hello->payload.size() != 2 || !readParameters(values) || !readLive()) return false;
    parameters_.replace(values);
    phase_ = Phase::Present;
    snapshot_.linkState.store(Snapshot::kPresent, std::memory_order_relaxed);
    return true;
}

bool Link::readLive() {
    const std::optional<Frame> reply = exchange(protocol::kReadLive);
    const std::optional<LiveBlock> block = reply ? LiveBlock::decode(reply->payload) : std::nullopt;
    if (!block) return false;
    snapshot_.publish(*block);
    return true;
}

bool Link::readParameters(ParameterValues& values) {
    // Slots without a definition are not asked for and keep their defaults.
    values = ParameterTable::defaults();
    for (int index : indexes_) {
        const std::optional<Frame> reply = exchange(protocol::kReadParameter, {uint8_t(index)});
        // A good reply is the status byte and four value bytes, lowest first: 00 e8 03 00 00 is
        // 1000.
        if (!reply || !accepted(*reply) || reply->payload.size() != 5) return false;
        values[index] = protocol::getInt32(reply->payload.data() + 1);
    }
    return true;
}

void Link::goAbsent() {
    phase_ = Phase::Absent;
    snapshot_.showAbsent();
    snapshot_.linkState.store(Snapshot::kAbsent, std::memory_order_relaxed);
    // Callers must not touch the transfer after this, since finishing it destroys the object they
    // may hold a reference to.
    if (transfer_) finishTransfer(KIVO_ERR_NO_MODULE);
}

std::atomic<uint8_t>& Link::transferState(const Transfer& transfer) {
    return transfer.load ? snapshot_.loadState : snapshot_.saveState;
}

void Link::startTransfer(Request& request) {
    Transfer transfer;
    transfer.load = request.kind == Request::Kind::Load;
    transfer.file = request.file;
    transfer.values = request.values;
    transfer.due = now_ + transferStepMs_;
    // Stored before the phase check because finishTransfer reads it to choose between the load and
    // the save state.
    transfer_ = transfer;
    if (phase_ != Phase::Present) finishTransfer(KIVO_ERR_NO_MODULE);
}

void Link::advanceTransfer() {
    Transfer& transfer = *transfer_;
    // A save from the file spends its first step reading it and sends nothing, so a missing or bad
    // file ends the transfer before the module has received any value.
    if (!transfer.load && transfer.file && !transfer.fileRead) {
        switch (settings_.read(transfer.values)) {
        case SettingsFile::ReadOutcome::Missing: finishTransfer(KIVO_ERR_FILE_MISSING); return;
        case SettingsFile::ReadOutcome::Malformed: finishTransfer(KIVO_ERR_FILE_MALFORMED); return;
        case SettingsFile::ReadOutcome::OutOfRange: finishTransfer(KIVO_ERR_FILE_RANGE); return;
        case SettingsFile::ReadOutcome::Ok: transfer.fileRead = true; break;
        }
    } else if (!moveOneParameter(transfer)) {
        return;
    }
    if (transfer.position < indexes_.size()) {
        transfer.due = now_ + transferStepMs_;
        return;
    }
    // Runs in the same step as the last parameter, without waiting for another due time.
    completeTransfer(transfer);
}

// False when the transfer has ended on the way.
bool Link::moveOneParameter(Transfer& transfer) {
    const int index = indexes_[transfer.position];
    std::vector<uint8_t> payload{uint8_t(index)};
    if (!transfer.load) protocol::putInt32(payload, transfer.values[index]);
    const std::optional<Frame> reply =
        exchange(transfer.load ? protocol::kReadParameter : protocol::kWriteParameter, std::move(payload));
    // Silence means the module is gone, and goAbsent ends the transfer; a refusal below ends the
    // transfer but keeps the link.
    if (!reply) {
        goAbsent();
        return false;
    }
    if (!accepted(*reply) || (transfer.load && reply->payload.size() != 5)) {
        finishTransfer(KIVO_ERR_MODULE_REFUSED);
        return false;
    }
    if (transfer.load) transfer.values[index] = protocol::getInt32(reply->payload.data() + 1);
    ++transfer.position;
    // Progress is scaled to stay below KIVO_TRANSFER_OK, so a caller polling the state cannot take
    // the last parameter for the finished transfer, which still has to be written or committed.
    const auto progress = static_cast<uint8_t>(transfer.position * (KIVO_TRANSFER_OK - 1) / indexes_.size());
    transferState(transfer).store(std::min<uint8_t>(progress, KIVO_TRANSFER_OK - 1), std::memory_order_relaxed);
    return true;
}

// A load ends in the file or in the PC copy, not both. A save still needs the commit, because the
// written values are only staged until then.
void Link::completeTransfer(Transfer& transfer) {
    if (transfer.load && transfer.file) {
        finishTransfer(settings_.write(transfer.values) ? KIVO_TRANSFER_OK : KIVO_ERR_FILE_WRITE);
        return;
    }
    if (transfer.load) {
        parameters_.replace(transfer.values);
        finishTransfer(KIVO_TRANSFER_OK);
        return;
    }
    const std::optional<Frame> reply = exchange(protocol::kCommitParameters);
    if (!reply) {
        goAbsent();
        return;
    }
    if (!accepted(*reply)) {
        finishTransfer(KIVO_ERR_MODULE_REFUSED);
        return;
    }
    // Values from the file reach the PC copy once the module has committed them, so a refused save
    // leaves the copy as it was.
    if (transfer.file) parameters_.replace(transfer.values);
    finishTransfer(KIVO_TRANSFER_OK);
}

void Link::finishTransfer(uint8_t code) {
    transferState(*transfer_).store(code, std::memory_order_relaxed);
    // The release store comes after the result code, so a thread that reads this 0 with acquire
    // also sees the code.
    snapshot_.transfer.store(0, std::memory_order_release);
    transfer_.reset();
}

}  // namespace kivo
