/*
 * Answers queries about the primary screen's rectangles and tells top-level windows when the work
 * area may have changed. Queries read the screen afresh on each call and convert its rectangle to
 * a RECT, so nothing is cached. Screen signals all lead to one function, which sends
 * WM_SETTINGCHANGE to the top-level windows one after another.
 */
#include "Desktop.h"

#include "WinApi.h"
#include "WindowRecord.h"
#include "Wnd.h"

#include <QGuiApplication>
#include <QScreen>

#include <vector>

namespace {

// RECT edges on the right and bottom are exclusive, while QRect::right() is left + width - 1. A
// screen 1920 wide at 0 therefore gives right = 1920, not 1919.
bool toRect(const QRect& r, RECT* rect)
{
    *rect = {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    return true;
}

void announceWorkArea()
{
    // A handler may destroy windows; each one is looked up again before it is told.
    std::vector<std::uint64_t> serials;
    for (HWND top : platform::TopLevelWindows())
        serials.push_back(top->serial);
    for (const std::uint64_t serial : serials) {
        if (HWND hWnd = platform::FindLive(serial))
            ::SendMessage(hWnd, WM_SETTINGCHANGE, SPI_SETWORKAREA, 0);
    }
}

void watchScreen(QScreen* screen, QObject* context)
{
    QObject::connect(screen, &QScreen::availableGeometryChanged, context, announceWorkArea);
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

void AnnounceWorkAreaChanges(QObject* context)
{
    // Screens present now are connected here, later ones through screenAdded; the connections end
    // when context is destroyed.
    for (QScreen* screen : QGuiApplication::screens())
        watchScreen(screen, context);
    QObject::connect(qGuiApp, &QGuiApplication::screenAdded, context,
                     [context](QScreen* screen) { watchScreen(screen, context); });
    QObject::connect(qGuiApp, &QGuiApplication::primaryScreenChanged, context, announceWorkArea);
}

} // namespace platform
