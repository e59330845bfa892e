// CPropertiesDlg: the "Kivo Properties" dialog: the module's firmware version
// and operating mode, read once when the dialog object is made, and a link
// to the maker's web site.
#pragma once

#include "Afx.h"
#include "StaticLink.h"

#include <string>

class CPropertiesDlg : public CDialog {
    DECLARE_DYNAMIC(CPropertiesDlg)
public:
    // Reads the device.
    explicit CPropertiesDlg(CWnd* pParent = nullptr);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    CStaticLink m_link;
    std::string m_strFirmware;
    std::string m_strState;
};
