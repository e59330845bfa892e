// CPen: the line style a drawing context draws lines with.
#pragma once

#include "Object.h"
#include "WinTypes.h"

#include <QPen>

#include <optional>

constexpr int PS_SOLID = 0;

class CPen : public CObject {
public:
    CPen() = default;
    CPen(int style, int width, COLORREF color) { CreatePen(style, width, color); }

    // Only solid pens are drawn; a width of 0 is one pixel whatever the scale.
    BOOL CreatePen(int style, int width, COLORREF color);
    BOOL DeleteObject();
    bool HasPen() const { return m_pen.has_value(); }
    const QPen& QtPen() const;

private:
    std::optional<QPen> m_pen;
};
