#include "StopSignals.h"

#include <cerrno>

StopSignals::StopSignals()
{
    sigemptyset(&m_signals);
    sigaddset(&m_signals, SIGINT);
    sigaddset(&m_signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &m_signals, &m_previous);
}

StopSignals::~StopSignals() { pthread_sigmask(SIG_SETMASK, &m_previous, nullptr); }

bool StopSignals::WaitUntil(const timespec& deadline)
{
    for (;;) {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        if (now.tv_sec > deadline.tv_sec || (now.tv_sec == deadline.tv_sec && now.tv_nsec >= deadline.tv_nsec)) {
            const timespec pending{0, 0};
            return sigtimedwait(&m_signals, nullptr, &pending) > 0;
        }
        timespec left{deadline.tv_sec - now.tv_sec, deadline.tv_nsec - now.tv_nsec};
        if (left.tv_nsec < 0) {
            left.tv_sec -= 1;
            left.tv_nsec += 1'000'000'000;
        }
        // Waits in slices of at most a second, so a clock set back or forward
        // moves the deadline with it.
        if (left.tv_sec >= 1) {
            left.tv_sec = 1;
            left.tv_nsec = 0;
        }
        if (sigtimedwait(&m_signals, nullptr, &left) > 0)
            return true;
        if (errno != EAGAIN && errno != EINTR)
            return false;
    }
}
