// The tray program from start-up to exit, against the fake device library
// and a recording notification area: the watch, the callback routing, the
// menu commands and the shutdown order.
#include "FakeKivo.h"
#include "resource.h"
#include "shell/KivoWatchApp.h"

#include "DesktopNotificationRecorder.h"
#include "NotifyIconRecorder.h"
#include "ScriptedAnswers.h"
#include "WinApp.h"

#include <QApplication>
#include <QSettings>
#include <QTest>
#include <QWidget>

using kivotest::fake;

namespace {

using Handler = std::function<void(CDialog& hidden)>;

// Runs the program; `whileRunning` acts inside the hidden dialog's modal
// loop, and the program then ends with the menu's "Exit" unless it ended already.
void runProgram(const Handler& whileRunning)
{
    // Set by the handler. Without it, a program that returned before opening its dialog would
    // pass, and none of the checks inside `whileRunning` would have run.
    bool ran = false;
    // Has to be queued before InitInstance(), which runs the hidden dialog and comes back after it
    // has ended. That is also why `ran` may be captured by reference.
    ScriptedAnswers::PushModalHandler([whileRunning, &ran](CDialog& hidden) {
        ran = true;
        whileRunning(hidden);
        // The window is gone if the test ended the program itself, and a second "Exit" must not be
        // sent.
        if (hidden.m_hWnd)
            hidden.SendMessage(WM_COMMAND, ID_EXIT);
    });
    CKivoWatchApp app;
    QCOMPARE(app.InitInstance(), FALSE);
    QVERIFY2(ran, "the hidden dialog never ran");
}

// Delivers a watch tick at once: SendMessage returns when the dialog has handled it, so a test can
// check the result on the next line without waiting for the real timer.
void tick(CDialog& hidden) { hidden.SendMessage(WM_TIMER, 1); }

QList<int> actions(const NotifyIconRecorder& shell)
{
    QList<int> result;
    for (const NotifyIconRecorder::Call& call : shell.calls)
        result << static_cast<int>(call.action);
    return result;
}

// Comparing this with LoadIcon() relies on the same icon number giving the same handle each time.
HICON imageOf(const NotifyIconRecorder::Call& call) { return call.hIcon; }

// Finds the popup by its window title, as the tests have no pointer to it; null when no such
// window exists.
QWidget* popupWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->windowTitle() == "Kivo")
            return w;
    }
    return nullptr;
}

QStringList summaries(const DesktopNotificationRecorder& notifications)
{
    QStringList result;
    for (const platform::DesktopNotification& shown : notifications.shown)
        result << QString::fromLatin1(shown.summary.c_str());
    return result;
}

// A module with VIN_OFF 6.5 V and TEMP_LIMIT 95 degrees, running at 13.8 V and 40 degrees.
void connectWatchedModule()
{
    // The parameter is in millivolts: 6500 mV is the 6.5 V limit.
    fake().parameters[0] = {"VIN_OFF", "6500", "mV", ""};
    // The literal is split because "C" is a hexadecimal digit and would otherwise be read as part
    // of the escape.
    fake().parameters[1] = {"TEMP_LIMIT", "95", "\xb0" "C", ""};
    fake().connectModule();
    fake().vIn = 13.8;
    fake().vOut = 12.0;
    fake().iOut = 3.0;
    fake().temperature = 40.0;
    fake().stateNumber = 5;
}

// Whether the icon menu, as about to be shown, carries the check mark.
bool notificationsChecked(CDialog& hidden)
{
    // Works on a freshly loaded menu, which the dialog brings up to date while it handles
    // WM_INITMENUPOPUP. The check mark therefore shows the dialog's present state and not one left
    // from an earlier call.
    CMenu menu;
    menu.LoadMenu(IDR_TRAY_MENU);
    hidden.SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu.GetSubMenu(0)));
    return menu.GetSubMenu(0)->GetMenuState(ID_NOTIFICATIONS, MF_BYCOMMAND) == MF_CHECKED;
}

// -1 means that nothing is stored yet, which differs from a stored 0 (off) or 1 (on). Needs a
// running program, because it asks the current application object.
int storedNotify() { return static_cast<int>(AfxGetApp()->GetProfileInt("Kivo Tray", "Notify", -1)); }

// The templates of the modal dialogs run after the hidden one, in order
// (each closed itself unanswered).
QList<int> dialogsRun()
{
    const std::vector<UINT>& all = ScriptedAnswers::ModalDialogs();
    QList<int> run;
    // Element 0 is the hidden dialog itself, so counting starts at 1.
    for (size_t i = 1; i < all.size(); ++i)
        run << static_cast<int>(all[i]);
    return run;
}

} // namespace

class KivoWatchDlgTest : public QObject {
    Q_OBJECT

