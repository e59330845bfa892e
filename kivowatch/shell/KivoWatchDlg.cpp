#include "shell/KivoWatchDlg.h"

#include "kivolib.h"
#include "popup/SkinCommand.h"
#include "resource.h"
#include "shell/AboutDlg.h"
#include "shell/PropertiesDlg.h"

namespace {

constexpr UINT_PTR kWatchTimer = 1;
constexpr UINT kWatchPeriodMs = 1000;

} // namespace

BEGIN_MESSAGE_MAP(CKivoWatchDlg, CDialog)
    ON_WM_SYSCOMMAND()
    ON_MESSAGE(WM_USER, OnTrayNotify)
    ON_WM_TIMER()
    ON_WM_WINDOWPOSCHANGING()
    ON_COMMAND(ID_KIVO_PROPERTIES, OnKivoProperties)
    ON_COMMAND(ID_SKIN, OnSkin)
    ON_COMMAND(ID_EXIT, OnOK)
END_MESSAGE_MAP()

CKivoWatchDlg::CKivoWatchDlg(CWnd* pParent)
    : CDialog(IDD_KIVOWATCH_DIALOG, pParent), m_trayIcon(IDR_TRAY_MENU), m_hAppIcon(LoadIcon(IDR_MAINFRAME))
{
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

    m_trayIcon.AttachWindow(this);
    m_trayIcon.ShowIconResource(IDI_DISCONNECTED);
    kivoOpenDeviceHandler(1000);
    m_nWatchTimer = SetTimer(kWatchTimer, kWatchPeriodMs, nullptr);

    m_wndPopup.Create(IDD_POPUP, GetParent());
    m_wndPopup.ShowWindow(SW_SHOW);
    return TRUE;
}

BOOL CKivoWatchDlg::DestroyWindow()
{
    KillTimer(m_nWatchTimer);
    m_trayIcon.ShowIcon(nullptr);
    kivoCloseDeviceHandler();
    return CDialog::DestroyWindow();
}

void CKivoWatchDlg::OnSysCommand(UINT nID, LPARAM lParam)
{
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
    if (m_nConnState != m_nShownState) {
        m_trayIcon.ShowIconResource(m_nConnState == 1 ? IDI_CONNECTED : IDI_DISCONNECTED);
        m_nShownState = m_nConnState;
    }
    // The popup reads the readings while it paints.
    if (m_wndPopup.IsWindowVisible())
        m_wndPopup.Invalidate(TRUE);
    CDialog::OnTimer(nIDEvent);
}

void CKivoWatchDlg::OnWindowPosChanging(WINDOWPOS* lpwndpos)
{
    // The dialog is never displayed; moves, sizes and hiding pass.
    lpwndpos->flags &= ~SWP_SHOWWINDOW;
    CDialog::OnWindowPosChanging(lpwndpos);
}

void CKivoWatchDlg::OnKivoProperties()
{
    CPropertiesDlg dlg(this);
    dlg.DoModal();
}

void CKivoWatchDlg::OnSkin() { RunSkinCommand(m_wndPopup, this); }
