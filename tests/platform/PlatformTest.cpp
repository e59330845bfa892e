/*
 * Checks the window layer that stands in for MFC and Win32 on top of Qt: dialogs, messages,
 * timers, controls, drawing, menus, message boxes and stored settings. Small recording dialogs log
 * what reaches their handlers, and two replacement window procedures note messages on their way
 * through. ScriptedAnswers is enabled once and reset before each row; handlers and choices must be
 * queued before the call that opens a dialog, box or menu. Tests with a _data function run once
 * for each of its rows.
 */
#include "Afx.h"
#include "RealMessageBox.h"
#include "ScriptedAnswers.h"
#include "TestResources.h"
#include "WindowManagerHints.h"

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTimer>

#include <functional>
#include <vector>

// QTest keeps its data columns in QVariants, so these function types must be declared before they
// can be used in a row.
Q_DECLARE_METATYPE(std::function<void(CDC&)>)
Q_DECLARE_METATYPE(std::function<void(CListCtrl&)>)
Q_DECLARE_METATYPE(std::function<BOOL(CDialog&)>)

namespace {

// A dialog that records what reaches its handlers.
class RecordingDialog : public CDialog {
    DECLARE_MESSAGE_MAP()
public:
    RecordingDialog() : CDialog(kTestDialog) {}

    // Entries are in order of arrival, which several tests compare as a whole.
    std::vector<std::string> log;
    std::string m_strLabel = "label";
    std::string m_strEdit = "edit";
    int m_nCheck = 1;
    // An index into the combo's list, not a value: 2 selects the third entry, "30".
    int m_nCombo = 2;

    // One function serves both directions: Create fills the controls from the members, and
    // UpdateData(TRUE) reads them back.
    void DoDataExchange(CDataExchange* dx) override
    {
        DDX_Text(dx, kLabel, m_strLabel);
        DDX_Text(dx, kEdit, m_strEdit);
        DDX_Check(dx, kCheck, m_nCheck);
        DDX_CBIndex(dx, kCombo, m_nCombo);
    }
    // The base class is not called, so the dialog stays open after Return and a test can go on to
    // press Escape.
    void OnOK() override { log.push_back("OnOK"); }
    // Calling the base is what hides a modeless dialog or ends a modal one.
    void OnCancel() override
    {
        log.push_back("OnCancel");
        CDialog::OnCancel();
    }
    void OnPress() { log.push_back("Press"); }
    void OnTimer(UINT_PTR id)
    {
        log.push_back("Timer " + std::to_string(id));
        CDialog::OnTimer(id);
    }
    // SendMessage hands the 42 back to its caller; for a posted message nobody receives it.
    LRESULT OnPrivate(WPARAM wParam, LPARAM lParam)
    {
        log.push_back("Private " + std::to_string(wParam) + "," + std::to_string(lParam));
        return 42;
    }
    void OnDestroyMessage() { log.push_back("WM_DESTROY"); }
};

// OnOK and OnCancel need no entry, since they are virtual functions of CDialog.
BEGIN_MESSAGE_MAP(RecordingDialog, CDialog)
    ON_BN_CLICKED(kButton, OnPress)
    ON_WM_TIMER()
    ON_MESSAGE(WM_USER + 7, OnPrivate)
END_MESSAGE_MAP()

// A dialog whose initialisation a test gives.
class InitialisedDialog : public CDialog {
public:
    explicit InitialisedDialog(std::function<BOOL(CDialog&)> init) : CDialog(kTestDialog), m_init(std::move(init)) {}
    // The edit gets its text before the given function runs, so there is something to select if
    // the focus goes there. The function's result is returned: TRUE asks for the default focus,
    // FALSE keeps the one it has set.
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        GetDlgItem(kEdit)->SetWindowText("edit");
        return m_init(*this);
    }

private:
    std::function<BOOL(CDialog&)> m_init;
};

// A dialog whose paint leaves a 20 x 10 block in magenta at its top left.
class KeyedPaintDialog : public CDialog {
    DECLARE_MESSAGE_MAP()
public:
    KeyedPaintDialog() : CDialog(kTestDialog) {}
    // The block covers x 0 to 19 and y 0 to 9, so of the points tested later (5, 5) lies inside it
    // and (30, 30) outside.
    void OnPaint()
    {
        CPaintDC dc(this);
        const CRect block(0, 0, 20, 10);
        dc.FillSolidRect(&block, kMagenta);
    }
    // The tests also pass this value as the key colour, so it must be exactly what the paint
    // leaves behind.
    static constexpr COLORREF kMagenta = RGB(255, 0, 255);
};

BEGIN_MESSAGE_MAP(KeyedPaintDialog, CDialog)
    ON_WM_PAINT()
END_MESSAGE_MAP()

// The list-change notifications a window receives, as "row:what".
QStringList g_listChanges;
// The parent's former procedure, kept when ListParentProc is put in its place.
WNDPROC g_listParentProc = nullptr;
// Notes changed list items and passes each message on, so the parent still behaves as before.
LRESULT ListParentProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NOTIFY) {
        // Every WM_NOTIFY structure starts with an NMHDR, so the code can be read through this
        // pointer. The other fields mean something only once the code has matched.
        const auto* change = reinterpret_cast<const NMLISTVIEW*>(lParam);
        if (change->hdr.code == LVN_ITEMCHANGED) {
            // The flags are compared as a whole: a notice that combined two of them would appear
            // as a number.
            const QString what = change->uChanged == LVIF_STATE   ? "state"
                                 : change->uChanged == LVIF_TEXT  ? "text"
                                 : change->uChanged == LVIF_PARAM ? "data"
                                                                  : QString::number(change->uChanged);
            g_listChanges << QString("%1:%2").arg(change->iItem).arg(what);
        }
    }
    return CallWindowProc(g_listParentProc, hWnd, message, wParam, lParam);
}

