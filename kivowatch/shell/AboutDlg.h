// CAboutDlg: the about box, opened from the hidden main dialog's system menu.
#pragma once

#include "Afx.h"

class CAboutDlg : public CDialog {
public:
    CAboutDlg();
};
