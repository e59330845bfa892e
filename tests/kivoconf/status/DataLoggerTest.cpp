// The CSV data logger, driven through the status page's Start/Stop button on
// a clock the test sets, in a working directory of its own, in UTC.
#include "FakeKivo.h"
#include "FileContents.h"
#include "MainWindowFixture.h"

#include "MessageBridge.h"
#include "ScriptedAnswers.h"

#include <QAbstractEventDispatcher>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <csignal>
#include <cstring>
#include <optional>
#include <sys/capability.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using kivotest::fake;

namespace {

// 2024-03-08 06:51:51 UTC.
constexpr std::time_t kStart = 1709880711;
// The header names twelve columns and ends without a comma, while each expected row below ends
// with one.
const QByteArray kHeader = "Sec,DD:HH:MM:SS,VIn,IIn,VOut,IOut,VIgn,Temp,Input1,Input2,Output1,Output2\n";
// VIn to Temp with three decimals each. A row puts the seconds and the day and time before them
// and four flag bytes after them.
const QByteArray kReadings = "12.000,0.500,12.050,1.000,11.900,35.250,";

class ClockedMainWindow : public CKIVODlg {
public:
    // Moving this moves the log's name, the seconds column and the time column together, since the
    // dialog takes its time from Now().
    std::time_t now = kStart;

protected:
    std::time_t Now() const override { return now; }
};

// A module whose readings make kReadings (with the given temperature).
void connectWithReadings(double temperature = 35.25)
{
    fake().connectModule();
    fake().vIn = 12.0;
    fake().iIn = 0.5;
    fake().vOut = 12.05;
    fake().iOut = 1.0;
    fake().vIgnition = 11.9;
    fake().temperature = temperature;
}

// A missing file reads as "(no file)", so a test can tell a log that was removed from one that is
// there but empty.
QByteArray contents(const QString& name) { return kivotest::fileContents(name, "(no file)"); }

QString logName(const CKIVODlg& dialog)
{
    // CurrentLog() is null while nothing is logged, and the name is then an empty string.
    return dialog.CurrentLog() ? QString::fromStdString(dialog.CurrentLog()->Name()) : QString();
}

// The periods of the window timers that run; the tests stop the poll timer,
// so only the log timer can be among them.
QList<int> runningTimers()
{
    QList<int> periods;
    // The window timers are registered with the one MessageBridge object, so asking the dispatcher
    // for that object's timers finds them whichever window set them.
    for (const auto& timer : QAbstractEventDispatcher::instance()->registeredTimers(&platform::MessageBridge::instance()))
        periods << timer.interval;
    return periods;
}

// The logger's state as the user sees it, and its timer.
QString logControls(CKIVODlg& dialog)
{
    // Button text, button state, interval box and timer go into one string, so one comparison with
    // kIdle or kLogging shows when these four disagree. Only the first timer's period is printed.
    CPanelStatus& page = *dialog.StatusPage();
    const QList<int> timers = runningTimers();
    return QString("%1, %2, interval %3, %4")
        .arg(QString::fromStdString(page.m_btnLog.GetWindowText()))
        .arg(page.m_btnLog.GetCheck() == BST_CHECKED ? "pressed" : "up")
        .arg(page.m_cbInterval.IsWindowEnabled() ? "enabled" : "disabled")
        .arg(timers.isEmpty() ? QString("no timer") : QString("timer %1 ms").arg(timers.value(0)));
}

const QString kIdle = "Start, up, interval enabled, no timer";
const QString kLogging = "Stop, pressed, interval disabled, timer 1000 ms";

void clickLog(CKIVODlg& dialog) { clickPageButton(dialog, IDC_BTN_LOG); }

// Writes to regular files fail beyond the given size while this lives.
class FileSizeLimit {
public:
    explicit FileSizeLimit(off_t bytes)
    {
        // The previous limits are read first and only the soft one is lowered. With the hard limit
        // untouched, the destructor may raise the soft limit again without any privilege.
        getrlimit(RLIMIT_FSIZE, &m_previous);
        rlimit limit = m_previous;
        limit.rlim_cur = static_cast<rlim_t>(bytes);
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &m_previous); }
    // A copy would put the limits back a second time, possibly in the middle of another limit's
    // life.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_previous{};
};

