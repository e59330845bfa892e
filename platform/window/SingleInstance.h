// One running copy of a program per user and display. The first copy holds a
// lock in the user's runtime folder, which the system releases however the
// process ends (a crashed copy blocks no later start), and listens on a
// socket beside it; a later start knocks there and ends. Needs no session bus.
#pragma once

namespace platform {

enum class InstanceClaim {
    First,      // this process is the running copy
    HandedOver, // another copy runs and was told of this start
    NoAnswer,   // another copy holds the lock but does not answer
};

// For a program whose application object exists, before its first window.
// As the first copy: from now on each later start of the program on this
// display reaches every top-level window as the registered message
// `startedAgain` (RegisterWindowMessage). Claimed once, later calls in the
// same process give First.
InstanceClaim ClaimSingleInstance(const char* program, const char* startedAgain);

} // namespace platform
