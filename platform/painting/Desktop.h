// The screen as the programs see it: the work area (the primary screen
// without the panels that reserve room) and the desktop window, whose
// rectangle is the whole primary screen.
#pragma once

#include "WinTypes.h"

constexpr UINT SPI_GETWORKAREA = 0x0030;

// SPI_GETWORKAREA writes the work area to the RECT at `out`; false when no
// screen is known (or for any other action).
BOOL SystemParametersInfo(UINT action, UINT param, void* out, UINT winIni);
HWND GetDesktopWindow();

namespace platform {
// The rectangle of the primary screen; false when there is none.
bool DesktopRect(RECT* rect);
} // namespace platform
