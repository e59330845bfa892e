// The embedded back end: the simulated module in this process, driven by
// the link's clock. Test control reaches the module through control(), under
// the same lock as the link's exchanges.
#ifndef KIVO_SIMTRANSPORT_H
#define KIVO_SIMTRANSPORT_H

#include "sim/SimModule.h"
#include "transport/Transport.h"

#include <atomic>
#include <mutex>

namespace kivo {

class SimTransport final : public Transport {
public:
    explicit SimTransport(const SimOptions& options);

    std::optional<std::vector<uint8_t>> exchange(const std::vector<uint8_t>& request, int64_t nowMs) override;
    std::string whyNoReply() const override { return failure_.load(std::memory_order_relaxed); }

    // Brings the module to nowMs first, so a change takes effect from then on.
    template <typename Change> void control(int64_t nowMs, Change change) {
        std::lock_guard lock(mutex_);
        module_.advanceTo(nowMs);
        change(module_);
    }

private:
    std::mutex mutex_;
    SimModule module_;
    std::atomic<const char*> failure_{""};
};

}  // namespace kivo

#endif
