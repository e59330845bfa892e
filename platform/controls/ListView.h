// The widget of a list control: a header over rows that the list's owner
// draws, scroll bars, single selection by mouse and keyboard. Internal to
// the layer; the programs use CListCtrl.
#pragma once

#include "WinTypes.h"

#include <QAbstractScrollArea>

#include <string>
#include <vector>

class QHeaderView;
class QStandardItemModel;

namespace platform {

class ListView : public QAbstractScrollArea {
public:
    explicit ListView(QWidget* parent);

    // The window the widget stands for; messages and notifications go there.
    void Attach(HWND hWnd);

    int InsertColumn(int column, const QString& heading, int format, int width);
    int ColumnCount() const;
    int ColumnFormat(int column) const;
    int ColumnWidth(int column) const;
    void SetColumnWidth(int column, int width);

    int InsertRow(int row, const std::string& text);
    int RowCount() const { return static_cast<int>(m_rows.size()); }
    bool SetText(int row, int column, const std::string& text);
    std::string Text(int row, int column) const;
    bool SetData(int row, UINT_PTR data);
    UINT_PTR Data(int row) const;
    UINT State(int row) const;
    bool SetState(int row, UINT state, UINT mask);

    // In client (viewport) coordinates.
    QRect RowBounds(int row) const;
    QRect RowLabel(int row) const;
    // The default handling of a click: focus, and the row under the point
    // selected (none when the point is below the rows).
    void ClickAt(QPoint point);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    struct Row {
        std::vector<std::string> texts;
        UINT_PTR data = 0;
        UINT state = 0;
    };

    HWND Window() const;
    void Notify(int row, UINT newState, UINT oldState, UINT changed);
    void ChangeState(int row, UINT state);
    void Select(int row);
    void ClearSelection();
    void MakeVisible(int row);
    int RowAt(QPoint point) const;
    int HeaderHeight() const;
    int RowsPerPage() const;
    int ColumnsWidth() const;
    void Relayout();

    std::uint64_t m_serial = 0;
    QStandardItemModel* m_headings;
    QHeaderView* m_header;
    std::vector<int> m_formats;
    std::vector<Row> m_rows;
    int m_rowHeight;
};

// Default handling of a list view's messages, for its window record.
LRESULT ListViewDefaultProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, bool& handled);

} // namespace platform
