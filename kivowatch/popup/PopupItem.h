// PopupItem: one of the popup's eight display items, a label and a value,
// each drawn at its point in the popup's client area; (0, 0) hides it.
#pragma once

#include "WinTypes.h"

#include <string>

struct PopupItem {
    std::string m_strText;
    CPoint m_ptLabel;
    CPoint m_ptValue;

    bool operator==(const PopupItem&) const = default;
};

inline bool IsShownAt(const CPoint& point) { return point.x != 0 || point.y != 0; }
