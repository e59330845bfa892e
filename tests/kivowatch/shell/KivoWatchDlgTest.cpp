// The tray program from start-up to exit, against the fake device library
// and a recording notification area: the watch, the callback routing, the
// menu commands and the shutdown order.
#include "FakeKivo.h"
#include "resource.h"
#include "shell/KivoWatchApp.h"

#include "NotifyIconRecorder.h"
#include "ScriptedAnswers.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

using kivotest::fake;

namespace {

using Handler = std::function<void(CDialog& hidden)>;

// Runs the program; `whileRunning` acts inside the hidden dialog's modal
// loop, and the program then ends with the menu's "Exit" unless it ended already.
void runProgram(const Handler& whileRunning)
{
    bool ran = false;
    ScriptedAnswers::PushModalHandler([whileRunning, &ran](CDialog& hidden) {
        ran = true;
        whileRunning(hidden);
        if (hidden.m_hWnd)
            hidden.SendMessage(WM_COMMAND, ID_EXIT);
    });
    CKivoWatchApp app;
    QCOMPARE(app.InitInstance(), FALSE);
    QVERIFY2(ran, "the hidden dialog never ran");
}

void tick(CDialog& hidden) { hidden.SendMessage(WM_TIMER, 1); }

QList<int> actions(const NotifyIconRecorder& shell)
{
    QList<int> result;
    for (const NotifyIconRecorder::Call& call : shell.calls)
        result << static_cast<int>(call.action);
    return result;
}

HICON imageOf(const NotifyIconRecorder::Call& call) { return call.hIcon; }

QWidget* popupWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->windowTitle() == "Kivo")
            return w;
    }
    return nullptr;
}

// The templates of the modal dialogs run after the hidden one, in order
// (each closed itself unanswered).
QList<int> dialogsRun()
{
    const std::vector<UINT>& all = ScriptedAnswers::ModalDialogs();
    QList<int> run;
    for (size_t i = 1; i < all.size(); ++i)
        run << static_cast<int>(all[i]);
    return run;
}

} // namespace

class KivoWatchDlgTest : public QObject {
    Q_OBJECT

    NotifyIconRecorder* shell = nullptr;

private slots:
    void initTestCase() { ScriptedAnswers::Enable(); }
    void init()
    {
        fake().reset();
        ScriptedAnswers::Reset();
        shell = &NotifyIconRecorder::Install();
    }

    void withoutModuleTheNotConnectedImageStays()
    {
        runProgram([this](CDialog& hidden) {
            QCOMPARE(actions(*shell), QList<int>{NIM_ADD});
            QCOMPARE(imageOf(shell->calls[0]), LoadIcon(IDI_DISCONNECTED));
            for (int i = 0; i < 5; ++i)
                tick(hidden);
            QCOMPARE(actions(*shell), QList<int>{NIM_ADD});
        });
    }

    void imageFollowsTheConnectionOnChangesOnly()
    {
        runProgram([this](CDialog& hidden) {
            fake().connection.set(KIVO_CONNECTED);
            tick(hidden);
            QCOMPARE(actions(*shell), (QList<int>{NIM_ADD, NIM_MODIFY}));
            QCOMPARE(imageOf(shell->calls[1]), LoadIcon(IDI_CONNECTED));
            fake().connection.set(KIVO_LOADING); // a transfer still counts as connected
            for (int i = 0; i < 5; ++i)
                tick(hidden);
            QCOMPARE(shell->calls.size(), size_t(2));
            fake().connection.set(KIVO_DISCONNECTED);
            tick(hidden);
            QCOMPARE(actions(*shell), (QList<int>{NIM_ADD, NIM_MODIFY, NIM_MODIFY}));
            QCOMPARE(imageOf(shell->calls[2]), LoadIcon(IDI_DISCONNECTED));
        });
    }

    void watchTimerTicksOnItsOwn()
    {
        runProgram([this](CDialog&) {
            fake().connection.set(KIVO_CONNECTED);
            QTRY_COMPARE_WITH_TIMEOUT(shell->calls.size(), size_t(2), 3000);
        });
    }

    void everyEndingRemovesTheIconAndClosesTheDeviceLast_data()
    {
        QTest::addColumn<int>("command");
        QTest::newRow("Exit") << int(ID_EXIT);
        QTest::newRow("OK") << int(IDOK);
        QTest::newRow("Cancel") << int(IDCANCEL);
    }

    void everyEndingRemovesTheIconAndClosesTheDeviceLast()
    {
        QFETCH(int, command);
        runProgram([command](CDialog& hidden) {
            tick(hidden);
            hidden.SendMessage(WM_COMMAND, static_cast<WPARAM>(command));
        });
        QCOMPARE(actions(*shell), (QList<int>{NIM_ADD, NIM_DELETE}));
        QCOMPARE(fake().calls.count("kivoOpenDeviceHandler(1000)"), 1);
        QCOMPARE(fake().calls.count("kivoCloseDeviceHandler"), 1);
        QVERIFY(fake().calls.last("isKIVOConnected") < fake().calls.first("kivoCloseDeviceHandler"));
        QCOMPARE(fake().calls.callsAfterClose(), 0);
    }

