// Basic types of the Windows-shaped layer: the integer types, handles and
// geometry records the programs are written against.
#pragma once

#include <cstdint>

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = unsigned int;
using LONG = std::int32_t;
using BOOL = int;
using UINT_PTR = std::uintptr_t;
using LONG_PTR = std::intptr_t;
using WPARAM = UINT_PTR;
using LPARAM = LONG_PTR;
using LRESULT = LONG_PTR;
using COLORREF = DWORD;

constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

// A window handle points at the layer's record of one window.
struct HWND__;
using HWND = HWND__*;
// A device context handle points at the CDC that draws.
class CDC;
using HDC = CDC*;
// Declared without their contents so that this header needs no Qt; Resources.h defines both.
struct IconResource;
using HICON = const IconResource*;
struct BitmapResource;
using HBITMAP = BitmapResource*;
using HBRUSH = const void*;
using HCURSOR = const void*;

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

constexpr WORD LOWORD(UINT_PTR v) { return static_cast<WORD>(v & 0xFFFF); }
constexpr WORD HIWORD(UINT_PTR v) { return static_cast<WORD>((v >> 16) & 0xFFFF); }
// Each half is masked to 16 bits, so a larger value loses its top bits. MAKEWPARAM(1000, 0x0300)
// is 0x030003E8.
constexpr WPARAM MAKEWPARAM(UINT lo, UINT hi) { return static_cast<WPARAM>((lo & 0xFFFF) | ((hi & 0xFFFF) << 16)); }
constexpr LPARAM MAKELPARAM(UINT lo, UINT hi)
{
    // Passing through an unsigned 32-bit value keeps a high word of 0xFFFF from spreading into the
    // upper half of a 64-bit LPARAM: MAKELPARAM(5, 0xFFFF) is 0xFFFF0005.
    return static_cast<LPARAM>(static_cast<DWORD>((lo & 0xFFFF) | ((hi & 0xFFFF) << 16)));
}
// Signed coordinates packed into an LPARAM.
constexpr int GET_X_LPARAM(LPARAM lp) { return static_cast<short>(LOWORD(static_cast<UINT_PTR>(lp))); }
// The cast to short brings the sign back: a high word of 0xFFFF reads as -1. Coordinates outside
// -32768 to 32767 do not survive the packing.
constexpr int GET_Y_LPARAM(LPARAM lp) { return static_cast<short>(HIWORD(static_cast<UINT_PTR>(lp))); }

// Red sits in the lowest byte, so RGB(255, 128, 0) is 0x000080FF. Components are masked, not
// clamped: 256 becomes 0.
constexpr COLORREF RGB(int r, int g, int b)
{
    return static_cast<COLORREF>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int GetRValue(COLORREF c) { return c & 0xFF; }
constexpr int GetGValue(COLORREF c) { return (c >> 8) & 0xFF; }
constexpr int GetBValue(COLORREF c) { return (c >> 16) & 0xFF; }

struct POINT {
    LONG x = 0;
    LONG y = 0;
};
struct SIZE {
    LONG cx = 0;
    LONG cy = 0;
};
struct RECT {
    LONG left = 0;
    LONG top = 0;
    LONG right = 0;
    LONG bottom = 0;
};

class CPoint : public POINT {
public:
    CPoint() = default;
    CPoint(int x_, int y_)
    {
        x = x_;
        y = y_;
    }
    explicit CPoint(LPARAM lp)
    {
        x = GET_X_LPARAM(lp);
        y = GET_Y_LPARAM(lp);
    }
    bool operator==(const CPoint& o) const { return x == o.x && y == o.y; }
};

class CSize : public SIZE {
public:
    CSize() = default;
    CSize(int cx_, int cy_)
    {
        cx = cx_;
        cy = cy_;
    }
};

class CRect : public RECT {
public:
    CRect() = default;
    CRect(int l, int t, int r, int b)
    {
        left = l;
        top = t;
        right = r;
        bottom = b;
    }
    CRect(const RECT& r) : RECT(r) {}
    // The far edges are sums: (10, 20) with size (30, 40) gives right 40 and bottom 60.
    CRect(CPoint topLeft, CSize size) : CRect(topLeft.x, topLeft.y, topLeft.x + size.cx, topLeft.y + size.cy) {}
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    CPoint TopLeft() const { return {left, top}; }
    bool IsRectEmpty() const { return right <= left || bottom <= top; }
    // Right and bottom lie outside: a rectangle from 0 to 10 holds 9 but not 10, which makes Width
    // the number of pixels covered.
    bool PtInRect(POINT p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
    void OffsetRect(int dx, int dy)
    {
        left += dx;
        right += dx;
        top += dy;
        bottom += dy;
    }
    // Nothing stops the edges from crossing: taking 6 from both sides of a width of 10 leaves -2,
    // which IsRectEmpty reports as empty.
    void DeflateRect(int l, int t, int r, int b)
    {
        left += l;
        top += t;
        right -= r;
        bottom -= b;
    }
    // Negated arguments move each edge outwards, so the width grows by twice dx.
    void InflateRect(int dx, int dy) { DeflateRect(-dx, -dy, -dx, -dy); }
    bool operator==(const CRect& o) const
    {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
};

// The message a window procedure is handling (CWnd::GetCurrentMessage).
struct MSG {
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    DWORD time = 0;
    POINT pt;
};