// While this lives, file permissions hold for this thread even when it
// runs as the superuser, who otherwise writes into read-only folders.
class PermissionsBindTheSuperuser {
public:
    PermissionsBindTheSuperuser() : m_saved(cap_get_proc())
    {
        // The change is made on a duplicate, so m_saved keeps the state that the destructor puts
        // back.
        cap_t bound = cap_dup(m_saved);
        const cap_value_t overrides[] = {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH};
        // Only the effective set loses the two overrides. They stay in the permitted set, without
        // which the destructor could not take them up again. The 2 is the length of the overrides
        // array.
        cap_set_flag(bound, CAP_EFFECTIVE, 2, overrides, CAP_CLEAR);
        if (cap_set_proc(bound) != 0)
            qWarning("could not drop the permission overrides: %s", std::strerror(errno));
        cap_free(bound);
    }
    ~PermissionsBindTheSuperuser()
    {
        cap_set_proc(m_saved);
        // cap_get_proc() allocated this state, and it must be freed after its last use in
        // cap_set_proc().
        cap_free(m_saved);
    }
    PermissionsBindTheSuperuser(const PermissionsBindTheSuperuser&) = delete;
    PermissionsBindTheSuperuser& operator=(const PermissionsBindTheSuperuser&) = delete;

private:
    cap_t m_saved;
};

} // namespace

class DataLoggerTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Taken when the test object is made, before init() changes the directory, so cleanup() has a
    // place to return to.
    QString m_home = QDir::currentPath();

