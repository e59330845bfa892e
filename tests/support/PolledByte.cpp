/*
 * Serves reads from a queue that runs out into a lasting steady value. Setting or scripting
 * discards whatever is still queued, and only next() uses values up; steady() and pending() just
 * look.
 */
#include "PolledByte.h"

namespace kivotest {

PolledByte::PolledByte(unsigned char steady) : steady_(steady) {}

void PolledByte::set(unsigned char steady)
{
    queued_.clear();
    steady_ = steady;
}

void PolledByte::script(const std::vector<unsigned char>& queued, unsigned char steady)
{
    queued_.assign(queued.begin(), queued.end());
    steady_ = steady;
}

unsigned char PolledByte::next()
{
    if (queued_.empty())
        return steady_;
    const unsigned char value = queued_.front();
    queued_.pop_front();
    return value;
}

unsigned char PolledByte::steady() const
{
    return steady_;
}

std::size_t PolledByte::pending() const
{
    return queued_.size();
}

} // namespace kivotest
