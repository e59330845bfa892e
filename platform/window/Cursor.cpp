/*
 * Keeps one current cursor for the whole process. AskCursor clears it, sends the window its
 * messages, and puts on the widget whatever cursor a handler left through SetCursor.
 */
#include "Cursor.h"

#include "WinApi.h"
#include "WindowRecord.h"

#include <QCursor>

#include <utility>

struct CursorResource {
    Qt::CursorShape shape;
};

namespace {

const CursorResource g_hand{Qt::PointingHandCursor};
HCURSOR g_current = nullptr;

} // namespace

HCURSOR LoadCursor(const void*, int id) { return id == IDC_HAND ? &g_hand : nullptr; }

HCURSOR SetCursor(HCURSOR cursor) { return std::exchange(g_current, cursor); }

namespace platform {

void AskCursor(HWND hWnd, LPARAM screenPoint, UINT mouseMessage)
{
    const auto hitCode = static_cast<UINT>(SendMessage(hWnd, WM_NCHITTEST, 0, screenPoint));
    // Cleared first, so a cursor chosen for another window is not taken for this one's answer.
    g_current = nullptr;
    const LRESULT handled =
        SendMessage(hWnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(hWnd), MAKELPARAM(hitCode, mouseMessage));
    // The handlers may have destroyed the window, so it is checked before its record is read.
    if (handled && g_current && IsLive(hWnd) && hWnd->widget)
        hWnd->widget->setCursor(static_cast<const CursorResource*>(g_current)->shape);
}

} // namespace platform
