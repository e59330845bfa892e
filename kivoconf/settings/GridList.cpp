#include "GridList.h"

#include "GridColumns.h"
#include "resource.h"

#include <cstring>

namespace {

constexpr COLORREF kGridColour = RGB(210, 210, 210);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr DWORD kListStyle = WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS |
                             LVS_OWNERDRAWFIXED | LVS_NOSORTHEADER;
constexpr UINT kFirstColumnFormat = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_NOCLIP | DT_END_ELLIPSIS;
constexpr UINT kColumnFormat = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS;
// The Symbol font's check mark.
constexpr char kCheckMark[] = "\xD6";

UINT alignmentOf(int columnFormat)
{
    switch (columnFormat & (LVCFMT_RIGHT | LVCFMT_CENTER)) {
    case LVCFMT_RIGHT:
        return DT_RIGHT;
    case LVCFMT_CENTER:
        return DT_CENTER;
    default:
        return DT_LEFT;
    }
}

} // namespace

IMPLEMENT_DYNAMIC(CGridList, CListCtrl)

BEGIN_MESSAGE_MAP(CGridList, CListCtrl)
    ON_WM_SETFOCUS()
    ON_WM_KILLFOCUS()
    ON_WM_HSCROLL()
    ON_WM_VSCROLL()
    ON_MESSAGE(WM_NCCALCSIZE, OnNcCalcSize)
    ON_WM_LBUTTONDBLCLK()
    ON_NOTIFY_REFLECT(LVN_ITEMCHANGED, OnItemChanged)
END_MESSAGE_MAP()

CGridList::CGridList(const int* columnShares, CWnd* parent, int rows, const char* const* titles) : m_nRows(rows)
{
    Create(kListStyle, CRect(10, 10, 20, 20), parent, IDC_PARAMETER_GRID);
    ModifyStyleEx(0, WS_EX_CONTROLPARENT);
    for (int c = 0; c < m_nColumns; ++c) {
        InsertColumn(c, titles[c], LVCFMT_LEFT);
        m_nColumnShare[c] = columnShares[c];
    }
    for (int row = 0; row < m_nRows; ++row)
        InsertItem(row, "");

    LOGFONT symbol;
    symbol.lfHeight = 12;
    std::strcpy(symbol.lfFaceName, "Symbol");
    m_fontSymbol.CreateFontIndirect(&symbol);
    m_penGrid.CreatePen(PS_SOLID, 0, kGridColour);
}

CGridList::~CGridList()
{
    DestroyWindow();
    m_fontSymbol.DeleteObject();
    m_penGrid.DeleteObject();
}

void CGridList::Place(const RECT& rect)
{
    MoveWindow(&rect, TRUE);
    const std::vector<int> widths = ColumnWidthsFromShares(
        std::span<const int>(m_nColumnShare, static_cast<size_t>(m_nColumns)), rect.right - rect.left);
    // Widths travel as 16-bit values.
    for (int c = 0; c < m_nColumns; ++c)
        SetColumnWidth(c, static_cast<short>(widths[static_cast<size_t>(c)]));
}

