// CButton: push buttons, check boxes (also drawn as push buttons) and group boxes.
#pragma once

#include "Wnd.h"

class CButton : public CWnd {
    DECLARE_DYNAMIC(CButton)
public:
    int GetCheck() const { return static_cast<int>(SendMessage(BM_GETCHECK)); }
    void SetCheck(int check) { SendMessage(BM_SETCHECK, static_cast<WPARAM>(check)); }
};

namespace platform {
// Default handling of this control's messages, for its window record.
LRESULT ButtonDefaultProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
} // namespace platform
