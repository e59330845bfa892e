// CDC: a drawing context over a QPainter, with the drawing state (colours,
// background mode, text alignment, selected font) kept as Windows keeps it.
#pragma once

#include "WinTypes.h"

#include <QColor>

#include <memory>
#include <string>
#include <vector>

class CBrush;
class CFont;
class CPen;
class QPainter;

constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;
constexpr UINT TA_LEFT = 0;
constexpr UINT TA_TOP = 0;
constexpr UINT TA_RIGHT = 2;
constexpr UINT TA_CENTER = 6;
constexpr DWORD SRCCOPY = 0x00CC0020;

// Stock drawing objects.
using HGDIOBJ = const void*;
constexpr int NULL_BRUSH = 5;
// NULL_BRUSH paints nothing, so what lies behind shows through.
HGDIOBJ GetStockObject(int object);

// DrawText formats. Mnemonic prefixes ("&") are never processed.
constexpr UINT DT_LEFT = 0x0000;
constexpr UINT DT_CENTER = 0x0001;
constexpr UINT DT_RIGHT = 0x0002;
constexpr UINT DT_VCENTER = 0x0004;
constexpr UINT DT_SINGLELINE = 0x0020;
constexpr UINT DT_NOCLIP = 0x0100;
constexpr UINT DT_NOPREFIX = 0x0800;
constexpr UINT DT_END_ELLIPSIS = 0x8000;

// Kinds of clipping region.
constexpr int NULLREGION = 1;
constexpr int SIMPLEREGION = 2;

// System colours.
constexpr int COLOR_HIGHLIGHT = 13;
constexpr int COLOR_HIGHLIGHTTEXT = 14;
// The toolkit's palette colour standing for a system colour.
COLORREF GetSysColor(int index);

class CDC {
public:
    CDC() = default;
    // Draws on the window during its paint event; the painter opens on first use.
    explicit CDC(HWND paintWindow);
    // Draws with a painter owned elsewhere.
    explicit CDC(QPainter* painter);
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;
    virtual ~CDC();

    HDC GetSafeHdc() { return this; }
    // The painter behind the context; null when there is nothing to draw on.
    QPainter* Painter();

    int SaveDC();
    BOOL RestoreDC(int saved);
    COLORREF SetTextColor(COLORREF color);
    COLORREF GetTextColor() const { return m_textColor; }
    COLORREF SetBkColor(COLORREF color);
    int SetBkMode(int mode);
    UINT SetTextAlign(UINT align);
    CFont* SelectObject(CFont* font);
    CFont* GetCurrentFont() const { return m_font; }

    void FillSolidRect(const RECT* rect, COLORREF color);
    BOOL TextOut(int x, int y, const std::string& text);
    CSize GetTextExtent(const std::string& text);
    BOOL DrawIcon(int x, int y, HICON icon);

    CPen* SelectObject(CPen* pen);
    CPoint MoveTo(int x, int y);
    // A line from the current position up to, not including, the point.
    BOOL LineTo(int x, int y);
    void FillRect(const RECT* rect, CBrush* brush);
    // A border one pixel wide just inside the rectangle.
    void FrameRect(const RECT* rect, CBrush* brush);
    // A dotted frame that inverts what lies under it, so a second call removes it.
    void DrawFocusRect(const RECT* rect);
    int IntersectClipRect(int left, int top, int right, int bottom);
    int IntersectClipRect(const RECT* rect);
    // Draws text into the rectangle; returns the height of the text. With
    // the "Symbol" font selected, 0xD6 is its check mark.
    int DrawText(const std::string& text, RECT* rect, UINT format);
    // A memory context: it holds a selected bitmap as the source of BitBlt.
    BOOL CreateCompatibleDC(CDC* dc);
    BOOL DeleteDC();
    HBITMAP SelectObject(HBITMAP bitmap);
    // Copies (SRCCOPY) from the source's bitmap, unscaled; what lies outside
    // that bitmap is left as it was.
    BOOL BitBlt(int x, int y, int width, int height, CDC* source, int xSource, int ySource, DWORD rop);

protected:
    struct State {
        COLORREF textColor;
        COLORREF bkColor;
        int bkMode;
        UINT textAlign;
        CFont* font;
        CPen* pen;
        CPoint position;
    };
    // Puts the selected font on the painter.
    void ApplyFont();

    HWND m_paintWindow = nullptr;
    QPainter* m_painter = nullptr;
    COLORREF m_textColor = 0;
    COLORREF m_bkColor = 0xFFFFFF;
    int m_bkMode = OPAQUE;
    UINT m_textAlign = TA_LEFT;
    CFont* m_font = nullptr;
    CPen* m_pen = nullptr; // null: the starting pen
    CPoint m_position;
    HBITMAP m_bitmap = nullptr;
    std::vector<State> m_saved;
};

namespace platform {
inline QColor ToQColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }
} // namespace platform
