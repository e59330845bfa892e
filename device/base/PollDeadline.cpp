/*
 * Waits for events on one descriptor up to a fixed point in time.
 */
#include "base/PollDeadline.h"

#include <cerrno>
#include <poll.h>

namespace kivo {

PollResult pollUntil(int fd, short events, std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        // Worked out again on each pass, so interruptions by signals do not lengthen the wait.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        pollfd entry{fd, events, 0};
        // A passed deadline still looks once, so what is there already counts.
        const int ready = ::poll(&entry, 1, left > 0 ? static_cast<int>(left) : 0);
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) return PollResult::Failed;
        if (ready == 0) return PollResult::TimedOut;
        // poll also reports errors and hang-ups that were not asked for.
        return (entry.revents & events) != 0 ? PollResult::Ready : PollResult::HungUp;
    }
}

}  // namespace kivo
