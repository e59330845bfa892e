// CKivoWatchApp: the tray program. Its start-up runs the hidden main dialog
// modally, under an invisible frame window, for the program's whole life.
#pragma once

#include "Afx.h"

class CKivoWatchApp : public CWinApp {
public:
    BOOL InitInstance() override;
    // The program's exit status.
    int ExitInstance() override;

private:
    int m_nExitCode = 0;
};
