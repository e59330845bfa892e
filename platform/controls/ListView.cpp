/*
 * Shows a multi-column list whose rows are painted by the CListCtrl object bound to the window,
 * one DrawItem call per visible row. Row texts, data and state live in m_rows, while the header
 * widget holds the column widths and its model holds the headings. A left click leaves as a window
 * message and comes back through ListViewDefaultProc to ClickAt, whereas keys go straight to
 * Select. State changes pass through ChangeState, which repaints the row and tells the parent
 * window. The vertical scroll bar counts rows and the horizontal one counts pixels, and Relayout
 * keeps both ranges in step with the contents.
 */
#include "ListView.h"

#include "Dc.h"
#include "ListCtrl.h"
#include "WinApi.h"
#include "WindowRecord.h"
#include "Wnd.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStandardItemModel>

namespace platform {

namespace {

constexpr UINT kSelectedAndFocused = LVIS_SELECTED | LVIS_FOCUSED;

// The format is compared as a whole value, so one with further flag bits set falls to the default
// and is aligned left.
Qt::Alignment headingAlignment(int format)
{
    switch (format) {
    case LVCFMT_RIGHT:
        return Qt::AlignRight | Qt::AlignVCenter;
    case LVCFMT_CENTER:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    default:
        return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

} // namespace

// The header is a child of the viewport and covers its top strip, so row positions start at
// HeaderHeight(). The row height is taken once, from the font at construction: a font 16 pixels
// high gives rows of 20.
ListView::ListView(QWidget* parent)
    : QAbstractScrollArea(parent), m_headings(new QStandardItemModel(this)),
      m_header(new QHeaderView(Qt::Horizontal, viewport())), m_rowHeight(fontMetrics().height() + 4)
{
    setFrameStyle(QFrame::Box | QFrame::Plain);
    viewport()->setBackgroundRole(QPalette::Base);
    m_header->setModel(m_headings);
    m_header->setSectionsClickable(false);
    m_header->setSectionsMovable(false);
    m_header->setHighlightSections(false);
    // Without this Qt would enforce a minimum width of its own, and a column could not be set to a
    // narrow or zero width.
    m_header->setMinimumSectionSize(0);
    m_header->setStretchLastSection(false);
    m_header->setSectionResizeMode(QHeaderView::Interactive);
    m_header->setFocusPolicy(Qt::NoFocus);
    // A column dragged wider or narrower changes what the rows look like.
    QObject::connect(m_header, &QHeaderView::sectionResized, this, [this] {
        Relayout();
        viewport()->update();
    });
}

// The serial is kept instead of the handle, so Window() looks the window up on each use and gives
// null once it is gone.
void ListView::Attach(HWND hWnd) { m_serial = hWnd->serial; }

HWND ListView::Window() const { return FindLive(m_serial); }

// Returns the position really used, since an index outside 0 to ColumnCount() is moved to the
// nearest end. m_formats must keep one entry per header section, because ColumnCount() is read
// from it.
int ListView::InsertColumn(int column, const QString& heading, int format, int width)
{
    column = std::clamp(column, 0, ColumnCount());
    m_headings->insertColumn(column);
    m_headings->setHeaderData(column, Qt::Horizontal, heading);
    m_headings->setHeaderData(column, Qt::Horizontal, QVariant::fromValue(headingAlignment(format)),
                              Qt::TextAlignmentRole);
    m_formats.insert(m_formats.begin() + column, format);
    // A negative width leaves the new column at the header's default size.
    if (width >= 0)
        m_header->resizeSection(column, width);
    Relayout();
    return column;
}

int ListView::ColumnCount() const { return static_cast<int>(m_formats.size()); }

int ListView::ColumnFormat(int column) const { return m_formats.at(static_cast<size_t>(column)); }

int ListView::ColumnWidth(int column) const { return m_header->sectionSize(column); }

void ListView::SetColumnWidth(int column, int width) { m_header->resizeSection(column, width); }

int ListView::ColumnsWidth() const { return m_header->length(); }

// Returns the index after clamping: with 3 rows, asking for row 99 appends and returns 3. The new
// row starts unselected, with data 0 and a text for the first column alone.
int ListView::InsertRow(int row, const std::string& text)
{
    row = std::clamp(row, 0, RowCount());
    m_rows.insert(m_rows.begin() + row, Row{{text}, 0, 0});
    Relayout();
    viewport()->update();
    return row;
}

bool ListView::SetText(int row, int column, const std::string& text)
{
    if (row < 0 || row >= RowCount() || column < 0 || column >= ColumnCount())
        return false;
    auto& texts = m_rows[static_cast<size_t>(row)].texts;
    // A row holds texts just as far as the highest column set so far, so it grows here on demand
    // and the gaps are empty strings.
    if (texts.size() <= static_cast<size_t>(column))
        texts.resize(static_cast<size_t>(column) + 1);
    texts[static_cast<size_t>(column)] = text;
    viewport()->update();
    Notify(row, 0, 0, LVIF_TEXT);
    return true;
}

std::string ListView::Text(int row, int column) const
{
    if (row < 0 || row >= RowCount() || column < 0)
        return {};
    const auto& texts = m_rows[static_cast<size_t>(row)].texts;
    // A column that was never given a text reads as empty, which also covers columns past the last
    // one.
    return static_cast<size_t>(column) < texts.size() ? texts[static_cast<size_t>(column)] : std::string();
}

bool ListView::SetData(int row, UINT_PTR data)
{
    if (row < 0 || row >= RowCount())
        return false;
    m_rows[static_cast<size_t>(row)].data = data;
    Notify(row, 0, 0, LVIF_PARAM);
    return true;
}

UINT_PTR ListView::Data(int row) const
{
    return row >= 0 && row < RowCount() ? m_rows[static_cast<size_t>(row)].data : 0;
}

UINT ListView::State(int row) const
{
    return row >= 0 && row < RowCount() ? m_rows[static_cast<size_t>(row)].state : 0;
}

// Changes only the bits named in mask. With old state LVIS_FOCUSED, state LVIS_SELECTED and a mask
// of both, the focus bit is dropped and the selected bit set. Returns false for a row that does
// not exist.
bool ListView::SetState(int row, UINT state, UINT mask)
{
    if (row < 0 || row >= RowCount())
        return false;
    const UINT old = State(row);
    const UINT updated = (old & ~mask) | (state & mask);
    // Newly selecting a row first deselects the others, which keeps the selection single. Their
    // focus bit is left as it was, unlike in Select.
    if ((updated & LVIS_SELECTED) && !(old & LVIS_SELECTED)) {
        for (int other = 0; other < RowCount(); ++other) {
            if (other != row)
                ChangeState(other, State(other) & ~LVIS_SELECTED);
        }
    }
    ChangeState(row, updated);
    return true;
}

int ListView::HeaderHeight() const { return m_header->sizeHint().height(); }

// Counts whole rows only: a viewport of 210 with a header of 24 and rows of 20 gives 186 / 20 = 9.
// The minimum of 1 keeps paging and the scroll range meaningful when the widget is tiny.
int ListView::RowsPerPage() const { return std::max(1, (viewport()->height() - HeaderHeight()) / m_rowHeight); }

// The scroll value is a row number, so with a header of 24, rows of 20 and value 5, row 7 starts
// at 24 + 2 * 20 = 64. Rows scrolled off the top get a position above the header's lower edge.
QRect ListView::RowBounds(int row) const
{
    const int top = HeaderHeight() + (row - verticalScrollBar()->value()) * m_rowHeight;
    return {-horizontalScrollBar()->value(), top, ColumnsWidth(), m_rowHeight};
}

QRect ListView::RowLabel(int row) const
{
    QRect label = RowBounds(row);
    label.setWidth(ColumnCount() > 0 ? ColumnWidth(0) : 0);
    return label;
}

// The inverse of RowBounds, looking at the height alone: a point to the right of the last column
// still hits the row. With a header of 24, rows of 20 and value 5, y = 70 gives 5 + 46 / 20 = 7.
int ListView::RowAt(QPoint point) const
{
    // Tested before dividing, because a small negative difference would round to 0 and count as
    // the top row.
    if (point.y() < HeaderHeight())
        return -1;
    const int row = verticalScrollBar()->value() + (point.y() - HeaderHeight()) / m_rowHeight;
    return row < RowCount() ? row : -1;
}

// Reports a change to the parent as WM_NOTIFY with LVN_ITEMCHANGED. The parent's handler runs
// before this returns, and the structure lives on the stack, so the handler must not keep its
// pointer.
void ListView::Notify(int row, UINT newState, UINT oldState, UINT changed)
{
    HWND hWnd = Window();
    if (!hWnd)
        return;
    NMLISTVIEW change;
    change.hdr = {hWnd, static_cast<UINT_PTR>(hWnd->id), LVN_ITEMCHANGED};
    change.iItem = row;
    change.uNewState = newState;
    change.uOldState = oldState;
    change.uChanged = changed;
    change.lParam = static_cast<LPARAM>(Data(row));
    SendMessage(GetParent(hWnd), WM_NOTIFY, static_cast<WPARAM>(hWnd->id), reinterpret_cast<LPARAM>(&change));
}

// The one place where the state of an existing row is written. An unchanged state returns early,
// so loops over all rows repaint and notify just for the rows that differ. The row must exist.
void ListView::ChangeState(int row, UINT state)
{
    const UINT old = State(row);
    if (state == old)
        return;
    // Stored before the notification, so a handler that asks for State() sees the new value.
    m_rows[static_cast<size_t>(row)].state = state;
    viewport()->update(0, RowBounds(row).top(), viewport()->width(), m_rowHeight);
    Notify(row, state, old, LVIF_STATE);
}

// Makes the row the single selected and focused one. The other rows are cleared first, so the
// parent hears of the deselection before the selection. The row must exist.
void ListView::Select(int row)
{
    for (int other = 0; other < RowCount(); ++other) {
        if (other != row)
            ChangeState(other, State(other) & ~kSelectedAndFocused);
    }
    ChangeState(row, State(row) | kSelectedAndFocused);
    MakeVisible(row);
}

// The focus bit stays, so the arrow keys go on from the same row afterwards.
void ListView::ClearSelection()
{
    for (int row = 0; row < RowCount(); ++row)
        ChangeState(row, State(row) & ~LVIS_SELECTED);
}

// Scrolls by the least amount needed. With 9 rows per page and the bar at 0, row 12 sets the bar
// to 12 - 9 + 1 = 4, which shows rows 4 to 12.
void ListView::MakeVisible(int row)
{
    QScrollBar* bar = verticalScrollBar();
    if (row < bar->value())
        bar->setValue(row);
    else if (row >= bar->value() + RowsPerPage())
        bar->setValue(row - RowsPerPage() + 1);
}

void ListView::ClickAt(QPoint point)
{
    setFocus(Qt::MouseFocusReason);
    const int row = RowAt(point);
    if (row >= 0)
        Select(row);
    else
        ClearSelection();
}

// Must run after a change of row count, column widths or viewport size. With 30 rows and 9 per
// page the vertical range is 0 to 21, so the last row can just reach the bottom.
void ListView::Relayout()
{
    const int width = viewport()->width();
    m_header->setGeometry(0, 0, width, HeaderHeight());
    QScrollBar* vertical = verticalScrollBar();
    vertical->setRange(0, std::max(0, RowCount() - RowsPerPage()));
    vertical->setPageStep(RowsPerPage());
    QScrollBar* horizontal = horizontalScrollBar();
    horizontal->setRange(0, std::max(0, ColumnsWidth() - width));
    horizontal->setPageStep(width);
    horizontal->setSingleStep(fontMetrics().averageCharWidth());
    // Done last, because a smaller range may have pulled the scroll value back.
    m_header->setOffset(horizontal->value());
}

void ListView::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    painter.fillRect(event->rect(), palette().color(QPalette::Base));
    HWND hWnd = Window();
    auto* list = dynamic_cast<CListCtrl*>(CWnd::FromHandlePermanent(hWnd));
    // With no list object bound to the window there is nobody to draw the rows, and the background
    // is all that shows.
    if (!list)
        return;
    for (int row = verticalScrollBar()->value(); row < RowCount(); ++row) {
        const QRect bounds = RowBounds(row);
        if (bounds.top() >= viewport()->height())
            break;
        // Tested over the full viewport width, not just the columns, and skips rows outside the
        // area to repaint.
        if (!event->region().intersects(QRect(0, bounds.top(), viewport()->width(), bounds.height())))
            continue;
        const Row& r = m_rows[static_cast<size_t>(row)];
        UINT itemState = 0;
        if (r.state & LVIS_SELECTED)
            itemState |= ODS_SELECTED;
        // The row keeps its focus bit when the widget loses the focus, but the mark is drawn only
        // while the widget has it.
        if ((r.state & LVIS_FOCUSED) && hasFocus())
            itemState |= ODS_FOCUS;
        // Saved and restored around each row, so fonts, colours or clipping set while drawing one
        // row do not carry over to the next.
        painter.save();
        CDC dc(&painter);
        dc.SelectObject(list->GetFont());
        // Right and bottom of a RECT lie just outside the area, while QRect::right() is one pixel
        // less, hence left plus width.
        const RECT rect{bounds.left(), bounds.top(), bounds.left() + bounds.width(), bounds.top() + bounds.height()};
        DRAWITEMSTRUCT item{ODT_LISTVIEW,
                            static_cast<UINT>(hWnd->id),
                            static_cast<UINT>(row),
                            ODA_DRAWENTIRE,
                            itemState,
                            hWnd,
                            &dc,
                            rect,
                            r.data};
        list->DrawItem(&item);
        painter.restore();
    }
}

bool ListView::viewportEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: {
        // The rows are the window's client area: their clicks are its messages.
        auto* e = static_cast<QMouseEvent*>(event);
        HWND hWnd = Window();
        // Other buttons are swallowed here and never reach the window.
        if (e->button() != Qt::LeftButton || !hWnd)
            return true;
        const UINT message = event->type() == QEvent::MouseButtonPress     ? WM_LBUTTONDOWN
                             : event->type() == QEvent::MouseButtonRelease ? WM_LBUTTONUP
                                                                           : WM_LBUTTONDBLCLK;
        // On a release Qt no longer lists the button among those held, so WM_LBUTTONUP goes out
        // without MK_LBUTTON.
        WPARAM keys = (e->buttons() & Qt::LeftButton) ? MK_LBUTTON : 0;
        if (e->modifiers() & Qt::ShiftModifier)
            keys |= MK_SHIFT;
        if (e->modifiers() & Qt::ControlModifier)
            keys |= MK_CONTROL;
        const QPoint p = e->position().toPoint();
        SendMessage(hWnd, message, keys, MAKELPARAM(static_cast<UINT>(p.x()), static_cast<UINT>(p.y())));
        return true;
    }
    case QEvent::Resize:
        Relayout();
        break;
    default:
        break;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

// The rectangle is in the parent's coordinates. Whatever the window's handler writes into it is
// discarded, so the message serves as a notice of the new size.
void ListView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    Relayout();
    if (HWND hWnd = Window()) {
        RECT frame{x(), y(), x() + width(), y() + height()};
        SendMessage(hWnd, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&frame));
    }
}

