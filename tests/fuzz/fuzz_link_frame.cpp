// The link framing on an arbitrary byte stream fed in arbitrary pieces: no
// crash, every frame it yields encodes back to a frame that decodes the same,
// and a live-data payload decodes without reading past its end.
#include "protocol/FrameCodec.h"
#include "protocol/LiveBlock.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using namespace kivo;
    if (size == 0) return 0;
    const std::size_t piece = 1 + data[0] % 64;
    FrameCodec codec;
    for (std::size_t at = 1; at < size; at += piece) {
        codec.feed(data + at, std::min(piece, size - at));
        while (const std::optional<Frame> frame = codec.next()) {
            const std::vector<uint8_t> bytes = FrameCodec::encode(*frame);
            FrameCodec again;
            again.feed(bytes.data(), bytes.size());
            const std::optional<Frame> copy = again.next();
            if (!copy || copy->type != frame->type || copy->payload != frame->payload) std::abort();
            LiveBlock::decode(frame->payload);
        }
    }
    return 0;
}
