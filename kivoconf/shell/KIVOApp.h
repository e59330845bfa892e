// The kivoconf program: one modal main window for the whole run.
#pragma once

#include "Afx.h"

class CKIVOApp : public CWinApp {
public:
    BOOL InitInstance() override;
};
