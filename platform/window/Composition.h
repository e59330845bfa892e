// Whether the desktop composites its windows. On X11 only a compositing
// manager (the owner of the selection _NET_WM_CM_S<screen>) shows a
// window's opacity; without one a translucent window shows opaque.
#pragma once

#include "WinTypes.h"

using HRESULT = LONG;
constexpr HRESULT S_OK = 0;
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003);

// Posted to every top-level window when a compositing manager starts or stops.
constexpr UINT WM_DWMCOMPOSITIONCHANGED = 0x031E;

// Writes whether windows are composited now. From the first call on, the
// top-level windows are told of each change. Where there is no X display
// (offscreen), there is no desktop to fall short of: composited.
HRESULT DwmIsCompositionEnabled(BOOL* enabled);
