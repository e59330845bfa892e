// Data exchange between a dialog's members and its controls.
#pragma once

#include "WinTypes.h"

#include <string>

class CWnd;

class CDataExchange {
public:
    CDataExchange(CWnd* dialog, BOOL saveAndValidate) : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog) {}
    // The control with the given id; null when the dialog has none.
    HWND PrepareCtrl(int id) const;

    BOOL m_bSaveAndValidate; // true: controls to members; false: members to controls
    CWnd* m_pDlgWnd;
};

void DDX_Text(CDataExchange* dx, int id, std::string& value);
void DDX_Check(CDataExchange* dx, int id, int& value);
// The selected list position of a combo box; -1 for none.
void DDX_CBIndex(CDataExchange* dx, int id, int& index);
// Binds a control object to its control the first time.
void DDX_Control(CDataExchange* dx, int id, CWnd& control);
