/*
 * Polls the device once a second on a window timer and passes the result to the tray icon, the
 * alert tracker and the popup. OnInitDialog attaches the icon, opens the device handler, starts
 * the timer and then creates the popup; DestroyWindow stops the timer, removes the icon and closes
 * the handler. Each tick first refreshes m_nConnState, which the reading and the tooltip then rely
 * on, so the order inside OnTimer matters. Menu commands and the message from a second start come
 * in through the message map.
 */
#include "shell/KivoWatchDlg.h"

#include "BackendText.h"
#include "DesktopNotifications.h"
#include "NotificationArea.h"
#include "ParameterValue.h"
#include "kivo/kivolib.h"
#include "popup/PopupValues.h"
#include "popup/SkinCommand.h"
#include "resource.h"
#include "shell/AboutDlg.h"
#include "shell/PropertiesDlg.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

constexpr UINT_PTR kWatchTimer = 1;
constexpr UINT kWatchPeriodMs = 1000;
constexpr const char* kSettingsSection = "Kivo Tray";
constexpr const char* kNotifySetting = "Notify";
const UINT g_uStartedAgain = RegisterWindowMessage(kStartedAgainMessage);

} // namespace

// ID_EXIT goes to OnOK, which ends the modal loop; DoModal then returns in InitInstance and the
// program closes down.
BEGIN_MESSAGE_MAP(CKivoWatchDlg, CDialog)
    ON_WM_SYSCOMMAND()
    ON_MESSAGE(WM_USER, OnTrayNotify)
    ON_WM_TIMER()
    ON_WM_WINDOWPOSCHANGING()
    ON_COMMAND(ID_KIVO_PROPERTIES, OnKivoProperties)
    ON_COMMAND(ID_SKIN, OnSkin)
    ON_COMMAND(ID_EXIT, OnOK)
    ON_COMMAND(ID_NOTIFICATIONS, OnNotifications)
    ON_MESSAGE(WM_INITMENUPOPUP, OnInitMenuPopup)
    ON_REGISTERED_MESSAGE(g_uStartedAgain, OnStartedAgain)
END_MESSAGE_MAP()

CKivoWatchDlg::CKivoWatchDlg(CWnd* pParent)
    : CDialog(IDD_KIVOWATCH_DIALOG, pParent), m_trayIcon(IDR_TRAY_MENU), m_hAppIcon(LoadIcon(IDR_MAINFRAME))
{
    const CWinApp* app = AfxGetApp();
    // Without an application object or a stored value, notifications start switched on.
    m_bNotify = !app || app->GetProfileInt(kSettingsSection, kNotifySetting, 1) != 0;
}

BOOL CKivoWatchDlg::OnInitDialog()
{
    CDialog::OnInitDialog();

    if (CMenu* pSysMenu = GetSystemMenu(FALSE)) {
        std::string strAboutMenu;
        LoadString(IDS_ABOUTBOX, strAboutMenu);
        if (!strAboutMenu.empty()) {
            pSysMenu->AppendMenu(MF_SEPARATOR);
            pSysMenu->AppendMenu(MF_STRING, IDM_ABOUTBOX, strAboutMenu);
        }
    }
    SetIcon(m_hAppIcon, TRUE);
    SetIcon(m_hAppIcon, FALSE);
    // Never a taskbar button.
    ModifyStyleEx(WS_EX_APPWINDOW, 0);

    // The window must be attached before the first image is shown, because ShowIcon asks for
    // callbacks only when a window handle is set.
    m_trayIcon.AttachWindow(this);
    m_trayIcon.ShowIconResource(IDI_DISCONNECTED);
    kivoOpenDeviceHandler(1000);
    m_nWatchTimer = SetTimer(kWatchTimer, kWatchPeriodMs, nullptr);

    // The parent is the invisible frame, not this dialog, which is why deleting the frame in
    // InitInstance also removes the popup.
    m_wndPopup.Create(IDD_POPUP, GetParent());
    m_wndPopup.ShowWindow(SW_SHOW);
    return TRUE;
}

BOOL CKivoWatchDlg::DestroyWindow()
{
    // These steps precede the base call because the timer and the icon both refer to the window it
    // destroys.
    KillTimer(m_nWatchTimer);
    m_trayIcon.ShowIcon(nullptr);
    kivoCloseDeviceHandler();
    return CDialog::DestroyWindow();
}

void CKivoWatchDlg::OnSysCommand(UINT nID, LPARAM lParam)
{
    // The system uses the low four bits of a system command's id itself, so they are masked off
    // before the comparison.
    if ((nID & 0xFFF0) == IDM_ABOUTBOX) {
        CAboutDlg dlgAbout;
        dlgAbout.DoModal();
    } else {
        CDialog::OnSysCommand(nID, lParam);
    }
}

