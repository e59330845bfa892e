// CSkinDlg: the appearance dialog. The caller presets the always-on-top
// mode and the resting opacity; after OK it reads the chosen skin index
// (-1 when the list is empty), the mode and the opacity.
#pragma once

#include "Afx.h"

class CSkinDlg : public CDialog {
    DECLARE_DYNAMIC(CSkinDlg)
public:
    explicit CSkinDlg(CWnd* parent = nullptr);

    int m_nSkin = 0;
    CComboBox m_cbSkin;
    int m_bAlwaysOnTop = 0;
    int m_nTransparency = 0;
    CSliderCtrl m_slTransparency;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
};
