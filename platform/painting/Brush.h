// CBrush: a solid colour that areas are filled with.
#pragma once

#include "Object.h"
#include "WinTypes.h"

class CBrush : public CObject {
public:
    explicit CBrush(COLORREF color) : m_color(color) {}
    COLORREF Color() const { return m_color; }

private:
    COLORREF m_color;
};
