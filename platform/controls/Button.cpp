/*
 * Answers the check-state messages that GetCheck and SetCheck send, using the Qt button behind the
 * window.
 */
#include "Button.h"

#include "WindowRecord.h"

#include <QAbstractButton>

IMPLEMENT_DYNAMIC(CButton, CWnd)

namespace platform {

LRESULT ButtonDefaultProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM, bool& handled)
{
    auto* button = qobject_cast<QAbstractButton*>(hWnd->widget.data());
    // A widget that is no button, or a button that cannot be checked, leaves the message
    // unhandled.
    if (!button || !button->isCheckable())
        return 0;
    switch (message) {
    case BM_SETCHECK:
        handled = true;
        if (button->isChecked() != (wParam == BST_CHECKED))
            button->setChecked(wParam == BST_CHECKED);
        return 0;
    case BM_GETCHECK:
        handled = true;
        return button->isChecked() ? BST_CHECKED : BST_UNCHECKED;
    default:
        return 0;
    }
}

} // namespace platform
