// The parameter grid on its own: column sizing, what it posts to its
// parent, and how one row is drawn.
#include "settings/GridColumns.h"
#include "settings/GridList.h"

#include "ScriptedAnswers.h"
#include "resource.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QScrollBar>
#include <QTest>

#include <memory>

namespace {

// The shares add up to 93, not 100. The last column takes whatever width the others leave, so its
// own 15 does not decide its size here: of 308 pixels it gets 69, where 15 percent would be 46.
constexpr int kShares[3] = {58, 20, 15};
constexpr const char* kTitles[3] = {"Parameter", "Value", "Unit"};

// The raw parameters are kept undecoded, so the tests can check how row and column are packed into
// them.
struct Posted {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// A parent that keeps what the grid posts to it.
class RecordingParent : public CDialog {
    DECLARE_MESSAGE_MAP()
public:
    RecordingParent() : CDialog(IDD_PANEL_SETTINGS) {}
    // Filled in the order the messages are handled. A message that is posted but not yet
    // dispatched is not in here, which is why the tests read this through takePosted.
    std::vector<Posted> posted;

    LRESULT OnSelChange(WPARAM wParam, LPARAM lParam)
    {
        posted.push_back({WM_GRID_SELCHANGE, wParam, lParam});
        return 0;
    }
    // Mapped with ON_MESSAGE, so the handler gets the two raw parameters. The usual double-click
    // handler would receive them decoded as flags and a point, and the row and column would be
    // lost.
    LRESULT OnDoubleClick(WPARAM wParam, LPARAM lParam)
    {
        posted.push_back({WM_LBUTTONDBLCLK, wParam, lParam});
        return 0;
    }
};

// Only these two messages are recorded. A test that expects an empty list therefore says nothing
// about other messages.
BEGIN_MESSAGE_MAP(RecordingParent, CDialog)
    ON_MESSAGE(WM_GRID_SELCHANGE, OnSelChange)
    ON_MESSAGE(WM_LBUTTONDBLCLK, OnDoubleClick)
END_MESSAGE_MAP()

QWidget* viewportOf(CGridList& grid) { return static_cast<QAbstractScrollArea*>(grid.Widget())->viewport(); }

// Gives a point in the grid's client coordinates. The default x of 20 falls in column 0, which is
// 178 pixels wide in the grid that makeGrid builds.
QPoint rowPoint(CGridList& grid, int row, int x = 20)
{
    CRect bounds;
    grid.GetItemRect(row, &bounds, LVIR_BOUNDS);
    // The vertical middle keeps the point clear of the lines between rows, whatever the row height
    // is.
    return {x, (bounds.top + bounds.bottom) / 2};
}

} // namespace

// Each test builds its own parent and grid with makeGrid, acts on the grid by mouse, key or
// message, and then reads what reached the parent with takePosted. Nothing is carried over,
// because cleanup destroys both windows after each test and each data row.
class GridListTest : public QObject {
    Q_OBJECT

    std::unique_ptr<RecordingParent> m_parent;
    // Declared after the parent, so that it is also destroyed before it when the test object
    // itself goes away.
    std::unique_ptr<CGridList> m_grid;

    // A shown parent with a grid of `rows` rows, 308 pixels wide.
    CGridList& makeGrid(int rows)
    {
        // Meant to be called once per test, with both pointers empty: a second call would replace
        // the parent while the previous grid still refers to it.
        m_parent = std::make_unique<RecordingParent>();
        m_parent->Create(IDD_PANEL_SETTINGS);
        m_grid = std::make_unique<CGridList>(kShares, m_parent.get(), rows, kTitles);
        // 319 - 11 gives the 308 pixels on which the column numbers in the tests rest: column 0
        // covers x 0 to 177, column 1 covers 178 to 238 and column 2 covers 239 to 307.
        m_grid->Place(CRect(11, 8, 319, 200));
        m_parent->ShowWindow(SW_SHOW);
        m_parent->Widget()->activateWindow();
        // Keys and focus depend on an active window. A failure is only logged here, and the tests
        // that need the focus check it themselves.
        if (!QTest::qWaitForWindowActive(m_parent->Widget()))
            qWarning("the test window did not become active");
        return *m_grid;
    }

