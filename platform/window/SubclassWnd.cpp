#include "SubclassWnd.h"

#include "SubclassWndMap.h"
#include "WinApi.h"
#include "Wnd.h"

IMPLEMENT_DYNAMIC(CSubclassWnd, CObject)

CSubclassWnd::~CSubclassWnd() { HookTo(nullptr); }

BOOL CSubclassWnd::HookTo(HWND hWnd)
{
    CSubclassWndMap& map = CSubclassWndMap::GetInstance();
    if (m_hWndHooked) {
        map.Unlink(this);
        m_pfnPrevProc = nullptr;
    }
    m_hWndHooked = nullptr;
    if (!hWnd)
        return TRUE;

    m_pNextHook = map.FirstHook(hWnd);
    map.SetAt(hWnd, this);
    if (m_pNextHook) {
        m_pfnPrevProc = m_pNextHook->m_pfnPrevProc;
    } else {
        const LONG_PTR ownProc = SetWindowLong(hWnd, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&SubclassProc));
        m_pfnPrevProc = reinterpret_cast<WNDPROC>(ownProc);
    }
    m_hWndHooked = hWnd;
    return TRUE;
}

LRESULT CSubclassWnd::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (m_pNextHook)
        return m_pNextHook->HandleMessage(msg, wParam, lParam);
    return CallWindowProc(m_pfnPrevProc, m_hWndHooked, msg, wParam, lParam);
}

LRESULT SubclassProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Kept as AfxWndProc keeps it, so a message sent from a hook leaves the
    // record of the one being handled as it was.
    MSG& current = AfxCurrentMessage();
    const MSG saved = current;
    current.hwnd = hWnd;
    current.message = msg;
    current.wParam = wParam;
    current.lParam = lParam;

    CSubclassWndMap& map = CSubclassWndMap::GetInstance();
    CSubclassWnd* first = map.FirstHook(hWnd);
    LRESULT result = 0;
    if (!first) {
        // Reached through a procedure someone installed over ours and kept.
        result = DefWindowProc(hWnd, msg, wParam, lParam);
    } else if (msg == WM_NCDESTROY) {
        // The window goes away: every hook lets go before its own procedure ends it.
        const WNDPROC ownProc = first->m_pfnPrevProc;
        while (CSubclassWnd* hook = map.FirstHook(hWnd))
            hook->HookTo(nullptr);
        result = CallWindowProc(ownProc, hWnd, msg, wParam, lParam);
    } else {
        result = first->HandleMessage(msg, wParam, lParam);
    }

    current = saved;
    return result;
}
