/*
 * Steers Qt to its X11 platform plugin through an environment variable, which Qt reads when the
 * application object is constructed.
 */
#include "DisplayChoice.h"

#include <QByteArray>
#include <QString>

#include <cstdio>

namespace platform {

void PreferX11(const char* program)
{
    // Either variable alone is enough to count as a Wayland session.
    const bool wayland =
        !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") || qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland");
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

} // namespace platform
