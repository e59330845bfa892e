#include "HookSlot.h"

#include <utility>

namespace kivo {

std::optional<HookCall> HookSlot::offer(HookCall call)
{
    if (!running_) {
        running_ = true;
        return call;
    }
    if (pending_)
        missed_ += pending_->missed + 1;
    pending_ = std::move(call);
    return std::nullopt;
}

std::optional<HookCall> HookSlot::finished()
{
    if (!pending_) {
        running_ = false;
        return std::nullopt;
    }
    HookCall next = std::move(*pending_);
    pending_.reset();
    next.missed += missed_;
    missed_ = 0;
    return next;
}

HookSlot::Report HookSlot::judge(bool failed)
{
    const bool was = failing_;
    failing_ = failed;
    if (failed && !was)
        return Report::Failure;
    if (!failed && was)
        return Report::Recovery;
    return Report::None;
}

} // namespace kivo
