// The settings page: the parameter table and the transfers.
#pragma once

#include "Afx.h"

class CKIVODlg;

class CPanelSettings : public CDialog {
    DECLARE_DYNAMIC(CPanelSettings)
public:
    explicit CPanelSettings(CKIVODlg* owner);

    // Reloads the parameter table from the module (or copies the module's
    // parameters to the settings file).
    void LoadFromKivo(bool toFile);

    bool m_bUnsynced = false;
    CStatic m_staticMarker;

protected:
    void DoDataExchange(CDataExchange* dx) override;
};
