#include "ServiceNotifier.h"

#include <systemd/sd-daemon.h>

namespace kivo {

ServiceNotifier::ServiceNotifier()
{
    uint64_t usec = 0;
    if (sd_watchdog_enabled(0, &usec) > 0)
        watchdogHalfMs_ = static_cast<int64_t>(usec / 2000);
}

void ServiceNotifier::ready(const std::string& status)
{
    status_ = status;
    sd_notify(0, ("READY=1\nSTATUS=" + status).c_str());
}

void ServiceNotifier::status(const std::string& text)
{
    if (text == status_)
        return;
    status_ = text;
    sd_notify(0, ("STATUS=" + text).c_str());
}

void ServiceNotifier::keepAlive(int64_t monoMs)
{
    if (watchdogHalfMs_ <= 0 || (lastKeepAliveMs_ >= 0 && monoMs - lastKeepAliveMs_ < watchdogHalfMs_))
        return;
    lastKeepAliveMs_ = monoMs;
    sd_notify(0, "WATCHDOG=1");
}

void ServiceNotifier::stopping() { sd_notify(0, "STOPPING=1"); }

} // namespace kivo
