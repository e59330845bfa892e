#include "ObservingSink.h"

namespace kivo {

void ObservingSink::addSample(const ModuleSample& sample) { target_.addSample(sample); }

void ObservingSink::addEvent(const Event& event)
{
    target_.addEvent(event);
    for (RecordObserver* observer : observers_)
        observer->recorded(event);
}

void ObservingSink::updateTrip(Trip& trip)
{
    target_.updateTrip(trip);
    // The recorder stores an ended trip once, with its ending.
    if (trip.ending == TripEnd::Open)
        return;
    for (RecordObserver* observer : observers_)
        observer->tripEnded(trip);
}

} // namespace kivo
