// The kivoconf program: one modal main window for the whole run.
#pragma once

#include "Afx.h"

#include <memory>

namespace kivo {
class HistoryLauncher;
}

class CKIVOApp : public CWinApp {
public:
    CKIVOApp();
    ~CKIVOApp() override;
    BOOL InitInstance() override;
    int ExitInstance() override;

private:
    // `kivoconf --history`: the History window alone.
    std::unique_ptr<kivo::HistoryLauncher> m_pHistoryAlone;
};
