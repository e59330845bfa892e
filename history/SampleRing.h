// A fixed number of the latest samples, oldest first: when full, each new
// one replaces the oldest. The memory is taken once, at the first sample.
#ifndef KIVO_SAMPLERING_H
#define KIVO_SAMPLERING_H

#include "HistoryRecords.h"

#include <cstddef>
#include <vector>

namespace kivo {

class SampleRing {
public:
    explicit SampleRing(size_t capacity);

    void push(const ModuleSample& sample);
    size_t size() const { return size_; }
    size_t capacity() const { return capacity_; }
    bool empty() const { return size_ == 0; }
    // i = 0 is the oldest kept.
    const ModuleSample& operator[](size_t i) const { return samples_[(head_ + i) % capacity_]; }
    // The index of the first sample at or after wallMs (size() if none), by
    // halving: the samples are in the order they came, which their wall
    // times follow unless the clock was set back.
    size_t lowerBound(int64_t wallMs) const;

private:
    size_t capacity_;
    std::vector<ModuleSample> samples_;
    size_t head_ = 0; // the oldest, once full
    size_t size_ = 0;
};

} // namespace kivo

#endif
