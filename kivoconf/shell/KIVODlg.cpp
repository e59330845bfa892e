#include "KIVODlg.h"

#include "AboutDlg.h"
#include "LogFormat.h"
#include "history/HistoryLauncher.h"
#include "kivo/kivolib.h"
#include "resource.h"
#include "settings/PanelSettings.h"
#include "status/PanelStatus.h"

#include <cstdio>
#include <filesystem>

namespace {

// A log file's name with the folder it is in, for messages.
std::string WhereIs(const std::string& name)
{
    std::error_code error;
    const std::filesystem::path path = std::filesystem::absolute(name, error);
    return error ? name : path.string();
}

// How much taller the window is while a page shows.
constexpr int kPageHeight = 468;
constexpr UINT_PTR kPollTimer = 1;
constexpr UINT_PTR kLogTimer = 3;
constexpr UINT kPollPeriodMs = 250;

} // namespace

BEGIN_MESSAGE_MAP(CKIVODlg, CDialog)
    ON_WM_SYSCOMMAND()
    ON_WM_PAINT()
    ON_WM_QUERYDRAGICON()
    ON_WM_TIMER()
    ON_BN_CLICKED(IDC_BTN_STATUS, OnBnClickedStatus)
    ON_BN_CLICKED(IDC_BTN_SETTINGS, OnBnClickedSettings)
    ON_BN_CLICKED(IDC_BTN_MINIMIZE, OnBnClickedMinimize)
END_MESSAGE_MAP()

CKIVODlg::CKIVODlg() : CDialog(IDD_KIVO_DIALOG), m_hIcon(LoadIcon(IDR_MAINFRAME)) {}

CKIVODlg::~CKIVODlg()
{
    // A window still open here ends with the same shutdown as a closed one.
    if (m_hWnd)
        DestroyWindow();
}

void CKIVODlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_GRP_PANEL, m_grpPanel);
    DDX_Control(dx, IDC_BTN_STATUS, m_btnStatus);
    DDX_Control(dx, IDC_BTN_SETTINGS, m_btnSettings);
    DDX_Control(dx, IDC_BTN_MINIMIZE, m_btnMinimize);
    DDX_Text(dx, IDC_EDIT_VIN, m_strVIn);
    DDX_Text(dx, IDC_EDIT_IIN, m_strIIn);
    DDX_Text(dx, IDC_EDIT_VOUT, m_strVOut);
    DDX_Text(dx, IDC_EDIT_IOUT, m_strIOut);
    DDX_Text(dx, IDC_EDIT_TEMP, m_strTemp);
    DDX_Text(dx, IDC_EDIT_VIGN, m_strVIgn);
    DDX_Text(dx, IDC_EDIT_POUT, m_strPOut);
    DDX_Text(dx, IDC_EDIT_VTHUMP, m_strVThump);
}

BOOL CKIVODlg::OnInitDialog()
{
    CDialog::OnInitDialog();

    std::string aboutText;
    std::string historyText;
    if (LoadString(IDS_ABOUTBOX, aboutText) && !aboutText.empty()) {
        if (CMenu* systemMenu = GetSystemMenu(FALSE)) {
            // History sits apart just above the separator and About, which stay last.
            if (LoadString(IDS_HISTORY, historyText) && !historyText.empty()) {
                systemMenu->AppendMenu(MF_SEPARATOR);
                systemMenu->AppendMenu(MF_STRING, IDM_HISTORY, historyText);
            }
            systemMenu->AppendMenu(MF_SEPARATOR);
            systemMenu->AppendMenu(MF_STRING, IDM_ABOUTBOX, aboutText);
        }
    }
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);

    // The History window keeps its place in the program's settings.
    const CWinApp* app = AfxGetApp();
    m_pHistory = std::make_unique<kivo::HistoryLauncher>(Widget(), app ? app->m_strRegistryKey : std::string(),
                                                         app ? app->m_strAppName : std::string());
    kivoOpenDeviceHandler(400);
    m_nPollTimer = SetTimer(kPollTimer, kPollPeriodMs);
    m_nMode = 255;
    m_nConnState = 255;
    m_nLogTimer = static_cast<UINT_PTR>(-1);
    m_pLogFile.reset();

    m_pStatusPage = new CPanelStatus(this);
    m_pStatusPage->Create(IDD_PANEL_STATUS, this);
    m_pStatusPage->ShowWindow(SW_HIDE);
    m_pSettingsPage = new CPanelSettings(this);
    m_pSettingsPage->Create(IDD_PANEL_SETTINGS, this);
    m_pSettingsPage->ShowWindow(SW_HIDE);
    PlacePanels();

    ResizeBy(-kPageHeight);
    m_nPage = 0;
    OnBnClickedStatus();
    return TRUE;
}

