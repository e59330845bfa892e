// Window hooks: chains on one window, release in any order, release when
// the window goes away, and the current-message record under nesting.
#include "SubclassWnd.h"
#include "SubclassWndMap.h"

#include "Afx.h"

#include <QTest>

#include <memory>

namespace {

// Two separate numbers let the log tell the outer message from the nested one: both classes below
// log kProbe, and neither logs kInner.
constexpr UINT kProbe = WM_USER + 10;
constexpr UINT kInner = WM_USER + 11;

// A window whose own procedure notes the probe and its end.
class LoggingWindow : public CFrameWnd {
public:
    // The log is held by reference and must outlive the window, since the end of the window may
    // still write to it.
    explicit LoggingWindow(QStringList& log) : m_log(log) { Create(nullptr, nullptr); }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == kProbe)
            m_log << "window";
        // The count is taken before the base class handles the message, so it shows which hooks
        // are still attached when the window's own procedure learns of its end.
        if (message == WM_NCDESTROY)
            m_log << QString("window ends, %1 hooks").arg(m_hooksLeft());
        return CFrameWnd::WindowProc(message, wParam, lParam);
    }
    std::function<int()> m_hooksLeft = [] { return 0; };

private:
    QStringList& m_log;
};

class LoggingHook : public CSubclassWnd {
public:
    LoggingHook(QString name, QStringList& log) : m_name(std::move(name)), m_log(log) {}

    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        // The name goes into the log before the message is passed on, so the order of entries is
        // the order of the chain.
        if (msg == kProbe || msg == WM_NCDESTROY)
            m_log << m_name;
        // Only kProbe triggers the inner send, so kInner coming back through this same hook cannot
        // recurse.
        if (msg == kProbe && m_sendsInner) {
            ::SendMessage(m_hWndHooked, kInner, 0, 0);
            // Reads the current-message record once the nested send has returned. It yields 1 if
            // the record is kProbe again, and 0 if kInner was left behind.
            m_log << QString("%1 after inner: %2").arg(m_name).arg(CWnd::GetCurrentMessage()->message == kProbe);
        }
        return CSubclassWnd::HandleMessage(msg, wParam, lParam);
    }
    bool m_sendsInner = false;

private:
    QString m_name;
    QStringList& m_log;
};

WNDPROC procedureOf(const CWnd& wnd) { return reinterpret_cast<WNDPROC>(GetWindowLong(wnd.m_hWnd, GWL_WNDPROC)); }

} // namespace

class SubclassWndTest : public QObject {
    Q_OBJECT

private slots:
    void chainRunsLastAttachedFirst_data()
    {
        // Steps run in order: a plain name detaches that hook, and a leading ~ destroys it while
        // attached. ownProcedure is true only where no hook remains.
        QTest::addColumn<QStringList>("released");
        QTest::addColumn<QStringList>("seen");
        QTest::addColumn<bool>("ownProcedure");
        QTest::newRow("both attached") << QStringList{} << QStringList{"B", "A", "window"} << false;
        QTest::newRow("first attached released") << QStringList{"A"} << QStringList{"B", "window"} << false;
        QTest::newRow("last attached released") << QStringList{"B"} << QStringList{"A", "window"} << false;
        QTest::newRow("first attached destroyed") << QStringList{"~A"} << QStringList{"B", "window"} << false;
        QTest::newRow("both released") << QStringList{"A", "B"} << QStringList{"window"} << true;
        QTest::newRow("both released, last first") << QStringList{"B", "A"} << QStringList{"window"} << true;
        QTest::newRow("released twice") << QStringList{"A", "A", "B"} << QStringList{"window"} << true;
    }

    void chainRunsLastAttachedFirst()
    {
        QFETCH(QStringList, released);
        QFETCH(QStringList, seen);
        QFETCH(bool, ownProcedure);
        QStringList log;
        LoggingWindow window(log);
        // Taken before any hook is attached, to compare with once the last one is gone.
        const WNDPROC own = procedureOf(window);
        // Declared after the window, so hooks still attached at the end of the test are destroyed
        // while the window exists.
        std::map<QString, std::unique_ptr<LoggingHook>> hooks;
        for (const QString name : {"A", "B"}) {
            hooks[name] = std::make_unique<LoggingHook>(name, log);
            hooks[name]->HookTo(window.m_hWnd);
        }
        for (const QString& name : released) {
            if (name.startsWith('~'))
                hooks.erase(name.mid(1));
            else
                hooks[name]->HookTo(nullptr);
        }

        window.SendMessage(kProbe);
        QCOMPARE(log, seen);
        QVERIFY(procedureOf(window) == (ownProcedure ? own : &SubclassProc));
    }

    void destroyedWindowReleasesItsHooksBeforeItsOwnEnd()
    {
        QStringList log;
        auto window = std::make_unique<LoggingWindow>(log);
        const HWND hWnd = window->m_hWnd;
        LoggingHook first("A", log);
        LoggingHook second("B", log);
        first.HookTo(hWnd);
        second.HookTo(hWnd);
        // Adds one for each hook still holding a handle and one if the map still has a chain for
        // the window, so 0 needs all three cleared.
        window->m_hooksLeft = [&] { return int(first.m_hWndHooked != nullptr) + int(second.m_hWndHooked != nullptr) +
                                            int(CSubclassWndMap::GetInstance().FirstHook(hWnd) != nullptr); };

        window->DestroyWindow();
        // Neither A nor B appears, although LoggingHook logs WM_NCDESTROY: the hooks must be
        // detached without that message reaching their HandleMessage.
        QCOMPARE(log, QStringList{"window ends, 0 hooks"});
        // The hooks go later without touching the window.
    }

    void nestedMessageKeepsTheOuterRecord()
    {
        QStringList log;
        LoggingWindow window(log);
        LoggingHook outer("A", log);
        outer.m_sendsInner = true;
        outer.HookTo(window.m_hWnd);
        // Attached last, so B sees kProbe first and the nested send starts from A, already one
        // level down the chain.
        LoggingHook front("B", log);
        front.HookTo(window.m_hWnd);

        window.SendMessage(kProbe);
        // "window" comes last because A finishes its inner send before passing kProbe on.
        QCOMPARE(log, (QStringList{"B", "A", "A after inner: 1", "window"}));
    }
};

QTEST_MAIN(SubclassWndTest)
#include "SubclassWndTest.moc"
