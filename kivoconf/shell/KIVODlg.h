// The main window of kivoconf: the readings strip, the three page buttons,
// the status and settings pages, the 250 ms poll cycle and the CSV logger.
#pragma once

#include "Afx.h"
#include "LogFile.h"
#include "StatusSnapshot.h"

#include <cstdint>
#include <ctime>
#include <memory>

namespace kivo {
class HistoryLauncher;
}
class CPanelStatus;
class CPanelSettings;

class CKIVODlg : public CDialog {
    DECLARE_MESSAGE_MAP()
public:
    CKIVODlg();
    ~CKIVODlg() override;

    BOOL DestroyWindow() override;

    // Starts logging at the given period (a new file unless one is open) or,
    // with 0 or less, stops it. True while a log file is open.
    bool SetLogInterval(int milliseconds);
    void LogTick();
    void PollOnce();

    void OnBnClickedStatus();
    void OnBnClickedSettings();
    void OnBnClickedMinimize();

    CPanelStatus* StatusPage() const { return m_pStatusPage; }
    CPanelSettings* SettingsPage() const { return m_pSettingsPage; }
    int Page() const { return m_nPage; }
    const StatusSnapshot& Snapshot() const { return m_snapshot; }
    bool IsLogging() const { return m_pLogFile != nullptr; }
    const LogFile* CurrentLog() const { return m_pLogFile.get(); }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    // The clock of the logger.
    virtual std::time_t Now() const;

    void OnSysCommand(UINT id, LPARAM lParam);
    void OnPaint();
    HICON OnQueryDragIcon();
    void OnTimer(UINT_PTR id);

private:
    void PlacePanels();
    void ResizeBy(int pixels);
    void SetPageButtons(int checkedId);
    bool KeepsSettingsPage();
    void ApplyConnectionChange();
    void ShowReadings();
    void BlinkUnsyncedMarker();
    void StopLoggingAfterError(const std::string& message);

    HICON m_hIcon = nullptr;
    UINT_PTR m_nPollTimer = 0;
    UINT_PTR m_nLogTimer = static_cast<UINT_PTR>(-1);
    std::uint8_t m_nConnState = 255;
    std::uint8_t m_nMode = 255;
    int m_nPage = 0;
    CPanelStatus* m_pStatusPage = nullptr;
    CPanelSettings* m_pSettingsPage = nullptr;
    std::int64_t m_tLogStart = 0;
    std::unique_ptr<LogFile> m_pLogFile;
    CStatic m_grpPanel;
    CButton m_btnStatus;
    CButton m_btnSettings;
    CButton m_btnMinimize;
    std::string m_strVIn;
    std::string m_strIIn;
    std::string m_strVOut;
    std::string m_strIOut;
    std::string m_strTemp;
    std::string m_strVIgn;
    std::string m_strPOut;
    std::string m_strVThump;
    // The History window and kivoconf's readings for it.
    std::unique_ptr<kivo::HistoryLauncher> m_pHistory;
    // What the last tick read; the logger writes its readings.
    StatusSnapshot m_snapshot;
};
