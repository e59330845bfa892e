// The about box of kivoconf; below the version and the maker's notice it
// names the device library's back end, so a simulated module shows as one.
#pragma once

#include "Afx.h"

class CAboutDlg : public CDialog {
public:
    CAboutDlg();

protected:
    void DoDataExchange(CDataExchange*) override {}
    BOOL OnInitDialog() override;
};
