// Work the caller's thread hands to the link thread.
#ifndef KIVO_REQUESTQUEUE_H
#define KIVO_REQUESTQUEUE_H

#include "parameters/ParameterTable.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

namespace kivo {

struct Request {
    enum class Kind { Load, Save, Command, RawCommand, Restart, RestartBootloader };

    Kind kind = Kind::Command;
    bool file = false;                 // Load: to the file; Save: from the file
    ParameterValues values{};          // Save from the PC copy: the copy at the start
    std::optional<uint32_t> revision;  // and the module's revision it was read at
    std::vector<uint8_t> bytes;        // Command: command and value; RawCommand: the bytes
};

class RequestQueue {
public:
    void post(Request request);
    std::deque<Request> takeAll();
    bool empty() const;

    // Returns when a request arrives, the queue is closed, or at the deadline.
    void waitUntil(std::chrono::steady_clock::time_point deadline);
    void close();
    bool closed() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Request> requests_;
    bool closed_ = false;
};

}  // namespace kivo

#endif
