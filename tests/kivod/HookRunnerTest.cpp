// The hook runner with real processes: what a hook's process gets (its
// environment with every variable, no descriptor, signal mask or ignored
// signal of kivod's, its own group, / and /dev/null), its output in the
// journal, a hook that hangs, hooks that fail, and a burst of events.
// Run with --probe FILE, this program is itself the hook that writes down
// what it got.
#include "HookRunner.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <sstream>
#include <unistd.h>

using namespace kivo;

extern char** environ;

namespace {

// The hook's side: its environment, folder, descriptors, signals and group.
int Probe(const char* path)
{
    // Written down before the file is opened, which takes a descriptor.
    std::ostringstream out;
    for (char** entry = environ; *entry; ++entry)
        out << "env " << *entry << "\n";
    char cwd[4096];
    out << "cwd " << (getcwd(cwd, sizeof cwd) ? cwd : "?") << "\n";
    DIR* fds = opendir("/proc/self/fd");
    while (const dirent* entry = readdir(fds)) {
        const int fd = atoi(entry->d_name);
        if (entry->d_name[0] == '.' || fd == dirfd(fds))
            continue;
        char target[4096] = {};
        if (readlink(("/proc/self/fd/" + std::string(entry->d_name)).c_str(), target, sizeof target - 1) < 0)
            continue;
        out << "fd " << fd << " " << (fd == 1 || fd == 2 ? "pipe" : target) << "\n";
        if (fd == 2) {
            char one[4096] = {};
            const bool same = readlink("/proc/self/fd/1", one, sizeof one - 1) > 0 && std::string(one) == target;
            out << "stderr-is-stdout " << same << "\n";
        }
    }
    closedir(fds);
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("SigBlk:", 0) != 0 && line.rfind("SigIgn:", 0) != 0)
            continue;
        // The C library's own two signals (32 and 33) are out of every
        // program's reach through it; kivod's parent may have left them
        // ignored, and the library takes them back when it needs them.
        unsigned long long mask = std::stoull(line.substr(line.find_first_not_of(" \t", 7)), nullptr, 16);
        mask &= ~((1ULL << 31) | (1ULL << 32));
        char text[32];
        std::snprintf(text, sizeof text, "%016llx", mask);
        out << line.substr(0, 6) << " " << text << "\n";
    }
    out << "own-group " << (getpgrp() == getpid()) << "\n";
    std::ofstream(path) << out.str();
    return 0;
}

// kivod's journal as the runner writes it, "<PRIORITY>TEXT" a line.
struct Journal {
    std::mutex mutex;
    QStringList lines;

    HookRunner::Log log()
    {
        return [this](Priority priority, const std::string& text) {
            std::lock_guard lock(mutex);
            lines << QString("<%1>%2").arg(static_cast<int>(priority)).arg(QString::fromStdString(text));
        };
    }
    QStringList all()
    {
        std::lock_guard lock(mutex);
        return lines;
    }
    // The lines containing part.
    QStringList with(const QString& part) { return all().filter(part); }
    // The reports: what is not a hook's own output.
    QStringList reports()
    {
        QStringList found;
        for (const QString& line : all()) {
            if (!line.startsWith("<6>"))
                found << line;
        }
        return found;
    }
};

Event MakeEvent(EventKind kind, const std::string& detail = {})
{
    Event event;
    event.kind = kind;
    event.detail = detail;
    event.sample.at = {1797579512125, 5000};
    event.sample.connection = 1;
    event.sample.mode = 1;
    event.sample.state = 6; // IGN_OFF_WAIT
    event.sample.vin = 12.6;
    event.sample.iin = 1.5;
    event.sample.vout = 12.0;
    event.sample.iout = 1.25;
    event.sample.pout = 15.0;
    event.sample.vign = 0.4;
    event.sample.temperature = 41.5;
    return event;
}

// alive: not gone and not a zombie.
bool Alive(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    std::getline(stat, text);
    const size_t close = text.rfind(')');
    return close != std::string::npos && text.size() > close + 2 && text[close + 2] != 'Z';
}

} // namespace

class HookRunnerTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

    // An executable sh script in the test's folder; its path.
    QString Script(const QString& name, const QString& body)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(("#!/bin/sh\n" + body + "\n").toUtf8());
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

    QString Read(const QString& name)
    {
        QFile file(dir.filePath(name));
        file.open(QIODevice::ReadOnly);
        return QString::fromUtf8(file.readAll());
    }

