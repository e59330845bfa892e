/*
 * Looks up a dialog's control by id through the dialog's window handle.
 */
#include "DataExchange.h"

#include "WinApi.h"
#include "Wnd.h"

HWND CDataExchange::PrepareCtrl(int id) const { return ::GetDlgItem(m_pDlgWnd->m_hWnd, id); }
