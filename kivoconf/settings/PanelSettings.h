// The settings page: the parameter table with its description box and
// editor, the transfers between module, PC copy, settings file and CSV
// file, and the two restarts.
#pragma once

#include "Afx.h"
#include "GridList.h"

#include <memory>

class CKIVODlg;

class CPanelSettings : public CDialog {
    DECLARE_DYNAMIC(CPanelSettings)
    DECLARE_MESSAGE_MAP()
public:
    explicit CPanelSettings(CKIVODlg* owner);
    ~CPanelSettings() override;

    // Module to PC copy (toFile false) or to the settings file, then the
    // table refilled.
    void LoadFromKivo(bool toFile);
    // PC copy (fromFile false) or settings file to the module, then the
    // table refilled.
    void SaveToKivo(bool fromFile);
    // Rewrites the rows from the library and forgets unsynced edits.
    void RefreshTable();
    // Edits the selected row's parameter, when the grid has the focus.
    void OpenEditor();
    // Before what would reload the table or lose the PC copy: true when
    // there are no unsynced edits or the user lets them go (then they count
    // as gone), false when the user keeps them.
    bool MayDiscardUnsynced();

    bool m_bUnsynced = false;
    std::unique_ptr<CGridList> m_pGrid;
    CEdit m_editDescription;
    CProgressCtrl m_progress;
    CStatic m_staticState;
    CButton m_checkReload;
    CStatic m_staticMarker;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;

    LRESULT OnGridSelChange(WPARAM wParam, LPARAM lParam);
    void OnLButtonDblClk(UINT flags, CPoint point);
    void OnBnClickedSync();
    void OnBnClickedExportCsv();
    void OnBnClickedLoadToFile();
    void OnBnClickedSaveFromFile();
    void OnBnClickedRestart();
    void OnBnClickedBootloader();
};
