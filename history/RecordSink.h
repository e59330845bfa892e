// Where the recorder's records go: the history database, or a test's lists.
#ifndef KIVO_RECORDSINK_H
#define KIVO_RECORDSINK_H

#include "HistoryRecords.h"

namespace kivo {

class RecordSink {
public:
    virtual ~RecordSink() = default;
    // One a sample interval, only while a module is there.
    virtual void addSample(const ModuleSample& sample) = 0;
    virtual void addEvent(const Event& event) = 0;
    // Stores a new trip (and sets its id) or updates the one with its id; an
    // open trip is updated at most once a sample interval.
    virtual void updateTrip(Trip& trip) = 0;
};

} // namespace kivo

#endif
