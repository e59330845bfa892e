// Framing of the link protocol between the link and a transport:
//   0xA5, type, length (2 bytes, little-endian), payload, CRC-8 of
//   type, length and payload (polynomial 0x07).
// The decoder takes a byte stream in any pieces, skips junk before a frame
// and drops frames with a bad length or checksum.
#ifndef KIVO_FRAMECODEC_H
#define KIVO_FRAMECODEC_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kivo {

struct Frame {
    uint8_t type = 0;
    std::vector<uint8_t> payload;
};

class FrameCodec {
public:
    static constexpr uint8_t kSync = 0xA5;
    static constexpr std::size_t kHeaderSize = 4;
    static constexpr std::size_t kMaxPayload = 512;

    // What next() threw away, by kind, for the debug trail.
    struct Dropped {
        std::size_t junkBytes = 0;   // before a sync byte
        std::size_t badLengths = 0;  // frames longer than kMaxPayload
        std::size_t badChecksums = 0;

        bool any() const { return junkBytes + badLengths + badChecksums > 0; }
        // "3 bytes of junk, 1 bad checksum"
        std::string describe() const;
    };

    // Payloads longer than kMaxPayload are cut to it.
    static std::vector<uint8_t> encode(const Frame& frame);

    void feed(const uint8_t* data, std::size_t size);
    // The next whole, valid frame, or nothing until more bytes arrive.
    std::optional<Frame> next();
    std::size_t buffered() const { return buffer_.size() - start_; }
    // Bytes thrown away so far: junk, bad lengths, bad checksums.
    std::size_t skipped() const { return skipped_; }
    // What was thrown away since the last call.
    Dropped takeDropped();

private:
    void discard(std::size_t count);

    std::vector<uint8_t> buffer_;
    std::size_t start_ = 0;
    std::size_t skipped_ = 0;
    Dropped dropped_;
};

}  // namespace kivo

#endif