// Repaints the whole viewport instead of shifting pixels, since dy counts rows and not pixels. dx
// and dy serve only to tell which bar moved.
void ListView::scrollContentsBy(int dx, int dy)
{
    m_header->setOffset(horizontalScrollBar()->value());
    viewport()->update();
    HWND hWnd = Window();
    if (!hWnd)
        return;
    // The scroll bar has moved already; the messages tell the window.
    if (dx != 0)
        SendMessage(hWnd, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, static_cast<UINT>(horizontalScrollBar()->value())));
    if (dy != 0)
        SendMessage(hWnd, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, static_cast<UINT>(verticalScrollBar()->value())));
}

// Moves the selection relative to the focused row. With no focused row current is -1, so Down goes
// to row 0, and Up gives -2, which the final clamp also turns into 0.
void ListView::keyPressEvent(QKeyEvent* event)
{
    int current = -1;
    for (int row = 0; row < RowCount() && current < 0; ++row) {
        if (State(row) & LVIS_FOCUSED)
            current = row;
    }
    int target = current;
    switch (event->key()) {
    case Qt::Key_Up:
        target = current - 1;
        break;
    case Qt::Key_Down:
        target = current + 1;
        break;
    case Qt::Key_PageUp:
        // A page step is one row short of a full page, so one row stays in view as a reference:
        // with 9 per page, Page Down from row 3 goes to 11.
        target = current - std::max(1, RowsPerPage() - 1);
        break;
    case Qt::Key_PageDown:
        target = current + std::max(1, RowsPerPage() - 1);
        break;
    case Qt::Key_Home:
        target = 0;
        break;
    case Qt::Key_End:
        target = RowCount() - 1;
        break;
    default:
        // Enter, Escape and the rest go on to the dialog.
        event->ignore();
        return;
    }
    // An empty list has no valid row to clamp to, so the key is then taken without effect.
    if (RowCount() > 0)
        Select(std::clamp(target, 0, RowCount() - 1));
}

// Gaining or losing the focus changes no row state, so the repaint that shows or hides the focus
// mark has to be asked for here.
void ListView::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
}

void ListView::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

// Sets handled only for a left press or double click on a list view; otherwise the flag stays as
// the caller set it. Both messages select alike.
LRESULT ListViewDefaultProc(HWND hWnd, UINT message, WPARAM, LPARAM lParam, bool& handled)
{
    auto* view = dynamic_cast<ListView*>(hWnd->widget.data());
    if (!view || (message != WM_LBUTTONDOWN && message != WM_LBUTTONDBLCLK))
        return 0;
    handled = true;
    view->ClickAt(QPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
    return 0;
}

} // namespace platform