private slots:
    void initTestCase()
    {
        ScriptedAnswers::Enable();
        // The names and the time column are compared as UTC text, so the zone is fixed before any
        // dialog is made. tzset() has the C library read the variable again.
        qputenv("TZ", "UTC");
        tzset();
        // A write beyond the file size limit then fails instead of ending the process.
        std::signal(SIGXFSZ, SIG_IGN);
    }
    void init()
    {
        // The fake library and the scripted answers outlive a single test, so readings, flags and
        // recorded message boxes are cleared before each one.
        fake().reset();
        ScriptedAnswers::Reset();
        m_dir = std::make_unique<QTemporaryDir>();
        // The logger opens its files by bare name, so the current directory decides where they
        // land. With a fresh directory per row, a name used by an earlier row is free again.
        QVERIFY(QDir::setCurrent(m_dir->path()));
    }
    void cleanup()
    {
        // The order matters: leave the directory, make it again if the test removed it, give the
        // owner full rights if the test took them away, and only then let QTemporaryDir delete it.
        QDir::setCurrent(m_home);
        QDir().mkpath(m_dir->path());
        chmod(m_dir->path().toLocal8Bit().constData(), 0700);
        m_dir.reset();
    }

    void rowHoldsTheLastTickAndFreshFlags_data()
    {
        QTest::addColumn<bool>("module");
        QTest::addColumn<double>("temperature");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<unsigned>("inputFlags");
        QTest::addColumn<unsigned>("outputFlags");
        QTest::addColumn<QByteArray>("row");
        // Ten seconds after 06:51:51 is 06:52:01. Each flag word is split into two hex bytes, high
        // byte first: 0x0100 gives 01,00 and 0x0007 gives 00,07.
        QTest::newRow("ten seconds in") << true << 35.25 << 10 << 0x0100u << 0x0007u
                                        << "10,08:06:52:01," + kReadings + "01,00,00,07,\n";
        QTest::newRow("flag bytes") << true << 35.25 << 1 << 0x1234u << 0xABCDu
                                    << "1,08:06:51:52," + kReadings + "12,34,AB,CD,\n";
        QTest::newRow("at the start") << true << 35.25 << 0 << 0u << 0u << "0,08:06:51:51," + kReadings + "00,00,00,00,\n";
        // The seconds are a signed difference from the start: with the clock five seconds earlier
        // the row says -5 and 06:51:46.
        QTest::newRow("clock set back") << true << 35.25 << -5 << 0u << 0u
                                        << "-5,08:06:51:46," + kReadings + "00,00,00,00,\n";
        // A reading of 1000.0 is printed as three dashes, and the other columns keep their values.
        QTest::newRow("no valid temperature")
            << true << 1000.0 << 1 << 0u << 0u << QByteArray("1,08:06:51:52,12.000,0.500,12.050,1.000,11.900,---,00,00,00,00,\n");
        // Without a module the voltages and currents are zeros, but the temperature is dashes and
        // not 0.000.
        QTest::newRow("no module") << false << 0.0 << 1 << 0u << 0u
                                   << QByteArray("1,08:06:51:52,0.000,0.000,0.000,0.000,0.000,---,00,00,00,00,\n");
    }

    void rowHoldsTheLastTickAndFreshFlags()
    {
        QFETCH(bool, module);
        QFETCH(double, temperature);
        QFETCH(int, seconds);
        QFETCH(unsigned, inputFlags);
        QFETCH(unsigned, outputFlags);
        QFETCH(QByteArray, row);
        if (module)
            connectWithReadings(temperature);
        auto dialog = openMainWindow<ClockedMainWindow>();
        // This tick must come before the row is made, because it fetches the readings that
        // LogTick() writes later.
        dialog->PollOnce();
        clickLog(*dialog);
        QCOMPARE(logControls(*dialog), kLogging);
        QCOMPARE(logName(*dialog), QString("kivolog-20240308-065151.csv"));

        // The row takes the readings of the last tick but reads the flags itself.
        fake().vIn = 99.0;
        // The flags change after the last tick, as VIn did. The row must show these new words but
        // still 12.000 for VIn, or 0.000 when no module is connected.
        fake().inputFlags = inputFlags;
        fake().outputFlags = outputFlags;
        dialog->now = kStart + seconds;
        dialog->LogTick();
        // Read while still logging: every row is in the file as soon as it is made.
        QCOMPARE(contents("kivolog-20240308-065151.csv"), kHeader + row);
    }

    void intervalChosenSetsTheLogPeriod_data()
    {
        QTest::addColumn<int>("item");
        QTest::addColumn<int>("period");
        // The item is the position in the interval box and the name is the text in seconds: item 1
        // stands for 10 seconds, hence a timer of 10000 ms.
        QTest::newRow("1") << 0 << 1000;
        QTest::newRow("10") << 1 << 10000;
        QTest::newRow("30") << 2 << 30000;
        QTest::newRow("60") << 3 << 60000;
    }

    void intervalChosenSetsTheLogPeriod()
    {
        QFETCH(int, item);
        QFETCH(int, period);
        auto dialog = openMainWindow<ClockedMainWindow>();
        CComboBox& interval = dialog->StatusPage()->m_cbInterval;
        QCOMPARE(interval.GetCurSel(), 0);
        QCOMPARE(interval.GetCount(), 4);
        interval.SetCurSel(item);
        clickLog(*dialog);
        // Comparing the whole list also shows that no second timer runs beside the log timer.
        QCOMPARE(runningTimers(), QList<int>{period});
        clickLog(*dialog);
        QCOMPARE(logControls(*dialog), kIdle);
        QVERIFY(!dialog->IsLogging());
    }

    void stopAndStartMakesANewFileWithANewHeader()
    {
        connectWithReadings();
        auto dialog = openMainWindow<ClockedMainWindow>();
        dialog->PollOnce();
        clickLog(*dialog);
        dialog->now = kStart + 3;
        dialog->LogTick();
        clickLog(*dialog);
        QCOMPARE(logControls(*dialog), kIdle);

        // The second start is at second 20, so its file is named for 06:52:11. The seconds count
        // from there: the row made at second 21 says 1, not 21.
        dialog->now = kStart + 20;
        clickLog(*dialog);
        QCOMPARE(logName(*dialog), QString("kivolog-20240308-065211.csv"));
        dialog->now = kStart + 21;
        dialog->LogTick();
        QCOMPARE(contents("kivolog-20240308-065151.csv"), kHeader + "3,08:06:51:54," + kReadings + "00,00,00,00,\n");
        QCOMPARE(contents("kivolog-20240308-065211.csv"), kHeader + "1,08:06:52:12," + kReadings + "00,00,00,00,\n");
    }

    void restartInTheSameSecondKeepsEveryLog()
    {
        connectWithReadings();
        auto dialog = openMainWindow<ClockedMainWindow>();
        dialog->PollOnce();
        // The clock stands still, so each start wants the same name. A name already taken gets -2,
        // then -3, and the existing file is left alone.
        const QStringList names = {"kivolog-20240308-065151.csv", "kivolog-20240308-065151-2.csv",
                                   "kivolog-20240308-065151-3.csv"};
        for (const QString& name : names) {
            clickLog(*dialog);
            QCOMPARE(logName(*dialog), name);
            dialog->LogTick();
            clickLog(*dialog);
        }
        // Read only after the last log is closed, so a later start that emptied or appended to an
        // earlier file would show here.
        for (const QString& name : names)
            QCOMPARE(contents(name), kHeader + "0,08:06:51:51," + kReadings + "00,00,00,00,\n");
        QVERIFY(ScriptedAnswers::MessageBoxes().empty());
    }

    void startWithoutAWritableDirectoryStaysIdle_data()
    {
        QTest::addColumn<bool>("removed");
        QTest::addColumn<QString>("reason");
        QTest::newRow("directory removed") << true << QString(std::strerror(ENOENT));
        QTest::newRow("directory read-only") << false << QString(std::strerror(EACCES));
    }

    void startWithoutAWritableDirectoryStaysIdle()
    {
        QFETCH(bool, removed);
        QFETCH(QString, reason);
        const QByteArray path = m_dir->path().toLocal8Bit();
        // After rmdir() the process stands in a directory that no longer exists, and making a file
        // there gives ENOENT. Mode 0500 still lets it in but forbids new files, which gives
        // EACCES.
        QVERIFY(removed ? rmdir(path) == 0 : chmod(path, 0500) == 0);
        // Needed only for the read-only case and kept to the end of the test, so it also covers
        // the second Start.
        std::optional<PermissionsBindTheSuperuser> bound;
        if (!removed)
            bound.emplace();
        auto dialog = openMainWindow<ClockedMainWindow>();
        dialog->PollOnce();

        clickLog(*dialog);
        QCOMPARE(logControls(*dialog), kIdle);
        QVERIFY(!dialog->IsLogging());
        QCOMPARE(ScriptedAnswers::MessageBoxes().size(), size_t(1));
        const QString message = QString::fromStdString(ScriptedAnswers::MessageBoxes()[0].text);
        QVERIFY2(message.contains("kivolog-20240308-065151.csv") && message.contains(reason), qPrintable(message));

        // A later Start tries again.
        QVERIFY(removed ? mkdir(path, 0700) == 0 && chdir(path) == 0 : chmod(path, 0700) == 0);
        // A removed directory had to be entered again after it was made anew, since the old
        // current directory does not come back with the path.
        clickLog(*dialog);
        QCOMPARE(logControls(*dialog), kLogging);
        // No tick has run yet, so the header alone shows that Start itself writes it.
        QCOMPARE(contents("kivolog-20240308-065151.csv"), kHeader);
    }

    void writeErrorStopsLoggingAndSaysSo_data()
    {
        QTest::addColumn<bool>("failsAtStart");
        QTest::addColumn<int>("room");
        QTest::addColumn<QByteArray>("kept");
        const QByteArray firstRow = "0,08:06:51:51," + kReadings + "00,00,00,00,\n";
        // A start that cannot write the whole header leaves no file behind, even when its first
        // ten bytes fitted.
        QTest::newRow("no room for the header") << true << 0 << QByteArray("(no file)");
        QTest::newRow("room for part of the header") << true << 10 << QByteArray("(no file)");
        QTest::newRow("no room for a row") << false << 0 << kHeader + firstRow;
        // Ten bytes of the second row fit, yet the file must end after the first row: the broken
        // piece is cut off and the complete rows stay.
        QTest::newRow("room for part of a row") << false << 10 << kHeader + firstRow;
    }

    void writeErrorStopsLoggingAndSaysSo()
    {
        QFETCH(bool, failsAtStart);
        QFETCH(int, room);
        QFETCH(QByteArray, kept);
        const QString name = "kivolog-20240308-065151.csv";
        connectWithReadings();
        auto dialog = openMainWindow<ClockedMainWindow>();
        dialog->PollOnce();
        if (failsAtStart) {
            // The limit covers just the click and is lifted at the end of the block, before the
            // results are read.
            FileSizeLimit full(room);
            clickLog(*dialog);
        } else {
            clickLog(*dialog);
            dialog->LogTick();
            // The room is counted from the present size, which already includes the first row
            // because rows reach the file at once. The tick after this one is the one that fails.
            FileSizeLimit full(QFileInfo(name).size() + room);
            dialog->LogTick();
        }

        QCOMPARE(logControls(*dialog), kIdle);
        QVERIFY(!dialog->IsLogging());
        QCOMPARE(ScriptedAnswers::MessageBoxes().size(), size_t(1));
        const QString message = QString::fromStdString(ScriptedAnswers::MessageBoxes()[0].text);
        QVERIFY2(message.contains(name) && message.contains(std::strerror(EFBIG)), qPrintable(message));
        QCOMPARE(contents(name), kept);
    }
};

QTEST_MAIN(DataLoggerTest)
#include "DataLoggerTest.moc"