    void programRunsWithoutANotificationArea()
    {
        // No tray here (offscreen): every icon call fails, and the program goes on.
        platform::NotificationArea::Install(nullptr);
        runProgram([](CDialog& hidden) {
            fake().connection.set(KIVO_CONNECTED);
            tick(hidden);
            fake().connection.set(KIVO_DISCONNECTED);
            tick(hidden);
            QVERIFY(hidden.m_hWnd);
        });
        QCOMPARE(fake().calls.count("kivoCloseDeviceHandler"), 1);
        QCOMPARE(fake().calls.callsAfterClose(), 0);
    }

    void hiddenDialogIsNeverShownAndHasNoTaskbarButton()
    {
        runProgram([](CDialog& hidden) {
            QVERIFY(!hidden.IsWindowVisible());
            QVERIFY(!hidden.Widget()->isVisible());
            QVERIFY(!(hidden.GetExStyle() & WS_EX_APPWINDOW));
            QVERIFY(popupWindow() && popupWindow()->isVisible());
        });
    }

    void iconCallbacksReachIconAndDialog_data()
    {
        QTest::addColumn<int>("mouseMessage");
        QTest::addColumn<int>("menuChoice");
        QTest::addColumn<int>("menus");
        QTest::addColumn<QList<int>>("dialogs");
        const QList<int> properties{IDD_PROPERTIES};
        QTest::newRow("right click, properties chosen")
            << int(WM_RBUTTONUP) << int(ID_KIVO_PROPERTIES) << 1 << properties;
        QTest::newRow("right click, skin chosen")
            << int(WM_RBUTTONUP) << int(ID_SKIN) << 1 << QList<int>{IDD_SKIN};
        QTest::newRow("right click, nothing chosen") << int(WM_RBUTTONUP) << 0 << 1 << QList<int>{};
        QTest::newRow("double click opens properties") << int(WM_LBUTTONDBLCLK) << 0 << 0 << properties;
        QTest::newRow("single click does nothing") << int(WM_LBUTTONUP) << 0 << 0 << QList<int>{};
    }

    void iconCallbacksReachIconAndDialog()
    {
        QFETCH(int, mouseMessage);
        QFETCH(int, menuChoice);
        QFETCH(int, menus);
        QFETCH(QList<int>, dialogs);
        if (menuChoice)
            ScriptedAnswers::PushMenuChoice(static_cast<UINT>(menuChoice));
        runProgram([&](CDialog& hidden) {
            hidden.SendMessage(WM_USER, IDR_TRAY_MENU, mouseMessage);
            QTRY_COMPARE(dialogsRun(), dialogs);
            // Time for a dialog posted by mistake to open.
            QTest::qWait(20);
        });
        QCOMPARE(int(ScriptedAnswers::MenusShown().size()), menus);
        if (menus)
            QCOMPARE(ScriptedAnswers::MenusShown()[0],
                     (std::vector<std::string>{"Kivo Properties", "Skin", "", "Exit"}));
        QCOMPARE(dialogsRun(), dialogs);
    }

    void movementOverTheIconFadesThePopupIn()
    {
        runProgram([](CDialog& hidden) {
            QWidget* popup = popupWindow();
            QVERIFY(popup);
            const double resting = popup->windowOpacity();
            hidden.SendMessage(WM_USER, IDR_TRAY_MENU, WM_MOUSEMOVE);
            QTRY_VERIFY(popup->windowOpacity() > resting);
        });
    }

    void tickRepaintsTheVisiblePopup()
    {
        runProgram([](CDialog& hidden) {
            QTest::qWait(50);
            fake().calls.clear();
            tick(hidden);
            QTRY_VERIFY(fake().calls.count("getKIVOVIn") > 0);
        });
    }

    void systemMenuAboutOpensTheAboutBox()
    {
        runProgram([](CDialog& hidden) {
            CMenu* systemMenu = hidden.GetSystemMenu(FALSE);
            const int last = systemMenu->GetMenuItemCount() - 1;
            QCOMPARE(systemMenu->GetMenuString(last), std::string("&About Kivo Tray..."));
            QCOMPARE(systemMenu->GetMenuItemID(last), UINT(IDM_ABOUTBOX));
            QCOMPARE(systemMenu->GetMenuItemID(last - 1), UINT(0));
            hidden.SendMessage(WM_SYSCOMMAND, IDM_ABOUTBOX);
            QCOMPARE(dialogsRun(), QList<int>{IDD_ABOUTBOX});
        });
    }
};

QTEST_MAIN(KivoWatchDlgTest)
#include "KivoWatchDlgTest.moc"
