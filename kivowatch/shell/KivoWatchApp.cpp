#include "shell/KivoWatchApp.h"

#include "AppUserModel.h"
#include "SingleInstance.h"
#include "shell/KivoWatchDlg.h"

#include <cstdio>

BOOL CKivoWatchApp::InitInstance()
{
    INITCOMMONCONTROLSEX initControls{sizeof(INITCOMMONCONTROLSEX), ICC_WIN95_CLASSES};
    InitCommonControlsEx(&initControls);
    CWinApp::InitInstance();
    AfxEnableControlContainer();
    // Before the dialog: its popup reads the stored settings while it is made.
    SetRegistryKey("Orvane");
    // Its desktop entry, for the taskbar and the notifications.
    SetCurrentProcessExplicitAppUserModelID("example.orvane.kivowatch");
    // One copy per user and display: autostart and the menu entry would
    // otherwise give two icons and every notification twice. A second start
    // shows the running copy's popup instead.
    switch (platform::ClaimSingleInstance("kivowatch", kStartedAgainMessage)) {
    case platform::InstanceClaim::First:
        break;
    case platform::InstanceClaim::HandedOver:
        return FALSE;
    case platform::InstanceClaim::NoAnswer:
        std::fprintf(stderr, "kivowatch: another kivowatch runs on this display but does not answer\n");
        m_nExitCode = 1;
        return FALSE;
    }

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

int CKivoWatchApp::ExitInstance() { return m_nExitCode; }
