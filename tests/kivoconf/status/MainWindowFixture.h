// The main window as the status page's tests drive it: created modeless with
// the poll timer stopped, so ticks run only when a test calls PollOnce().
#pragma once

#include "resource.h"
#include "shell/KIVODlg.h"
#include "status/PanelStatus.h"

#include <QTest>
#include <QWidget>

#include <memory>

template <typename Dialog = CKIVODlg> std::unique_ptr<Dialog> openMainWindow()
{
    auto dialog = std::make_unique<Dialog>();
    dialog->Create(IDD_KIVO_DIALOG);
    dialog->KillTimer(1);
    dialog->ShowWindow(SW_SHOW);
    return dialog;
}

inline QWidget* pageControl(CKIVODlg& dialog, int id) { return dialog.StatusPage()->GetDlgItem(id)->Widget(); }

inline void clickPageButton(CKIVODlg& dialog, int id)
{
    QTest::mouseClick(pageControl(dialog, id), Qt::LeftButton);
}
