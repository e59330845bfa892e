// Runs the link: on a thread of its own in real time, or, with the driven
// clock, only when a test advances the clock (synchronously, on the test's
// thread, so the results are deterministic).
#ifndef KIVO_LINKRUNNER_H
#define KIVO_LINKRUNNER_H

#include "engine/Link.h"
#include "engine/RequestQueue.h"

#include <chrono>
#include <cstdint>
#include <thread>

namespace kivo {

class LinkRunner {
public:
    LinkRunner(Link& link, RequestQueue& requests, bool drivenClock);
    ~LinkRunner();
    LinkRunner(const LinkRunner&) = delete;
    LinkRunner& operator=(const LinkRunner&) = delete;

    int64_t now() const;
    // Driven clock only: runs every step that falls due within ms.
    bool advance(int64_t ms);

private:
    void run();

    Link& link_;
    RequestQueue& requests_;
    const bool driven_;
    const std::chrono::steady_clock::time_point start_;
    int64_t drivenNow_ = 0;
    std::thread thread_;
};

}  // namespace kivo

#endif
