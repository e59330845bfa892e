#include "TierBucket.h"

#include <algorithm>
#include <cmath>

namespace kivo {

TierBucket::TierBucket(int64_t periodMs) : periodMs_(periodMs) { row_.count = 0; }

int64_t TierBucket::periodStart(int64_t wallMs) const
{
    const int64_t quotient = wallMs / periodMs_;
    return (wallMs % periodMs_ < 0 ? quotient - 1 : quotient) * periodMs_;
}

bool TierBucket::accepts(const TierRow& row) const
{
    return empty() || (row.boot == row_.boot && periodStart(row.wallMs) == row_.wallMs);
}

void TierBucket::add(const TierRow& row)
{
    if (empty()) {
        row_ = TierRow{};
        row_.count = 0;
        row_.wallMs = periodStart(row.wallMs);
        row_.monoMs = row.monoMs;
        row_.boot = row.boot;
        sum_ = {};
        weight_ = {};
    }
    row_.count += row.count;
    row_.mode = row.mode;
    row_.state = row.state;
    row_.inputFlags = row.inputFlags;
    row_.outputFlags = row.outputFlags;
    for (size_t i = 0; i < kReadingCount; ++i) {
        if (row.min[i])
            row_.min[i] = row_.min[i] ? std::min(*row_.min[i], *row.min[i]) : *row.min[i];
        if (row.max[i])
            row_.max[i] = row_.max[i] ? std::max(*row_.max[i], *row.max[i]) : *row.max[i];
        if (row.avg[i]) {
            sum_[i] += *row.avg[i] * row.count;
            weight_[i] += row.count;
        }
    }
    lastId_ = row.id;
    lastMonoMs_ = row.monoMs;
}

TierRow TierBucket::take()
{
    TierRow done = row_;
    for (size_t i = 0; i < kReadingCount; ++i) {
        if (weight_[i] > 0)
            done.avg[i] = std::llround(static_cast<double>(sum_[i]) / static_cast<double>(weight_[i]));
    }
    row_ = TierRow{};
    row_.count = 0;
    return done;
}

} // namespace kivo
