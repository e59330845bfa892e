// CBrush: a solid colour that areas are filled with.
#pragma once

#include "Object.h"
#include "WinTypes.h"

class CBrush : public CObject {
public:
    CBrush() = default;
    explicit CBrush(COLORREF color) { CreateSolidBrush(color); }

    BOOL CreateSolidBrush(COLORREF color);
    BOOL DeleteObject();
    bool HasBrush() const { return m_hasColor; }
    COLORREF Color() const { return m_color; }

private:
    COLORREF m_color = 0;
    bool m_hasColor = false;
};