// Whether the window's shape lets the point show.
bool Shows(const QWidget* w, QPoint at)
{
    // Qt reports an empty mask for a window without a shape, so the plain rectangle decides then.
    // A window cut away altogether therefore needs a mask that is not empty but misses the points
    // asked about.
    return w->mask().isEmpty() ? w->rect().contains(at) : w->mask().contains(at);
}

// A procedure put in front of a window's own, as a hook would.
std::vector<UINT> g_hooked;
// Must hold the replaced procedure before HookProc sees a message, since each one is passed on to
// it.
WNDPROC g_previous = nullptr;
LRESULT HookProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    g_hooked.push_back(message);
    return CallWindowProc(g_previous, hWnd, message, wParam, lParam);
}

} // namespace

class PlatformTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { ScriptedAnswers::Enable(); }
    void init() { ScriptedAnswers::Reset(); }

    void dialogUnitsMatchTheDesignFont()
    {
        RecordingDialog dialog;
        QVERIFY(dialog.Create(kTestDialog));
        // The base units are the average character width and the height of the font, and the sizes
        // below are scaled from them.
        const SIZE units = platform::BaseUnits(dialog.Widget()->font());
        QCOMPARE(units.cx, 6);
        QCOMPARE(units.cy, 13);
        CRect client;
        dialog.GetClientRect(&client);
        QCOMPARE(client.Width(), 573);
        QCOMPARE(client.Height(), 596);
        CRect button;
        dialog.GetDlgItem(kButton)->GetWindowRect(&button);
        // GetWindowRect answers in screen coordinates, so the rectangle is moved into the dialog's
        // own before comparing.
        dialog.ScreenToClient(&button);
        // A dialog unit is a quarter of the base width across and an eighth of the base height
        // down. At 6 x 13, a width of 50 units makes 75 pixels, and a height of 14 units makes
        // 22.75, rounded to 23.
        QCOMPARE(button, CRect(11, 39, 11 + 75, 39 + 23));
    }

    void dataExchangeMovesTextsBothWays()
    {
        RecordingDialog dialog;
        QVERIFY(dialog.Create(kTestDialog));
        // No UpdateData call is needed here: Create has already run the exchange towards the
        // controls.
        QCOMPARE(qobject_cast<QLabel*>(dialog.GetDlgItem(kLabel)->Widget())->text(), QString("label"));
        auto* combo = qobject_cast<QComboBox*>(dialog.GetDlgItem(kCombo)->Widget());
        QCOMPARE(combo->itemText(0), QString("1"));
        QCOMPARE(combo->itemText(3), QString("60"));
        QCOMPARE(combo->currentText(), QString("30"));

        // The degree sign is the byte b0 in Latin-1 and must come back below as that one byte, not
        // as two bytes of UTF-8.
        qobject_cast<QLineEdit*>(dialog.GetDlgItem(kEdit)->Widget())->setText(QString::fromLatin1("typed \xb0"));
        dialog.CheckDlgButton(kCheck, BST_UNCHECKED);
        dialog.UpdateData(TRUE);
        QCOMPARE(dialog.m_strEdit, std::string("typed \xb0"));
        QCOMPARE(dialog.m_nCheck, 0);
        // The combo was not touched, so reading back must leave the index as it was.
        QCOMPARE(dialog.m_nCombo, 2);
    }

    void clicksAndKeysBecomeCommands()
    {
        RecordingDialog dialog;
        QVERIFY(dialog.Create(kTestDialog));
        dialog.ShowWindow(SW_SHOW);
        QTest::mouseClick(dialog.GetDlgItem(kButton)->Widget(), Qt::LeftButton);
        // Return is typed in the edit, yet becomes OnOK. As OnOK only logs, the dialog is still
        // open for the Escape that follows.
        QTest::keyClick(dialog.GetDlgItem(kEdit)->Widget(), Qt::Key_Return);
        QTest::keyClick(dialog.GetDlgItem(kEdit)->Widget(), Qt::Key_Escape);
        QCOMPARE(dialog.log, (std::vector<std::string>{"Press", "OnOK", "OnCancel"}));
        QVERIFY(!dialog.IsWindowVisible()); // a modeless dialog ends by hiding
    }

    void timersAndPostedMessagesArriveThroughTheProcedureSlot()
    {
        RecordingDialog dialog;
        QVERIFY(dialog.Create(kTestDialog));
        // The list is global, so entries from earlier use have to go before the counts below.
        g_hooked.clear();
        // SetWindowLong returns the procedure it replaces. HookProc needs that to pass messages
        // on, and it is put back at the end.
        g_previous = reinterpret_cast<WNDPROC>(SetWindowLong(dialog.m_hWnd, GWL_WNDPROC,
                                                             reinterpret_cast<LONG_PTR>(&HookProc)));
        QVERIFY(g_previous == &AfxWndProc);

        QCOMPARE(dialog.SetTimer(3, 5), UINT_PTR(3));
        // Timer messages need the event loop, which QTRY_VERIFY runs while it waits.
        QTRY_VERIFY(std::find(dialog.log.begin(), dialog.log.end(), "Timer 3") != dialog.log.end());
        dialog.KillTimer(3);
        dialog.PostMessage(WM_USER + 7, 1, 2);
        // The sent message is handled at once and returns 42, while the one posted before it waits
        // for the event loop.
        QCOMPARE(dialog.SendMessage(WM_USER + 7, 3, 4), LRESULT(42));
        QTRY_VERIFY(std::find(dialog.log.begin(), dialog.log.end(), "Private 1,2") != dialog.log.end());
        // At least one, not exactly one: the 5 ms timer may fire again before KillTimer.
        QVERIFY(std::count(g_hooked.begin(), g_hooked.end(), WM_TIMER) >= 1);
        // One posted and one sent message; both have to pass through the replaced procedure.
        QCOMPARE(std::count(g_hooked.begin(), g_hooked.end(), WM_USER + 7), 2);

        // Takes the hook out before the dialog is destroyed, so its last messages go straight to
        // its own procedure.
        SetWindowLong(dialog.m_hWnd, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(g_previous));
    }

    void messagesForADestroyedWindowAreDropped()
    {
        auto dialog = std::make_unique<RecordingDialog>();
        QVERIFY(dialog->Create(kTestDialog));
        // DestroyWindow clears m_hWnd, so the handle is kept aside to ask about the window
        // afterwards.
        HWND hWnd = dialog->m_hWnd;
        // The message and the timer are both still pending when the window is destroyed.
        dialog->PostMessage(WM_USER + 7, 1, 2);
        dialog->SetTimer(1, 1);
        QVERIFY(dialog->DestroyWindow());
        QVERIFY(!dialog->m_hWnd);
        QVERIFY(!IsWindow(hWnd));
        // Runs the event loop long enough for a 1 ms timer and the posted message to arrive if
        // they had survived.
        QTest::qWait(20);
        // The C++ object outlives its window, so its log can still be read.
        QVERIFY(dialog->log.empty());
    }

    void destructionReachesChildrenBeforeTheirParentIsGone()
    {
        RecordingDialog dialog;
        QVERIFY(dialog.Create(kTestDialog));
        CDialog page;
        QVERIFY(page.Create(kChildDialog, &dialog));
        // Destroying the parent clears page.m_hWnd, so the child's handle is copied first.
        HWND pageHandle = page.m_hWnd;
        QCOMPARE(GetParent(pageHandle), dialog.m_hWnd);
        dialog.DestroyWindow();
        // The page object itself is still alive here; it must have been told that its window is
        // gone.
        QVERIFY(!page.m_hWnd);
        QVERIFY(!IsWindow(pageHandle));
    }

    void modalDialogsRunTheirScriptAndNeverWait()
    {
        RecordingDialog dialog;
        // The handler runs once the dialog is open, and the value it gives EndDialog becomes the
        // result of DoModal.
        ScriptedAnswers::PushModalHandler([](CDialog& d) {
            QVERIFY(d.IsWindowVisible());
            d.EndDialog(7);
        });
        QCOMPARE(dialog.DoModal(), INT_PTR(7));
        QVERIFY(!dialog.m_hWnd);

        // The first dialog used up the only handler. With none left, DoModal returns IDCANCEL
        // instead of waiting for a user.
        RecordingDialog unscripted;
        QCOMPARE(unscripted.DoModal(), INT_PTR(IDCANCEL));
        // Both are on record, the unanswered one too.
        QCOMPARE(ScriptedAnswers::ModalDialogs(), (std::vector<UINT>{kTestDialog, kTestDialog}));
    }

    void theCloseBoxCancelsTheDialog()
    {
        RecordingDialog dialog;
        QVERIFY(dialog.Create(kTestDialog));
        dialog.ShowWindow(SW_SHOW);
        // Closing the widget is what the title bar's close box does. It has to go through
        // OnCancel, not just make the window vanish.
        dialog.Widget()->close();
        QCOMPARE(dialog.log, std::vector<std::string>{"OnCancel"});
        QVERIFY(!dialog.IsWindowVisible());
    }

    void theFirstTabStopTakesTheFocus_data()
    {
        QTest::addColumn<std::function<BOOL(CDialog&)>>("init");
        QTest::addColumn<int>("focused");
        QTest::newRow("the first in the template")
            << std::function<BOOL(CDialog&)>([](CDialog&) { return TRUE; }) << int(IDOK);
        // With IDOK hidden and kButton disabled, the next tab stop in line is kCheck.
        QTest::newRow("hidden and disabled ones skipped") << std::function<BOOL(CDialog&)>([](CDialog& d) {
            d.GetDlgItem(IDOK)->ShowWindow(SW_HIDE);
            d.GetDlgItem(kButton)->EnableWindow(FALSE);
            return TRUE;
        }) << int(kCheck);
        // The three tab stops ahead of the edit are hidden, so the default choice falls on it.
        QTest::newRow("an edit, its text selected") << std::function<BOOL(CDialog&)>([](CDialog& d) {
            for (int id : {int(IDOK), int(kButton), int(kCheck)})
                d.GetDlgItem(id)->ShowWindow(SW_HIDE);
            return TRUE;
        }) << int(kEdit);
        // Returning FALSE says that the focus is already placed; TRUE would let the default choice
        // replace it.
        QTest::newRow("set by the dialog itself") << std::function<BOOL(CDialog&)>([](CDialog& d) {
            d.GotoDlgCtrl(d.GetDlgItem(kCombo));
            return FALSE;
        }) << int(kCombo);
        QTest::newRow("an edit set by the dialog, its text selected")
            << std::function<BOOL(CDialog&)>([](CDialog& d) {
                   d.GotoDlgCtrl(d.GetDlgItem(kEdit));
                   return FALSE;
               })
            << int(kEdit);
    }
    // As a dialog opens, its first tab stop that shows and is enabled has the
    // focus, unless the dialog's initialisation put it elsewhere; an edit
    // that gets it has its text selected, so typing replaces it.
    void theFirstTabStopTakesTheFocus()
    {
        QFETCH(std::function<BOOL(CDialog&)>, init);
        QFETCH(int, focused);
        InitialisedDialog dialog(init);
        bool focusedAsExpected = false;
        QString text;
        QString selected;
        // The state is copied out while the dialog is open, because its widgets are gone once
        // DoModal returns.
        ScriptedAnswers::PushModalHandler([&](CDialog& d) {
            focusedAsExpected = d.Widget()->focusWidget() == d.GetDlgItem(focused)->Widget();
            auto* edit = qobject_cast<QLineEdit*>(d.GetDlgItem(kEdit)->Widget());
            text = edit->text();
            selected = edit->selectedText();
            d.EndDialog(IDOK);
        });
        QCOMPARE(dialog.DoModal(), INT_PTR(IDOK));
        QVERIFY(focusedAsExpected);
        QCOMPARE(text, QString("edit"));
        // Only a focused edit has its text selected; in the other rows the selection must be
        // empty.
        QCOMPARE(selected, focused == kEdit ? text : QString());
    }

    void aDialogWithoutOwnerBelongsToTheMainWindow()
    {
        CWinApp app("platform-test");
        RecordingDialog main;
        QVERIFY(main.Create(kTestDialog));
        // No owner is given to the second dialog below, so the main window can come only from
        // here.
        app.m_pMainWnd = &main;
        HWND owner = nullptr;
        ScriptedAnswers::PushModalHandler([&](CDialog& d) {
            // The owner can be asked for only while the dialog's window exists.
            owner = GetParent(d.m_hWnd);
            d.EndDialog(IDOK);
        });
        RecordingDialog about;
        about.DoModal();
        QCOMPARE(owner, main.m_hWnd);
    }

    void aComboBoxFieldHoldsWhatWasTyped()
    {
        RecordingDialog dialog;
        QVERIFY(dialog.Create(kTestDialog));
        dialog.ShowWindow(SW_SHOW);
        QApplication::setActiveWindow(dialog.Widget());
        // Without an active window the combo would not get the keyboard focus, and the typed key
        // could be lost.
        QVERIFY(QTest::qWaitForWindowActive(dialog.Widget()));
        auto* combo = qobject_cast<QComboBox*>(dialog.GetDlgItem(kCombo)->Widget());
        // Emptying the field first leaves just the typed letter to compare.
        combo->setEditText(QString());
        combo->setFocus();
        QTest::keyClicks(combo->lineEdit(), "a");
        // The list has an entry that begins with "ab" in some letter case, so an inline completion
        // would show here as more than the single letter.
        QCOMPARE(combo->currentText(), QString("a"));
    }

    void escapeInAPageReachesTheTopLevelDialog()
    {
        RecordingDialog dialog;
        QVERIFY(dialog.Create(kTestDialog));
        CDialog page;
        QVERIFY(page.Create(kChildDialog, &dialog));
        page.ShowWindow(SW_SHOW);
        dialog.ShowWindow(SW_SHOW);
        QTest::keyClick(page.GetDlgItem(kEdit)->Widget(), Qt::Key_Escape);
        QCOMPARE(dialog.log, std::vector<std::string>{"OnCancel"});
        // Escape is for the outer dialog alone: the page must keep its window.
        QVERIFY(page.m_hWnd);
    }

    void comboBoxSearchesByPrefix_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("found");
        // The first entry that begins with "3" is "30", at index 2.
        QTest::newRow("whole list") << -1 << "3" << 2;
        QTest::newRow("letter case ignored") << -1 << "aB" << 4;
        QTest::newRow("first of several") << -1 << "1" << 0;
        // The search begins after the given index, so entry 0 is passed over though it matches
        // too.
        QTest::newRow("after start") << 0 << "1" << 1;
        // After index 3 no later entry begins with "1", so the search goes on from the top and
        // ends at 0.
        QTest::newRow("wraps round") << 3 << "1" << 0;
        // An entry has to begin with the whole text: "60" is shorter than "600" and does not
        // match.
        QTest::newRow("no match") << -1 << "600" << CB_ERR;
    }

    void comboBoxSearchesByPrefix()
    {
        QFETCH(int, start);
        QFETCH(QString, text);
        QFETCH(int, found);
        RecordingDialog dialog;
        QVERIFY(dialog.Create(kTestDialog));
        CComboBox combo;
        // Attaches the combo object to the control that the dialog template has already made.
        combo.SubclassWindow(dialog.GetDlgItem(kCombo)->m_hWnd);
        // A known selection beforehand shows that a search without a match leaves it alone.
        combo.SetCurSel(3);
        QCOMPARE(combo.SelectString(start, text.toStdString()), found);
        QCOMPARE(combo.GetCurSel(), found == CB_ERR ? 3 : found);
    }

    // The alpha becomes the window's opacity; the key colour left by a
    // paint is cut out of its shape; an alpha of 0 cuts the whole shape away
    // while the window stays shown.
    void layeredWindowsTakeOpacityAndShape_data()
    {
        QTest::addColumn<DWORD>("flags");
        QTest::addColumn<int>("alpha");
        QTest::addColumn<double>("opacity");
        QTest::addColumn<bool>("keyShows");
        QTest::addColumn<bool>("restShows");
        // The key colour is passed here too, but without LWA_COLORKEY it has no effect, so the
        // magenta block shows.
        QTest::newRow("opaque") << LWA_ALPHA << 255 << 1.0 << true << true;
        // An alpha of 128 out of 255 makes an opacity of about 0.502.
        QTest::newRow("half") << LWA_ALPHA << 128 << 128 / 255.0 << true << true;
        QTest::newRow("alpha 0") << LWA_ALPHA << 0 << 0.0 << false << false;
        QTest::newRow("key colour") << (LWA_COLORKEY | LWA_ALPHA) << 255 << 1.0 << false << true;
        QTest::newRow("key colour, half") << (LWA_COLORKEY | LWA_ALPHA) << 128 << 128 / 255.0 << false << true;
        // An alpha of 0 goes beyond the key colour: the rest of the window is cut away as well.
        QTest::newRow("key colour, alpha 0") << (LWA_COLORKEY | LWA_ALPHA) << 0 << 0.0 << false << false;
    }
    void layeredWindowsTakeOpacityAndShape()
    {
        QFETCH(DWORD, flags);
        QFETCH(int, alpha);
        QFETCH(double, opacity);
        QFETCH(bool, keyShows);
        QFETCH(bool, restShows);
        KeyedPaintDialog dialog;
        QVERIFY(dialog.Create(kTestDialog));
        // Before the layered style is set the call has to fail, as it does on Windows.
        QVERIFY(!SetLayeredWindowAttributes(dialog.m_hWnd, KeyedPaintDialog::kMagenta, 255, LWA_ALPHA));
        dialog.ModifyStyleEx(0, WS_EX_LAYERED);
        dialog.ShowWindow(SW_SHOW);
        QVERIFY(SetLayeredWindowAttributes(dialog.m_hWnd, KeyedPaintDialog::kMagenta, static_cast<BYTE>(alpha), flags));
        // repaint paints before it returns, so the shape made from the painted colours can be
        // checked straight away.
        dialog.Widget()->repaint();

        QWidget* w = dialog.Widget();
        QCOMPARE(w->windowOpacity(), opacity);
        QCOMPARE(Shows(w, QPoint(5, 5)), keyShows);
        QCOMPARE(Shows(w, QPoint(30, 30)), restShows);
        // Even with an alpha of 0 the window counts as shown; only its shape and opacity changed.
        QVERIFY(dialog.IsWindowVisible());
    }

    // Drawing on a white 40 x 20 picture: the pixels each operation changes,
    // those it must leave, and the box every change stays inside (empty: no
    // change at all).
    void drawingContextTouchesWhatItShould_data()
    {
        using Draw = std::function<void(CDC&)>;
        QTest::addColumn<Draw>("draw");
        QTest::addColumn<QList<QPoint>>("changed");
        QTest::addColumn<QList<QPoint>>("kept");
        QTest::addColumn<QRect>("within");
        // The right and bottom edges do not belong to a rectangle: 2 to 6 fills the pixels 2 to 5,
        // a block of 4 x 4.
        QTest::newRow("filled rectangle") << Draw([](CDC& dc) {
            const CRect r(2, 2, 6, 6);
            dc.FillSolidRect(&r, RGB(255, 0, 0));
        }) << QList<QPoint>{{2, 2}, {5, 5}} << QList<QPoint>{{6, 6}} << QRect(2, 2, 4, 4);
        // From x 1 to 8 the pixels 1 to 7 are drawn, 7 in all; the end point stays white.
        QTest::newRow("a line stops short of its end") << Draw([](CDC& dc) {
            dc.MoveTo(1, 5);
            dc.LineTo(8, 5);
        }) << QList<QPoint>{{1, 5}, {7, 5}} << QList<QPoint>{{8, 5}} << QRect(1, 5, 7, 1);
        // The frame runs through the pixels 2 and 7 on each axis and leaves the inside, such as
        // (4, 4), untouched.
        QTest::newRow("a frame one pixel wide inside the rectangle") << Draw([](CDC& dc) {
            CBrush red(RGB(255, 0, 0));
            const CRect r(2, 2, 8, 8);
            dc.FrameRect(&r, &red);
        }) << QList<QPoint>{{2, 2}, {7, 7}, {7, 2}} << QList<QPoint>{{4, 4}, {8, 8}} << QRect(2, 2, 6, 6);
        QTest::newRow("clipping") << Draw([](CDC& dc) {
            dc.IntersectClipRect(0, 0, 5, 5);
            const CRect all(0, 0, 40, 20);
            dc.FillSolidRect(&all, RGB(255, 0, 0));
        }) << QList<QPoint>{{4, 4}} << QList<QPoint>{{5, 5}} << QRect(0, 0, 5, 5);
        // The rectangle is drawn by inverting pixels, so the second drawing undoes the first.
        QTest::newRow("a focus rectangle drawn twice leaves nothing") << Draw([](CDC& dc) {
            const CRect r(2, 2, 30, 15);
            dc.DrawFocusRect(&r);
            dc.DrawFocusRect(&r);
        }) << QList<QPoint>{} << QList<QPoint>{} << QRect();
        // No single pixel is named because glyph shapes depend on the font. The text has to stay
        // in the right half of the picture.
        QTest::newRow("right-aligned text") << Draw([](CDC& dc) {
            CRect r(0, 0, 40, 20);
            dc.SetBkMode(TRANSPARENT);
            dc.DrawText("ii", &r, DT_RIGHT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
        }) << QList<QPoint>{} << QList<QPoint>{} << QRect(20, 0, 20, 20);
    }
    void drawingContextTouchesWhatItShould()
    {
        using Draw = std::function<void(CDC&)>;
        QFETCH(Draw, draw);
        QFETCH(QList<QPoint>, changed);
        QFETCH(QList<QPoint>, kept);
        QFETCH(QRect, within);
        QImage picture(40, 20, QImage::Format_RGB32);
        picture.fill(Qt::white);
        {
            // The inner block ends the CDC first and then the painter, so the drawing is complete
            // before the pixels are read.
            QPainter painter(&picture);
            CDC dc(&painter);
            draw(dc);
        }
        const QRgb white = QColor(Qt::white).rgb();
        for (const QPoint& at : changed)
            QVERIFY2(picture.pixel(at) != white, qPrintable(QString("(%1, %2) unchanged").arg(at.x()).arg(at.y())));
        for (const QPoint& at : kept)
            QVERIFY2(picture.pixel(at) == white, qPrintable(QString("(%1, %2) changed").arg(at.x()).arg(at.y())));
        // Grows to the smallest box around all pixels that are no longer white; it stays empty if
        // there are none.
        QRect touched;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                if (picture.pixel(x, y) != white)
                    touched |= QRect(x, y, 1, 1);
            }
        }
        // QRect::contains is false for null rectangles, so a row that expects no change needs the
        // second condition.
        QVERIFY2(within.contains(touched) || (within.isEmpty() && touched.isEmpty()),
                 qPrintable(QString("changes in (%1, %2) %3 x %4")
                                .arg(touched.x()).arg(touched.y()).arg(touched.width()).arg(touched.height())));
        QCOMPARE(touched.isEmpty(), within.isEmpty());
    }

    // A list of rows "r0", "r1", "r2" in two columns; each row reads
    // "column 0,column 1,item data".
    void listRowsSelectionAndNotifications_data()
    {
        using Steps = std::function<void(CListCtrl&)>;
        QTest::addColumn<Steps>("steps");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QStringList>("changes");
        const QStringList three{"r0,,0", "r1,,0", "r2,,0"};
        // Inserting shifts the later rows down, and the parent gets no change notice for it.
        QTest::newRow("a row inserted between others")
            << Steps([](CListCtrl& list) { QCOMPARE(list.InsertItem(1, "new"), 1); })
            << QStringList{"r0,,0", "new,,0", "r1,,0", "r2,,0"} << -1 << QStringList{};
        QTest::newRow("text in the second column")
            << Steps([](CListCtrl& list) { QVERIFY(list.SetItemText(1, 1, "b")); })
            << QStringList{"r0,,0", "r1,b,0", "r2,,0"} << -1 << QStringList{"1:text"};
        // Rows 0 to 2 exist, so 3 is the first index out of range: the call fails, changes nothing
        // and sends no notice.
        QTest::newRow("text for a row that does not exist")
            << Steps([](CListCtrl& list) { QVERIFY(!list.SetItemText(3, 0, "x")); }) << three << -1 << QStringList{};
        QTest::newRow("item data") << Steps([](CListCtrl& list) { QVERIFY(list.SetItemData(2, 99)); })
                                   << QStringList{"r0,,0", "r1,,0", "r2,,99"} << -1 << QStringList{"2:data"};
        // The first call selects row 0. The second takes the selection from row 0 and gives it to
        // row 2, which makes three notices in that order.
        QTest::newRow("selecting a row takes the selection from the other")
            << Steps([](CListCtrl& list) {
                   list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
                   list.SetItemState(2, LVIS_SELECTED, LVIS_SELECTED);
                   QCOMPARE(list.GetItemState(0, LVIS_SELECTED), UINT(0));
               })
            << three << 2 << QStringList{"0:state", "0:state", "2:state"};
    }
    void listRowsSelectionAndNotifications()
    {
        using Steps = std::function<void(CListCtrl&)>;
        QFETCH(Steps, steps);
        QFETCH(QStringList, rows);
        QFETCH(int, selected);
        QFETCH(QStringList, changes);
        CDialog parent(kTestDialog);
        QVERIFY(parent.Create(kTestDialog));
        CListCtrl list;
        // LVS_SINGLESEL is what makes selecting one row clear the other.
        const DWORD style = WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL | LVS_OWNERDRAWFIXED;
        QVERIFY(list.Create(style, CRect(0, 0, 200, 100), &parent, 900));
        list.InsertColumn(0, "A", LVCFMT_LEFT, 80);
        list.InsertColumn(1, "B", LVCFMT_LEFT, 80);
        for (int i = 0; i < 3; ++i)
            list.InsertItem(i, "r" + std::to_string(i));
        // The record is cleared and the parent hooked only after the rows are in, so just the
        // changes made by the steps are counted.
        g_listChanges.clear();
        g_listParentProc = reinterpret_cast<WNDPROC>(
            SetWindowLong(parent.m_hWnd, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&ListParentProc)));

        // A failed check inside the steps returns from the lambda only; QTest still marks the row
        // as failed.
        steps(list);
        QStringList shown;
        for (int row = 0; row < list.GetItemCount(); ++row) {
            shown << QString("%1,%2,%3")
                         .arg(QString::fromStdString(list.GetItemText(row, 0)),
                              QString::fromStdString(list.GetItemText(row, 1)))
                         .arg(list.GetItemData(row));
        }
        QCOMPARE(shown, rows);
        // Starting from -1 searches from the first row; the result is -1 if no row is selected.
        QCOMPARE(list.GetNextItem(-1, LVNI_SELECTED), selected);
        QCOMPARE(g_listChanges, changes);
    }

    void taskbarButtons_data()
    {
        QTest::addColumn<DWORD>("exStyle");
        QTest::addColumn<bool>("owned");
        QTest::addColumn<bool>("button");
        QTest::newRow("a window of its own") << DWORD(0) << false << true;
        QTest::newRow("an owned window") << DWORD(0) << true << false;
        QTest::newRow("a tool window") << WS_EX_TOOLWINDOW << false << false;
        // Asking for a button with WS_EX_APPWINDOW outweighs having an owner, and in the next row
        // outweighs the tool window style.
        QTest::newRow("an owned window that asks for one") << WS_EX_APPWINDOW << true << true;
        QTest::newRow("a tool window that asks for one") << (WS_EX_APPWINDOW | WS_EX_TOOLWINDOW) << false << true;
    }

    void taskbarButtons()
    {
        QFETCH(DWORD, exStyle);
        QFETCH(bool, owned);
        QFETCH(bool, button);
        QCOMPARE(platform::HasTaskbarButton(exStyle, owned), button);
    }

    void messageBoxesTakeScriptedOrDefaultAnswers()
    {
        ScriptedAnswers::PushMessageBoxAnswer(IDOK);
        // The queued answer wins over the default button, which would be Cancel here.
        QCOMPARE(AfxMessageBox("first", MB_OKCANCEL | MB_DEFBUTTON2), IDOK);
        // With the queue empty the default button answers, the second of OK and Cancel.
        QCOMPARE(AfxMessageBox("second", MB_OKCANCEL | MB_DEFBUTTON2), IDCANCEL);
        QCOMPARE(AfxMessageBox("third"), IDOK);
        // Boxes answered by default are recorded just like the scripted one.
        QCOMPARE(ScriptedAnswers::MessageBoxes().size(), size_t(3));
        QCOMPARE(ScriptedAnswers::MessageBoxes()[1].text, std::string("second"));
    }

    // A box without an owner stands over the window the user works in, and
    // the focus goes back there after it.
    void aMessageBoxBelongsToTheActiveWindow()
    {
        CWinApp app("platform-test");
        RecordingDialog main;
        QVERIFY(main.Create(kTestDialog));
        main.ShowWindow(SW_SHOW);
        app.m_pMainWnd = &main;
        HWND dialogWindow = nullptr;
        ScriptedAnswers::PushModalHandler([&](CDialog& d) {
            dialogWindow = d.m_hWnd;
            // The application's main window is a different one, so taking that as the owner would
            // fail the comparison below.
            AfxMessageBox("from the dialog");
            // Asked for on behalf of a control, the box must still belong to the dialog around it.
            d.GetDlgItem(kEdit)->MessageBox("from a control");
            d.EndDialog(IDOK);
        });
        RecordingDialog dialog;
        dialog.DoModal();
        const auto& boxes = ScriptedAnswers::MessageBoxes();
        QCOMPARE(boxes.size(), size_t(2));
        // Rules out a null handle, which would match a box without an owner.
        QVERIFY(dialogWindow);
        QCOMPARE(boxes[0].owner, dialogWindow);
        QCOMPARE(boxes[1].owner, dialogWindow);
    }

    void aMessageBoxHasRoomForItsTitle_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("text");
        QTest::newRow("program name over a short text") << "kivoconf" << "Invalid value!";
        QTest::newRow("long title over one letter") << "Kivo Configuration and Diagnostics" << "x";
    }
    // A window manager's title bar holds the title beside the window's icon
    // and three buttons, each about as wide as the bar is high, with gaps.
    void aMessageBoxHasRoomForItsTitle()
    {
        QFETCH(QString, caption);
        QFETCH(QString, text);
        int width = 0;
        // The first function opens a real box, and the second gets it while it is open, to measure
        // and close it.
        kivotest::withRealMessageBox([&] { AfxMessageBoxFor(nullptr, text.toStdString(), caption.toStdString(), MB_OK); },
                                     [&](QMessageBox& box) {
                                         width = box.width();
                                         // The box is modal, so the call that opened it returns
                                         // only once it is closed.
                                         box.done(QMessageBox::Ok);
                                     });
        // Title bars are often bold, and bold text is wider, so the title is measured that way.
        QFont bold = QApplication::font();
        bold.setBold(true);
        const QFontMetrics metrics(bold);
        // Five font heights are added to the title's width: one for the icon, three for the
        // buttons and one for the gaps.
        QVERIFY2(width >= metrics.horizontalAdvance(caption) + 5 * metrics.height(),
                 qPrintable(QString("%1 pixels wide").arg(width)));
    }

    void yesNoBoxesAnswerYesOrNo()
    {
        ScriptedAnswers::PushMessageBoxAnswer(IDYES);
        QCOMPARE(AfxMessageBox("first", MB_YESNO | MB_DEFBUTTON2), IDYES);
        // The second button of a yes/no box is No; without MB_DEFBUTTON2, as in the third box, the
        // first one answers.
        QCOMPARE(AfxMessageBox("second", MB_YESNO | MB_DEFBUTTON2), IDNO);
        QCOMPARE(AfxMessageBox("third", MB_YESNO), IDYES);
    }

    void dialogsCentreOverTheirOwnerInsideTheWorkArea_data()
    {
        QTest::addColumn<QRect>("owner");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRect>("workArea");
        QTest::addColumn<QPoint>("position");
        const QRect screen(0, 0, 1024, 768);
        // Across: 200 + (600 - 300) / 2 = 350. Down: 100 + (500 - 200) / 2 = 250.
        QTest::newRow("owner mid-screen") << QRect(200, 100, 600, 500) << QSize(300, 200) << screen << QPoint(350, 250);
        // Centring gives x = 950, which would end at 1250. The dialog is moved left until it ends
        // at the screen edge: 1024 - 300 = 724.
        QTest::newRow("owner past the right edge")
            << QRect(800, 100, 600, 500) << QSize(300, 200) << screen << QPoint(724, 250);
        // Centring gives y = (100 - 200) / 2 = -50, so the dialog moves down to the top of the
        // work area at 24.
        QTest::newRow("owner above a top panel")
            << QRect(0, 0, 400, 100) << QSize(200, 200) << QRect(0, 24, 1024, 744) << QPoint(100, 24);
        // A dialog that fits in neither direction starts at the top left, which keeps its title
        // bar in reach.
        QTest::newRow("larger than the work area")
            << QRect(200, 100, 600, 500) << QSize(1200, 900) << screen << QPoint(0, 0);
    }
    void dialogsCentreOverTheirOwnerInsideTheWorkArea()
    {
        QFETCH(QRect, owner);
        QFETCH(QSize, size);
        QFETCH(QRect, workArea);
        QFETCH(QPoint, position);
        QCOMPARE(platform::CentredOver(owner, size, workArea), position);
    }

    void menusOpenBesideThePointer_data()
    {
        QTest::addColumn<QPoint>("pointer");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPoint>("position");
        QTest::newRow("room right and below") << QPoint(100, 100) << QSize(140, 68) << QPoint(100, 100);
        // 1012 + 140 passes the right edge at 1024, so the menu ends at the pointer instead: 1012
        // - 140 = 872.
        QTest::newRow("right edge: left of the pointer") << QPoint(1012, 12) << QSize(140, 68) << QPoint(872, 12);
        // 756 + 68 passes the bottom at 768, so the menu opens upwards: 756 - 68 = 688.
        QTest::newRow("bottom edge: above the pointer") << QPoint(500, 756) << QSize(140, 68) << QPoint(500, 688);
        QTest::newRow("bottom right corner") << QPoint(1012, 756) << QSize(140, 68) << QPoint(872, 688);
        // The menu ends at 1100 if it opens down and starts at -300 if it opens up, so it is held
        // at the top of the screen.
        QTest::newRow("no room above either: kept on screen") << QPoint(500, 400) << QSize(140, 700) << QPoint(500, 0);
    }
    void menusOpenBesideThePointer()
    {
        QFETCH(QPoint, pointer);
        QFETCH(QSize, size);
        QFETCH(QPoint, position);
        QCOMPARE(platform::MenuPosition(pointer, size, QRect(0, 0, 1024, 768)), position);
    }

    void restoreIsOfferedOnlyForAMinimisedOrMaximisedWindow_data()
    {
        QTest::addColumn<Qt::WindowState>("state");
        QTest::addColumn<bool>("offered");
        QTest::newRow("normal") << Qt::WindowNoState << false;
        QTest::newRow("minimised") << Qt::WindowMinimized << true;
        QTest::newRow("maximised") << Qt::WindowMaximized << true;
    }
    void restoreIsOfferedOnlyForAMinimisedOrMaximisedWindow()
    {
        QFETCH(Qt::WindowState, state);
        QFETCH(bool, offered);
        RecordingDialog dialog;
        QVERIFY(dialog.Create(kTestDialog));
        dialog.ShowWindow(SW_SHOW);
        dialog.Widget()->setWindowState(state);
        // A right click on the window's face opens its window menu; the user picks "Restore".
        ScriptedAnswers::PushMenuChoice(SC_RESTORE);
        // The event carries the position twice, within the widget and on the screen, and is sent
        // straight to the dialog.
        QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(300, 300), dialog.Widget()->mapToGlobal(QPoint(300, 300)));
        QApplication::sendEvent(dialog.Widget(), &click);
        QCOMPARE(ScriptedAnswers::MenusShown().size(), size_t(1));
        // GetMenuState gives -1 for an entry that does not exist, so both a missing and a greyed
        // entry count as not offered.
        const UINT restoreState = dialog.GetSystemMenu(FALSE)->GetMenuState(SC_RESTORE, MF_BYCOMMAND);
        QCOMPARE(restoreState != UINT(-1) && !(restoreState & MF_GRAYED), offered);
        // In the two rows that offer it, picking the entry has to bring the window back to normal;
        // the first row was normal all along.
        QCOMPARE(dialog.Widget()->windowState(), Qt::WindowStates(Qt::WindowNoState));
    }

    void profileValuesPersistPerCompanyAndProgram()
    {
        CWinApp app("platform-test");
        // A value that was not stored gives back the default, here -1 as the unsigned type the
        // function returns.
        QCOMPARE(app.GetProfileInt("Section", "Value", -1), UINT(-1));
        app.SetRegistryKey("Orvane");
        QVERIFY(app.WriteProfileInt("Kivo Tray", "X", -5));
        // The result is unsigned, so the cast back to int is needed to recover the negative
        // number.
        QCOMPARE(static_cast<int>(app.GetProfileInt("Kivo Tray", "X", 0)), -5);
        // Reading through a separate QSettings object shows where the value is kept: under company
        // and program, with section and name joined by a slash.
        QCOMPARE(QSettings("Orvane", "platform-test").value("Kivo Tray/X").toInt(), -5);
    }
};

QTEST_MAIN(PlatformTest)
#include "PlatformTest.moc"
