// A car PC's day for the history benchmarks: samples every second on a
// driven clock, with a trip and its events now and then, handed to the
// writer as kivod does (a commit every 10 s, maintain every minute).
#ifndef KIVO_BENCH_SIMULATEDDRIVE_H
#define KIVO_BENCH_SIMULATEDDRIVE_H

#include "HistoryWriter.h"

#include <cstdint>

namespace kivo {

class SimulatedDrive {
public:
    SimulatedDrive(HistoryWriter& writer, const Instant& start);
    // Records this many seconds of samples.
    void run(int64_t seconds);
    const Instant& now() const { return now_; }

private:
    double noise(double spread);

    HistoryWriter& writer_;
    Instant now_;
    uint64_t seed_ = 42;
    int64_t second_ = 0;
    Trip trip_;
};

} // namespace kivo

#endif
