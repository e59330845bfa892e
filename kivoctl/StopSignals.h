// SIGINT and SIGTERM as the end of a job that runs until stopped (log,
// status --watch). Construct it before the device library is opened, so the
// library's thread inherits the blocked signals and only WaitUntil takes them.
#pragma once

#include <ctime>
#include <signal.h>

class StopSignals {
public:
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // Sleeps until the wall-clock deadline; true when a stop signal came first.
    bool WaitUntil(const timespec& deadline);

private:
    sigset_t m_signals{};
    sigset_t m_previous{};
};
