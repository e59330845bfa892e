// The notification-area icon against a recording shell, and the link
// control's fallback order, on a resource table of their own.
#include "TrayTestResources.h"
#include "StaticLink.h"
#include "shell/TrayIcon.h"

#include "Afx.h"
#include "NotifyIconRecorder.h"
#include "ScriptedAnswers.h"

#include <QLabel>
#include <QTest>

namespace {

// The icon's notification window, owned by an invisible frame as in the
// program. It records what reaches its own procedure.
class NotificationWindow : public CFrameWnd {
    DECLARE_MESSAGE_MAP()
public:
    // Callbacks and commands share this one list, so it also shows which of them came first.
    QStringList received;

    // The icon's id comes in wParam and the mouse message in lParam; both go into the record as
    // plain numbers.
    LRESULT OnCallback(WPARAM wParam, LPARAM lParam)
    {
        received << QString("callback %1 %2").arg(wParam).arg(lParam);
        return 0;
    }
    void OnProperties() { received << QString("command %1").arg(kProperties); }
    void OnExit() { received << QString("command %1").arg(kExit); }
};

// Only what is mapped here leaves a trace in received. kSkin is in the menu but has no entry, so
// choosing it would record nothing.
BEGIN_MESSAGE_MAP(NotificationWindow, CFrameWnd)
    ON_MESSAGE(WM_USER, OnCallback)
    ON_COMMAND(kProperties, OnProperties)
    ON_COMMAND(kExit, OnExit)
END_MESSAGE_MAP()

struct Tray {
    // The order matters: the owner must exist before the window that names it as parent, and the
    // icon is attached last, when the window has its handle.
    Tray()
    {
        owner.Create(nullptr, nullptr);
        window.Create(nullptr, nullptr, WS_OVERLAPPEDWINDOW, CFrameWnd::rectDefault, &owner);
        icon.AttachWindow(&window);
    }
    // The shell's restart notice, as it reaches both hooked windows.
    void RestartShell()
    {
        // One restart makes two deliveries, first to the window and then to its owner. The
        // expected call lists count both.
        window.SendMessage(g_uTaskbarCreated);
        owner.SendMessage(g_uTaskbarCreated);
    }

    // The members are set up in this order and destroyed in reverse, so the recorder is installed
    // before the icon exists, and the icon goes before the windows it was attached to. Being a
    // reference, this member does not own the recorder.
    NotifyIconRecorder& shell = NotifyIconRecorder::Install();
    CFrameWnd owner;
    NotificationWindow window;
    CTrayIcon icon{kTrayId};
};

// Steps of the icon sequences besides an icon resource id.
enum Step : int { kRemove = 0, kFailNext = -1, kRestart = -2 };

// Reduces the recorded calls to their action codes, in order of arrival, so that a data row can
// state them as a plain list.
QList<int> actions(const NotifyIconRecorder& shell)
{
    QList<int> result;
    for (const NotifyIconRecorder::Call& call : shell.calls)
        result << static_cast<int>(call.action);
    return result;
}

} // namespace

class TrayIconTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { ScriptedAnswers::Enable(); }
    // QTest runs init before each data row too, so answers queued by one row do not reach the
    // next.
    void init() { ScriptedAnswers::Reset(); }

    void shellCallsFollowThePresence_data()
    {
        QTest::addColumn<QList<int>>("steps");
        QTest::addColumn<QList<int>>("expected");
        const int add = NIM_ADD, modify = NIM_MODIFY, remove = NIM_DELETE;
        // The third step repeats the image already shown and still produces a modify call.
        QTest::newRow("first image adds, later ones modify")
            << QList<int>{kDisconnectedIcon, kConnectedIcon, kConnectedIcon} << QList<int>{add, modify, modify};
        // The first removal finds no icon and the last one finds it already gone; neither reaches
        // the shell.
        QTest::newRow("removal only while present")
            << QList<int>{kRemove, kDisconnectedIcon, kRemove, kRemove} << QList<int>{add, remove};
        // The failed call is on record as well, but the icon does not count as present after it.
        // Hence a second add instead of a modify.
        QTest::newRow("failed add: the next image adds")
            << QList<int>{kFailNext, kDisconnectedIcon, kConnectedIcon} << QList<int>{add, add};
        // A refused modify is taken to mean that the icon is gone, so the image after it goes in
        // with an add.
        QTest::newRow("failed modify: the next image adds")
            << QList<int>{kDisconnectedIcon, kFailNext, kConnectedIcon, kDisconnectedIcon}
            << QList<int>{add, modify, add};
        // An id without an icon acts as a removal: the first one deletes, the second finds nothing
        // left to delete.
        QTest::newRow("unknown icon resource removes")
            << QList<int>{kDisconnectedIcon, kUnknownResource, kUnknownResource} << QList<int>{add, remove};
        // One add comes from the image and one from each of the two windows RestartShell notifies:
        // 1 + 2 = 3.
        QTest::newRow("shell restart re-adds once per delivery")
            << QList<int>{kDisconnectedIcon, kRestart} << QList<int>{add, add, add};
        QTest::newRow("shell restart leaves a removed icon removed")
            << QList<int>{kDisconnectedIcon, kRemove, kRestart} << QList<int>{add, remove};
        // The first delivery's add fails and leaves the icon absent, so the second delivery makes
        // no call. The third add comes from the kConnectedIcon step.
        QTest::newRow("failed re-add leaves nothing for the second delivery")
            << QList<int>{kDisconnectedIcon, kFailNext, kRestart, kConnectedIcon} << QList<int>{add, add, add};
    }

    void shellCallsFollowThePresence()
    {
        QFETCH(QList<int>, steps);
        QFETCH(QList<int>, expected);
        Tray tray;
        // The step codes are 0 and negative, so they cannot be mistaken for the icon ids of these
        // rows, which start at 130.
        for (int step : steps) {
            // Removing must report success even when there is no icon to remove, as in the row
            // that begins with kRemove.
            if (step == kRemove)
                QVERIFY(tray.icon.ShowIcon(nullptr));
            else if (step == kFailNext)
                tray.shell.FailNext();
            else if (step == kRestart)
                tray.RestartShell();
            else
                tray.icon.ShowIconResource(static_cast<UINT>(step));
        }
        QCOMPARE(actions(tray.shell), expected);
    }

    void recordCarriesWindowCallbackImageAndTip()
    {
        Tray tray;
        tray.icon.ShowIconResource(kConnectedIcon);
        tray.icon.ShowIconResource(kDisconnectedIcon);
        // Guards the indexing below: a failed comparison leaves the test before calls[0] and
        // calls[1] are read.
        QCOMPARE(tray.shell.calls.size(), size_t(2));

        const NotifyIconRecorder::Call& connected = tray.shell.calls[0];
        QCOMPARE(connected.hWnd, tray.window.m_hWnd);
        QCOMPARE(connected.uID, UINT(kTrayId));
        QCOMPARE(connected.uCallbackMessage, WM_USER);
        QCOMPARE(connected.uFlags, NIF_ICON | NIF_TIP | NIF_MESSAGE);
        // The null check comes first because two null handles would compare equal.
        QVERIFY(connected.hIcon && connected.hIcon == LoadIcon(kConnectedIcon));
        // The string for this icon has 200 characters. The tip keeps 127 of them, what a field of
        // 128 holds beside its terminator.
        QCOMPARE(connected.tip, std::string(127, 'x'));

        // No tooltip string: an empty tip and no tip flag.
        const NotifyIconRecorder::Call& disconnected = tray.shell.calls[1];
        QCOMPARE(disconnected.uFlags, NIF_ICON | NIF_MESSAGE);
        QVERIFY(disconnected.hIcon && disconnected.hIcon == LoadIcon(kDisconnectedIcon));
        QCOMPARE(disconnected.tip, std::string());
    }

    void shellRestartReAddsTheCurrentImageAndTip()
    {
        Tray tray;
        tray.icon.ShowIconResource(kDisconnectedIcon);
        tray.icon.ShowIconResource(kConnectedIcon);
        tray.RestartShell();
        // One add, one modify and two re-adds, one for each hooked window.
        QCOMPARE(tray.shell.calls.size(), size_t(4));
        // Calls 2 and 3 are the re-adds. They must carry the image shown last, not the one the
        // icon was first added with.
        for (size_t i = 2; i < 4; ++i) {
            QCOMPARE(tray.shell.calls[i].action, NIM_ADD);
            QCOMPARE(tray.shell.calls[i].hIcon, LoadIcon(kConnectedIcon));
            QCOMPARE(tray.shell.calls[i].tip, std::string(127, 'x'));
        }
    }

    void callbacksReachTheWindowAfterTheIcon_data()
    {
        QTest::addColumn<int>("iconId");
        QTest::addColumn<int>("mouseMessage");
        QTest::addColumn<int>("menus");
        QTest::addColumn<QStringList>("received");
        const QString command = QString("command %1").arg(kProperties);
        // Builds the same text as NotificationWindow::OnCallback, so the two formats have to
        // change together.
        auto callback = [](int id, UINT message) { return QString("callback %1 %2").arg(id).arg(message); };
        QTest::newRow("right button up shows the menu")
            << int(kTrayId) << int(WM_RBUTTONUP) << 1 << QStringList{callback(kTrayId, WM_RBUTTONUP)};
        // The menu's first entry, kProperties, runs without a menu being shown, and its command
        // arrives before the callback itself.
        QTest::newRow("double click runs the first command first")
            << int(kTrayId) << int(WM_LBUTTONDBLCLK) << 0
            << QStringList{command, callback(kTrayId, WM_LBUTTONDBLCLK)};
        QTest::newRow("movement is the window's")
            << int(kTrayId) << int(WM_MOUSEMOVE) << 0 << QStringList{callback(kTrayId, WM_MOUSEMOVE)};
        QTest::newRow("left button up does nothing")
            << int(kTrayId) << int(WM_LBUTTONUP) << 0 << QStringList{callback(kTrayId, WM_LBUTTONUP)};
        // With the id one higher the icon must stay out of it: the window still gets the callback,
        // but no menu appears.
        QTest::newRow("another icon's right click")
            << int(kTrayId + 1) << int(WM_RBUTTONUP) << 0 << QStringList{callback(kTrayId + 1, WM_RBUTTONUP)};
        QTest::newRow("another icon's double click")
            << int(kTrayId + 1) << int(WM_LBUTTONDBLCLK) << 0
            << QStringList{callback(kTrayId + 1, WM_LBUTTONDBLCLK)};
    }

    void callbacksReachTheWindowAfterTheIcon()
    {
        QFETCH(int, iconId);
        QFETCH(int, mouseMessage);
        QFETCH(int, menus);
        QFETCH(QStringList, received);
        Tray tray;
        tray.icon.ShowIconResource(kDisconnectedIcon);
        tray.window.SendMessage(WM_USER, static_cast<WPARAM>(iconId), mouseMessage);
        // There is no event loop between sending and comparing, so a double click's command has to
        // arrive within SendMessage.
        QCOMPARE(tray.window.received, received);
        QCOMPARE(int(ScriptedAnswers::MenusShown().size()), menus);
        // The menu list is read only where one is expected. Its empty text is the separator
        // between "Skin" and "Exit".
        if (menus)
            QCOMPARE(ScriptedAnswers::MenusShown()[0],
                     (std::vector<std::string>{"Kivo Properties", "Skin", "", "Exit"}));
    }

    void chosenMenuCommandReachesTheWindow()
    {
        Tray tray;
        tray.icon.ShowIconResource(kDisconnectedIcon);
        // The choice has to be queued before the click, as the menu takes its answer while it is
        // open.
        ScriptedAnswers::PushMenuChoice(kExit);
        tray.window.SendMessage(WM_USER, kTrayId, WM_RBUTTONUP);
        // QTRY_VERIFY runs the event loop while it waits, so the chosen command may also arrive as
        // a posted message.
        QTRY_VERIFY(tray.window.received.contains(QString("command %1").arg(kExit)));
    }

    void linkTriesTargetTextThenString_data()
    {
        QTest::addColumn<int>("control");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<bool>>("desktopOpens");
        QTest::addColumn<QStringList>("attempts");
        QTest::addColumn<bool>("visited");
        const QString text = "https://text.example/";
        const QString target = "https://target.example/";
        QTest::newRow("target") << int(kLinkWithString) << target << text << QList<bool>{} << QStringList{target}
                                << true;
        // The ftp address counts as an attempt but does not open, so the click goes on to the
        // text.
        QTest::newRow("target refused, then the text")
            << int(kLinkWithString) << "ftp://target.example/" << text << QList<bool>{}
            << QStringList{"ftp://target.example/", text} << true;
        QTest::newRow("no target: the text") << int(kLinkWithString) << "" << text << QList<bool>{}
                                             << QStringList{text} << true;
        // The last fallback is the string with the control's own id, here kLinkWithString.
        QTest::newRow("text no address: the string")
            << int(kLinkWithString) << "" << "Orvane" << QList<bool>{} << QStringList{"Orvane", kStringLink} << true;
        // This control's id has no string, so the second attempt repeats the text.
        QTest::newRow("no string: the text once more, then a beep")
            << int(kLinkWithoutString) << "" << "Orvane" << QList<bool>{} << QStringList{"Orvane", "Orvane"}
            << false;
        // Nothing is tried when target, text and string are all empty, but the click still beeps.
        QTest::newRow("nothing to open: a beep") << int(kLinkWithoutString) << "" << "" << QList<bool>{}
                                                 << QStringList{} << false;
        // One refusal for each of the two attempts; a single one would leave the second attempt to
        // the default answer.
        QTest::newRow("desktop cannot open it") << int(kLinkWithoutString) << "" << text << QList<bool>{false, false}
                                                << QStringList{text, text} << false;
        QTest::newRow("local file refused") << int(kLinkWithoutString) << "" << "/usr/bin/xterm" << QList<bool>{}
                                            << QStringList{"/usr/bin/xterm", "/usr/bin/xterm"} << false;
    }

    void linkTriesTargetTextThenString()
    {
        QFETCH(int, control);
        QFETCH(QString, target);
        QFETCH(QString, text);
        QFETCH(QList<bool>, desktopOpens);
        QFETCH(QStringList, attempts);
        QFETCH(bool, visited);
        CDialog dialog(kLinkDialog);
        QVERIFY(dialog.Create(kLinkDialog));
        CStaticLink link;
        // The link object takes over a control that already exists, so the dialog must have been
        // created first.
        QVERIFY(link.SubclassDlgItem(static_cast<UINT>(control), &dialog));
        link.SetWindowText(text.toStdString());
        link.m_strTarget = target.toStdString();
        for (bool opens : desktopOpens)
            ScriptedAnswers::PushShellExecuteAnswer(opens);

        QTest::mouseClick(link.Widget(), Qt::LeftButton);
        QStringList tried;
        for (const std::string& file : ScriptedAnswers::ShellExecutes())
            tried << QString::fromStdString(file);
        QCOMPARE(tried, attempts);
        // The link takes its colour as it paints.
        link.Widget()->grab();
        QCOMPARE(link.Widget()->palette().color(QPalette::WindowText),
                 platform::ToQColor(visited ? CStaticLink::kVisited : CStaticLink::kUnvisited));
        // A click ends either in the visited colour and silence or in the unvisited colour and one
        // beep, even after two failed attempts.
        QCOMPARE(ScriptedAnswers::Beeps(), visited ? 0 : 1);
    }
};

QTEST_MAIN(TrayIconTest)
#include "TrayIconTest.moc"
