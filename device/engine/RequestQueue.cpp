/*
 * Requests pass between threads under one mutex: post() and close() change the state and wake a
 * waiter, and takeAll() drains the queue in one go.
 */
#include "engine/RequestQueue.h"

#include <utility>

namespace kivo {

void RequestQueue::post(Request request) {
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(std::move(request));
    }
    changed_.notify_one();
}

std::deque<Request> RequestQueue::takeAll() {
    std::lock_guard lock(mutex_);
    // Swapping in an empty deque hands each request out once, in posting order.
    return std::exchange(requests_, {});
}

bool RequestQueue::empty() const {
    std::lock_guard lock(mutex_);
    return requests_.empty();
}

void RequestQueue::waitUntil(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    // The condition is tested before sleeping, so an earlier post or close isn't missed.
    changed_.wait_until(lock, deadline, [this] { return closed_ || !requests_.empty(); });
}

void RequestQueue::close() {
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
    }
    changed_.notify_one();
}

bool RequestQueue::closed() const {
    std::lock_guard lock(mutex_);
    return closed_;
}

}  // namespace kivo