    NotifyIconRecorder* shell = nullptr;
    // Both recorders are installed by init() before each test; what they have noted can still be
    // read after the program has ended.
    DesktopNotificationRecorder* notifications = nullptr;

private slots:
    void initTestCase() { ScriptedAnswers::Enable(); }
    void init()
    {
        fake().reset();
        ScriptedAnswers::Reset();
        shell = &NotifyIconRecorder::Install();
        notifications = &DesktopNotificationRecorder::Install();
        // The program writes this entry when notifications are switched, so a test that turned
        // them off would silence the next one.
        QSettings("Orvane", QCoreApplication::applicationName()).remove("Kivo Tray/Notify");
    }

    void withoutModuleTheNotConnectedImageStays()
    {
        runProgram([this](CDialog& hidden) {
            QCOMPARE(actions(*shell), QList<int>{NIM_ADD});
            QCOMPARE(imageOf(shell->calls[0]), LoadIcon(IDI_DISCONNECTED));
            // Repeated ticks with an unchanged state must not touch the icon; the NIM_ADD from
            // start-up stays the single call.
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

    // No tick is sent by hand here: the second icon call can come only from the timer the program
    // started, while the macro keeps the event loop running for up to 3 seconds.
    void watchTimerTicksOnItsOwn()
    {
        runProgram([this](CDialog&) {
            fake().connection.set(KIVO_CONNECTED);
            QTRY_COMPARE_WITH_TIMEOUT(shell->calls.size(), size_t(2), 3000);
        });
    }

    // The hidden dialog also answers the standard OK and Cancel commands, so these must go through
    // the same shutdown as the menu's "Exit".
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
            // Ends the program inside the handler; runProgram() then finds no window and sends no
            // "Exit" of its own.
            hidden.SendMessage(WM_COMMAND, static_cast<WPARAM>(command));
        });
        QCOMPARE(actions(*shell), (QList<int>{NIM_ADD, NIM_DELETE}));
        QCOMPARE(fake().calls.count("kivoOpenDeviceHandler(1000)"), 1);
        QCOMPARE(fake().calls.count("kivoCloseDeviceHandler"), 1);
        // The calls are compared by their place in the record: the last connection query comes
        // before the device is closed.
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
            // The popup is visible at the same moment, so the hidden dialog is not invisible
            // merely because nothing has been shown yet.
            QVERIFY(popupWindow() && popupWindow()->isVisible());
        });
    }

    // A menu choice of 0 means that none is queued. The last two columns give the number of menus
    // shown and the dialogs opened after the hidden one.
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
            // The icon's callback carries the icon's number in the first parameter and the mouse
            // message in the second.
            hidden.SendMessage(WM_USER, IDR_TRAY_MENU, mouseMessage);
            // The dialog opens later from the event loop, so the check is retried. Rows that
            // expect no dialog pass here at once, which is why the wait and the second comparison
            // below are needed.
            QTRY_COMPARE(dialogsRun(), dialogs);
            // Time for a dialog posted by mistake to open.
            QTest::qWait(20);
        });
        QCOMPARE(int(ScriptedAnswers::MenusShown().size()), menus);
        // Without a menu there is no first element to look at. The empty string in the list is the
        // separator.
        if (menus)
            QCOMPARE(ScriptedAnswers::MenusShown()[0],
                     (std::vector<std::string>{"Kivo Properties", "Skin", "Notifications", "", "Exit"}));
        QCOMPARE(dialogsRun(), dialogs);
    }

    void movementOverTheIconFadesThePopupIn()
    {
        runProgram([](CDialog& hidden) {
            QWidget* popup = popupWindow();
            QVERIFY(popup);
            // The opacity at rest is the yardstick, so the test does not depend on its actual
            // value. The fade takes time, hence the retried check.
            const double resting = popup->windowOpacity();
            hidden.SendMessage(WM_USER, IDR_TRAY_MENU, WM_MOUSEMOVE);
            QTRY_VERIFY(popup->windowOpacity() > resting);
        });
    }

    void tickRepaintsTheVisiblePopup()
    {
        runProgram([](CDialog& hidden) {
            // Lets the painting from start-up finish, so that the readings counted after clear()
            // come from the tick's repaint.
            QTest::qWait(50);
            fake().calls.clear();
            tick(hidden);
            QTRY_VERIFY(fake().calls.count("getKIVOVIn") > 0);
        });
    }

    void notificationsForUnplugBatteryAndHeatOncePerEpisode()
    {
        connectWatchedModule();
        runProgram([this](CDialog& hidden) {
            tick(hidden); // what holds at start-up raises nothing
            QCOMPARE(summaries(*notifications), QStringList{});
            fake().connection.set(KIVO_DISCONNECTED);
            tick(hidden);
            // A second tick while still unplugged must add nothing to the list.
            tick(hidden);
            fake().connection.set(KIVO_CONNECTED);
            tick(hidden);
            // 6.9 V is 0.4 V above the module's cut-off of 6.5 V, and 91 degrees further down is 4
            // below its limit of 95: both warnings come before the module switches off.
            fake().vIn = 6.9;
            tick(hidden);
            fake().vIn = 7.1; // still within the episode
            tick(hidden);
            fake().temperature = 91.0;
            tick(hidden);
            QCOMPARE(summaries(*notifications), (QStringList{"Kivo disconnected", "Kivo connected",
                                                             "Kivo: battery low", "Kivo: running hot"}));
        });
        // The module's own limits: its parameters are loaded once per connection.
        QCOMPARE(fake().calls.count("startKIVOLoadingSettings(0,0)"), 2);
    }

    void notificationsMenuItemSwitchesThemOffAndIsStored()
    {
        connectWatchedModule();
        runProgram([this](CDialog& hidden) {
            // Notifications are on although nothing is stored: the default is not written until
            // the menu item is used.
            QCOMPARE(storedNotify(), -1);
            QVERIFY(notificationsChecked(hidden));
            tick(hidden);
            hidden.SendMessage(WM_COMMAND, ID_NOTIFICATIONS);
            QCOMPARE(storedNotify(), 0);
            QVERIFY(!notificationsChecked(hidden));
            fake().connection.set(KIVO_DISCONNECTED);
            tick(hidden);
            QCOMPARE(summaries(*notifications), QStringList{});
        });
        // The choice lasts: the next start has them off, and switching them
        // on again reports no episode that began meanwhile.
        runProgram([this](CDialog& hidden) {
            // The fake module is still disconnected from the first run, so this program starts
            // without a device. It reconnects while notifications are off, and that change must
            // stay unreported after they are switched on.
            QVERIFY(!notificationsChecked(hidden));
            tick(hidden);
            fake().connection.set(KIVO_CONNECTED);
            tick(hidden);
            hidden.SendMessage(WM_COMMAND, ID_NOTIFICATIONS);
            QCOMPARE(storedNotify(), 1);
            tick(hidden);
            QCOMPARE(summaries(*notifications), QStringList{});
            // A change after switching on is reported again, and it is the sole entry from both
            // runs.
            fake().connection.set(KIVO_DISCONNECTED);
            tick(hidden);
            QCOMPARE(summaries(*notifications), QStringList{"Kivo disconnected"});
        });
    }

    void tooltipCarriesTheReadingsWhereNoHoverArrives_data()
    {
        QTest::addColumn<bool>("hover");
        QTest::addColumn<QStringList>("tips");
        QTest::newRow("XEmbed tray: the popup shows them") << true << QStringList{};
        // The back end below, so a simulated module shows as one.
        const QString backend = "\nBack end: sim (simulated in the program)";
        // Four ticks give three texts: the second tick finds the same readings, the third a new
        // input voltage, the fourth no device.
        QTest::newRow("StatusNotifierItem host")
            << false
            << QStringList{QString::fromLatin1("Kivo: Automotive\nVIn 13.80V  VOut 12.00V\nIOut 3.00A  40\xb0" "C") + backend,
                           QString::fromLatin1("Kivo: Automotive\nVIn 12.50V  VOut 12.00V\nIOut 3.00A  40\xb0" "C") + backend,
                           "Kivo: No device" + backend};
    }

    void tooltipCarriesTheReadingsWhereNoHoverArrives()
    {
        QFETCH(bool, hover);
        QFETCH(QStringList, tips);
        shell->hover = hover;
        connectWatchedModule();
        fake().backend = "sim";
        runProgram([](CDialog& hidden) {
            tick(hidden);
            tick(hidden); // unchanged: the icon is not touched
            fake().vIn = 12.5;
            tick(hidden);
            fake().connection.set(KIVO_DISCONNECTED);
            tick(hidden);
        });
        QStringList seen;
        for (const NotifyIconRecorder::Call& call : shell->calls) {
            // Picks the calls that change the tip and nothing else; adding the icon or changing
            // its image carries other flags and is left out.
            if (call.uFlags == NIF_TIP)
                seen << QString::fromLatin1(call.tip.c_str());
        }
        QCOMPARE(seen, tips);
    }

    void systemMenuAboutOpensTheAboutBox()
    {
        runProgram([](CDialog& hidden) {
            // FALSE asks for the window's own menu with the added entry; TRUE would reset it to
            // the standard one.
            CMenu* systemMenu = hidden.GetSystemMenu(FALSE);
            const int last = systemMenu->GetMenuItemCount() - 1;
            QCOMPARE(systemMenu->GetMenuString(last), std::string("&About Kivo Tray..."));
            QCOMPARE(systemMenu->GetMenuItemID(last), UINT(IDM_ABOUTBOX));
            // A separator has the number 0, so this checks that one stands before the About entry.
            QCOMPARE(systemMenu->GetMenuItemID(last - 1), UINT(0));
            hidden.SendMessage(WM_SYSCOMMAND, IDM_ABOUTBOX);
            QCOMPARE(dialogsRun(), QList<int>{IDD_ABOUTBOX});
        });
    }
};

// Needs the full QApplication, since the program under test creates windows.
QTEST_MAIN(KivoWatchDlgTest)
#include "KivoWatchDlgTest.moc"
