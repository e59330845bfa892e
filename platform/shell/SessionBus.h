// The user's session bus, for the desktop's services (notifications, the
// StatusNotifierItem tray).
#pragma once

#include <optional>

class QDBusConnection;

namespace platform {

// The session bus when the environment names one (or the usual runtime
// socket exists); none otherwise. Without this check the D-Bus library would
// start a bus of its own for a program that finds none.
std::optional<QDBusConnection> SessionBus();

} // namespace platform
