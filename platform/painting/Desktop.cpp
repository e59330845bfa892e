#include "Desktop.h"

#include "WindowRecord.h"
#include "Wnd.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

bool toRect(const QRect& r, RECT* rect)
{
    *rect = {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    return true;
}

} // namespace

BOOL SystemParametersInfo(UINT action, UINT, void* out, UINT)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (action != SPI_GETWORKAREA || !out || !screen)
        return FALSE;
    return toRect(screen->availableGeometry(), static_cast<RECT*>(out));
}

HWND GetDesktopWindow()
{
    // A record without a widget: only its rectangle is ever asked for.
    static HWND__ desktop;
    return &desktop;
}

namespace platform {

bool DesktopRect(RECT* rect)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen && rect && toRect(screen->geometry(), rect);
}

} // namespace platform
