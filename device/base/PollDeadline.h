// Waiting on one file descriptor until a deadline, through interruptions:
// what every transport that talks over a descriptor needs.
#ifndef KIVO_POLLDEADLINE_H
#define KIVO_POLLDEADLINE_H

#include <chrono>

namespace kivo {

enum class PollResult {
    Ready,     // the events came
    HungUp,    // hang-up or an error on the descriptor, without the events
    TimedOut,  // the deadline passed
    Failed     // poll itself failed; errno says why
};

PollResult pollUntil(int fd, short events, std::chrono::steady_clock::time_point deadline);

}  // namespace kivo

#endif
