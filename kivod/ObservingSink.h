// Passes the recorder's records on and tells the observers of each event
// and of each trip's ending.
#ifndef KIVO_OBSERVINGSINK_H
#define KIVO_OBSERVINGSINK_H

#include "RecordObserver.h"
#include "RecordSink.h"

#include <vector>

namespace kivo {

class ObservingSink : public RecordSink {
public:
    ObservingSink(RecordSink& target, const std::vector<RecordObserver*>& observers)
        : target_(target), observers_(observers)
    {
    }

    void addSample(const ModuleSample& sample) override;
    void addEvent(const Event& event) override;
    void updateTrip(Trip& trip) override;

private:
    RecordSink& target_;
    const std::vector<RecordObserver*>& observers_;
};

} // namespace kivo

#endif
