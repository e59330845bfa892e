// What a top-level window tells the desktop's window manager and panels
// beyond what the toolkit sets by itself: whether it has a taskbar button.
// A window has one when it asks for it (WS_EX_APPWINDOW), or when it is
// neither a tool window nor owned by another window; every other window
// carries the EWMH skip-taskbar and skip-pager states. Internal to the layer.
#pragma once

#include "WinTypes.h"

namespace platform {

bool HasTaskbarButton(DWORD exStyle, bool owned);

// Brings the window's skip states in line with its extended style and owner:
// on the unmapped window before the toolkit maps it, through the window
// manager once it is mapped. Does nothing for child windows or off X11.
void UpdateTaskbarEntry(HWND hWnd);

} // namespace platform
