#include "engine/LinkRunner.h"

#include <algorithm>

namespace kivo {

LinkRunner::LinkRunner(Link& link, RequestQueue& requests, bool drivenClock)
    : link_(link), requests_(requests), driven_(drivenClock), start_(std::chrono::steady_clock::now()) {
    if (!driven_) thread_ = std::thread([this] { run(); });
}

LinkRunner::~LinkRunner() {
    requests_.close();
    if (thread_.joinable()) thread_.join();
}

int64_t LinkRunner::now() const {
    if (driven_) return drivenNow_;
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_).count();
}

bool LinkRunner::advance(int64_t ms) {
    if (!driven_ || ms < 0) return false;
    const int64_t target = drivenNow_ + ms;
    for (int64_t due = link_.nextDue(drivenNow_); due <= target; due = link_.nextDue(drivenNow_)) {
        drivenNow_ = std::max(drivenNow_, due);
        link_.step(drivenNow_);
    }
    drivenNow_ = target;
    return true;
}

void LinkRunner::run() {
    // The step after the close still handles what was posted before it, so a
    // command sent just before the library closes reaches the module.
    for (bool closing = false; !closing;) {
        closing = requests_.closed();
        link_.step(this->now());
        if (!closing) requests_.waitUntil(start_ + std::chrono::milliseconds(link_.nextDue(this->now())));
    }
}

}  // namespace kivo
