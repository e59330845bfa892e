#include "MqttOutbox.h"

namespace kivo {

bool MqttOutbox::push(MqttRecord record)
{
    const bool full = waiting_.size() >= capacity_;
    if (full) {
        waiting_.pop_front();
        ++dropped_;
    }
    waiting_.push_back(std::move(record));
    return !full;
}

std::optional<MqttOutbox::Handout> MqttOutbox::take()
{
    if (held_ || waiting_.empty())
        return std::nullopt;
    Handout out{std::move(waiting_.front()), dropped_};
    waiting_.pop_front();
    dropped_ = 0;
    held_ = true;
    heldMid_.reset();
    return out;
}

void MqttOutbox::handed(int mid) { heldMid_ = mid; }

void MqttOutbox::refused()
{
    held_ = false;
    heldMid_.reset();
}

bool MqttOutbox::acknowledged(int mid)
{
    if (!held_ || heldMid_ != mid)
        return false;
    held_ = false;
    heldMid_.reset();
    return true;
}

} // namespace kivo