    // Returns what the parent received since the last call, in order. A message of 0 means no
    // filter. Tests also call it just to drop what their setup caused.
    std::vector<Posted> takePosted(UINT message = 0)
    {
        // Posted messages wait in the queue, so they have to be dispatched before the list is
        // complete.
        QCoreApplication::processEvents();
        std::vector<Posted> taken;
        // The exchange empties the parent's list as a whole, so messages that the filter skips are
        // dropped too and do not turn up in a later call.
        for (const Posted& p : std::exchange(m_parent->posted, {})) {
            if (message == 0 || p.message == message)
                taken.push_back(p);
        }
        return taken;
    }

private slots:
    void initTestCase() { ScriptedAnswers::Enable(); }
    void cleanup()
    {
        // The grid goes first, since it was constructed with a pointer to the parent.
        m_grid.reset();
        m_parent.reset();
    }

    void columnWidthsFromShares_data()
    {
        QTest::addColumn<std::vector<int>>("shares");
        QTest::addColumn<int>("width");
        QTest::addColumn<std::vector<int>>("expected");
        // 58 percent of 308 is 178.64 and 20 percent is 61.6. Both are cut to whole pixels, 178
        // and 61, and the last column gets the remaining 308 - 239 = 69.
        QTest::newRow("settings page") << std::vector<int>{58, 20, 15} << 308 << std::vector<int>{178, 61, 69};
        QTest::newRow("100 pixels") << std::vector<int>{58, 20, 15} << 100 << std::vector<int>{58, 20, 22};
        // The first two columns already take 120 of 100 pixels, so the rest would be -20. The last
        // column then falls back to its own 10 percent.
        QTest::newRow("shares over 100: last keeps its share")
            << std::vector<int>{60, 60, 10} << 100 << std::vector<int>{60, 60, 10};
        // 52428899 / 100 = 524288.99, which single precision rounds up.
        QTest::newRow("single precision") << std::vector<int>{1, 1, 1} << 52428899
                                          << std::vector<int>{524289, 524289, 51380321};
    }
    // Calls the calculation without a window. In the single precision row the first two columns
    // round up to 524289 each, which leaves 52428899 - 1048578 = 51380321. Done in double
    // precision they would be cut to 524288, and the last column would come out two pixels wider.
    void columnWidthsFromShares()
    {
        QFETCH(std::vector<int>, shares);
        QFETCH(int, width);
        QFETCH(std::vector<int>, expected);
        QCOMPARE(ColumnWidthsFromShares(shares, width), expected);
    }

    void placeSizesColumnsFromShares_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<std::vector<int>>("expected");
        QTest::newRow("308") << 308 << std::vector<int>{178, 61, 69};
        QTest::newRow("100") << 100 << std::vector<int>{58, 20, 22};
    }
    void placeSizesColumnsFromShares()
    {
        QFETCH(int, width);
        QFETCH(std::vector<int>, expected);
        CGridList& grid = makeGrid(3);
        // makeGrid has already placed the grid at 308 pixels, so the row with 100 shows that a
        // second Place sizes the columns anew. Adding 11 to the right edge makes the width exactly
        // the one under test.
        grid.Place(CRect(11, 8, 11 + width, 200));
        CRect window;
        grid.GetWindowRect(&window);
        QCOMPARE(window.Width(), width);
        QCOMPARE((std::vector<int>{grid.GetColumnWidth(0), grid.GetColumnWidth(1), grid.GetColumnWidth(2)}),
                 expected);
    }

