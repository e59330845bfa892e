// Data exchange between a dialog's members and its controls: the exchange
// a window's UpdateData hands to DoDataExchange.
#pragma once

#include "WinTypes.h"

class CWnd;

class CDataExchange {
public:
    CDataExchange(CWnd* dialog, BOOL saveAndValidate) : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog) {}
    // The control with the given id; null when the dialog has none.
    HWND PrepareCtrl(int id) const;

    BOOL m_bSaveAndValidate; // true: controls to members; false: members to controls
    CWnd* m_pDlgWnd;
};
