// CProgressCtrl: a progress bar. A new position is painted at once, so the
// bar moves even while the program is busy and handles no events.
#pragma once

#include "Wnd.h"

class CProgressCtrl : public CWnd {
    DECLARE_DYNAMIC(CProgressCtrl)
public:
    void SetRange(short lower, short upper) { SendMessage(PBM_SETRANGE, 0, MAKELPARAM(lower, upper)); }
    int SetStep(int step) { return static_cast<int>(SendMessage(PBM_SETSTEP, static_cast<WPARAM>(step))); }
    int SetPos(int position) { return static_cast<int>(SendMessage(PBM_SETPOS, static_cast<WPARAM>(position))); }
    int GetPos() const { return static_cast<int>(SendMessage(PBM_GETPOS)); }
};

namespace platform {
// Default handling of this control's messages, for its window record.
LRESULT ProgressDefaultProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
} // namespace platform
