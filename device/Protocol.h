// Messages of the link protocol (carried in FrameCodec frames). Every request
// gets one reply of the same type with kReplyBit set; a module that does not
// answer is gone.
//
//   Hello            ()                    -> (major, minor)
//   ReadLive         ()                    -> LiveBlock
//   ReadParameter    (index)               -> (status, value int32)
//   WriteParameter   (index, value int32)  -> (status)   staged, see Commit
//   CommitParameters ()                    -> (status)   staged set becomes the stored set
//   Command          (command, value)      -> (status)
//   RawCommand       (bytes...)            -> (status)
//   Restart          (0 normal, 1 bootloader) -> (status)
//
// Frames between the library and the simulator service only (a module never
// sees them):
//   Control          (ModuleControl)       -> (status, text...)
//   NoModule reply   (why, text)           the service answers for a module that
//                                          does not (unplugged, rebooting)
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
    kControl = 0x10,
    kTurnedAway = 0x7e,
    kNoModule = 0x7f
};

constexpr uint8_t kReplyBit = 0x80;

enum Status : uint8_t { kOk = 0, kRefused = 1, kUnknown = 2 };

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
    case kControl:
        return "Control";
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

inline int32_t getInt32(const uint8_t* bytes) {
    uint32_t raw = 0;
    for (int i = 3; i >= 0; --i) raw = (raw << 8) | bytes[i];
    return static_cast<int32_t>(raw);
}

}  // namespace kivo::protocol

#endif
