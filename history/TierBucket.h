// Rolls consecutive rows (samples or finer buckets) of one boot and one
// period into one coarser row: min and max of each reading, the average
// weighted by count, the last mode, state and flags.
#ifndef KIVO_TIERBUCKET_H
#define KIVO_TIERBUCKET_H

#include "TierRow.h"

#include <array>
#include <cstdint>

namespace kivo {

class TierBucket {
public:
    explicit TierBucket(int64_t periodMs);

    bool empty() const { return row_.count == 0; }
    // Whether the row falls in the bucket being filled: same boot and period.
    bool accepts(const TierRow& row) const;
    void add(const TierRow& row);
    // The rolled-up row (its wall time the period's start), and empty again.
    TierRow take();

    int64_t startMs() const { return row_.wallMs; }
    int64_t endMs() const { return row_.wallMs + periodMs_; }
    int64_t boot() const { return row_.boot; }
    int64_t lastId() const { return lastId_; }
    int64_t lastMonoMs() const { return lastMonoMs_; }

private:
    int64_t periodStart(int64_t wallMs) const;

    int64_t periodMs_;
    TierRow row_;
    std::array<int64_t, kReadingCount> sum_{};
    std::array<int64_t, kReadingCount> weight_{};
    int64_t lastId_ = 0;
    int64_t lastMonoMs_ = 0;
};

} // namespace kivo

#endif
