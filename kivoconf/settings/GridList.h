// The parameter table's list: light grey grid lines, a selection band shown
// only while the list has the keyboard focus, a check mark for a cell
// holding one tab, and two messages posted to the parent (a row selected,
// a double click with its row and column).
#pragma once

#include "Afx.h"

// Posted to the parent, wParam and lParam 0, whenever a row becomes selected.
constexpr UINT WM_GRID_SELCHANGE = WM_USER + 300;

class CGridList : public CListCtrl {
    DECLARE_DYNAMIC(CGridList)
    DECLARE_MESSAGE_MAP()
public:
    // Creates the list at once as control IDC_PARAMETER_GRID of the parent,
    // with three columns (titles and per-cent width shares) and the given
    // number of empty rows.
    CGridList(const int* columnShares, CWnd* parent, int rows, const char* const* titles);
    ~CGridList() override;

    // Moves the list to the rectangle (parent's client coordinates) and
    // sizes the columns from their shares of its width.
    void Place(const RECT& rect);

    CFont m_fontSymbol;
    CPen m_penGrid;
    int m_nDblClickCode = 2;
    BOOL m_bHasFocus = FALSE;
    int m_nColumns = 3;
    int m_nRows = 0;
    int m_nColumnShare[100] = {};
    int m_nDblClickRow = -1;
    int m_nDblClickColumn = -1;

protected:
    void DrawItem(LPDRAWITEMSTRUCT item) override;

    void OnSetFocus(CWnd* oldWnd);
    void OnKillFocus(CWnd* newWnd);
    void OnHScroll(UINT code, UINT pos, CWnd* scrollBar);
    void OnVScroll(UINT code, UINT pos, CWnd* scrollBar);
    LRESULT OnNcCalcSize(WPARAM wParam, LPARAM lParam);
    void OnLButtonDblClk(UINT flags, CPoint point);
    void OnItemChanged(NMHDR* header, LRESULT* result);

private:
    // A cell's text, or the check mark for a cell that holds one tab.
    void DrawCellText(CDC& dc, const std::string& text, RECT* rect, UINT format);
};
