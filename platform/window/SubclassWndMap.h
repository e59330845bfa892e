// CSubclassWndMap: the process's table from each hooked window to the first
// hook of its chain. A window is in it exactly while a hook is attached.
#pragma once

#include "MapPtrToPtr.h"
#include "WinTypes.h"

class CSubclassWnd;

class CSubclassWndMap : public CMapPtrToPtr {
public:
    static CSubclassWndMap& GetInstance();

    // The first hook of the window's chain; null when it has none.
    CSubclassWnd* FirstHook(HWND hWnd) const;
    // Takes an attached hook out of its window's chain; the last one out
    // puts the window's own procedure back. The hook's fields stay as they are.
    void Unlink(CSubclassWnd* hook);

private:
    CSubclassWndMap();
};
