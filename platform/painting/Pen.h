// CPen: the line style a drawing context draws lines with.
#pragma once

#include "Object.h"
#include "WinTypes.h"

#include <QPen>

#include <optional>

constexpr int PS_SOLID = 0;

class CPen : public CObject {
public:
    // Only solid pens are drawn; a width of 0 is one pixel whatever the scale.
    BOOL CreatePen(int style, int width, COLORREF color);
    BOOL DeleteObject();
    const QPen& QtPen() const;

private:
    std::optional<QPen> m_pen;
};
