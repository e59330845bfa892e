#include "Desktop.h"

#include "WinApi.h"
#include "WindowRecord.h"
#include "Wnd.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <vector>

namespace {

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
    for (QScreen* screen : QGuiApplication::screens())
        watchScreen(screen, context);
    QObject::connect(qGuiApp, &QGuiApplication::screenAdded, context,
                     [context](QScreen* screen) { watchScreen(screen, context); });
    QObject::connect(qGuiApp, &QGuiApplication::primaryScreenChanged, context, announceWorkArea);
}

namespace {

// The start of a span of the given length moved so the span lies within
// [low, high); a span longer than that starts at low.
int keepWithin(int start, int length, int low, int high) { return std::max(low, std::min(start, high - length)); }

} // namespace

QPoint CentredOver(const QRect& ownerFrame, QSize frameSize, const QRect& workArea)
{
    const int x = ownerFrame.left() + (ownerFrame.width() - frameSize.width()) / 2;
    const int y = ownerFrame.top() + (ownerFrame.height() - frameSize.height()) / 2;
    return {keepWithin(x, frameSize.width(), workArea.left(), workArea.left() + workArea.width()),
            keepWithin(y, frameSize.height(), workArea.top(), workArea.top() + workArea.height())};
}

QPoint MenuPosition(QPoint at, QSize menuSize, const QRect& screen)
{
    const int right = screen.left() + screen.width();
    const int bottom = screen.top() + screen.height();
    const int x = at.x() + menuSize.width() > right ? at.x() - menuSize.width() : at.x();
    const int y = at.y() + menuSize.height() > bottom ? at.y() - menuSize.height() : at.y();
    return {keepWithin(x, menuSize.width(), screen.left(), right),
            keepWithin(y, menuSize.height(), screen.top(), bottom)};
}

} // namespace platform
