// The arithmetic of the popup's placement: the docked corner, keeping the
// window on screen, and telling whether it sits docked. `limit` is the
// bottom-right corner the popup may reach (the work area's, or the
// desktop's when the work area is unknown); its lower bound is always the
// screen origin.
#pragma once

#include "WinTypes.h"

// Top-left corner of the popup docked in the work area's bottom-right corner.
CPoint DockedTopLeft(const CRect& workArea, const CRect& desktop, CSize size);
// Moves `rect` back within the limit, at the popup's size where it moves;
// true when anything changed.
bool ClampToLimit(CRect& rect, CPoint limit, CSize size);
// At, or beyond, the bottom-right corner.
bool IsDockedAt(const CRect& rect, CPoint limit, CSize size);
