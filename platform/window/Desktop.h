// The screen as the programs see it: the work area (the primary screen
// without the panels that reserve room) and the desktop window, whose
// rectangle is the whole primary screen.
#pragma once

#include "WinTypes.h"

#include <QPoint>
#include <QRect>

constexpr UINT SPI_GETWORKAREA = 0x0030;
// WM_SETTINGCHANGE with this wParam: the work area has changed.
constexpr UINT SPI_SETWORKAREA = 0x002F;

// SPI_GETWORKAREA writes the work area to the RECT at `out`; false when no
// screen is known (or for any other action).
BOOL SystemParametersInfo(UINT action, UINT param, void* out, UINT winIni);
HWND GetDesktopWindow();

class QObject;

namespace platform {
// The rectangle of the primary screen; false when there is none.
bool DesktopRect(RECT* rect);
// From now on, for as long as `context` lives, every top-level window gets
// WM_SETTINGCHANGE with SPI_SETWORKAREA when the work area changes: a
// panel starts, moves, changes size or goes away.
void AnnounceWorkAreaChanges(QObject* context);

// Where a window of the given frame size goes to stand centred over its
// owner's frame, kept inside the work area.
QPoint CentredOver(const QRect& ownerFrame, QSize frameSize, const QRect& workArea);

// Where a menu of the given size opens at a point: right of and below the
// point, or left of it where the screen ends on the right and above it where
// the screen ends below, then kept on the screen.
QPoint MenuPosition(QPoint at, QSize menuSize, const QRect& screen);
} // namespace platform
