/*
 * Puts the list control's interface over a platform::ListView widget. Create makes the widget and
 * its window record and links both to this object; afterwards the methods fetch the widget through
 * View, check it and pass the call on. Rows, columns, texts and states live in the widget, so this
 * class keeps no copy. Without a widget, calls answer with a neutral value such as 0, -1, FALSE or
 * an empty string.
 */
#include "ListCtrl.h"

#include "ListView.h"
#include "WindowRecord.h"

#include <QScrollBar>

IMPLEMENT_DYNAMIC(CListCtrl, CWnd)

BOOL CListCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    // Refuses a second window for the same object, and a parent that has no widget.
    if (m_hWnd || !parent || !parent->Widget())
        return FALSE;
    auto* view = new platform::ListView(parent->Widget());
    // Without a tab stop the list takes the focus by click only.
    view->setFocusPolicy((style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
    HWND hWnd =
        platform::CreateWindowRecord(view, WindowKind::ListView, style, 0, static_cast<int>(id), nullptr, &AfxWndProc);
    hWnd->controlProc = &platform::ListViewDefaultProc;
    // Record, object and view are linked before the move and the showing below, so a message
    // raised by either can find this object.
    hWnd->object = this;
    m_hWnd = hWnd;
    view->Attach(hWnd);
    MoveWindow(&rect, FALSE);
    if (style & WS_DISABLED)
        view->setEnabled(false);
    view->setVisible((style & WS_VISIBLE) != 0);
    return TRUE;
}

platform::ListView* CListCtrl::View() const
{
    return m_hWnd ? dynamic_cast<platform::ListView*>(m_hWnd->widget.data()) : nullptr;
}

int CListCtrl::InsertColumn(int column, const std::string& heading, int format, int width)
{
    platform::ListView* view = View();
    const QString title = QString::fromLatin1(heading.data(), static_cast<qsizetype>(heading.size()));
    return view ? view->InsertColumn(column, title, format, width) : -1;
}

BOOL CListCtrl::GetColumn(int column, LVCOLUMN* info) const
{
    platform::ListView* view = View();
    if (!view || !info || column < 0 || column >= view->ColumnCount())
        return FALSE;
    // The caller's mask picks the fields; those not asked for keep their old values.
    if (info->mask & LVCF_FMT)
        info->fmt = view->ColumnFormat(column);
    if (info->mask & LVCF_WIDTH)
        info->cx = view->ColumnWidth(column);
    return TRUE;
}

int CListCtrl::GetColumnWidth(int column) const
{
    platform::ListView* view = View();
    return view && column >= 0 && column < view->ColumnCount() ? view->ColumnWidth(column) : 0;
}

BOOL CListCtrl::SetColumnWidth(int column, int width)
{
    platform::ListView* view = View();
    if (!view || column < 0 || column >= view->ColumnCount())
        return FALSE;
    view->SetColumnWidth(column, width);
    return TRUE;
}

int CListCtrl::InsertItem(int item, const std::string& text)
{
    platform::ListView* view = View();
    return view ? view->InsertRow(item, text) : -1;
}

int CListCtrl::GetItemCount() const
{
    platform::ListView* view = View();
    return view ? view->RowCount() : 0;
}

BOOL CListCtrl::SetItemText(int item, int subItem, const std::string& text)
{
    platform::ListView* view = View();
    return view && view->SetText(item, subItem, text);
}

std::string CListCtrl::GetItemText(int item, int subItem) const
{
    platform::ListView* view = View();
    return view ? view->Text(item, subItem) : std::string();
}

BOOL CListCtrl::SetItemData(int item, DWORD_PTR data)
{
    platform::ListView* view = View();
    return view && view->SetData(item, data);
}

DWORD_PTR CListCtrl::GetItemData(int item) const
{
    platform::ListView* view = View();
    return view ? view->Data(item) : 0;
}

UINT CListCtrl::GetItemState(int item, UINT mask) const
{
    platform::ListView* view = View();
    return view ? view->State(item) & mask : 0;
}

BOOL CListCtrl::SetItemState(int item, UINT state, UINT mask)
{
    platform::ListView* view = View();
    return view && view->SetState(item, state, mask);
}

int CListCtrl::GetNextItem(int item, int flags) const
{
    platform::ListView* view = View();
    if (!view)
        return -1;
    // Starts behind item: -1 begins at row 0, 4 at row 5.
    for (int row = std::max(0, item + 1); row < view->RowCount(); ++row) {
        // All the flags must be set in the row. LVNI_SELECTED and LVIS_SELECTED are both 0x0002,
        // so the flags compare directly with the state; flags of 0 match the first row looked at.
        if ((view->State(row) & static_cast<UINT>(flags)) == static_cast<UINT>(flags))
            return row;
    }
    return -1;
}

BOOL CListCtrl::GetItemRect(int item, RECT* rect, UINT code) const
{
    platform::ListView* view = View();
    if (!view || !rect || item < 0 || item >= view->RowCount())
        return FALSE;
    // Any code but LVIR_LABEL gives the whole row. QRect's right() is the last pixel inside, 99
    // for a width of 100 from 0, while RECT wants 100, hence the sums of edge and size.
    const QRect r = code == LVIR_LABEL ? view->RowLabel(item) : view->RowBounds(item);
    *rect = {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    return TRUE;
}

int CListCtrl::GetScrollPos(int bar) const
{
    platform::ListView* view = View();
    if (!view)
        return 0;
    return bar == SB_HORZ ? view->horizontalScrollBar()->value() : view->verticalScrollBar()->value();
}

// Rows stay blank until a derived class overrides this.
void CListCtrl::DrawItem(LPDRAWITEMSTRUCT) {}