LRESULT CKivoWatchDlg::OnTrayNotify(WPARAM, LPARAM lParam)
{
    if (lParam == WM_MOUSEMOVE)
        m_wndPopup.ShowPopup();
    return 0;
}

void CKivoWatchDlg::OnTimer(UINT_PTR nIDEvent)
{
    m_nConnState = isKIVOConnected() ? 1 : -1;
    // Both states start at -1 and OnInitDialog has already shown the disconnected image, so a
    // first tick without a module leaves the icon alone.
    if (m_nConnState != m_nShownState) {
        m_trayIcon.ShowIconResource(m_nConnState == 1 ? IDI_CONNECTED : IDI_DISCONNECTED);
        m_nShownState = m_nConnState;
    }
    // Comes after the image switch, since ShowIconResource also replaces the tooltip with the
    // resource's string.
    if (!platform::NotificationArea::Current().ReportsHover())
        UpdateTooltip();
    RaiseAlerts();
    if (m_wndPopup.IsWindowVisible())
        m_wndPopup.RefreshValues();
    CDialog::OnTimer(nIDEvent);
}

// Relies on m_nConnState as this tick has just set it. While disconnected it returns the defaults
// and forgets the load, so the next connection asks for the limits again; a load request that
// returns false is repeated on the next tick.
ModuleReading CKivoWatchDlg::ReadModule()
{
    ModuleReading reading;
    reading.connected = m_nConnState == 1;
    if (!reading.connected) {
        m_bLimitsLoaded = false;
        return reading;
    }
    // The library's copy of the parameters holds the module's own limits
    // only after a load; once per connection is enough.
    if (!m_bLimitsLoaded)
        m_bLimitsLoaded = startKIVOLoadingSettings(false, 0);
    reading.vIn = getKIVOVIn();
    reading.temperature = getKIVOTemperature();
    reading.state = getKIVOStateMachine();
    reading.vinOff = ParameterNumber("VIN_OFF", 1000.0, m_nVinOffIndex); // millivolts
    reading.tempLimit = ParameterNumber("TEMP_LIMIT", 1.0, m_nTempLimitIndex);
    return reading;
}

void CKivoWatchDlg::RaiseAlerts()
{
    const ModuleReading reading = ReadModule();
    // Episodes are followed with notifications off too, so switching them
    // on does not report what began before.
    for (const ModuleAlert alert : m_alerts.Update(reading)) {
        if (m_bNotify)
            platform::DesktopNotifications::Current().Show(AlertNotification(alert, reading));
    }
}

void CKivoWatchDlg::UpdateTooltip()
{
    // Where no hover opens the popup, the tooltip carries its main readings,
    // and below them the back end, so a simulated module shows as one.
    std::string tip = "Kivo: No device";
    if (m_nConnState == 1) {
        tip = std::string("Kivo: ") + (getKIVOMode() == KIVO_MODE_AUTOMOTIVE ? "Automotive" : "Dumb") + "\nVIn " +
              ReadValueText(1) + "  VOut " + ReadValueText(4) + "\nIOut " + ReadValueText(5) + "  " + ReadValueText(7);
    }
    // SetTooltip drops text that has not changed, so calling this on each tick does not trouble
    // the shell.
    m_trayIcon.SetTooltip(tip + "\n" + BackendText(kivoDeviceBackend()));
}

void CKivoWatchDlg::OnWindowPosChanging(WINDOWPOS* lpwndpos)
{
    // The dialog is never displayed; moves, sizes and hiding pass.
    lpwndpos->flags &= ~SWP_SHOWWINDOW;
    CDialog::OnWindowPosChanging(lpwndpos);
}

void CKivoWatchDlg::OnKivoProperties()
{
    // The constructor reads the device, so a new object for each opening shows current values.
    CPropertiesDlg dlg(this);
    dlg.DoModal();
}

void CKivoWatchDlg::OnSkin() { RunSkinCommand(m_wndPopup, this); }

void CKivoWatchDlg::OnNotifications()
{
    // Stored at every toggle rather than at exit; the constructor reads the same key back.
    m_bNotify = !m_bNotify;
    if (CWinApp* app = AfxGetApp())
        app->WriteProfileInt(kSettingsSection, kNotifySetting, m_bNotify ? 1 : 0);
}

LRESULT CKivoWatchDlg::OnStartedAgain(WPARAM, LPARAM)
{
    m_wndPopup.ShowPopup();
    return 0;
}

LRESULT CKivoWatchDlg::OnInitMenuPopup(WPARAM wParam, LPARAM)
{
    // The tray menu is loaded anew for each click and keeps no check mark, so the mark is set
    // whenever a menu opens. Here wParam carries a CMenu pointer, not a menu handle.
    if (auto* menu = reinterpret_cast<CMenu*>(wParam))
        menu->CheckMenuItem(ID_NOTIFICATIONS, MF_BYCOMMAND | (m_bNotify ? MF_CHECKED : MF_UNCHECKED));
    return 0;
}
