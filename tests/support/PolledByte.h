#pragma once

#include <cstddef>
#include <deque>
#include <vector>

namespace kivotest {

// A byte that a caller polls: queued values are handed out one per read, in
// order; once the queue is empty every read gets the steady value.
class PolledByte {
public:
    PolledByte() = default;
    explicit PolledByte(unsigned char steady);

    // Drops the queue; from now on every read gets `steady`.
    void set(unsigned char steady);
    // Replaces the queue with `queued`, followed by `steady` for good.
    void script(const std::vector<unsigned char>& queued, unsigned char steady);

    // One read: the next queued value, or the steady value.
    unsigned char next();

    unsigned char steady() const;
    // Queued values not yet read.
    std::size_t pending() const;

private:
    std::deque<unsigned char> queued_;
    unsigned char steady_ = 0;
};

} // namespace kivotest
