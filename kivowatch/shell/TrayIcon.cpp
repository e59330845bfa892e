/*
 * Keeps one notification record up to date and sends it to the shell. Its hIcon field doubles as
 * the sign that the icon is present: while it is null, the next image is an add. AttachWindow has
 * to precede the first ShowIcon, or the icon is added without a callback. The hooks then route
 * mouse messages to OnIconMessage and the restart notice to OnShellRestart.
 */
#include "shell/TrayIcon.h"

#include <cstring>

const UINT g_uTaskbarCreated = RegisterWindowMessage("TaskbarCreated");

IMPLEMENT_DYNAMIC(CTrayIcon, CCmdTarget)

CTrayIcon::CTrayIcon(UINT uID)
{
    m_iconData.cbSize = kNotifyIconDataSize;
    m_iconData.uID = uID;
    m_hookWindow.m_pOwner = this;
    m_hookTopLevel.m_pOwner = this;
    LoadTip(uID);
}

CTrayIcon::~CTrayIcon()
{
    ShowIcon(nullptr);
    // The hooks point back to this object, so they come off before it is gone.
    m_hookTopLevel.HookTo(nullptr);
    m_hookWindow.HookTo(nullptr);
}

void CTrayIcon::LoadTip(UINT nID)
{
    std::string tip;
    LoadString(nID, tip);
    CopyTip(tip);
}

void CTrayIcon::CopyTip(const std::string& tip)
{
    // At most 127 characters and the terminator.
    std::strncpy(m_iconData.szTip, tip.c_str(), sizeof m_iconData.szTip - 1);
    m_iconData.szTip[sizeof m_iconData.szTip - 1] = '\0';
}

BOOL CTrayIcon::SetTooltip(const std::string& tip)
{
    // Only the first 127 characters are compared, as szTip holds no more; a longer text would
    // otherwise look changed on every call.
    if (!m_iconData.hIcon || tip.compare(0, sizeof m_iconData.szTip - 1, m_iconData.szTip) == 0)
        return TRUE;
    CopyTip(tip);
    m_iconData.uFlags = NIF_TIP;
    const BOOL result = Shell_NotifyIcon(NIM_MODIFY, &m_iconData);
    if (!result)
        m_iconData.hIcon = nullptr;
    return result;
}

void CTrayIcon::AttachWindow(CWnd* pWnd)
{
    m_iconData.hWnd = pWnd ? pWnd->GetSafeHwnd() : nullptr;
    m_iconData.uCallbackMessage = WM_USER;
    if (!pWnd) {
        m_hookWindow.HookTo(nullptr);
        return;
    }
    // A window that is its own top-level parent gets one hook only, since a second would handle
    // the restart notice twice.
    CWnd* pTopLevel = pWnd->GetTopLevelParent();
    m_hookWindow.HookTo(pWnd->GetSafeHwnd());
    if (pTopLevel != pWnd)
        m_hookTopLevel.HookTo(pTopLevel ? pTopLevel->GetSafeHwnd() : nullptr);
}

BOOL CTrayIcon::ShowIcon(HICON hIcon)
{
    // The flags tell the shell which fields to read, so they are rebuilt for each call; SetTooltip
    // leaves its own value here.
    m_iconData.uFlags = 0;
    DWORD action = NIM_ADD;
    if (hIcon) {
        action = m_iconData.hIcon ? NIM_MODIFY : NIM_ADD;
        m_iconData.hIcon = hIcon;
        m_iconData.uFlags = NIF_ICON;
    } else {
        // Removing an absent icon counts as success, so the destructor may follow an earlier
        // removal.
        if (!m_iconData.hIcon)
            return TRUE;
        action = NIM_DELETE;
    }
    if (m_iconData.szTip[0])
        m_iconData.uFlags |= NIF_TIP;
    if (m_iconData.uCallbackMessage && m_iconData.hWnd)
        m_iconData.uFlags |= NIF_MESSAGE;

    const BOOL result = Shell_NotifyIcon(action, &m_iconData);
    // A failed call leaves no icon behind that we know of; the next image is an add.
    if (action == NIM_DELETE || !result)
        m_iconData.hIcon = nullptr;
    return result;
}

BOOL CTrayIcon::ShowIconResource(UINT nID)
{
    // The text is loaded first because ShowIcon sends it together with the image.
    LoadTip(nID);
    return ShowIcon(LoadIcon(nID));
}

LRESULT CTrayIcon::OnIconMessage(WPARAM wParam, LPARAM lEvent)
{
    if (wParam != m_iconData.uID)
        return 0;
    if (lEvent != WM_RBUTTONUP && lEvent != WM_LBUTTONDBLCLK)
        return 0;

    CMenu menu;
    if (!menu.LoadMenu(m_iconData.uID))
        return 0;
    CMenu* pSubMenu = menu.GetSubMenu(0);
    if (!pSubMenu) {
        menu.DestroyMenu();
        return 0;
    }

    if (lEvent == WM_RBUTTONUP) {
        pSubMenu->SetDefaultItem(0, TRUE);
        CPoint mouse;
        GetCursorPos(&mouse);
        SetForegroundWindow(m_iconData.hWnd);
        pSubMenu->TrackPopupMenu(TPM_LEFTALIGN, mouse.x, mouse.y, CWnd::FromHandle(m_iconData.hWnd));
        // An empty message after the menu, so the window's queue moves on at once.
        PostMessage(m_iconData.hWnd, WM_NULL, 0, 0);
    } else {
        // Sent as WM_COMMAND, so it reaches the same handler as a choice from the menu.
        SendMessage(m_iconData.hWnd, WM_COMMAND, pSubMenu->GetMenuItemID(0), 0);
    }
    menu.DestroyMenu();
    return 1;
}

LRESULT CTrayIcon::OnShellRestart(WPARAM, LPARAM)
{
    HICON hIcon = m_iconData.hIcon;
    // The restarted shell does not know the icon; clearing the field makes ShowIcon add it instead
    // of modifying it.
    m_iconData.hIcon = nullptr;
    if (hIcon)
        ShowIcon(hIcon);
    return 0;
}

LRESULT CTrayIcon::CTrayHook::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Both hooks run this code, so the callback counts only on the icon's own window. The message
    // is passed on afterwards in either case, which is how the dialog's OnTrayNotify still sees
    // it.
    if (msg == m_pOwner->m_iconData.uCallbackMessage && m_hWndHooked == m_pOwner->m_iconData.hWnd)
        m_pOwner->OnIconMessage(wParam, lParam);
    else if (msg == g_uTaskbarCreated)
        m_pOwner->OnShellRestart(wParam, lParam);
    return CSubclassWnd::HandleMessage(msg, wParam, lParam);
}
