// CTrayIcon: one icon in the shell's notification area. It adds, changes and
// removes the icon, shows its context menu on a right click, turns a left
// double-click into the menu's first command, and puts the icon back when
// the shell restarts. It sees the notification window's messages through
// two hooks: one on that window and one on its top-level owner, which is
// where the shell's restart notice arrives.
#pragma once

#include "Afx.h"
#include "SubclassWnd.h"

// The shell's restart notice, registered at program start.
extern const UINT g_uTaskbarCreated;

class CTrayIcon : public CCmdTarget {
    DECLARE_DYNAMIC(CTrayIcon)
public:
    // `uID` is the icon's id, and the id of its menu and tooltip string.
    explicit CTrayIcon(UINT uID);
    ~CTrayIcon() override;

    // Makes the window the icon's notification window (callback WM_USER).
    void AttachWindow(CWnd* pWnd);
    // With an image: adds the icon or changes its image. Without: removes it.
    BOOL ShowIcon(HICON hIcon);
    // The tooltip from string nID and the image from icon resource nID.
    BOOL ShowIconResource(UINT nID);
    // Changes the tooltip of a present icon, when the text differs.
    BOOL SetTooltip(const std::string& tip);

    // The callback message: wParam the icon id, lParam the mouse message.
    // Returns 1 when it acted.
    virtual LRESULT OnIconMessage(WPARAM wParam, LPARAM lEvent);
    virtual LRESULT OnShellRestart(WPARAM wParam, LPARAM lParam);

protected:
    class CTrayHook : public CSubclassWnd {
    public:
        LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
        CTrayIcon* m_pOwner = nullptr;
    };

    void LoadTip(UINT nID);
    void CopyTip(const std::string& tip);

    NOTIFYICONDATAA m_iconData{};
    CTrayHook m_hookWindow;
    CTrayHook m_hookTopLevel;
};
