// Layered windows. The colour key becomes the window's shape: the pixels a
// paint leaves in the key colour are cut out of it. The alpha becomes the
// window's opacity, which only a compositing manager shows; an alpha of 0
// also cuts the whole shape away, so the window vanishes (and lets clicks
// through) on any desktop while it stays a shown window.
#pragma once

#include "WinTypes.h"

class QImage;

constexpr DWORD LWA_COLORKEY = 0x00000001;
constexpr DWORD LWA_ALPHA = 0x00000002;

// Needs WS_EX_LAYERED in the window's extended style.
BOOL SetLayeredWindowAttributes(HWND hWnd, COLORREF key, BYTE alpha, DWORD flags);

namespace platform {

// For the paint of a window with a colour key: the handlers draw into a
// canvas (the window's face colour at first), which then goes to the
// window and gives it its shape.
bool HasColourKey(HWND hWnd);
QImage KeyedCanvas(HWND hWnd);
void FinishKeyedPaint(HWND hWnd, const QImage& canvas);

} // namespace platform
