// CComboBox: a drop-down list, with or without a text field.
#pragma once

#include "Wnd.h"

class CComboBox : public CWnd {
    DECLARE_DYNAMIC(CComboBox)
public:
    int AddString(const std::string& text);
    int GetCount() const;
    int GetCurSel() const;
    int SetCurSel(int index);
    std::string GetLBText(int index) const;
    // The first item after `start` (-1: from the top) that begins with the
    // text, letter case ignored; CB_ERR when none does.
    int FindString(int start, const std::string& text) const;
    int SelectString(int start, const std::string& text);
    void ResetContent();
};

namespace platform {
// Default handling of this control's messages, for its window record.
LRESULT ComboBoxDefaultProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
} // namespace platform
