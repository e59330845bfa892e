/*
 * Builds checksummed frames and finds them again in a byte stream. feed appends to a buffer and
 * next takes from its front, with start_ marking how much is used up; call next until it returns
 * nothing, since one feed may complete several frames. Of the two tallies, skipped_ only grows,
 * while dropped_ sorts the losses by kind until takeDropped empties it.
 */
#include "protocol/FrameCodec.h"

#include <algorithm>
#include <utility>

namespace kivo {
namespace {

// Works from the top bit down, with a start value of 0 and no final inversion; both ends must
// agree on this.
uint8_t crc8(const uint8_t* data, std::size_t size) {
    uint8_t crc = 0;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) {
            crc = static_cast<uint8_t>((crc & 0x80) ? (crc << 1) ^ 0x07 : crc << 1);
        }
    }
    return crc;
}

}  // namespace

std::vector<uint8_t> FrameCodec::encode(const Frame& frame) {
    const std::size_t size = std::min(frame.payload.size(), kMaxPayload);
    std::vector<uint8_t> bytes;
    bytes.reserve(kHeaderSize + size + 1);
    bytes.push_back(kSync);
    bytes.push_back(frame.type);
    bytes.push_back(static_cast<uint8_t>(size & 0xff));
    bytes.push_back(static_cast<uint8_t>(size >> 8));
    bytes.insert(bytes.end(), frame.payload.begin(), frame.payload.begin() + static_cast<std::ptrdiff_t>(size));
    // Starts after the sync byte, as the check in next does.
    bytes.push_back(crc8(bytes.data() + 1, bytes.size() - 1));
    return bytes;
}

void FrameCodec::feed(const uint8_t* data, std::size_t size) {
    if (start_ > 0 && start_ == buffer_.size()) {
        buffer_.clear();
        start_ = 0;
    }
    buffer_.insert(buffer_.end(), data, data + size);
}

void FrameCodec::discard(std::size_t count) {
    start_ += count;
    // Erasing moves the remaining bytes, so it waits until the buffer is used up or more than 2064
    // consumed bytes sit in front.
    if (start_ >= buffer_.size() || start_ > 4 * (kMaxPayload + kHeaderSize)) {
        buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(start_));
        start_ = 0;
    }
}

std::optional<Frame> FrameCodec::next() {
    for (;;) {
        const auto begin = buffer_.begin() + static_cast<std::ptrdiff_t>(start_);
        const auto sync = std::find(begin, buffer_.end(), kSync);
        skipped_ += static_cast<std::size_t>(sync - begin);
        dropped_.junkBytes += static_cast<std::size_t>(sync - begin);
        discard(static_cast<std::size_t>(sync - begin));
        if (buffered() < kHeaderSize) return std::nullopt;

        const uint8_t* head = buffer_.data() + start_;
        // Low byte first: 0x2C 0x01 gives 300.
        const std::size_t size = head[2] | (static_cast<std::size_t>(head[3]) << 8);
        if (size > kMaxPayload) {
            ++skipped_;
            ++dropped_.badLengths;
            // Gives up the sync byte alone, as 0xA5 may be ordinary data and a real frame may
            // begin within the bytes that follow.
            discard(1);
            continue;
        }
        // The checksum is not judged until its byte is in; the partial frame stays buffered for
        // the next feed.
        if (buffered() < kHeaderSize + size + 1) return std::nullopt;
        if (crc8(head + 1, kHeaderSize - 1 + size) != head[kHeaderSize + size]) {
            ++skipped_;
            ++dropped_.badChecksums;
            discard(1);
            continue;
        }
        Frame frame;
        frame.type = head[1];
        // Copied before discard, which may erase from the buffer and leave head dangling.
        frame.payload.assign(head + kHeaderSize, head + kHeaderSize + size);
        discard(kHeaderSize + size + 1);
        return frame;
    }
}

FrameCodec::Dropped FrameCodec::takeDropped() { return std::exchange(dropped_, {}); }

std::string FrameCodec::Dropped::describe() const {
    std::string text;
    const auto add = [&text](std::size_t count, const char* what) {
        if (count == 0) return;
        text += (text.empty() ? "" : ", ") + std::to_string(count) + what;
    };
    add(junkBytes, junkBytes == 1 ? " byte of junk" : " bytes of junk");
    add(badLengths, badLengths == 1 ? " bad length" : " bad lengths");
    add(badChecksums, badChecksums == 1 ? " bad checksum" : " bad checksums");
    return text;
}

}  // namespace kivo
