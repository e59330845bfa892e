#include "shell/KivoWatchApp.h"

#include "shell/KivoWatchDlg.h"

BOOL CKivoWatchApp::InitInstance()
{
    INITCOMMONCONTROLSEX initControls{sizeof(INITCOMMONCONTROLSEX), ICC_WIN95_CLASSES};
    InitCommonControlsEx(&initControls);
    CWinApp::InitInstance();
    AfxEnableControlContainer();
    // Before the dialog: its popup reads the stored settings while it is made.
    SetRegistryKey("Orvane");

    // Never shown; it owns the main dialog and, through it, the popup.
    auto* pFrame = new CFrameWnd;
    pFrame->Create(nullptr, nullptr, WS_OVERLAPPEDWINDOW, CFrameWnd::rectDefault, nullptr, nullptr);
    {
        CKivoWatchDlg dlg(pFrame);
        m_pMainWnd = &dlg;
        dlg.DoModal();
        // Takes the popup window with it.
        delete pFrame;
        m_pMainWnd = nullptr;
    }
    // The program ends without a message loop of its own.
    return FALSE;
}
