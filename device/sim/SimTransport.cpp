/*
 * Answers the link from a module simulated in this process. A request is decoded before the lock
 * is taken, then the module is advanced to nowMs and handles the frame under it.
 */
#include "sim/SimTransport.h"

namespace kivo {

SimTransport::SimTransport(const SimOptions& options) : module_(options) {}

std::optional<std::vector<uint8_t>> SimTransport::exchange(const std::vector<uint8_t>& request, int64_t nowMs) {
    FrameCodec codec;
    codec.feed(request.data(), request.size());
    const std::optional<Frame> frame = codec.next();
    if (!frame) return std::nullopt;

    std::lock_guard lock(mutex_);
    module_.advanceTo(nowMs);
    const std::optional<Frame> reply = module_.handle(*frame);
    if (!reply) {
        // Holds a bare pointer, so the text must outlive this call.
        failure_.store(module_.whySilent(), std::memory_order_relaxed);
        return std::nullopt;
    }
    failure_.store("", std::memory_order_relaxed);
    return FrameCodec::encode(*reply);
}

}  // namespace kivo