void CKIVODlg::PlacePanels()
{
    CRect window;
    CRect client;
    GetWindowRect(&window);
    GetClientRect(&client);
    const int border = std::max(0, (window.Width() - client.Width()) / 2);
    const int caption = window.Height() - client.Height() - border;

    CDC dc;
    dc.SelectObject(GetFont());
    const int textHeight = dc.GetTextExtent("example").cy;

    CRect group;
    m_grpPanel.GetWindowRect(&group);
    group.OffsetRect(-border, -caption);
    const CRect page(group.left + 1, group.top + textHeight / 2 + 2, group.right - 2, group.bottom - 2);
    m_pStatusPage->MoveWindow(&page, TRUE);
    m_pSettingsPage->MoveWindow(&page, TRUE);
}

void CKIVODlg::ResizeBy(int pixels)
{
    CRect rect;
    GetWindowRect(&rect);
    rect.bottom += pixels;
    MoveWindow(&rect, TRUE);
}

void CKIVODlg::SetPageButtons(int checkedId)
{
    m_btnStatus.SetCheck(checkedId == IDC_BTN_STATUS ? BST_CHECKED : BST_UNCHECKED);
    m_btnSettings.SetCheck(checkedId == IDC_BTN_SETTINGS ? BST_CHECKED : BST_UNCHECKED);
    m_btnMinimize.SetCheck(checkedId == IDC_BTN_MINIMIZE ? BST_CHECKED : BST_UNCHECKED);
}

// Coming back to the settings page reloads its table, so leaving it would
// drop unsynced edits: the user decides. A lost module takes the page away
// without a question; the edits then stay until the page is entered again.
bool CKIVODlg::KeepsSettingsPage()
{
    if (m_nPage != 2 || m_nConnState == 0 || m_pSettingsPage->MayDiscardUnsynced())
        return false;
    SetPageButtons(IDC_BTN_SETTINGS);
    return true;
}

void CKIVODlg::OnBnClickedStatus()
{
    if (KeepsSettingsPage())
        return;
    SetPageButtons(IDC_BTN_STATUS);
    switch (m_nPage) {
    case 0:
        ResizeBy(kPageHeight);
        m_pStatusPage->ShowWindow(SW_SHOW);
        break;
    case 1:
        return;
    default:
        m_pSettingsPage->ShowWindow(SW_HIDE);
        m_pStatusPage->ShowWindow(SW_SHOW);
        break;
    }
    m_nPage = 1;
}

void CKIVODlg::OnBnClickedSettings()
{
    SetPageButtons(IDC_BTN_SETTINGS);
    switch (m_nPage) {
    case 0:
        ResizeBy(kPageHeight);
        m_pSettingsPage->ShowWindow(SW_SHOW);
        break;
    case 1:
        m_pStatusPage->ShowWindow(SW_HIDE);
        m_pSettingsPage->ShowWindow(SW_SHOW);
        break;
    default:
        return;
    }
    m_nPage = 2;
    // Edits left behind when the module went away are kept if the user says so.
    if (m_pSettingsPage->MayDiscardUnsynced())
        m_pSettingsPage->LoadFromKivo(false);
}

void CKIVODlg::OnBnClickedMinimize()
{
    if (KeepsSettingsPage())
        return;
    SetPageButtons(IDC_BTN_MINIMIZE);
    switch (m_nPage) {
    case 0:
        return;
    case 1:
        m_pStatusPage->ShowWindow(SW_HIDE);
        break;
    default:
        m_pSettingsPage->ShowWindow(SW_HIDE);
        break;
    }
    ResizeBy(-kPageHeight);
    m_nPage = 0;
}

void CKIVODlg::OnOK()
{
    // Enter does nothing here; Escape (OnCancel) ends the program.
}

void CKIVODlg::OnCancel()
{
    // Unsynced edits live only in this run.
    if (m_pSettingsPage && !m_pSettingsPage->MayDiscardUnsynced())
        return;
    CDialog::OnCancel();
}

void CKIVODlg::OnSysCommand(UINT id, LPARAM lParam)
{
    if ((id & 0xFFF0) == IDM_ABOUTBOX) {
        CAboutDlg about;
        about.DoModal();
    } else if ((id & 0xFFF0) == IDM_HISTORY) {
        m_pHistory->open();
    } else {
        CDialog::OnSysCommand(id, lParam);
    }
}

void CKIVODlg::OnPaint()
{
    if (!IsIconic()) {
        CDialog::OnPaint();
        return;
    }
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    const int x = (client.Width() - GetSystemMetrics(SM_CXICON) + 1) / 2;
    const int y = (client.Height() - GetSystemMetrics(SM_CYICON) + 1) / 2;
    dc.FillSolidRect(&client, RGB(240, 240, 240));
    dc.DrawIcon(x, y, m_hIcon);
}

HICON CKIVODlg::OnQueryDragIcon() { return m_hIcon; }

void CKIVODlg::OnTimer(UINT_PTR id)
{
    if (id == kPollTimer)
        PollOnce();
    else if (id == kLogTimer && m_pLogFile)
        LogTick();
    CDialog::OnTimer(id);
}

