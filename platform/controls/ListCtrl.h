// CListCtrl: a report list, rows of texts in columns under a header, with
// one selected row at most. Its owner draws every row (DrawItem); the layer
// paints nothing of a row itself. Selection changes and text or item data
// changes go to the parent as LVN_ITEMCHANGED notifications (WM_NOTIFY).
#pragma once

#include "Wnd.h"

using DWORD_PTR = UINT_PTR;

// List styles. Every list of the layer is a single-selection report list
// drawn by its owner.
constexpr DWORD LVS_REPORT = 0x0001;
constexpr DWORD LVS_SINGLESEL = 0x0004;
constexpr DWORD LVS_SHOWSELALWAYS = 0x0008;
constexpr DWORD LVS_OWNERDRAWFIXED = 0x0400;
constexpr DWORD LVS_NOSORTHEADER = 0x8000;

// Column formats and the fields GetColumn fills.
constexpr int LVCFMT_LEFT = 0;
constexpr int LVCFMT_RIGHT = 1;
constexpr int LVCFMT_CENTER = 2;
constexpr UINT LVCF_FMT = 0x0001;
constexpr UINT LVCF_WIDTH = 0x0002;
struct LVCOLUMN {
    UINT mask = 0;
    int fmt = LVCFMT_LEFT;
    int cx = 0;
};

// Row states.
constexpr UINT LVIS_FOCUSED = 0x0001;
constexpr UINT LVIS_SELECTED = 0x0002;
constexpr UINT LVIS_DROPHILITED = 0x0008;
// What a change notification says has changed.
constexpr UINT LVIF_TEXT = 0x0001;
constexpr UINT LVIF_PARAM = 0x0004;
constexpr UINT LVIF_STATE = 0x0008;
// GetNextItem searches and GetItemRect parts.
constexpr int LVNI_SELECTED = 0x0002;
constexpr UINT LVIR_BOUNDS = 0;
constexpr UINT LVIR_LABEL = 2;

constexpr UINT LVN_ITEMCHANGED = static_cast<UINT>(-101);
struct NMLISTVIEW {
    NMHDR hdr;
    int iItem = -1;
    int iSubItem = 0;
    UINT uNewState = 0;
    UINT uOldState = 0;
    UINT uChanged = 0;
    POINT ptAction;
    LPARAM lParam = 0;
};

// Scroll bars and what a scroll message reports.
constexpr int SB_HORZ = 0;
constexpr int SB_VERT = 1;
constexpr UINT SB_THUMBPOSITION = 4;

// Owner drawing of one row.
constexpr UINT ODT_LISTVIEW = 102;
constexpr UINT ODA_DRAWENTIRE = 0x0001;
constexpr UINT ODS_SELECTED = 0x0001;
constexpr UINT ODS_FOCUS = 0x0010;
struct DRAWITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    UINT itemID; // the row
    UINT itemAction;
    UINT itemState; // ODS_ flags
    HWND hwndItem;
    HDC hDC;     // a context over the list's client area, the list's font selected
    RECT rcItem; // the row's bounds
    DWORD_PTR itemData;
};
using LPDRAWITEMSTRUCT = DRAWITEMSTRUCT*;

namespace platform {
class ListView;
}

class CListCtrl : public CWnd {
    DECLARE_DYNAMIC(CListCtrl)
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    int InsertColumn(int column, const std::string& heading, int format = LVCFMT_LEFT, int width = -1);
    // False for a column that does not exist.
    BOOL GetColumn(int column, LVCOLUMN* info) const;
    int GetColumnWidth(int column) const;
    BOOL SetColumnWidth(int column, int width);

    // Inserts a row with the text in column 0 and empty texts elsewhere.
    int InsertItem(int item, const std::string& text);
    int GetItemCount() const;
    // False (and no change) for a row that does not exist.
    BOOL SetItemText(int item, int subItem, const std::string& text);
    std::string GetItemText(int item, int subItem) const;
    BOOL SetItemData(int item, DWORD_PTR data);
    DWORD_PTR GetItemData(int item) const;
    UINT GetItemState(int item, UINT mask) const;
    // Selecting a row takes the selection from every other row.
    BOOL SetItemState(int item, UINT state, UINT mask);
    // The first row after `item` (-1: from the top) with the state; -1 for none.
    int GetNextItem(int item, int flags) const;
    // In client coordinates; the client area starts with the header.
    BOOL GetItemRect(int item, RECT* rect, UINT code) const;
    int GetScrollPos(int bar) const;

    // Draws one row; called for every row that needs painting.
    virtual void DrawItem(LPDRAWITEMSTRUCT item);

private:
    platform::ListView* View() const;
};
