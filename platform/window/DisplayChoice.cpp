#include "DisplayChoice.h"

#include <QByteArray>
#include <QString>

#include <cstdio>

namespace platform {

void PrepareTrayProgramDisplay(const char* program)
{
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

} // namespace platform
