// The settings page on the fake library, as the page's tests use it.
#pragma once

#include "settings/PanelSettings.h"

#include "FakeKivo.h"
#include "ScriptedAnswers.h"
#include "resource.h"

#include <QAbstractScrollArea>
#include <QLineEdit>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

namespace pagetest {

// A fake library with a connected, idle module and no parameters, and no
// scripted answers queued: the start of every test.
inline void ResetDevice()
{
    ScriptedAnswers::Reset();
    kivotest::fake().reset();
    kivotest::fake().connection.set(KIVO_CONNECTED);
}

// Parameters "P<i>" with value "V<i>", unit "U<i>" and description "D<i>"
// at the given indices, and nothing else.
inline void SetParameters(const std::vector<int>& indices)
{
    auto& parameters = kivotest::fake().parameters;
    parameters.clear();
    for (int i : indices) {
        const std::string n = std::to_string(i);
        parameters[i] = {"P" + n, "V" + n, "U" + n, "D" + n};
    }
}

// The page alone, shown in an active window.
inline std::unique_ptr<CPanelSettings> MakePage()
{
    auto page = std::make_unique<CPanelSettings>(nullptr);
    page->Create(IDD_PANEL_SETTINGS);
    page->ShowWindow(SW_SHOW);
    page->Widget()->activateWindow();
    if (!QTest::qWaitForWindowActive(page->Widget()))
        qWarning("the page did not become active");
    return page;
}

inline QString Text(CWnd& dialog, int id) { return QString::fromStdString(dialog.GetDlgItem(id)->GetWindowText()); }

inline void Click(CWnd& dialog, int id) { QTest::mouseClick(dialog.GetDlgItem(id)->Widget(), Qt::LeftButton); }

inline QWidget* GridViewport(CPanelSettings& page)
{
    return static_cast<QAbstractScrollArea*>(page.m_pGrid->Widget())->viewport();
}

inline QPoint RowPoint(CPanelSettings& page, int row)
{
    CRect bounds;
    page.m_pGrid->GetItemRect(row, &bounds, LVIR_BOUNDS);
    return {40, (bounds.top + bounds.bottom) / 2};
}

// Clicks a row, as a user selects one; the grid takes the focus. Then lets
// the page handle what the grid posted.
inline void ClickRow(CPanelSettings& page, int row)
{
    QTest::mouseClick(GridViewport(page), Qt::LeftButton, {}, RowPoint(page, row));
    QCoreApplication::processEvents();
}

// Types the value into the next editor's text field and presses OK.
inline void EnterInEditor(const std::string& value)
{
    ScriptedAnswers::PushModalHandler([value](CDialog& dialog) {
        qobject_cast<QLineEdit*>(dialog.GetDlgItem(IDC_EDIT_VALUE)->Widget())->setText(QString::fromStdString(value));
        QTest::mouseClick(dialog.GetDlgItem(IDOK)->Widget(), Qt::LeftButton);
        if (QTest::currentTestFailed())
            dialog.EndDialog(IDCANCEL);
    });
}

// Edits a row's parameter as a user does, leaving the edit unsynced.
inline void EditRow(CPanelSettings& page, int row, const std::string& value)
{
    ClickRow(page, row);
    EnterInEditor(value);
    page.OpenEditor();
}

// Whether the page holds edits not yet synchronised, as the user learns it:
// what would drop them asks first. The question's default, No, keeps them.
inline bool AsksBeforeDiscarding(CPanelSettings& page)
{
    const size_t asked = ScriptedAnswers::MessageBoxes().size();
    page.MayDiscardUnsynced();
    return ScriptedAnswers::MessageBoxes().size() > asked;
}

// The rows as "item data:name,value,unit".
inline QStringList Rows(CPanelSettings& page)
{
    QStringList rows;
    CGridList& grid = *page.m_pGrid;
    for (int row = 0; row < grid.GetItemCount(); ++row) {
        rows << QString("%1:%2,%3,%4")
                    .arg(grid.GetItemData(row))
                    .arg(QString::fromStdString(grid.GetItemText(row, 0)),
                         QString::fromStdString(grid.GetItemText(row, 1)),
                         QString::fromStdString(grid.GetItemText(row, 2)));
    }
    return rows;
}

} // namespace pagetest
