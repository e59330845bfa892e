/*
 * Turns the live state into a flat byte block of fixed size and back. Both directions walk the
 * fields in the same order with nothing in the bytes to mark them, so a field moved or added in
 * one must change in the other, and in the size.
 */
#include "protocol/LiveBlock.h"

#include "protocol/Protocol.h"

namespace kivo {
namespace {

// Mode and version, eight readings, timers, debug bytes, state, then both flag sets in one word: 3
// + 32 + 40 + 31 + 4 + 4 = 114.
constexpr std::size_t kEncodedSize = 3 + 4 * 8 + 4 * LiveBlock::kTimers + LiveBlock::kDebugBytes + 4 + 4;

}  // namespace

std::vector<uint8_t> LiveBlock::encode() const {
    std::vector<uint8_t> bytes{mode, versionMajor, versionMinor};
    bytes.reserve(kEncodedSize);
    for (int32_t reading : {vinMv, iinMa, voutMv, ioutMa, vignMv, poutMw, vthumpMv, temperatureMilliC}) {
        protocol::putInt32(bytes, reading);
    }
    for (int32_t timer : timers) protocol::putInt32(bytes, timer);
    bytes.insert(bytes.end(), debug.begin(), debug.end());
    protocol::putInt32(bytes, state);
    // Output flags take the upper half: input 0x0001 and output 0x0002 give 0x00020001.
    protocol::putInt32(bytes, static_cast<int32_t>(inputFlags | (static_cast<uint32_t>(outputFlags) << 16)));
    return bytes;
}

std::optional<LiveBlock> LiveBlock::decode(const std::vector<uint8_t>& bytes) {
    // Only an exact match will do, as the reads below check no bounds themselves.
    if (bytes.size() != kEncodedSize) return std::nullopt;
    LiveBlock block;
    const uint8_t* at = bytes.data();
    block.mode = at[0];
    block.versionMajor = at[1];
    block.versionMinor = at[2];
    at += 3;
    for (int32_t* reading : {&block.vinMv, &block.iinMa, &block.voutMv, &block.ioutMa, &block.vignMv, &block.poutMw,
                             &block.vthumpMv, &block.temperatureMilliC}) {
        *reading = protocol::getInt32(at);
        at += 4;
    }
    for (int32_t& timer : block.timers) {
        timer = protocol::getInt32(at);
        at += 4;
    }
    for (uint8_t& byte : block.debug) byte = *at++;
    block.state = protocol::getInt32(at);
    const auto flags = static_cast<uint32_t>(protocol::getInt32(at + 4));
    block.inputFlags = static_cast<uint16_t>(flags & 0xffff);
    block.outputFlags = static_cast<uint16_t>(flags >> 16);
    return block;
}

}  // namespace kivo