private slots:
    void environment()
    {
        // What kivod leaves for the hook to undo: SIGTERM and SIGINT blocked
        // in every thread, an ignored signal, a descriptor without
        // close-on-exec, systemd's variables and stale ones of our own.
        sigset_t blocked;
        sigemptyset(&blocked);
        sigaddset(&blocked, SIGTERM);
        sigaddset(&blocked, SIGINT);
        pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
        signal(SIGHUP, SIG_IGN);
        const int leaked = open("/dev/null", O_RDONLY);
        qputenv("NOTIFY_SOCKET", "/run/kivod-notify");
        qputenv("KIVO_EVENT", "stale");
        qputenv("KIVO_TRIP_ENDING", "stale");
        qputenv("KIVO_HOOK_TEST", "kept");

        const std::string probe = QCoreApplication::applicationFilePath().toStdString();
        const std::string out = dir.path().toStdString();
        Journal journal;
        {
            HookRunner runner({{"ignition-off", {probe, "--probe", out + "/ignition-off"}},
                               {"trip-end", {probe, "--probe", out + "/trip-end"}},
                               {"state=RUNNING", {"sh", "-c", "echo \"$KIVO_EVENT $KIVO_STATE $KIVO_DETAIL\""}}},
                              30000, journal.log());
            runner.recorded(MakeEvent(EventKind::IgnitionOff));
            Event running = MakeEvent(EventKind::State, "MOB_ON -> RUNNING");
            running.sample.state = 5;
            runner.recorded(running);
            Trip trip;
            trip.id = 7;
            trip.start = {1797579000000, 1000};
            trip.end = {1797579512125, 513125};
            trip.durationMs = 512125;
            trip.crankMinVin = NAN;
            trip.averageVin = 13.8126;
            trip.energyWh = 2.5;
            trip.peakIout = 3.125;
            trip.peakTemperature = 52.5;
            trip.ending = TripEnd::Cut;
            Event end = MakeEvent(EventKind::TripEnd, "cut");
            end.sample.state = 1; // IDLE
            end.sample.mode = 0;
            end.sample.temperature = NAN;
            runner.tripEnded(trip);
            runner.recorded(end);
            QTRY_VERIFY(QFile::exists(dir.filePath("ignition-off")) && QFile::exists(dir.filePath("trip-end")));
            QTRY_COMPARE(journal.with("hook state=RUNNING:"),
                         QStringList{"<6>hook state=RUNNING: state=RUNNING RUNNING MOB_ON -> RUNNING"});
        }
        close(leaked);
        pthread_sigmask(SIG_UNBLOCK, &blocked, nullptr);
        signal(SIGHUP, SIG_DFL);

        const QStringList process{"cwd /", "fd 0 /dev/null", "fd 1 pipe", "fd 2 pipe", "stderr-is-stdout 1",
                                  "SigBlk 0000000000000000", "SigIgn 0000000000000000", "own-group 1"};
        const QStringList readings{"env KIVO_TIME=2026-12-18T07:38:32.125Z", "env KIVO_TIME_MS=1797579512125",
                                   "env KIVO_MISSED=0", "env KIVO_VIN=12.600", "env KIVO_IIN=1.500",
                                   "env KIVO_VOUT=12.000", "env KIVO_IOUT=1.250", "env KIVO_POUT=15.000",
                                   "env KIVO_VIGN=0.400"};
        // What the hook got but the test did not have as it is, the planted
        // variables gone again.
        for (const char* name : {"NOTIFY_SOCKET", "KIVO_EVENT", "KIVO_TRIP_ENDING", "KIVO_HOOK_TEST"})
            qunsetenv(name);
        QStringList inherited;
        for (char** entry = environ; *entry; ++entry)
            inherited << QString("env ") + *entry;
        const auto own = [&](const QString& text) {
            QStringList kept;
            for (const QString& line : text.split('\n', Qt::SkipEmptyParts)) {
                if (!inherited.contains(line))
                    kept << line;
            }
            kept.sort();
            return kept;
        };
        QStringList off = process + readings +
                          QStringList{"env KIVO_EVENT=ignition-off", "env KIVO_DETAIL=", "env KIVO_TEMP=41.5",
                                      "env KIVO_STATE=IGN_OFF_WAIT", "env KIVO_MODE=automotive",
                                      "env KIVO_HOOK_TEST=kept", "env KIVO_TRIP_ID=", "env KIVO_TRIP_START=",
                                      "env KIVO_TRIP_END=", "env KIVO_TRIP_ENDING=", "env KIVO_TRIP_DURATION_S=",
                                      "env KIVO_TRIP_CRANK_MIN_V=", "env KIVO_TRIP_AVERAGE_V=",
                                      "env KIVO_TRIP_ENERGY_WH=", "env KIVO_TRIP_PEAK_IOUT=",
                                      "env KIVO_TRIP_PEAK_TEMP="};
        off.sort();
        QCOMPARE(own(Read("ignition-off")), off);
        QStringList tripEnd = process + readings +
                              QStringList{"env KIVO_EVENT=trip-end", "env KIVO_DETAIL=cut", "env KIVO_TEMP=",
                                          "env KIVO_STATE=IDLE", "env KIVO_MODE=dumb", "env KIVO_HOOK_TEST=kept",
                                          "env KIVO_TRIP_ID=7", "env KIVO_TRIP_START=2026-12-18T07:30:00.000Z",
                                          "env KIVO_TRIP_END=2026-12-18T07:38:32.125Z", "env KIVO_TRIP_ENDING=cut",
                                          "env KIVO_TRIP_DURATION_S=512.1", "env KIVO_TRIP_CRANK_MIN_V=",
                                          "env KIVO_TRIP_AVERAGE_V=13.813", "env KIVO_TRIP_ENERGY_WH=2.500",
                                          "env KIVO_TRIP_PEAK_IOUT=3.125", "env KIVO_TRIP_PEAK_TEMP=52.5"};
        tripEnd.sort();
        QCOMPARE(own(Read("trip-end")), tripEnd);
    }

    void output()
    {
        Journal journal;
        HookRunner runner({{"hot", {Script("talk", "echo out; echo err >&2; printf 'no newline'").toStdString()}},
                           {"low-battery", {"sh", "-c", "yes | head -n 100000"}}},
                          30000, journal.log());
        runner.recorded(MakeEvent(EventKind::Hot));
        QTRY_COMPARE(journal.with("hook hot:"),
                     (QStringList{"<6>hook hot: out", "<6>hook hot: err", "<6>hook hot: no newline"}));
        // A flood neither floods the journal nor blocks the hook on a full pipe.
        runner.recorded(MakeEvent(EventKind::LowBattery));
        const int most = HookOutput::kMaxLines;
        QTRY_VERIFY(!journal.with("more lines not logged").isEmpty());
        QCOMPARE(journal.with("hook low-battery:").size(), most + 1);
        QCOMPARE(journal.with("hook low-battery:").last(),
                 QString("<6>hook low-battery: (%1 more lines not logged)").arg(100000 - most));
    }

    void hang()
    {
        // Ignores SIGTERM, and so does the child it leaves in its group.
        const QString hang = Script("hang", "trap '' TERM\nsleep 300 &\necho $! >\"$0.$KIVO_DETAIL\"\nwait");
        Journal journal;
        HookRunner runner({{"hot", {hang.toStdString()}}}, 1000, journal.log());
        runner.recorded(MakeEvent(EventKind::Hot, "1"));
        QTRY_VERIFY(QFile::exists(hang + ".1"));
        runner.recorded(MakeEvent(EventKind::Hot, "2"));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(hang + ".2"), 10000);
        const pid_t first = Read("hang.1").trimmed().toInt();
        QVERIFY(first > 0);
        QTRY_VERIFY(!Alive(first));
        // The second times out as well, unreported: the same episode.
        const pid_t second = Read("hang.2").trimmed().toInt();
        QTRY_VERIFY_WITH_TIMEOUT(!Alive(second), 10000);
        QCOMPARE(journal.reports(), QStringList{"<4>hook hot: " + hang +
                                                " ran longer than 1 s and was stopped (not reported again until "
                                                "it works)"});
    }

    void failures_data()
    {
        QTest::addColumn<QString>("fail");
        QTest::addColumn<QString>("report");
        QTest::newRow("exit status") << "exit 3" << "failed with exit status 3";
        QTest::newRow("signal") << "kill -SEGV $$" << "was killed by SIGSEGV";
    }

    void failures()
    {
        QFETCH(QString, fail);
        QFETCH(QString, report);
        // Fails, fails, works, fails: each run waited for, so none folds.
        const QString hook = Script(QTest::currentDataTag(), "n=$(($(cat \"$0.runs\" 2>/dev/null || echo 0) + 1))\n"
                                                             "echo $n >\"$0.runs\"\necho run $n\n"
                                                             "[ $n = 3 ] && exit 0\n" + fail);
        Journal journal;
        HookRunner runner({{"hot", {hook.toStdString()}}}, 30000, journal.log());
        const QString failure = "<4>hook hot: " + hook + " " + report + " (not reported again until it works)";
        for (int run = 1; run <= 4; ++run) {
            runner.recorded(MakeEvent(EventKind::Hot));
            QTRY_COMPARE(journal.with("hook hot: run").size(), run);
        }
        QTRY_COMPARE(journal.reports(), (QStringList{failure, "<5>hook hot works again", failure}));
    }

    void notStarted_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<bool>("plainFile");
        QTest::addColumn<QString>("why");
        QTest::newRow("missing") << dir.filePath("missing") << false << "No such file or directory";
        QTest::newRow("not executable") << dir.filePath("plain") << true << "Permission denied";
        QTest::newRow("not on PATH") << "kivo-no-such-hook" << false << "No such file or directory";
    }

    void notStarted()
    {
        QFETCH(QString, program);
        QFETCH(bool, plainFile);
        QFETCH(QString, why);
        if (plainFile) {
            QFile file(program);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("#!/bin/sh\n");
        }
        Journal journal;
        HookRunner runner({{"module-gone", {program.toStdString()}}}, 30000, journal.log());
        // Once an episode as any failure (failures()); here, what it says.
        runner.recorded(MakeEvent(EventKind::ModuleGone));
        QTRY_COMPARE(journal.reports(), QStringList{"<4>hook module-gone: cannot run " + program + ": " + why +
                                                    " (not reported again until it works)"});
    }

    void burst()
    {
        // Each run says what it runs for, then waits for the gate.
        const QString hook = Script("burst", "echo run $KIVO_DETAIL missed $KIVO_MISSED\n"
                                             "while [ ! -e \"$0.gate\" ]; do sleep 0.02; done");
        Journal journal;
        HookRunner runner({{"ignition-on", {hook.toStdString()}}}, 30000, journal.log());
        runner.recorded(MakeEvent(EventKind::IgnitionOn, "1"));
        QTRY_COMPARE(journal.with("hook ignition-on: run").size(), 1);
        for (int event = 2; event <= 6; ++event)
            runner.recorded(MakeEvent(EventKind::IgnitionOn, std::to_string(event)));
        QFile(hook + ".gate").open(QIODevice::WriteOnly);
        QTRY_COMPARE(journal.with("hook ignition-on: run").size(), 2);
        // Nothing left waiting: the next event runs for itself.
        runner.recorded(MakeEvent(EventKind::IgnitionOn, "7"));
        QTRY_COMPARE(journal.with("hook ignition-on: run").size(), 3);
        QCOMPARE(journal.with("hook ignition-on: run"),
                 (QStringList{"<6>hook ignition-on: run 1 missed 0", "<6>hook ignition-on: run 6 missed 4",
                              "<6>hook ignition-on: run 7 missed 0"}));
        QCOMPARE(journal.reports(),
                 QStringList{"<5>hook ignition-on: 4 events got no run of their own; it runs for the latest"});
    }

    void stopEndsRuns()
    {
        const QString hang =
            Script("stop", "printf 'half a line'\ntrap '' TERM\nsleep 300 &\necho $! >\"$0.child\"\nwait");
        Journal journal;
        {
            HookRunner runner({{"hot", {hang.toStdString()}}}, 30000, journal.log());
            runner.recorded(MakeEvent(EventKind::Hot));
            QTRY_VERIFY(QFile::exists(hang + ".child"));
            runner.recorded(MakeEvent(EventKind::Hot));
        }
        const pid_t child = Read("stop.child").trimmed().toInt();
        QVERIFY(child > 0);
        QTRY_VERIFY(!Alive(child));
        QCOMPARE(journal.all(), (QStringList{"<5>hook hot: stopped, as kivod stops", "<6>hook hot: half a line",
                                             "<5>hook hot: 1 event does not run, kivod stops"}));
    }
};

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "--probe")
        return Probe(argv[2]);
    QCoreApplication app(argc, argv);
    HookRunnerTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "HookRunnerTest.moc"
