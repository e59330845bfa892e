// The notification area behind Shell_NotifyIcon. On X11 it is our own icon
// window docked in the system tray (XEmbed); where no such tray exists, the
// toolkit's tray icon; with neither, there is none and every call fails.
// Tests install a recorder instead.
#pragma once

#include "ShellApi.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

namespace platform {

// Where an icon's mouse messages go: its window (by serial, so a message
// for a window that went away is dropped) and callback message.
struct NotifyIconTarget {
    std::uint64_t windowSerial = 0;
    UINT id = 0;
    UINT callbackMessage = 0; // 0: no callback

    // Queues the callback message, as the shell does.
    void Post(UINT mouseMessage) const;
};

class NotificationArea {
public:
    virtual ~NotificationArea() = default;

    virtual bool Add(const NOTIFYICONDATAA& data) = 0;
    virtual bool Modify(const NOTIFYICONDATAA& data) = 0;
    virtual bool Delete(const NOTIFYICONDATAA& data) = 0;

    // The process's notification area, chosen at first use. It lives as
    // long as the process.
    static NotificationArea& Current();
    // Replaces it; the previous one is deleted.
    static void Install(std::unique_ptr<NotificationArea> area);

protected:
    // An icon is known by its window and id.
    using IconKey = std::pair<std::uint64_t, UINT>;
    static IconKey KeyOf(const NOTIFYICONDATAA& data);
    // What a record says about its icon's window and callback.
    static NotifyIconTarget TargetOf(const NOTIFYICONDATAA& data);
    static std::string TipOf(const NOTIFYICONDATAA& data);
};

} // namespace platform
