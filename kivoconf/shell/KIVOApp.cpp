#include "KIVOApp.h"

#include "AppUserModel.h"
#include "KIVODlg.h"

BOOL CKIVOApp::InitInstance()
{
    const INITCOMMONCONTROLSEX controls{8, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    CWinApp::InitInstance();
    AfxEnableControlContainer();
    SetRegistryKey("Local AppWizard-Generated Applications");
    // Its desktop entry, for the taskbar and the notifications.
    SetCurrentProcessExplicitAppUserModelID("example.orvane.kivoconf");

    CKIVODlg dialog;
    m_pMainWnd = &dialog;
    dialog.DoModal();
    m_pMainWnd = nullptr;
    // The program ends with its main window.
    return FALSE;
}
