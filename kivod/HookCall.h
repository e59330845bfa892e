// One run of a hook, as the hook runner hands it from the record loop to its
// own thread: the kind it runs for, the event, the trip a trip-end ended and
// how many events of that kind came without a run of their own before it.
#ifndef KIVO_HOOKCALL_H
#define KIVO_HOOKCALL_H

#include "HistoryRecords.h"

#include <cstdint>
#include <optional>
#include <string>

namespace kivo {

struct HookCall {
    std::string kind; // "ignition-off", "state=RUNNING", ...
    Event event;
    std::optional<Trip> trip; // trip-end only
    int64_t missed = 0;
};

} // namespace kivo

#endif
