// CSubclassWnd: a hook on an existing window's procedure, so that an object
// that is no window sees the window's messages before the window does.
// Several hooks on one window form a chain: the one attached last sees a
// message first and passes it on, until the window's own procedure gets it.
#pragma once

#include "Object.h"
#include "WinTypes.h"

class CSubclassWnd : public CObject {
    DECLARE_DYNAMIC(CSubclassWnd)
public:
    CSubclassWnd() = default;
    ~CSubclassWnd() override;

    // With a window: attaches this hook as the window's first. With none:
    // releases it. A hook attached elsewhere is released first.
    BOOL HookTo(HWND hWnd);
    // Passes the message on along the chain; an override does its own work
    // and ends by calling this.
    virtual LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam);

    HWND m_hWndHooked = nullptr;
    WNDPROC m_pfnPrevProc = nullptr; // the window's own procedure, the same in every hook of a chain
    CSubclassWnd* m_pNextHook = nullptr;
};

// The procedure of every hooked window: it runs the window's chain.
LRESULT SubclassProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
