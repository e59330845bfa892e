/*
 * Connects to the session bus only after finding a sign that one exists, and returns none when
 * that check or the connection fails.
 */
#include "SessionBus.h"

#include <QDBusConnection>
#include <QFileInfo>

namespace platform {

std::optional<QDBusConnection> SessionBus()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // Either a non-empty address variable or an existing socket is enough.
    const bool named = !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") ||
                       (!runtime.isEmpty() && QFileInfo(runtime + QStringLiteral("/bus")).exists());
    if (!named)
        return std::nullopt;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return std::nullopt;
    return bus;
}

} // namespace platform
