// CFrameWnd: a plain top-level window. The tray program keeps one that is
// never shown, as the owner of its dialogs.
#pragma once

#include "Wnd.h"

class CFrameWnd : public CWnd {
    DECLARE_DYNAMIC(CFrameWnd)
public:
    // Leaves the place and size to the toolkit.
    static const CRect rectDefault;

    // Creates the window hidden; class and menu names are not used here.
    BOOL Create(const char* className, const char* windowName, DWORD style = WS_OVERLAPPEDWINDOW,
                const RECT& rect = rectDefault, CWnd* parent = nullptr, const char* menuName = nullptr);
};
