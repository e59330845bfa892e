// CDC: a drawing context over a QPainter, with the drawing state (colours,
// background mode, text alignment, selected font) kept as Windows keeps it.
#pragma once

#include "WinTypes.h"

#include <QColor>

#include <memory>
#include <string>
#include <vector>

class CFont;
class CWnd;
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
    HBITMAP m_bitmap = nullptr;
    std::vector<State> m_saved;
};

// The context of a window's paint event.
class CPaintDC : public CDC {
public:
    explicit CPaintDC(CWnd* wnd);
};

namespace platform {
inline QColor ToQColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }
} // namespace platform
