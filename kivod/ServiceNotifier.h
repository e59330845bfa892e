// What kivod tells systemd about itself (sd_notify): ready, its status line,
// the watchdog's keep-alive and that it is stopping. Outside a
// notify-type service every call is a cheap no-op.
#ifndef KIVO_SERVICENOTIFIER_H
#define KIVO_SERVICENOTIFIER_H

#include <cstdint>
#include <string>

namespace kivo {

class ServiceNotifier {
public:
    ServiceNotifier();

    void ready(const std::string& status);
    // Sent only when the text changed.
    void status(const std::string& text);
    // Keeps the watchdog fed: sends WATCHDOG=1 when half its period has
    // passed since the last one. monoMs is the monotonic clock.
    void keepAlive(int64_t monoMs);
    void stopping();

private:
    std::string status_;
    int64_t watchdogHalfMs_ = 0; // 0: no watchdog
    int64_t lastKeepAliveMs_ = -1;
};

} // namespace kivo

#endif
