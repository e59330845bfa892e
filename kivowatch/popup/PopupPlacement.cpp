/*
 * Works out the docked corner and clamps a rectangle axis by axis, as pure arithmetic on the
 * rectangles handed in.
 */
#include "PopupPlacement.h"

namespace {

// One axis of the clamp: the near edge `low`, the far edge `high`.
bool ClampAxis(LONG& low, LONG& high, LONG limit, LONG extent)
{
    // With a limit of 1920 and an extent of 200, a low of 1800 becomes 1720 and high becomes 1920.
    if (low > limit - extent) {
        low = limit - extent;
        high = limit;
        return true;
    }
    if (low < 0) {
        low = 0;
        high = extent;
        return true;
    }
    return false;
}

} // namespace

CPoint DockedTopLeft(const CRect& workArea, const CRect& desktop, CSize size)
{
    int x = workArea.right - size.cx;
    // A work area narrower than the popup, such as an empty one, makes x negative; the desktop's
    // right edge then serves.
    if (x < 0)
        x = desktop.right - size.cx;
    int y = workArea.bottom - size.cy;
    if (y < 0)
        y = desktop.bottom - size.cy - 50;
    return {x, y};
}

bool ClampToLimit(CRect& rect, CPoint limit, CSize size)
{
    const CRect before = rect;
    ClampAxis(rect.left, rect.right, limit.x, size.cx);
    ClampAxis(rect.top, rect.bottom, limit.y, size.cy);
    return !(rect == before);
}

bool IsDockedAt(const CRect& rect, CPoint limit, CSize size)
{
    return rect.left >= limit.x - size.cx && rect.top >= limit.y - size.cy;
}
