/*
 * Keeps the hook chains of windows: the map stores the head of each chain, and the hooks' next
 * pointers hold the rest.
 */
#include "SubclassWndMap.h"

#include "SubclassWnd.h"
#include "WinApi.h"

CSubclassWndMap::CSubclassWndMap() : CMapPtrToPtr(10) {}

CSubclassWndMap& CSubclassWndMap::GetInstance()
{
    static CSubclassWndMap map;
    return map;
}

CSubclassWnd* CSubclassWndMap::FirstHook(HWND hWnd) const
{
    void* hook = nullptr;
    return Lookup(hWnd, hook) ? static_cast<CSubclassWnd*>(hook) : nullptr;
}

void CSubclassWndMap::Unlink(CSubclassWnd* hook)
{
    HWND hWnd = hook->m_hWndHooked;
    CSubclassWnd* first = FirstHook(hWnd);
    if (first == hook) {
        if (hook->m_pNextHook) {
            SetAt(hWnd, hook->m_pNextHook);
        } else {
            RemoveKey(hWnd);
            SetWindowLong(hWnd, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(hook->m_pfnPrevProc));
        }
        return;
    }
    // A hook behind the head is skipped by its predecessor, so map and window procedure stay as
    // they are. One not found changes nothing.
    for (CSubclassWnd* before = first; before; before = before->m_pNextHook) {
        if (before->m_pNextHook == hook) {
            before->m_pNextHook = hook->m_pNextHook;
            return;
        }
    }
}
