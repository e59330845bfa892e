/*
 * Keeps one module connected and moves its data, driven by step(), which takes the queued
 * requests, refreshes the link when that is due and then carries a running transfer one stage
 * further. What is sent to the module passes through exchange(); while connected, a missing or
 * unfit reply can end the connection through goAbsent(), or turn it to Restarting when the module
 * said so. phase_ decides what a refresh does, and its changes are mirrored in the snapshot for
 * other threads. A transfer lives in transfer_ from startTransfer() to finishTransfer(), which
 * also lowers the flag that holds off the next one.
 */
#include "engine/Link.h"

#include "base/DebugLog.h"
#include "base/ResultWords.h"
#include "kivo/kivolib.h"
#include "protocol/LiveBlock.h"
#include "protocol/Protocol.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <string>

namespace kivo {
namespace {

// Slots without a definition are left out, so a transfer counts its position in this list, not in
// slot numbers.
std::vector<int> parameterIndexes() {
    std::vector<int> indexes;
    for (int index = 0; index < kParameterSlots; ++index) {
        if (ParameterTable::find(index) != nullptr) indexes.push_back(index);
    }
    return indexes;
}

bool accepted(const Frame& reply) { return !reply.payload.empty() && reply.payload[0] == protocol::kOk; }

// The transfer's result for a reply that is no acceptance.
uint8_t refusal(const Frame& reply) {
    if (reply.payload.empty()) return KIVO_ERR_MODULE_REFUSED;
    if (reply.payload[0] == protocol::kBusy) return KIVO_ERR_BUSY;
    if (reply.payload[0] == protocol::kChanged) return KIVO_ERR_CHANGED;
    // Also reached for an accepted reply of the wrong length, as after BeginSave: kOk matches none
    // of the cases above.
    return KIVO_ERR_MODULE_REFUSED;
}

constexpr auto kEvent = DebugLog::Level::Event;
constexpr auto kFrame = DebugLog::Level::Frame;

// A payload as the frame-level trail shows it: ": 05 e0 2e", nothing when empty.
std::string hex(const std::vector<uint8_t>& payload) {
    std::string text;
    // A space, two hex digits and the terminator.
    char byte[4];
    for (uint8_t value : payload) {
        std::snprintf(byte, sizeof byte, " %02x", value);
        text += byte;
    }
    return text.empty() ? text : ":" + text;
}

}  // namespace

const char* Link::transferName(bool load, bool file) {
    if (load) return file ? "load (module to file)" : "load (module to PC)";
    return file ? "save (file to module)" : "save (PC to module)";
}

// The transport, snapshot, PC copy and queue are held by reference and must outlive the link. The
// step time is at least 1 ms, as the integer division gives 0 for a refresh period shorter than
// the number of steps.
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

// A waiting request is due at once; otherwise the earlier of the next refresh and the next
// transfer step counts.
int64_t Link::nextDue(int64_t nowMs) const {
    if (!requests_.empty()) return nowMs;
    return transfer_ ? std::min(nextRefresh_, transfer_->due) : nextRefresh_;
}

void Link::step(int64_t nowMs) {
    // One time serves the whole step, so the exchanges and deadlines within it agree.
    now_ = nowMs;
    for (Request& request : requests_.takeAll()) handle(request);
    if (now_ >= nextRefresh_) {
        refresh();
        // Adding the period keeps the rhythm when a step runs a little late. After a long delay
        // the missed refreshes are skipped: with a period of 400, due at 800 and now at 2000, 1200
        // is already past, so the next is at 2400.
        nextRefresh_ += refreshMs_;
        if (nextRefresh_ <= now_) nextRefresh_ = now_ + refreshMs_;
    }
    // Tested after the refresh, which ends the transfer when it finds the module gone or
    // restarting.
    if (transfer_ && now_ >= transfer_->due) advanceTransfer();
}

// Nothing comes back for silence, for bytes without a whole frame, for a reply of another type and
// for a restarting module. Callers tell the last case from the others by restartingReply_.
std::optional<Frame> Link::exchange(uint8_t type, std::vector<uint8_t> payload) {
    const char* name = protocol::typeName(type);
    // Cleared on each call, so it speaks for the latest exchange alone and has to be read before
    // the next one.
    restartingReply_ = false;
    if (DebugLog::enabled(kFrame)) DebugLog::write(kFrame, "sent %s%s", name, hex(payload).c_str());
    const std::optional<std::vector<uint8_t>> answer =
        transport_.exchange(FrameCodec::encode(Frame{type, std::move(payload)}), now_);
    if (!answer) {
        if (DebugLog::enabled(kFrame)) {
            DebugLog::write(kFrame, "no reply to %s: %s", name, transport_.whyNoReply().c_str());
        }
        return std::nullopt;
    }
    // A new codec for each answer, so leftover bytes cannot run into the next reply. Only the
    // first whole frame is used.
    FrameCodec codec;
    codec.feed(answer->data(), answer->size());
    std::optional<Frame> reply = codec.next();
    // Dropped bytes are noted, but a good frame found among them still counts.
    if (const FrameCodec::Dropped dropped = codec.takeDropped(); dropped.any()) {
        DebugLog::write(kEvent, "reply to %s: dropped %s", name, dropped.describe().c_str());
    }
    if (!reply) {
        DebugLog::write(kEvent, "reply to %s refused: no whole frame in %zu bytes", name, answer->size());
        return std::nullopt;
    }
    // This reply can come to any request, so it is recognised before the type is compared.
    if (reply->type == (protocol::kRestarting | protocol::kReplyBit)) {
        if (DebugLog::enabled(kFrame)) DebugLog::write(kFrame, "reply to %s: the module is restarting", name);
        restartingReply_ = true;
        return std::nullopt;
    }
    if (reply->type != (type | protocol::kReplyBit)) {
        DebugLog::write(kEvent, "reply to %s refused: it is of type 0x%02x", name, reply->type);
        return std::nullopt;
    }
    if (DebugLog::enabled(kFrame)) DebugLog::write(kFrame, "reply to %s%s", name, hex(reply->payload).c_str());
    return reply;
}

void Link::handle(Request& request) {
    switch (request.kind) {
    case Request::Kind::Load:
    case Request::Kind::Save:
        startTransfer(request);
        return;
    case Request::Kind::Command:
    case Request::Kind::RawCommand: {
        const uint8_t type = request.kind == Request::Kind::Command ? protocol::kCommand : protocol::kRawCommand;
        // Without a module the command is dropped. With one, just the absence of a valid reply
        // matters; the reply's status is not looked at.
        if (phase_ == Phase::Present && !exchange(type, std::move(request.bytes))) goAbsent(type);
        return;
    }
    case Request::Kind::Restart:
    case Request::Kind::RestartBootloader:
        restart(request.kind == Request::Kind::RestartBootloader);
        return;
    }
}

// A refusal leaves the link Present, an accepted normal restart makes it Restarting, and one into
// the bootloader makes it Absent at once. Without a valid reply goAbsent() decides. No transfer
// has to be ended for an accepted restart, as Library::restart turns the request down while one
// runs.
void Link::restart(bool bootloader) {
    std::optional<Frame> reply;
    if (phase_ == Phase::Present) reply = exchange(protocol::kRestart, {uint8_t(bootloader ? 1 : 0)});
    const bool sent = reply.has_value();
    if (reply && !accepted(*reply)) {
        DebugLog::write(kEvent, "restart refused: %d (%s)", refusal(*reply), resultWords(refusal(*reply)));
    } else if (sent && !bootloader) {
        phase_ = Phase::Restarting;
        restartDeadline_ = now_ + kRestartTimeoutMs;
        // The old mode may not hold after the restart; the next live block fills it in.
        snapshot_.mode.store(LiveBlock::kModeUnknown, std::memory_order_relaxed);
        snapshot_.linkState.store(Snapshot::kRestarting, std::memory_order_relaxed);
        DebugLog::write(kEvent, "restart sent");
    } else if (phase_ == Phase::Present) {
        if (sent)
            goAbsent("restarting into its bootloader");
        else
            goAbsent(protocol::kRestart);
    }
    // Lowered on every path, even when nothing was sent, or the library would go on refusing
    // transfers as busy.
    snapshot_.restartPending.store(false, std::memory_order_relaxed);
}

void Link::refresh() {
    switch (phase_) {
    case Phase::Absent:
        // connect() stops at its first failed exchange, so restartingReply_ still describes that
        // one.
        if (!connect() && restartingReply_) goRestarting();
        break;
    case Phase::Present:
        if (!readLive()) goAbsent(protocol::kReadLive);
        break;
    case Phase::Restarting:
        // A failed attempt before the deadline changes nothing, and a restarting reply does not
        // extend the wait. Once the link is Absent, later refreshes go on trying to connect.
        if (now_ >= restartDeadline_)
            goAbsent("not back in time after a restart");
        else
            connect();
        break;
    }
}

// A module that appears (or comes back from a restart) hands its parameters
// to the PC copy before it counts as connected.
bool Link::connect() {
    const std::optional<Frame> hello = exchange(protocol::kHello);
    ParameterValues values{};
    std::optional<uint32_t> before;
    std::optional<uint32_t> after;
    // The order counts: the revision is read on both sides of the parameters to show whether they
    // changed in between, and the chain stops at the first failure.
    if (!hello || hello->payload.size() != 2 || !readRevision(before) || !readParameters(values) ||
        !readRevision(after) || !readLive()) {
        return false;
    }
    // Revisions 7 and then 8 mean a possibly mixed set, so the phase stays as it is and the next
    // refresh starts over. A module without revisions gives nothing twice, which compares equal.
    if (before != after) {
        DebugLog::write(kEvent, "parameters changed by another program while being read: reading them again");
        return false;
    }
    parameters_.replace(values, after);
    DebugLog::write(kEvent, "module %s: firmware %d.%d, %zu parameters read",
                    phase_ == Phase::Restarting ? "back from its restart" : "found", hello->payload[0],
                    hello->payload[1], indexes_.size());
    phase_ = Phase::Present;
    snapshot_.linkState.store(Snapshot::kPresent, std::memory_order_relaxed);
    return true;
}

bool Link::readLive() {
    const std::optional<Frame> reply = exchange(protocol::kReadLive);
    const std::optional<LiveBlock> block = reply ? LiveBlock::decode(reply->payload) : std::nullopt;
    if (reply && !block) {
        DebugLog::write(kEvent, "reply to ReadLive refused: %zu bytes of payload are no live block",
                        reply->payload.size());
    }
    if (!block) return false;
    snapshot_.publish(*block);
    return true;
}

bool Link::readParameters(ParameterValues& values) {
    // Slots that are not read keep their defaults.
    values = ParameterTable::defaults();
    for (int index : indexes_) {
        const std::optional<Frame> reply = exchange(protocol::kReadParameter, {uint8_t(index)});
        // A good reply is the status byte and four bytes of value. One failure gives up the whole
        // read, and the partly filled values must not be used.
        if (!reply || !accepted(*reply) || reply->payload.size() != 5) return false;
        values[index] = protocol::getInt32(reply->payload.data() + 1);
    }
    return true;
}

// Nothing in revision when the module keeps none; false without a reply.
bool Link::readRevision(std::optional<uint32_t>& revision) {
    // An old value must not survive, as empty means that the module keeps no revision.
    revision.reset();
    const std::optional<Frame> reply = exchange(protocol::kReadRevision);
    if (!reply) return false;
    if (accepted(*reply) && reply->payload.size() == 5) revision = protocol::getUint32(reply->payload.data() + 1);
    return true;
}

// Unlike goAbsent() this does not call showAbsent(): just the mode becomes unknown. A running
// transfer ends as busy rather than as a lost module.
void Link::goRestarting() {
    DebugLog::write(kEvent, "module restarting: another program restarted it");
    phase_ = Phase::Restarting;
    restartDeadline_ = now_ + kRestartTimeoutMs;
    snapshot_.mode.store(LiveBlock::kModeUnknown, std::memory_order_relaxed);
    snapshot_.linkState.store(Snapshot::kRestarting, std::memory_order_relaxed);
    if (transfer_) finishTransfer(KIVO_ERR_BUSY);
}

// The way out after a failed exchange; call it before any other exchange, as it depends on
// restartingReply_. The overload that takes a text skips that check and goes straight to Absent.
void Link::goAbsent(uint8_t unanswered) {
    if (restartingReply_) {
        goRestarting();
        return;
    }
    char reason[64];
    std::snprintf(reason, sizeof reason, "no valid reply to %s", protocol::typeName(unanswered));
    goAbsent(reason);
}

void Link::goAbsent(const char* reason) {
    if (DebugLog::enabled(kEvent)) {
        const std::string why = transport_.whyNoReply();
        DebugLog::write(kEvent, "module gone: %s%s%s", reason, why.empty() ? "" : ": ", why.c_str());
    }
    phase_ = Phase::Absent;
    snapshot_.showAbsent();
    snapshot_.linkState.store(Snapshot::kAbsent, std::memory_order_relaxed);
    // This resets transfer_, so a caller holding a reference to the transfer must return without
    // touching it again.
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
    transfer.revision = request.revision;
    transfer.due = now_ + transferStepMs_;
    // Set before the phase is checked, as finishTransfer() needs it. The module may have gone
    // since the library accepted the request, and the transfer then ends here.
    transfer_ = transfer;
    DebugLog::write(kEvent, "%s started", transferName(transfer.load, transfer.file));
    if (phase_ != Phase::Present) finishTransfer(KIVO_ERR_NO_MODULE);
}

// One call does one stage: it reads the settings file, or moves one parameter, with the opening
// exchange ahead of the first. The last parameter and the completion share a call.
void Link::advanceTransfer() {
    Transfer& transfer = *transfer_;
    // The file is read before anything is sent, so a bad one leaves the module untouched.
    if (!transfer.load && transfer.file && !transfer.fileRead) {
        std::string fault;
        const SettingsFile::ReadOutcome outcome = settings_.read(transfer.values, &fault);
        if (outcome != SettingsFile::ReadOutcome::Ok) {
            DebugLog::write(kEvent, "settings file %s: %s", settings_.path().c_str(), fault.c_str());
        }
        switch (outcome) {
        case SettingsFile::ReadOutcome::Missing:
            finishTransfer(KIVO_ERR_FILE_MISSING);
            return;
        case SettingsFile::ReadOutcome::Malformed:
            finishTransfer(KIVO_ERR_FILE_MALFORMED);
            return;
        case SettingsFile::ReadOutcome::OutOfRange:
            finishTransfer(KIVO_ERR_FILE_RANGE);
            return;
        case SettingsFile::ReadOutcome::Ok:
            transfer.fileRead = true;
            break;
        }
    } else if (!(transfer.begun || beginTransfer(transfer)) || !moveOneParameter(transfer)) {
        return;
    }
    if (transfer.position < indexes_.size()) {
        transfer.due = now_ + transferStepMs_;
        return;
    }
    completeTransfer(transfer);
}

// A load notes the revision it reads at. A save asks the module for a staged
// set of its own, naming the revision its values are based on (a save from
// the settings file names none: it is meant to replace the set). False when
// the transfer has ended on the way.
bool Link::beginTransfer(Transfer& transfer) {
    transfer.begun = true;
    if (transfer.load) {
        if (readRevision(transfer.revision)) return true;
        goAbsent(protocol::kReadRevision);
        return false;
    }
    std::vector<uint8_t> payload;
    // The payload stays empty for a save from the file, and also when the PC copy has no revision
    // to name.
    if (!transfer.file && transfer.revision) protocol::putUint32(payload, *transfer.revision);
    const std::optional<Frame> reply = exchange(protocol::kBeginSave, std::move(payload));
    if (!reply) {
        goAbsent(protocol::kBeginSave);
        return false;
    }
    // The second byte is the token of the staged set, which the writes and the commit then have to
    // carry.
    if (accepted(*reply) && reply->payload.size() == 2) {
        transfer.token = reply->payload[1];
        return true;
    }
    // A module that keeps no revision stages on its one shared set.
    if (!reply->payload.empty() && reply->payload[0] == protocol::kUnknown) return true;
    endRefusedSave(transfer, *reply);
    return false;
}

// False when the transfer has ended on the way.
bool Link::moveOneParameter(Transfer& transfer) {
    const int index = indexes_[transfer.position];
    std::vector<uint8_t> payload{uint8_t(index)};
    if (!transfer.load) protocol::putInt32(payload, transfer.values[index]);
    // The token goes last, after the index and the value. A load has none, as beginTransfer() sets
    // it for saves alone.
    if (transfer.token) payload.push_back(*transfer.token);
    const uint8_t type = transfer.load ? protocol::kReadParameter : protocol::kWriteParameter;
    const std::optional<Frame> reply = exchange(type, std::move(payload));
    if (!reply) {
        goAbsent(type);
        return false;
    }
    if (!accepted(*reply) || (transfer.load && reply->payload.size() != 5)) {
        DebugLog::write(kEvent, "the module refused %s of %s", protocol::typeName(type),
                        ParameterTable::find(index)->name);
        if (transfer.load)
            finishTransfer(KIVO_ERR_MODULE_REFUSED);
        else
            endRefusedSave(transfer, *reply);
        return false;
    }
    if (transfer.load) transfer.values[index] = protocol::getInt32(reply->payload.data() + 1);
    ++transfer.position;
    // Progress runs up to one below KIVO_TRANSFER_OK: with 20 parameters, 10 moved give half of
    // that. The last parameter reaches the top, and KIVO_TRANSFER_OK itself waits for
    // finishTransfer(), so a caller cannot take a set that was merely moved for a finished
    // transfer.
    const auto progress = static_cast<uint8_t>(transfer.position * (KIVO_TRANSFER_OK - 1) / indexes_.size());
    transferState(transfer).store(std::min<uint8_t>(progress, KIVO_TRANSFER_OK - 1), std::memory_order_relaxed);
    return true;
}

void Link::completeTransfer(Transfer& transfer) {
    if (transfer.load) {
        completeLoad(transfer);
        return;
    }
    std::vector<uint8_t> payload;
    if (transfer.token) payload.push_back(*transfer.token);
    const std::optional<Frame> reply = exchange(protocol::kCommitParameters, std::move(payload));
    if (!reply) {
        goAbsent(protocol::kCommitParameters);
        return;
    }
    if (!accepted(*reply)) {
        endRefusedSave(transfer, *reply);
        return;
    }
    std::optional<uint32_t> revision;
    // Five bytes carry the new revision after the status; any other length leaves it empty.
    if (reply->payload.size() == 5) revision = protocol::getUint32(reply->payload.data() + 1);
    // After a save from the file the PC copy takes the file's values. After a save from the PC
    // just its revision moves on, so edits made during the save are not overwritten.
    if (transfer.file)
        parameters_.replace(transfer.values, revision);
    else
        parameters_.setRevision(revision);
    finishTransfer(KIVO_TRANSFER_OK);
}

// Values read across another program's commit may mix two sets: read again.
void Link::completeLoad(Transfer& transfer) {
    std::optional<uint32_t> revision;
    if (!readRevision(revision)) {
        goAbsent(protocol::kReadRevision);
        return;
    }
    if (revision != transfer.revision) {
        // Clearing begun makes the next step note the revision afresh, and the progress starts
        // again from the first parameter. When the attempts are used up the load ends as changed,
        // with neither the file nor the PC copy written.
        if (++transfer.attempts < kLoadAttempts) {
            DebugLog::write(kEvent, "parameters changed by another program during the load: reading them again");
            transfer.begun = false;
            transfer.position = 0;
            transfer.due = now_ + transferStepMs_;
            return;
        }
        finishTransfer(KIVO_ERR_CHANGED);
        return;
    }
    // A load to the file leaves the PC copy as it was.
    if (transfer.file) {
        finishTransfer(settings_.write(transfer.values) ? KIVO_TRANSFER_OK : KIVO_ERR_FILE_WRITE);
        return;
    }
    parameters_.replace(transfer.values, revision);
    finishTransfer(KIVO_TRANSFER_OK);
}

void Link::endRefusedSave(Transfer& transfer, const Frame& reply) {
    const uint8_t code = refusal(reply);
    // A refusal of three bytes names two parameters whose order is wrong, the lower one first.
    // Both must be known before their names are used; the pair is then packed into 16 bits, so
    // indexes 5 and 6 give 0x0506.
    if (reply.payload.size() == 3 && reply.payload[0] == protocol::kRefused) {
        const ParameterDefinition* lower = ParameterTable::find(reply.payload[1]);
        const ParameterDefinition* upper = ParameterTable::find(reply.payload[2]);
        if (lower != nullptr && upper != nullptr) {
            DebugLog::write(kEvent, "the module refused the set: %s (%d) must be below %s (%d)", lower->name,
                            transfer.values[reply.payload[1]], upper->name, transfer.values[reply.payload[2]]);
            snapshot_.refusedPair.store(static_cast<uint16_t>(reply.payload[1] << 8 | reply.payload[2]),
                                        std::memory_order_relaxed);
        }
    } else if (code != KIVO_ERR_MODULE_REFUSED) {
        DebugLog::write(kEvent, "the module answered the save: %s", resultWords(code));
    }
    // Frees the module's staged set at once instead of when it times out.
    if (transfer.token && code == KIVO_ERR_MODULE_REFUSED) exchange(protocol::kEndSave, {*transfer.token});
    finishTransfer(code);
}

void Link::finishTransfer(uint8_t code) {
    DebugLog::write(kEvent, "%s ended: %d (%s)", transferName(transfer_->load, transfer_->file), code,
                    resultWords(code));
    // The code goes in before the flag is lowered: once the flag is 0 the library may start
    // another transfer and clear this byte, and a late store would overwrite that. transfer_ is
    // reset last, as the lines above still read it.
    transferState(*transfer_).store(code, std::memory_order_relaxed);
    snapshot_.transfer.store(0, std::memory_order_release);
    transfer_.reset();
}

}  // namespace kivo