    void doubleClickPostsRowAndColumn_data()
    {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("scroll");
        QTest::addColumn<int>("column");
        // 170 lies left of the border at 178, 200 lies between 178 and 238, and 250 lies past 239,
        // so the three rows hit one column each.
        QTest::newRow("x 170") << 170 << 0 << 0;
        QTest::newRow("x 200") << 200 << 0 << 1;
        QTest::newRow("x 250") << 250 << 0 << 2;
        // The columns end at 308. A point beyond them is still reported, as column 0.
        QTest::newRow("x 400, beyond the columns") << 400 << 0 << 0;
        // Column 0 widened to 300 pixels and scrolled by 100: 200 + 100 is in column 1.
        QTest::newRow("x 200, scrolled by 100") << 200 << 100 << 1;
    }
    void doubleClickPostsRowAndColumn()
    {
        QFETCH(int, x);
        QFETCH(int, scroll);
        QFETCH(int, column);
        CGridList& grid = makeGrid(3);
        if (scroll > 0) {
            // Widening makes the columns 300 + 61 + 69 = 430 pixels, more than the grid's 308, so
            // that there is something to scroll. Column 1 now starts at 300, and 200 + 100 is
            // exactly its first pixel.
            grid.SetColumnWidth(0, 300);
            static_cast<QAbstractScrollArea*>(grid.Widget())->horizontalScrollBar()->setValue(scroll);
            // A scroll bar cuts a value to its range without complaint, so this makes sure the
            // full 100 was reached before the column is judged by it.
            QCOMPARE(grid.GetScrollPos(SB_HORZ), scroll);
        }
        // The posted row is that of the selected item, so one must be selected before the message
        // is sent.
        grid.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
        // Drops anything the setup posted.
        takePosted();

        const QPoint at = rowPoint(grid, 1, x);
        // Sent straight to the grid, since a mouse click could not reach x 400 in a grid 308
        // pixels wide.
        grid.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(at.x(), at.y()));
        const std::vector<Posted> posted = takePosted(WM_LBUTTONDBLCLK);
        QCOMPARE(posted.size(), size_t(1));
        // The low word is 2 and the high word 0xFFFF, the same for each column. PanelSettingsTest
        // builds the same value with MAKEWPARAM(2, 0xFFFF) when it stands in for the grid.
        QCOMPARE(posted[0].wParam, WPARAM(0xFFFF0002));
        // The column is in the high word and the row in the low word. For x 250 on row 1 that is 2
        // * 65536 + 1 = 131073.
        QCOMPARE(posted[0].lParam, LPARAM(column * 65536 + 1));
    }

    void doubleClickWithoutSelectionPostsNothing()
    {
        CGridList& grid = makeGrid(3);
        CRect client;
        grid.GetClientRect(&client);
        // Below the rows, so the click itself selects nothing either.
        grid.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(20, client.bottom - 2));
        // Read without a filter, so a selection notice would fail the test as well.
        QVERIFY(takePosted().empty());
    }

    void mouseDoubleClickPostsTheClickedRow()
    {
        CGridList& grid = makeGrid(3);
        // As the window system sends it: a click, then the double click.
        QTest::mouseClick(viewportOf(grid), Qt::LeftButton, {}, rowPoint(grid, 2, 200));
        // The click before it has selected row 2, and the double click reports that row. x 200 is
        // in column 1, which gives 65536 + 2.
        QTest::mouseDClick(viewportOf(grid), Qt::LeftButton, {}, rowPoint(grid, 2, 200));
        const std::vector<Posted> posted = takePosted(WM_LBUTTONDBLCLK);
        QCOMPARE(posted.size(), size_t(1));
        QCOMPARE(posted[0].lParam, LPARAM(1 * 65536 + 2));
    }

    void selectionNotifiesParent_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("notifications");
        QTest::newRow("item data set") << "data" << 0;
        QTest::newRow("item texts set") << "texts" << 0;
        QTest::newRow("row clicked") << "click" << 1;
        QTest::newRow("arrow key down") << "down" << 1;
        QTest::newRow("arrow key up") << "up" << 1;
        // Losing the selection is not announced. Only a newly selected row is.
        QTest::newRow("click below the rows deselects") << "deselect" << 0;
    }
    void selectionNotifiesParent()
    {
        QFETCH(QString, action);
        QFETCH(int, notifications);
        CGridList& grid = makeGrid(3);
        // Starts on the middle row of three, so that both arrow keys have a row to move to.
        QTest::mouseClick(viewportOf(grid), Qt::LeftButton, {}, rowPoint(grid, 1));
        QVERIFY(CWnd::GetFocus() == &grid);
        // The click above has notified the parent itself. That notice must not be counted with the
        // action's.
        takePosted();

        if (action == "data") {
            // Row 0 is unselected and row 1 is selected, since changing the data of either must
            // stay silent.
            grid.SetItemData(0, 7);
            grid.SetItemData(1, 8);
        } else if (action == "texts") {
            for (int column = 0; column < 3; ++column)
                grid.SetItemText(1, column, "text");
        } else if (action == "click") {
            // The selection moves from row 1 to row 2. One row loses it and another gains it, yet
            // the parent must hear of it once.
            QTest::mouseClick(viewportOf(grid), Qt::LeftButton, {}, rowPoint(grid, 2));
        } else if (action == "down") {
            QTest::keyClick(grid.Widget(), Qt::Key_Down);
            QCOMPARE(grid.GetNextItem(-1, LVNI_SELECTED), 2);
        } else if (action == "up") {
            QTest::keyClick(grid.Widget(), Qt::Key_Up);
            QCOMPARE(grid.GetNextItem(-1, LVNI_SELECTED), 0);
        } else if (action == "deselect") {
            CRect client;
            grid.GetClientRect(&client);
            QTest::mouseClick(viewportOf(grid), Qt::LeftButton, {}, QPoint(20, client.bottom - 2));
            QCOMPARE(grid.GetNextItem(-1, LVNI_SELECTED), -1);
        }
        const std::vector<Posted> posted = takePosted();
        QCOMPARE(int(posted.size()), notifications);
        // The notice carries no row, so a parent has to ask the grid which one is selected.
        for (const Posted& p : posted) {
            QCOMPARE(p.message, WM_GRID_SELCHANGE);
            QCOMPARE(p.wParam, WPARAM(0));
            QCOMPARE(p.lParam, LPARAM(0));
        }
    }

    // The End key selects the last row, scrolls it into view and draws it there.
    void keyboardSelectionScrollsIntoView()
    {
        // 40 rows cannot fit into 192 pixels unless a row is under 5 pixels high, so the last one
        // starts out of view.
        CGridList& grid = makeGrid(40);
        QTest::mouseClick(viewportOf(grid), Qt::LeftButton, {}, rowPoint(grid, 0));
        QTest::keyClick(grid.Widget(), Qt::Key_End);
        QCOMPARE(grid.GetNextItem(-1, LVNI_SELECTED), 39);
        QVERIFY(grid.GetScrollPos(SB_VERT) > 0);
        CRect last;
        CRect client;
        grid.GetItemRect(39, &last, LVIR_BOUNDS);
        grid.GetClientRect(&client);
        // The row must be wholly inside the client area, not just partly visible.
        QVERIFY(last.top >= 0 && last.bottom <= client.bottom);
        const QImage image = viewportOf(grid)->grab().toImage();
        QCOMPARE(image.pixelColor(280, (last.top + last.bottom) / 2), platform::ToQColor(GetSysColor(COLOR_HIGHLIGHT)));
    }

    // One selected row: grid lines in light grey, the highlight band and
    // the focus rectangle only while the grid has the focus, the Symbol
    // check mark for a lone tab.
    void drawsOneRow_data()
    {
        QTest::addColumn<bool>("focused");
        QTest::newRow("grid has the focus") << true;
        QTest::newRow("another control has the focus") << false;
    }
    void drawsOneRow()
    {
        QFETCH(bool, focused);
        CGridList& grid = makeGrid(2);
        grid.SetItemText(0, 0, "VOUT_SET");
        grid.SetItemText(0, 1, "\t");
        // The row is both selected and focused in each run, so the grid's own focus is the only
        // difference between the two.
        grid.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        CWnd* other = m_parent->GetDlgItem(IDC_BTN_SYNC);
        (focused ? static_cast<CWnd*>(&grid) : other)->SetFocus();
        QCOMPARE(CWnd::GetFocus() == &grid, focused);

        const QImage image = viewportOf(grid)->grab().toImage();
        CRect row;
        grid.GetItemRect(0, &row, LVIR_BOUNDS);
        const int middle = (row.top + row.bottom) / 2;
        // Without the focus a selected row is drawn on plain white, just like an unselected one.
        const QColor band = focused ? platform::ToQColor(GetSysColor(COLOR_HIGHLIGHT)) : QColor(Qt::white);
        const QColor gridColour(210, 210, 210);

        // Column lines three pixels left of each column's right edge.
        QCOMPARE(image.pixelColor(178 - 3, middle), gridColour);
        // Column 1 ends at 178 + 61 = 239, so its line is at x 236.
        QCOMPARE(image.pixelColor(178 + 61 - 3, middle), gridColour);
        // The bottom of a CRect is exclusive, so this pixel lies just below the row's rectangle.
        QCOMPARE(image.pixelColor(5, row.bottom), gridColour);
        // The dotted focus rectangle lies on the band's top edge, with the focus only.
        bool dotted = false;
        // Without the focus this edge is a plain grid line. A dotted line leaves gaps, so nine
        // neighbouring pixels are examined and one that differs is enough.
        for (int x = 1; x < 10; ++x)
            dotted = dotted || image.pixelColor(x, row.top) != gridColour;
        QCOMPARE(dotted, focused);
        // The empty unit cell shows the band.
        QCOMPARE(image.pixelColor(280, middle), band);

        // The name was drawn: some pixel of its cell differs from the band.
        bool inked = false;
        // Stops at 169, short of the column line at 175, which would otherwise count as ink.
        for (int x = 1; x < 170 && !inked; ++x)
            inked = image.pixelColor(x, middle) != band;
        QVERIFY(inked);

        // The value cell holds the check mark: ink the size of the glyph.
        QRect ink;
        // The bounds leave out what is not glyph: the focus rectangle on the top edge, and the
        // column line at 236, since x ends at 234.
        for (int y = row.top + 2; y < row.bottom - 1; ++y) {
            for (int x = 178 + 1; x < 178 + 61 - 4; ++x) {
                if (image.pixelColor(x, y) != band)
                    ink |= QRect(x, y, 1, 1);
            }
        }
        // The tight rectangle covers the inked pixels only, which is what the scan above has
        // measured. The plain text width would include the space around the glyph.
        const QRect glyph = QFontMetrics(grid.m_fontSymbol.QtFont()).tightBoundingRect(QString(QChar(0x221A)));
        QVERIFY2(!ink.isEmpty(), "no check mark drawn");
        // One pixel of difference is allowed each way, as the edges of a drawn glyph may round
        // differently from its measured size.
        QVERIFY2(std::abs(ink.width() - glyph.width()) <= 1 && std::abs(ink.height() - glyph.height()) <= 1,
                 qPrintable(QString("ink %1x%2, check mark %3x%4")
                                .arg(ink.width())
                                .arg(ink.height())
                                .arg(glyph.width())
                                .arg(glyph.height())));
    }
};

// The moc output is included below because a class with Q_OBJECT that is defined in a .cpp file
// needs its generated code in the same file.
QTEST_MAIN(GridListTest)
#include "GridListTest.moc"
