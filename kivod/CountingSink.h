// Passes the recorder's records on to the history and counts the samples,
// for the status line: those waiting for the next commit and those stored.
#ifndef KIVO_COUNTINGSINK_H
#define KIVO_COUNTINGSINK_H

#include "RecordSink.h"

#include <cstdint>

namespace kivo {

class CountingSink : public RecordSink {
public:
    explicit CountingSink(RecordSink& target) : target_(target) {}

    void addSample(const ModuleSample& sample) override;
    void addEvent(const Event& event) override;
    void updateTrip(Trip& trip) override;

    // After a commit: the batch is stored (true) or was dropped (false).
    void committed(bool stored);
    int64_t stored() const { return stored_; }

private:
    RecordSink& target_;
    int64_t pending_ = 0;
    int64_t stored_ = 0;
};

} // namespace kivo

#endif
