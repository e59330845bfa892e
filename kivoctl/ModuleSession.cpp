#include "ModuleSession.h"

#include "StopSignals.h"
#include "kivo/kivolib.h"

#include <chrono>
#include <thread>

namespace {

// Quick enough that a status read right after the wait is fresh.
constexpr int kRefreshMs = 100;
constexpr auto kModuleWait = std::chrono::seconds(3);
constexpr auto kPollStep = std::chrono::milliseconds(10);

} // namespace

ModuleSession::ModuleSession() { kivoOpenDeviceHandler(kRefreshMs); }

ModuleSession::~ModuleSession() { kivoCloseDeviceHandler(); }

bool ModuleSession::WaitForModule()
{
    const auto deadline = std::chrono::steady_clock::now() + kModuleWait;
    while (isKIVOConnected() == KIVO_DISCONNECTED) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(kPollStep);
    }
    return true;
}

bool ModuleSession::WaitForModule(StopSignals& stop)
{
    while (isKIVOConnected() == KIVO_DISCONNECTED) {
        timespec next{};
        clock_gettime(CLOCK_REALTIME, &next);
        next.tv_nsec += std::chrono::nanoseconds(kPollStep).count();
        if (next.tv_nsec >= 1'000'000'000) {
            next.tv_sec += 1;
            next.tv_nsec -= 1'000'000'000;
        }
        if (stop.WaitUntil(next))
            return false;
    }
    return true;
}
