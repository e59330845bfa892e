/*
 * Settles the display through environment variables before the toolkit starts, then checks that
 * one can be reached. PrepareTrayProgramDisplay may set QT_QPA_PLATFORM, which DisplayFound reads,
 * so a program using both calls it first.
 */
#include "DisplayChoice.h"

#include <QByteArray>
#include <QString>

#include <xcb/xcb.h>

#include <cstdio>

namespace platform {

void PrepareTrayProgramDisplay(const char* program)
{
    // A value that is already set is kept.
    if (qEnvironmentVariableIsEmpty("QT_XCB_NO_MITSHM"))
        qputenv("QT_XCB_NO_MITSHM", QByteArrayLiteral("1"));
    const bool wayland = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
                         qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland");
    if (!wayland || !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return;
    if (!qEnvironmentVariableIsEmpty("DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("xcb"));
        return;
    }
    std::fprintf(stderr,
                 "%s: no XWayland in this Wayland session; the popup cannot place itself and opens only "
                 "from the icon's click\n",
                 program);
}

bool DisplayFound(const char* program)
{
    const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM");
    // An unset platform allows both systems, and a list such as "wayland;xcb" matches both. A name
    // that matches neither, such as "offscreen", needs no display.
    const bool x11 = platform.isEmpty() || platform.contains(QLatin1String("xcb"));
    const bool wayland = platform.isEmpty() || platform.contains(QLatin1String("wayland"));
    if (!x11 && !wayland)
        return true;
    // For Wayland the variable alone is enough; the X server further down is really connected to.
    if (wayland && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return true;
    if (!x11 || qEnvironmentVariableIsEmpty("DISPLAY")) {
        const char* unset = !x11      ? "WAYLAND_DISPLAY is"
                            : wayland ? "neither DISPLAY nor WAYLAND_DISPLAY is"
                                      : "DISPLAY is";
        std::fprintf(stderr, "%s: no display found (%s set)\n", program, unset);
        return false;
    }
    int screen = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screen);
    // xcb_connect does not return null on failure: the error shows in the connection's state, and
    // even a failed connection must be disconnected to free it.
    const bool answered = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    if (!answered)
        std::fprintf(stderr, "%s: no display found (cannot connect to the X display \"%s\")\n", program,
                     qEnvironmentVariable("DISPLAY").toLocal8Bit().constData());
    return answered;
}

} // namespace platform
