// Messages of the link protocol (carried in FrameCodec frames). Every request
// gets one reply of the same type with kReplyBit set; a module that does not
// answer is gone.
//
//   Hello            ()                    -> (major, minor)
//   ReadLive         ()                    -> LiveBlock
//   ReadParameter    (index)               -> (status, value int32)
//   ReadRevision     ()                    -> (status, revision uint32)
//   BeginSave        ([revision uint32])   -> (status, token)
//   WriteParameter   (index, value int32[, token]) -> (status)   staged, see Commit
//   CommitParameters ([token])             -> (status[, revision uint32 | lower, upper])
//   EndSave          (token)               -> (status)   drops what the token staged
//   Command          (command, value)      -> (status)
//   RawCommand       (bytes...)            -> (status)
//   Restart          (0 normal, 1 bootloader) -> (status)
//
// The revision counts the commits of the stored set, so several programs can
// share a module: a save that names the revision its values were read at is
// refused with kChanged once another commit came between, instead of
// reverting it. Each BeginSave stages on a set of its own, named by its token;
// writes and a commit without a token use the one shared staged set, as
// before there were tokens. A commit of a set that contradicts itself is
// refused with the two parameters named, the lower one first. kBusy: the
// module cannot take this now (a restart while a save is staged, no free
// staged set).
//
// Frames between the library and the simulator service only (a module never
// sees them):
//   Control          (ModuleControl)       -> (status, text...)
//   NoModule reply   (why, text)           the service answers for a module that
//                                          does not (unplugged, in its bootloader)
//   Restarting reply ()                    the same for a module that restarts
//   Turned away      (reason)              sent by the service to a client it will
//                                          not serve, just before closing
#ifndef KIVO_PROTOCOL_H
#define KIVO_PROTOCOL_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kivo::protocol {

enum Type : uint8_t {
    kHello = 0x01,
    kReadLive = 0x02,
    kReadParameter = 0x03,
    kWriteParameter = 0x04,
    kCommitParameters = 0x05,
    kCommand = 0x06,
    kRawCommand = 0x07,
    kRestart = 0x08,
    kReadRevision = 0x09,
    kBeginSave = 0x0a,
    kEndSave = 0x0b,
    kControl = 0x10,
    kTurnedAway = 0x7d,
    kRestarting = 0x7e,
    kNoModule = 0x7f
};

constexpr uint8_t kReplyBit = 0x80;

enum Status : uint8_t { kOk = 0, kRefused = 1, kUnknown = 2, kBusy = 3, kChanged = 4 };

// Why the service turns a client away.
enum TurnedAwayReason : uint8_t { kServiceFull = 1, kOtherUser = 2 };

// For the debug trail; a reply has its request's name.
inline const char* typeName(uint8_t type) {
    switch (type & ~kReplyBit) {
    case kHello:
        return "Hello";
    case kReadLive:
        return "ReadLive";
    case kReadParameter:
        return "ReadParameter";
    case kWriteParameter:
        return "WriteParameter";
    case kCommitParameters:
        return "CommitParameters";
    case kCommand:
        return "Command";
    case kRawCommand:
        return "RawCommand";
    case kRestart:
        return "Restart";
    case kReadRevision:
        return "ReadRevision";
    case kBeginSave:
        return "BeginSave";
    case kEndSave:
        return "EndSave";
    case kControl:
        return "Control";
    case kRestarting:
        return "Restarting";
    case kNoModule:
        return "NoModule";
    case kTurnedAway:
        return "TurnedAway";
    default:
        return "an unknown type";
    }
}

inline void putInt32(std::vector<uint8_t>& bytes, int32_t value) {
    const auto raw = static_cast<uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<uint8_t>(raw >> shift));
}

inline void putUint32(std::vector<uint8_t>& bytes, uint32_t value) { putInt32(bytes, static_cast<int32_t>(value)); }

inline int32_t getInt32(const uint8_t* bytes) {
    uint32_t raw = 0;
    for (int i = 3; i >= 0; --i) raw = (raw << 8) | bytes[i];
    return static_cast<int32_t>(raw);
}

inline uint32_t getUint32(const uint8_t* bytes) { return static_cast<uint32_t>(getInt32(bytes)); }

}  // namespace kivo::protocol

#endif