void CGridList::DrawItem(LPDRAWITEMSTRUCT item)
{
    CDC& dc = *item->hDC;
    const int row = static_cast<int>(item->itemID);
    const int saved = dc.SaveDC();

    const UINT state = GetItemState(row, LVIS_SELECTED | LVIS_FOCUSED | LVIS_DROPHILITED);
    const bool highlighted = (state & (LVIS_SELECTED | LVIS_DROPHILITED)) && m_bHasFocus;
    CRect bounds;
    CRect label;
    CRect client;
    GetItemRect(row, &bounds, LVIR_BOUNDS);
    GetItemRect(row, &label, LVIR_LABEL);
    GetClientRect(&client);
    const int margin = dc.GetTextExtent(" ").cx * 2;
    const CRect band(label.left, bounds.top, client.right, bounds.bottom);

    if (highlighted) {
        dc.SetTextColor(GetSysColor(COLOR_HIGHLIGHTTEXT));
        dc.SetBkColor(GetSysColor(COLOR_HIGHLIGHT));
        CBrush highlight(GetSysColor(COLOR_HIGHLIGHT));
        dc.FillRect(&band, &highlight);
    } else {
        CBrush white(kWhite);
        dc.FillRect(&band, &white);
    }

    CPen* previousPen = dc.SelectObject(&m_penGrid);
    CBrush grid(kGridColour);
    const CRect frame(band.left, band.top, band.right - 1, band.bottom + 1);
    dc.FrameRect(&frame, &grid);
    int columnsRight = band.left;
    for (int c = 0; c < m_nColumns; ++c) {
        columnsRight += GetColumnWidth(c);
        dc.MoveTo(columnsRight - 3, band.top);
        dc.LineTo(columnsRight - 3, band.bottom + 1);
    }
    dc.SelectObject(previousPen);

    // The first column's text, clipped to its cell.
    const int firstWidth = GetColumnWidth(0);
    const int beforeCell = dc.SaveDC();
    dc.IntersectClipRect(bounds.left, bounds.top, bounds.left + firstWidth, bounds.bottom);
    CRect text(label);
    text.DeflateRect(margin / 2, 0, margin, 0);
    DrawCellText(dc, GetItemText(row, 0), &text, kFirstColumnFormat);
    dc.RestoreDC(beforeCell);

    CRect extended(bounds);
    extended.right = std::max(extended.right, band.right);
    extended.bottom += 1;
    dc.IntersectClipRect(&extended);

    LVCOLUMN column;
    column.mask = LVCF_FMT | LVCF_WIDTH;
    int cellLeft = bounds.left + firstWidth;
    for (int c = 1; GetColumn(c, &column); ++c) {
        const CRect cell(cellLeft, bounds.top, cellLeft + column.cx, bounds.bottom);
        cellLeft = cell.right;
        const std::string cellText = GetItemText(row, c);
        if (cellText.empty())
            continue;
        CRect inner(cell);
        inner.DeflateRect(margin, 0, margin, 0);
        DrawCellText(dc, cellText, &inner, kColumnFormat | alignmentOf(column.fmt));
    }

    if ((state & LVIS_FOCUSED) && GetFocus() == this) {
        const CRect focus(band.left, band.top, extended.right - 1, band.bottom);
        dc.DrawFocusRect(&focus);
    }

    // Band and frame end where the columns end.
    CBrush white(kWhite);
    const CRect beyond(bounds.right, extended.top, client.right, extended.bottom);
    dc.FillRect(&beyond, &white);

    dc.RestoreDC(saved);
}

void CGridList::DrawCellText(CDC& dc, const std::string& text, RECT* rect, UINT format)
{
    if (text != "\t") {
        dc.DrawText(text, rect, format);
        return;
    }
    dc.SelectObject(&m_fontSymbol);
    dc.DrawText(kCheckMark, rect, format);
    dc.SelectObject(GetFont());
}

void CGridList::OnSetFocus(CWnd* oldWnd)
{
    CListCtrl::OnSetFocus(oldWnd);
    m_bHasFocus = TRUE;
}

void CGridList::OnKillFocus(CWnd* newWnd)
{
    CListCtrl::OnKillFocus(newWnd);
    m_bHasFocus = FALSE;
}

void CGridList::OnHScroll(UINT code, UINT pos, CWnd* scrollBar)
{
    Invalidate(TRUE);
    CListCtrl::OnHScroll(code, pos, scrollBar);
}

void CGridList::OnVScroll(UINT code, UINT pos, CWnd* scrollBar)
{
    Invalidate(TRUE);
    CListCtrl::OnVScroll(code, pos, scrollBar);
}

LRESULT CGridList::OnNcCalcSize(WPARAM, LPARAM)
{
    Invalidate(TRUE);
    return Default();
}

void CGridList::OnLButtonDblClk(UINT flags, CPoint point)
{
    const int row = GetNextItem(-1, LVNI_SELECTED);
    if (row < 0) {
        CListCtrl::OnLButtonDblClk(flags, point);
        return;
    }
    m_nDblClickRow = row;
    std::vector<int> widths;
    for (int c = 0; c < m_nColumns; ++c)
        widths.push_back(GetColumnWidth(c));
    m_nDblClickColumn = ColumnAtX(widths, point.x + GetScrollPos(SB_HORZ));
    GetParent()->PostMessage(WM_LBUTTONDBLCLK, MAKEWPARAM(static_cast<UINT>(m_nDblClickCode), 0xFFFF),
                             MAKELPARAM(static_cast<UINT>(m_nDblClickRow), static_cast<UINT>(m_nDblClickColumn)));
    CListCtrl::OnLButtonDblClk(flags, point);
}

void CGridList::OnItemChanged(NMHDR* header, LRESULT* result)
{
    const auto* change = reinterpret_cast<const NMLISTVIEW*>(header);
    if ((change->uChanged & LVIF_STATE) && (change->uNewState & LVIS_SELECTED))
        GetParent()->PostMessage(WM_GRID_SELCHANGE, 0, 0);
    *result = 0;
}
