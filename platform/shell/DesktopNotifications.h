// Desktop notifications: short messages the desktop shows apart from any
// window (the freedesktop notification service on the session bus, which
// starts it on demand). Where there is none, the first notification says so
// once on stderr and the rest are dropped quietly. Tests install a recorder
// instead.
#pragma once

#include <memory>
#include <string>

namespace platform {

struct DesktopNotification {
    enum class Urgency : unsigned char { Low = 0, Normal = 1, Critical = 2 };

    // Single-byte (Latin-1) texts, as everywhere in the programs.
    std::string summary;
    std::string body;
    Urgency urgency = Urgency::Normal;
    // A notification replaces the one shown before with the same tag, so a
    // reconnection takes the place of the disconnection.
    std::string tag;
};

class DesktopNotifications {
public:
    virtual ~DesktopNotifications() = default;

    virtual void Show(const DesktopNotification& notification) = 0;

    // The process's notifications, chosen at first use.
    static DesktopNotifications& Current();
    // Replaces them; the previous ones are deleted.
    static void Install(std::unique_ptr<DesktopNotifications> notifications);
};

} // namespace platform
