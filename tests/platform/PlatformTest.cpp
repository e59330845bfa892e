#include "Afx.h"
#include "ScriptedAnswers.h"
#include "TestResources.h"

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTest>

#include <vector>

namespace {

// A dialog that records what reaches its handlers.
class RecordingDialog : public CDialog {
    DECLARE_MESSAGE_MAP()
public:
    RecordingDialog() : CDialog(kTestDialog) {}

    std::vector<std::string> log;
    std::string m_strLabel = "label";
    std::string m_strEdit = "edit";
    int m_nCheck = 1;
    int m_nCombo = 2;

    void DoDataExchange(CDataExchange* dx) override
    {
        DDX_Text(dx, kLabel, m_strLabel);
        DDX_Text(dx, kEdit, m_strEdit);
        DDX_Check(dx, kCheck, m_nCheck);
        DDX_CBIndex(dx, kCombo, m_nCombo);
    }
    void OnOK() override { log.push_back("OnOK"); }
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
    LRESULT OnPrivate(WPARAM wParam, LPARAM lParam)
    {
        log.push_back("Private " + std::to_string(wParam) + "," + std::to_string(lParam));
        return 42;
    }
    void OnDestroyMessage() { log.push_back("WM_DESTROY"); }
};

BEGIN_MESSAGE_MAP(RecordingDialog, CDialog)
    ON_BN_CLICKED(kButton, OnPress)
    ON_WM_TIMER()
    ON_MESSAGE(WM_USER + 7, OnPrivate)
END_MESSAGE_MAP()

// A procedure put in front of a window's own, as a hook would.
std::vector<UINT> g_hooked;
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
        const SIZE units = platform::BaseUnits(dialog.Widget()->font());
        QCOMPARE(units.cx, 6);
        QCOMPARE(units.cy, 13);
        CRect client;
        dialog.GetClientRect(&client);
        QCOMPARE(client.Width(), 573);
        QCOMPARE(client.Height(), 596);
        CRect button;
        dialog.GetDlgItem(kButton)->GetWindowRect(&button);
        dialog.ScreenToClient(&button);
        QCOMPARE(button, CRect(11, 39, 11 + 75, 39 + 23));
    }

    void dataExchangeMovesTextsBothWays()
    {
        RecordingDialog dialog;
        QVERIFY(dialog.Create(kTestDialog));
        QCOMPARE(qobject_cast<QLabel*>(dialog.GetDlgItem(kLabel)->Widget())->text(), QString("label"));
        auto* combo = qobject_cast<QComboBox*>(dialog.GetDlgItem(kCombo)->Widget());
        QCOMPARE(combo->itemText(0), QString("1"));
        QCOMPARE(combo->itemText(3), QString("60"));
        QCOMPARE(combo->currentText(), QString("30"));

        qobject_cast<QLineEdit*>(dialog.GetDlgItem(kEdit)->Widget())->setText(QString::fromLatin1("typed \xb0"));
        dialog.CheckDlgButton(kCheck, BST_UNCHECKED);
        dialog.UpdateData(TRUE);
        QCOMPARE(dialog.m_strEdit, std::string("typed \xb0"));
        QCOMPARE(dialog.m_nCheck, 0);
        QCOMPARE(dialog.m_nCombo, 2);
    }

    void clicksAndKeysBecomeCommands()
    {
        RecordingDialog dialog;
        QVERIFY(dialog.Create(kTestDialog));
        dialog.ShowWindow(SW_SHOW);
        QTest::mouseClick(dialog.GetDlgItem(kButton)->Widget(), Qt::LeftButton);
        QTest::keyClick(dialog.GetDlgItem(kEdit)->Widget(), Qt::Key_Return);
        QTest::keyClick(dialog.GetDlgItem(kEdit)->Widget(), Qt::Key_Escape);
        QCOMPARE(dialog.log, (std::vector<std::string>{"Press", "OnOK", "OnCancel"}));
        QVERIFY(!dialog.IsWindowVisible()); // a modeless dialog ends by hiding
    }

    void timersAndPostedMessagesArriveThroughTheProcedureSlot()
    {
        RecordingDialog dialog;
        QVERIFY(dialog.Create(kTestDialog));
        g_hooked.clear();
        g_previous = reinterpret_cast<WNDPROC>(SetWindowLong(dialog.m_hWnd, GWL_WNDPROC,
                                                             reinterpret_cast<LONG_PTR>(&HookProc)));
        QVERIFY(g_previous == &AfxWndProc);

        QCOMPARE(dialog.SetTimer(3, 5), UINT_PTR(3));
        QTRY_VERIFY(std::find(dialog.log.begin(), dialog.log.end(), "Timer 3") != dialog.log.end());
        dialog.KillTimer(3);
        dialog.PostMessage(WM_USER + 7, 1, 2);
        QCOMPARE(dialog.SendMessage(WM_USER + 7, 3, 4), LRESULT(42));
        QTRY_VERIFY(std::find(dialog.log.begin(), dialog.log.end(), "Private 1,2") != dialog.log.end());
        QVERIFY(std::count(g_hooked.begin(), g_hooked.end(), WM_TIMER) >= 1);
        QCOMPARE(std::count(g_hooked.begin(), g_hooked.end(), WM_USER + 7), 2);

        SetWindowLong(dialog.m_hWnd, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(g_previous));
    }

    void messagesForADestroyedWindowAreDropped()
    {
        auto dialog = std::make_unique<RecordingDialog>();
        QVERIFY(dialog->Create(kTestDialog));
        HWND hWnd = dialog->m_hWnd;
        dialog->PostMessage(WM_USER + 7, 1, 2);
        dialog->SetTimer(1, 1);
        QVERIFY(dialog->DestroyWindow());
        QVERIFY(!dialog->m_hWnd);
        QVERIFY(!IsWindow(hWnd));
        QTest::qWait(20);
        QVERIFY(dialog->log.empty());
    }

    void destructionReachesChildrenBeforeTheirParentIsGone()
    {
        RecordingDialog dialog;
        QVERIFY(dialog.Create(kTestDialog));
        CDialog page;
        QVERIFY(page.Create(kChildDialog, &dialog));
        HWND pageHandle = page.m_hWnd;
        QCOMPARE(GetParent(pageHandle), dialog.m_hWnd);
        dialog.DestroyWindow();
        QVERIFY(!page.m_hWnd);
        QVERIFY(!IsWindow(pageHandle));
    }

    void modalDialogsRunTheirScriptAndNeverWait()
    {
        RecordingDialog dialog;
        ScriptedAnswers::PushModalHandler([](CDialog& d) {
            QVERIFY(d.IsWindowVisible());
            d.EndDialog(7);
        });
        QCOMPARE(dialog.DoModal(), INT_PTR(7));
        QVERIFY(!dialog.m_hWnd);

        RecordingDialog unscripted;
        QCOMPARE(unscripted.DoModal(), INT_PTR(IDCANCEL));
    }

    void theCloseBoxCancelsTheDialog()
    {
        RecordingDialog dialog;
        QVERIFY(dialog.Create(kTestDialog));
        dialog.ShowWindow(SW_SHOW);
        dialog.Widget()->close();
        QCOMPARE(dialog.log, std::vector<std::string>{"OnCancel"});
        QVERIFY(!dialog.IsWindowVisible());
    }

    void aDialogWithoutOwnerBelongsToTheMainWindow()
    {
        CWinApp app("platform-test");
        RecordingDialog main;
        QVERIFY(main.Create(kTestDialog));
        app.m_pMainWnd = &main;
        HWND owner = nullptr;
        ScriptedAnswers::PushModalHandler([&](CDialog& d) {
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
        QVERIFY(QTest::qWaitForWindowActive(dialog.Widget()));
        auto* combo = qobject_cast<QComboBox*>(dialog.GetDlgItem(kCombo)->Widget());
        combo->setEditText(QString());
        combo->setFocus();
        QTest::keyClicks(combo->lineEdit(), "a");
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
        QVERIFY(page.m_hWnd);
    }

    void comboBoxSearchesByPrefix_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("found");
        QTest::newRow("whole list") << -1 << "3" << 2;
        QTest::newRow("letter case ignored") << -1 << "aB" << 4;
        QTest::newRow("first of several") << -1 << "1" << 0;
        QTest::newRow("after start") << 0 << "1" << 1;
        QTest::newRow("wraps round") << 3 << "1" << 0;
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
        combo.SubclassWindow(dialog.GetDlgItem(kCombo)->m_hWnd);
        combo.SetCurSel(3);
        QCOMPARE(combo.SelectString(start, text.toStdString()), found);
        QCOMPARE(combo.GetCurSel(), found == CB_ERR ? 3 : found);
    }

    void messageBoxesTakeScriptedOrDefaultAnswers()
    {
        ScriptedAnswers::PushMessageBoxAnswer(IDOK);
        QCOMPARE(AfxMessageBox("first", MB_OKCANCEL | MB_DEFBUTTON2), IDOK);
        QCOMPARE(AfxMessageBox("second", MB_OKCANCEL | MB_DEFBUTTON2), IDCANCEL);
        QCOMPARE(AfxMessageBox("third"), IDOK);
        QCOMPARE(ScriptedAnswers::MessageBoxes().size(), size_t(3));
        QCOMPARE(ScriptedAnswers::MessageBoxes()[1].text, std::string("second"));
    }

    void yesNoBoxesAnswerYesOrNo()
    {
        ScriptedAnswers::PushMessageBoxAnswer(IDYES);
        QCOMPARE(AfxMessageBox("first", MB_YESNO | MB_DEFBUTTON2), IDYES);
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
        QTest::newRow("owner mid-screen") << QRect(200, 100, 600, 500) << QSize(300, 200) << screen << QPoint(350, 250);
        QTest::newRow("owner past the right edge")
            << QRect(800, 100, 600, 500) << QSize(300, 200) << screen << QPoint(724, 250);
        QTest::newRow("owner above a top panel")
            << QRect(0, 0, 400, 100) << QSize(200, 200) << QRect(0, 24, 1024, 744) << QPoint(100, 24);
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
        QTest::newRow("right edge: left of the pointer") << QPoint(1012, 12) << QSize(140, 68) << QPoint(872, 12);
        QTest::newRow("bottom edge: above the pointer") << QPoint(500, 756) << QSize(140, 68) << QPoint(500, 688);
        QTest::newRow("bottom right corner") << QPoint(1012, 756) << QSize(140, 68) << QPoint(872, 688);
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
        QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(300, 300), dialog.Widget()->mapToGlobal(QPoint(300, 300)));
        QApplication::sendEvent(dialog.Widget(), &click);
        QCOMPARE(ScriptedAnswers::MenusShown().size(), size_t(1));
        const UINT restoreState = dialog.GetSystemMenu(FALSE)->GetMenuState(SC_RESTORE, MF_BYCOMMAND);
        QCOMPARE(restoreState != UINT(-1) && !(restoreState & MF_GRAYED), offered);
        QCOMPARE(dialog.Widget()->windowState(), Qt::WindowStates(Qt::WindowNoState));
    }

    void profileValuesPersistPerCompanyAndProgram()
    {
        CWinApp app("platform-test");
        QCOMPARE(app.GetProfileInt("Section", "Value", -1), UINT(-1));
        app.SetRegistryKey("Orvane");
        QVERIFY(app.WriteProfileInt("Kivo Tray", "X", -5));
        QCOMPARE(static_cast<int>(app.GetProfileInt("Kivo Tray", "X", 0)), -5);
        QCOMPARE(QSettings("Orvane", "platform-test").value("Kivo Tray/X").toInt(), -5);
    }
};

QTEST_MAIN(PlatformTest)
#include "PlatformTest.moc"
