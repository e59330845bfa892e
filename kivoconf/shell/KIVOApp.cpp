#include "KIVOApp.h"

#include "AppUserModel.h"
#include "KIVODlg.h"
#include "history/HistoryLauncher.h"

CKIVOApp::CKIVOApp() = default;
CKIVOApp::~CKIVOApp() = default;

int CKIVOApp::ExitInstance()
{
    // Its window goes while the toolkit is still there.
    m_pHistoryAlone.reset();
    return CWinApp::ExitInstance();
}

BOOL CKIVOApp::InitInstance()
{
    const INITCOMMONCONTROLSEX controls{8, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    CWinApp::InitInstance();
    AfxEnableControlContainer();
    SetRegistryKey("Local AppWizard-Generated Applications");
    // Its desktop entry, for the taskbar and the notifications.
    SetCurrentProcessExplicitAppUserModelID("example.orvane.kivoconf");

    m_pHistoryAlone = kivo::HistoryLauncher::openAlone(m_strRegistryKey, m_strAppName);
    if (m_pHistoryAlone)
        return TRUE;

    CKIVODlg dialog;
    m_pMainWnd = &dialog;
    dialog.DoModal();
    m_pMainWnd = nullptr;
    // The program ends with its main window.
    return FALSE;
}