BOOL CKIVODlg::DestroyWindow()
{
    m_pHistory.reset();
    m_pLogFile.reset();
    KillTimer(m_nPollTimer);
    kivoCloseDeviceHandler();
    for (CDialog* page : {static_cast<CDialog*>(m_pStatusPage), static_cast<CDialog*>(m_pSettingsPage)}) {
        if (page) {
            page->DestroyWindow();
            delete page;
        }
    }
    m_pStatusPage = nullptr;
    m_pSettingsPage = nullptr;
    return CDialog::DestroyWindow();
}

void CKIVODlg::PollOnce()
{
    bool changed = isKIVOConnected() != m_nConnState;
    if (!changed)
        changed = getKIVOMode() != m_nMode;
    if (changed) {
        m_nConnState = isKIVOConnected();
        m_nMode = getKIVOMode();
        ApplyConnectionChange();
    }
    m_snapshot.connState = m_nConnState;
    m_snapshot.mode = m_nMode;
    ReadLiveValues(m_snapshot);
    m_pHistory->addPoll(m_snapshot);
    ShowReadings();
    m_pStatusPage->ShowSnapshot(m_snapshot);
    BlinkUnsyncedMarker();
}

void CKIVODlg::ApplyConnectionChange()
{
    const bool connected = m_nConnState != 0;
    if (connected) {
        const unsigned minor = getKIVOVerMinor();
        const unsigned major = getKIVOVerMajor();
        m_snapshot.title = ComposeTitle(major, minor, m_nMode, m_nConnState);
    } else {
        m_snapshot.title = "Kivo disconnected";
    }
    SetWindowText(m_snapshot.title);
    m_btnSettings.EnableWindow(connected);
    m_btnStatus.EnableWindow(connected);
    m_btnMinimize.EnableWindow(connected);
    if (!connected && m_nPage == 2)
        OnBnClickedStatus();
}

void CKIVODlg::ShowReadings()
{
    using R = StatusSnapshot;
    const auto& r = m_snapshot.readings;
    m_strVIn = r[R::VIn];
    m_strIIn = r[R::IIn];
    m_strVOut = r[R::VOut];
    m_strIOut = r[R::IOut];
    m_strTemp = r[R::Temp];
    m_strVIgn = r[R::VIgn];
    m_strPOut = r[R::POut];
    m_strVThump = r[R::VThump];
    UpdateData(FALSE);
}

void CKIVODlg::BlinkUnsyncedMarker()
{
    CStatic& marker = m_pSettingsPage->m_staticMarker;
    if (m_pSettingsPage->m_bUnsynced)
        marker.ShowWindow(marker.IsWindowVisible() ? SW_HIDE : SW_SHOW);
    else
        marker.ShowWindow(SW_HIDE);
}

std::time_t CKIVODlg::Now() const { return std::time(nullptr); }

bool CKIVODlg::SetLogInterval(int milliseconds)
{
    if (milliseconds <= 0) {
        KillTimer(m_nLogTimer);
        m_pLogFile.reset();
        return false;
    }
    if (!m_pLogFile) {
        const std::time_t now = Now();
        std::tm local{};
        localtime_r(&now, &local);
        const std::string name = LogFileName(local);
        std::string error;
        m_pLogFile = LogFile::Create(name, error);
        if (!m_pLogFile) {
            MessageBox("The log file " + WhereIs(name) + " cannot be created: " + error + ".", {},
                       MB_OK | MB_ICONEXCLAMATION);
            return false;
        }
        if (!m_pLogFile->Write(kLogHeader, error)) {
            // A log without its header is no log: leave nothing behind.
            const std::string failed = m_pLogFile->Name();
            m_pLogFile.reset();
            std::remove(failed.c_str());
            MessageBox("The log file " + WhereIs(failed) + " cannot be written: " + error + ".", {},
                       MB_OK | MB_ICONEXCLAMATION);
            return false;
        }
        m_tLogStart = now;
    }
    m_nLogTimer = SetTimer(kLogTimer, static_cast<UINT>(milliseconds));
    return true;
}

void CKIVODlg::LogTick()
{
    const std::time_t now = Now();
    std::tm local{};
    localtime_r(&now, &local);
    const unsigned input = getKIVOInputFlags();
    const unsigned output = getKIVOOutputFlags();
    const std::string row = LogRow(static_cast<std::int64_t>(now) - m_tLogStart, local, m_snapshot, input, output);
    std::string error;
    if (!m_pLogFile->Write(row, error))
        StopLoggingAfterError("Writing to the log file " + WhereIs(m_pLogFile->Name()) + " failed: " + error +
                              ".\nLogging has stopped.");
}

void CKIVODlg::StopLoggingAfterError(const std::string& message)
{
    SetLogInterval(0);
    m_pStatusPage->ShowLogStopped();
    MessageBox(message, {}, MB_OK | MB_ICONEXCLAMATION);
}
