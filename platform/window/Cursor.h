// Mouse cursors: the system cursors by id, and SetCursor, which a window's
// WM_SETCURSOR handler calls to choose the cursor over that window.
#pragma once

#include "WinTypes.h"

constexpr int IDC_HAND = 32649;

// A system cursor, shared for the life of the process; null for an id the
// layer does not know. The instance is not used here.
HCURSOR LoadCursor(const void* instance, int id);
// Returns the cursor set before.
HCURSOR SetCursor(HCURSOR cursor);

namespace platform {

// Asks a window under the pointer for its cursor, as Windows does on mouse
// movement: WM_NCHITTEST, then WM_SETCURSOR. When the window reports it
// handled, the cursor it set stays over it.
void AskCursor(HWND hWnd, LPARAM screenPoint, UINT mouseMessage);

} // namespace platform
