// CKivoWatchDlg: the tray program's main dialog. It runs modally for the
// program's whole life but is never shown. It owns the notification-area
// icon and the popup, watches the connection once a second and switches the
// icon's image on a change, and runs the icon menu's commands. Each tick
// also puts the readings in the icon's tooltip and raises the desktop
// notifications of ModuleAlerts, unless "Notifications" is switched off.
#pragma once

#include "Afx.h"
#include "popup/PopupDialog.h"
#include "shell/AlertNotification.h"
#include "shell/TrayIcon.h"

// Registered message name: kivowatch was started again on this display.
constexpr const char* kStartedAgainMessage = "KivoWatchStartedAgain";

class CKivoWatchDlg : public CDialog {
    DECLARE_MESSAGE_MAP()
public:
    explicit CKivoWatchDlg(CWnd* pParent = nullptr);

    // Stops the watch, removes the icon and closes the device first.
    BOOL DestroyWindow() override;

protected:
    BOOL OnInitDialog() override;
    void OnSysCommand(UINT nID, LPARAM lParam);
    LRESULT OnTrayNotify(WPARAM wParam, LPARAM lParam);
    void OnTimer(UINT_PTR nIDEvent);
    void OnWindowPosChanging(WINDOWPOS* lpwndpos);
    void OnKivoProperties();
    void OnSkin();
    void OnNotifications();
    LRESULT OnInitMenuPopup(WPARAM wParam, LPARAM lParam);
    // Another start of the program: it shows the popup, as a hover would.
    LRESULT OnStartedAgain(WPARAM wParam, LPARAM lParam);

    CPopupDialog m_wndPopup;
    CTrayIcon m_trayIcon;
    HICON m_hAppIcon;
    int m_nConnState = -1;  // last polled: 1 connected, -1 not
    int m_nShownState = -1; // whose image the notification area shows
    UINT_PTR m_nWatchTimer = 0;

private:
    ModuleReading ReadModule();
    void RaiseAlerts();
    void UpdateTooltip();

    ModuleAlerts m_alerts;
    bool m_bNotify = true;        // stored as "Notify"
    bool m_bLimitsLoaded = false; // the module's parameters were asked for since it came
    int m_nVinOffIndex = -1;      // where VIN_OFF and TEMP_LIMIT sit in the parameter table
    int m_nTempLimitIndex = -1;
};
