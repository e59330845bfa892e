#include "CountingSink.h"

namespace kivo {

void CountingSink::addSample(const ModuleSample& sample)
{
    target_.addSample(sample);
    ++pending_;
}

void CountingSink::addEvent(const Event& event) { target_.addEvent(event); }

void CountingSink::updateTrip(Trip& trip) { target_.updateTrip(trip); }

void CountingSink::committed(bool stored)
{
    if (stored)
        stored_ += pending_;
    pending_ = 0;
}

} // namespace kivo
