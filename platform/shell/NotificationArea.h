// The notification area behind Shell_NotifyIcon. Where a StatusNotifierItem
// host runs at start (KDE Plasma, GNOME with its AppIndicator extension), the
// toolkit's tray icon as such an item; otherwise, on X11, our own icon window
// docked in the system tray (XEmbed); where no such tray exists, the
// toolkit's tray icon; with none of them, there is none and every call fails.
// KIVO_TRAY=sni or KIVO_TRAY=xembed forces the first or the second (for tests).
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
    // The window, while it lives.
    HWND Window() const;
};

class NotificationArea {
public:
    virtual ~NotificationArea() = default;

    virtual bool Add(const NOTIFYICONDATAA& data) = 0;
    virtual bool Modify(const NOTIFYICONDATAA& data) = 0;
    virtual bool Delete(const NOTIFYICONDATAA& data) = 0;
    // Whether the pointer's movement over an icon reaches its window.
    virtual bool ReportsHover() const { return true; }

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
