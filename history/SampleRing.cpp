#include "SampleRing.h"

#include <algorithm>

namespace kivo {

SampleRing::SampleRing(size_t capacity) : capacity_(std::max<size_t>(capacity, 1)) {}

void SampleRing::push(const ModuleSample& sample)
{
    if (samples_.empty())
        samples_.reserve(capacity_);
    if (samples_.size() < capacity_) {
        samples_.push_back(sample);
        ++size_;
        return;
    }
    samples_[head_] = sample;
    head_ = (head_ + 1) % capacity_;
}

size_t SampleRing::lowerBound(int64_t wallMs) const
{
    size_t low = 0;
    size_t high = size_;
    while (low < high) {
        const size_t middle = low + (high - low) / 2;
        if ((*this)[middle].at.wallMs < wallMs)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

} // namespace kivo
