/*
 * Moves values between a dialog's members and its controls, in the direction given by
 * m_bSaveAndValidate. A control the dialog does not have is skipped and the member keeps its
 * value.
 */
#include "Ddx.h"

#include "ComboBox.h"
#include "WinApi.h"
#include "Wnd.h"

void DDX_Text(CDataExchange* dx, int id, std::string& value)
{
    HWND control = dx->PrepareCtrl(id);
    if (!control)
        return;
    if (dx->m_bSaveAndValidate)
        value = ::GetWindowText(control);
    else
        ::SetWindowText(control, value);
}

// The value is the button's check state as the messages carry it, not a bool.
void DDX_Check(CDataExchange* dx, int id, int& value)
{
    HWND control = dx->PrepareCtrl(id);
    if (!control)
        return;
    if (dx->m_bSaveAndValidate)
        value = static_cast<int>(::SendMessage(control, BM_GETCHECK, 0, 0));
    else
        ::SendMessage(control, BM_SETCHECK, static_cast<WPARAM>(value), 0);
}

void DDX_CBIndex(CDataExchange* dx, int id, int& index)
{
    HWND control = dx->PrepareCtrl(id);
    if (!control)
        return;
    if (dx->m_bSaveAndValidate)
        index = static_cast<int>(::SendMessage(control, CB_GETCURSEL, 0, 0));
    else
        ::SendMessage(control, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

// A dialog may run its exchange many times; an object that already has a window is left alone, so
// it is subclassed once. The direction flag plays no part.
void DDX_Control(CDataExchange* dx, int id, CWnd& control)
{
    if (control.m_hWnd)
        return;
    if (HWND hWnd = dx->PrepareCtrl(id))
        control.SubclassWindow(hWnd);
}
