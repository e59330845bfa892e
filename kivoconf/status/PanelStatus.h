// The status page: state machine line, the 32 flags, the ten timers, the
// debug dump, the logger's controls and the debug console.
#pragma once

#include "Afx.h"
#include "StatusSnapshot.h"

#include <array>
#include <string>

class CKIVODlg;

class CPanelStatus : public CDialog {
    DECLARE_DYNAMIC(CPanelStatus)
    DECLARE_MESSAGE_MAP()
public:
    explicit CPanelStatus(CKIVODlg* owner);

    // Shows what the last poll tick read.
    void ShowSnapshot(const StatusSnapshot& snapshot);
    // Puts the logger's controls back to idle after logging stopped on its own.
    void ShowLogStopped();

    CKIVODlg* m_pOwner;
    std::array<CButton, 16> m_chkInput;
    std::array<CButton, 16> m_chkOutput;
    CComboBox m_cbInterval;
    CButton m_btnLog;
    std::string m_strDebug;
    CComboBox m_cbCommand;
    std::array<std::string, 10> m_strTimer;
    std::string m_strState;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnBnClickedLog();
    // The debug console: sends the typed bytes and remembers the text.
    void OnBnClickedSend();
};
