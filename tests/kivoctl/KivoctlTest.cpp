// kivoctl run as a script runs it: exit status, standard output and error,
// against the embedded simulated module (sim:steady), without a module and
// against a kivosim service.
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <unistd.h>

namespace {

// What one run left behind. The exit code stays -1 for a run not waited for, and Finish also sets
// it when QProcess reports something other than a normal exit, so a crash cannot pass for an exit
// status.
struct Run {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
    // From just before the start until Finish has read the output, so for a process left running
    // it includes the time the test spent in between.
    qint64 ms = 0;
};

// One object can run kivoctl several times in a row, and those runs share folder and environment;
// settingsFileRoundTrip depends on that. What the WaitFor methods read collects in m_out and
// m_err, which Start does not empty, so a test that watches a process uses a fresh object for it.
class KivoctlProcess {
public:
    // Every run gets a configuration folder of its own for the settings file.
    explicit KivoctlProcess(const QString& device)
    {
        // The variables are set for the child alone, so objects with different devices can run
        // side by side. An empty device is set as an empty variable, which also hides a
        // KIVO_DEVICE inherited from the caller's shell.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("KIVO_DEVICE", device);
        environment.insert("XDG_CONFIG_HOME", m_config.path());
        m_process.setProcessEnvironment(environment);
        m_process.setProgram(KIVOCTL_PATH);
    }
    QString SettingsPath() const { return m_config.filePath("kivo/settings.ini"); }
    // processEnvironment() returns a copy, so the changed copy has to be set again. It counts from
    // the next Start on, and the device and folder set in the constructor stay.
    void SetEnvironment(const QString& name, const QString& value)
    {
        QProcessEnvironment environment = m_process.processEnvironment();
        environment.insert(name, value);
        m_process.setProcessEnvironment(environment);
    }
    // Standard output goes to this descriptor instead of to the test.
    void SetStandardOutput(int fd)
    {
        // Runs in the child before kivoctl is executed and puts the descriptor in place of
        // QProcess's pipe. The copy made by dup2 stays open across the exec even if the original
        // is marked close-on-exec. The caller keeps the original open until the process has
        // started.
        m_process.setChildProcessModifier([fd] { ::dup2(fd, STDOUT_FILENO); });
    }

    // With wait set to false the returned Run is only a placeholder; the caller watches the
    // process and gets the real result from Finish.
    Run Start(const QStringList& arguments, bool wait = true)
    {
        // Started before the process, so that the time limits in exitStatusAndMessages include the
        // start of the program.
        m_timer.start();
        m_process.setArguments(arguments);
        m_process.start();
        // Ends the whole test program, since no test here can say anything without kivoctl.
        if (!m_process.waitForStarted())
            qFatal("kivoctl did not start");
        return wait ? Finish() : Run{};
    }
    Run Finish()
    {
        // waitForFinished also returns false for a process that has already ended; kill then does
        // nothing.
        if (!m_process.waitForFinished(60'000))
            m_process.kill();
        // Puts what is still in the pipes behind what WaitFor has already taken out. Without m_out
        // in front, a log watched with WaitForLines would lose its header and first rows.
        return {m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1,
                m_out + m_process.readAllStandardOutput(), m_err + m_process.readAllStandardError(),
                m_timer.elapsed()};
    }
    // Waits until standard output holds `lines` lines.
    bool WaitForLines(int lines)
    {
        // The number is a total since the start and not a number of further lines. Counting
        // newlines leaves out a last line that is only half written, and a CSV header counts as a
        // line.
        return WaitFor([&] { return m_out.count('\n') >= lines; });
    }
    // Waits until standard error holds the text.
    bool WaitForError(const QByteArray& text)
    {
        // Looks through all that has been read so far, so a message that came before the call
        // counts as well.
        return WaitFor([&] { return m_err.contains(text); });
    }
    // Waits until standard output holds the text.
    bool WaitForOutput(const QByteArray& text)
    {
        return WaitFor([&] { return m_out.contains(text); });
    }
    // Holds what the WaitFor methods have read up to now; asking for it reads nothing new.
    const QByteArray& Out() const { return m_out; }
    // QProcess itself can send only SIGTERM and SIGKILL, while the log tests need SIGINT. The
    // callers wait for output first, so there is a process id to send to.
    void Signal(int number) { ::kill(static_cast<pid_t>(m_process.processId()), number); }

private:
    // Polls in steps of up to 100 ms and gives up after 20 s or when the process ends. Both pipes
    // are read in each pass, since waitForReadyRead wakes up for standard output only; text on
    // standard error is found at the next pass. The condition is asked once more at the end, so
    // output from the last pass still counts.
    bool WaitFor(const std::function<bool()>& done)
    {
        QElapsedTimer timer;
        timer.start();
        while (!done() && timer.elapsed() < 20'000 && m_process.state() == QProcess::Running) {
            m_process.waitForReadyRead(100);
            m_out += m_process.readAllStandardOutput();
            m_err += m_process.readAllStandardError();
        }
        return done();
    }

    // Declared before the process and so destroyed after it: the folder is removed when kivoctl no
    // longer runs.
    QTemporaryDir m_config;
    QProcess m_process;
    QElapsedTimer m_timer;
    QByteArray m_out;
    QByteArray m_err;
};

// A kivosim service in a runtime folder of the test's own, told what to do
// through its ctl command.
class SimService {
public:
    SimService()
    {
        QFile::setPermissions(m_runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_socket = m_runtime.filePath("module.sock");
        // Returns without waiting, so a test calls Ready() before anything else.
        m_service.start(KIVOSIM_PATH, {"--socket", m_socket, "--steady"});
    }
    // Also stops the service when a failed QVERIFY has left the test early. It is asked to quit
    // first and killed only if that does not work; after a successful Finish() there is nothing to
    // do.
    ~SimService()
    {
        if (m_service.state() != QProcess::NotRunning && !Finish())
            m_service.kill();
    }
    QString Device() const { return "socket:" + m_socket; }
    bool Ready()
    {
        // A started process does not yet listen on its socket, so the status command is repeated
        // for up to 10 s until it gets an answer.
        return m_service.waitForStarted() && QTest::qWaitFor([&] { return Ctl({"status"}); }, 10'000);
    }
    // True only if the command ended within 10 s with exit code 0. Tests wrap it in QVERIFY, so a
    // refused command fails at its own line and not later at a missing effect.
    bool Ctl(const QStringList& words)
    {
        QProcess process;
        process.start(KIVOSIM_PATH, QStringList{"ctl", "--socket", m_socket} + words);
        return process.waitForFinished(10'000) && process.exitCode() == 0;
    }
    // Waits for the end only if the service accepted the command. Called a second time it returns
    // false, which is why the destructor looks at the state first.
    bool Finish() { return Ctl({"quit"}) && m_service.waitForFinished(10'000); }

private:
    // First member, so the folder with the socket outlives the service process when the object is
    // destroyed.
    QTemporaryDir m_runtime;
    QString m_socket;
    QProcess m_service;
};

// One complete run with a settings folder that is gone afterwards. Tests that need the same
// settings file in two runs keep a KivoctlProcess, and those that need the same module use the
// device of a SimService.
Run kivoctl(const QStringList& arguments, const QString& device = "sim:steady")
{
    return KivoctlProcess(device).Start(arguments);
}

QStringList keys(const QJsonObject& object)
{
    QStringList list = object.keys();
    list.sort();
    return list;
}

// Lists are compared entry by entry, so both sides get sorted, here and in keys(). The expected
// names can then be written in any order, while a missing or an extra key still fails.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

} // namespace

// Each private slot is a test. Qt Test runs a slot once for each row of the slot with the same
// name and _data behind it.
class KivoctlTest : public QObject {
    Q_OBJECT

private slots:
    void statusJsonCarriesTheDocumentedKeys()
    {
        const Run run = kivoctl({"status", "--json"});
        QCOMPARE(run.exitCode, 0);
        QJsonParseError error{};
        const QJsonObject status = QJsonDocument::fromJson(run.out, &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);
        // The set of keys is compared as a whole, so a key added to the output has to be added
        // here too.
        QCOMPARE(keys(status), sorted({"time", "connected", "connection", "connection_state", "backend", "firmware", "mode",
                                       "mode_number", "state", "state_name", "readings", "input_flag_word",
                                       "output_flag_word", "input_flags", "output_flags", "timers"}));
        QCOMPARE(status["connection"].toString(), QString("connected"));
        QCOMPARE(status["backend"].toString(), QString("sim"));
        QCOMPARE(status["state_name"].toString(), QString("RUNNING"));
        const QJsonObject readings = status["readings"].toObject();
        QCOMPARE(keys(readings), sorted({"vin", "iin", "vout", "iout", "vign", "pout", "vthump", "temperature"}));
        // A range and not an exact number, so the test does not depend on the precise voltage the
        // simulated module reports.
        QVERIFY(readings["vin"].toDouble() > 13.0 && readings["vin"].toDouble() < 14.0);
        QVERIFY(status["input_flags"].toObject().contains("Protection ok"));
        QVERIFY(status["output_flags"].toObject()["ENOUT"].toBool());
        QCOMPARE(status["timers"].toObject().size(), 10);
    }

    void parameterListings_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("json") << QStringList{"params", "--json"};
        QTest::newRow("csv") << QStringList{"params", "--csv"};
        // Gets its file name only in the test, because the temporary folder does not exist yet
        // while the rows are built.
        QTest::newRow("export") << QStringList{"export"};
        QTest::newRow("export to stdout") << QStringList{"export", "-"};
    }
    // The three agree, and the unit of degrees reaches other programs as
    // UTF-8.
    void parameterListings()
    {
        QFETCH(QStringList, arguments);
        QTemporaryDir folder;
        const QString file = folder.filePath("settings.csv");
        // Has to come before the code below looks at arguments[1], which this row lacks until now.
        if (arguments == QStringList{"export"})
            arguments << file;
        // For scripts, the listing is the export's lines exactly.
        QByteArray exported;
        // An export made beforehand is what the other forms are measured against. In the "export"
        // row the second run writes to the same file, so it also shows that an existing export is
        // replaced and not appended to.
        if (arguments[1] != "--json") {
            const Run run = kivoctl({"export", file});
            QCOMPARE(run.exitCode, 0);
            QFile written(file);
            QVERIFY(written.open(QIODevice::ReadOnly));
            exported = written.readAll();
        }
        const Run run = kivoctl(arguments);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.err, QByteArray());
        if (arguments[1] == "--json") {
            const QJsonArray list = QJsonDocument::fromJson(run.out).array();
            // Position and index are not the same thing: there are 18 entries, while the CSV below
            // ends with index 18. TEMP_LIMIT, index 18, is thus at position 17.
            QCOMPARE(list.size(), 18);
            for (const QJsonValue& entry : list) {
                QCOMPARE(keys(entry.toObject()),
                         sorted({"index", "name", "value", "unit", "minimum", "maximum", "description"}));
            }
            const QJsonObject temperature = list.last().toObject();
            QCOMPARE(temperature["unit"].toString(), QString::fromUtf8("\u00b0C"));
            // Numbers are JSON numbers; bits keep their text.
            for (const char* key : {"value", "minimum", "maximum"})
                QVERIFY2(temperature[key].isDouble(), key);
            // Packs value, minimum and maximum into one number, so a single comparison covers
            // them: 95 with a range of 60 to 125 gives 95,000 + 600 + 125 = 95,725.
            QCOMPARE(temperature["value"].toInteger() * 1000 + temperature["minimum"].toInteger() * 10 +
                         temperature["maximum"].toInteger(), 95 * 1000 + 60 * 10 + 125);
            // As a JSON number the bits would lose their leading zeros and read 111.
            QCOMPARE(list[15].toObject()["value"], QJsonValue("00000111"));
            return;
        }
        // Exporting to a file leaves the lines there; the other forms print them.
        QByteArray lines = run.out;
        if (arguments[0] == "export" && arguments[1] != "-") {
            QFile written(file);
            QVERIFY(written.open(QIODevice::ReadOnly));
            lines = written.readAll();
        }
        QCOMPARE(lines, exported);
        QCOMPARE(lines.count("\r\n"), 18);
        // MODE has no unit, and its line still ends with the comma, so each line has the same
        // number of fields.
        QVERIFY(lines.startsWith("[0],MODE,1,\r\n[1],VOUT_SET,12000,mV\r\n"));
        // The literal is split before the C because C is a hexadecimal digit and would otherwise
        // be read as part of the \xb0 escape.
        QVERIFY(lines.endsWith("[17],CONFIG2,00000001,bits\r\n[18],TEMP_LIMIT,95,\xc2\xb0" "C\r\n"));
    }

    void setSyncGetRoundTrip()
    {
        // The blank after CONFIG1= is on purpose: it is accepted, and the value is printed back
        // without it, as 00000101.
        const Run run = kivoctl({"set", "VOUT_SET=13500", "CONFIG1= 00000101", "--sync"});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, QByteArray("SYNC SUCCESS (PC ===> Kivo)\nVOUT_SET=13500\nCONFIG1=00000101\n"));
    }

    void settingsFileRoundTrip()
    {
        // One object for the whole test, so that load-file finds what save-file wrote.
        KivoctlProcess process("sim:steady");
        Run run = process.Start({"save-file"});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, "SYNC SUCCESS (Kivo ===> File): " + process.SettingsPath().toUtf8() + "\n");
        QVERIFY(QFile::exists(process.SettingsPath()));
        run = process.Start({"load-file"});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, "SYNC SUCCESS (File ===> Kivo): " + process.SettingsPath().toUtf8() + "\n");

        QFile settings(process.SettingsPath());
        QVERIFY(settings.open(QIODevice::WriteOnly));
        // Opening for writing empties the saved file first, so VOUT_SET is the only key left. A
        // file has to be complete: the first missing key, MODE, is named and nothing is loaded.
        settings.write("[parameters]\nVOUT_SET=12000\n");
        settings.close();
        run = process.Start({"load-file"});
        QCOMPARE(run.exitCode, 3);
        QCOMPARE(run.err, "kivoctl: SYNC ERROR 67 (File ===> Kivo): settings file malformed (code 67), settings "
                          "file " + process.SettingsPath().toUtf8() + ": key MODE: missing\n");

        // The line and the key that were refused.
        QVERIFY(settings.open(QIODevice::WriteOnly));
        settings.write("[parameters]\n\nVOUT_SET=99000\n");
        settings.close();
        // Adds the library's own trail to standard error, so the run shows the same refusal twice:
        // once from libkivo and once from kivoctl.
        process.SetEnvironment("KIVO_DEBUG", "1");
        run = process.Start({"load-file"});
        QCOMPARE(run.exitCode, 3);
        const QByteArray trail = "libkivo: settings file " + process.SettingsPath().toUtf8() +
                                 ": line 3, key VOUT_SET: 99000 is out of range\n";
        QVERIFY2(run.err.contains(trail), run.err.constData());
        // kivoctl's own line, among the trail's.
        run.err = run.err.mid(run.err.indexOf("kivoctl: "));
        // Cuts after the newline and keeps it, since the expected text ends with one.
        run.err.truncate(run.err.indexOf('\n') + 1);
        QCOMPARE(run.err, "kivoctl: SYNC ERROR 68 (File ===> Kivo): a value in the settings file is out of range "
                          "(code 68), settings file " + process.SettingsPath().toUtf8() +
                          ": line 3, key VOUT_SET: 99000 is out of range\n");
    }

    // Standard output and standard error are compared exactly. Exit status 2 means no module, 1 a
    // refused value, name or byte, 64 a wrong command line and 74 a file that cannot be written.
    void exitStatusAndMessages_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("out");
        QTest::addColumn<QByteArray>("err");
        QTest::addColumn<int>("maxMs");
        const QString steady = "sim:steady";
        // Stands for one line of kivoctl's own with any wording; exitStatusAndMessages checks only
        // its beginning and that there is a single line.
        const QByteArray any = "*";
        // Qt Test stores a plain literal in a row as a QString, so the QByteArray columns need
        // their type written out.
        QTest::newRow("no module") << "none" << QStringList{"status"} << 2 << QByteArray()
                                   << QByteArray("kivoctl: no module\n") << 4000;
        // Even without a module a valid sample with the value 0 is printed, so whoever collects
        // the metrics sees the module missing; the exit status says it as well.
        QTest::newRow("metrics without module")
            << "none" << QStringList{"metrics"} << 2
            << QByteArray("# HELP kivo_connected Whether a Kivo module is connected (1) or not (0).\n"
                          "# TYPE kivo_connected gauge\nkivo_connected{backend=\"none\"} 0\n")
            << QByteArray("kivoctl: no module\n") << 4000;
        // Nothing named, no module plugged in and no kivosim: no module, never
        // a simulated one taken for it.
        QTest::newRow("nothing named, status") << "" << QStringList{"status"} << 2 << QByteArray()
                                               << QByteArray("kivoctl: no module\n") << 4000;
        QTest::newRow("nothing named, metrics")
            << "" << QStringList{"metrics"} << 2
            << QByteArray("# HELP kivo_connected Whether a Kivo module is connected (1) or not (0).\n"
                          "# TYPE kivo_connected gauge\nkivo_connected{backend=\"none\"} 0\n")
            << QByteArray("kivoctl: no module\n") << 4000;
        QTest::newRow("nothing named, set --sync") << "" << QStringList{"set", "VOUT_SET=13500", "--sync"} << 2
                                                   << QByteArray() << QByteArray("kivoctl: no module\n") << 4000;
        // VOUT_SET=13000 is fine on its own but must not be written when others are refused. Each
        // refusal gets its line: 1000 lies within 560 to 37680 but between the steps 560 and 1840,
        // x is no number, and 200 is above 125.
        QTest::newRow("refused values change nothing")
            << steady << QStringList{"set", "VOUT_SET=13000", "IOUT_LIMIT=1000", "MODE=x", "TEMP_LIMIT=200", "--sync"}
            << 1 << QByteArray()
            << QByteArray("kivoctl: IOUT_LIMIT=1000 refused (560 to 37680 mA in steps of 1280)\n"
                          "kivoctl: MODE=x refused (0 to 1)\n"
                          "kivoctl: TEMP_LIMIT=200 refused (60 to 125 \xc2\xb0" "C)\n")
            << 4000;
        // VOUT_SET is known and comes first, yet nothing is printed for it: the names are checked
        // before the first value goes out.
        QTest::newRow("unknown name") << steady << QStringList{"get", "VOUT_SET", "NOPE"} << 1 << QByteArray()
                                      << QByteArray("kivoctl: no parameter named NOPE\n") << 4000;
        // The device "none" shows the order: the name is refused with 1 before a module is looked
        // for, which would have ended with 2. The limit of 1000 ms holds it to that.
        QTest::newRow("unknown name, no wait") << "none" << QStringList{"set", "NOPE=1", "--sync"} << 1 << QByteArray()
                                               << QByteArray("kivoctl: no parameter named NOPE\n") << 1000;
        // The two values differ, and kivoctl does not pick one of them. This too is found before
        // the missing module is.
        QTest::newRow("name given twice") << "none" << QStringList{"set", "VOUT_SET=13000", "MODE=0", "VOUT_SET=12000"}
                                          << 1 << QByteArray()
                                          << QByteArray("kivoctl: VOUT_SET is given more than once\n") << 1000;
        const QByteArray noModule = "kivoctl: no module\n";
        QTest::newRow("set without module") << "none" << QStringList{"set", "VOUT_SET=13000", "--sync"} << 2
                                            << QByteArray() << noModule << 4000;
        // Without --sync the command still needs a module and ends with 2.
        QTest::newRow("check without module") << "none" << QStringList{"set", "VOUT_SET=13000"} << 2 << QByteArray()
                                              << noModule << 4000;
        QTest::newRow("get without module") << "none" << QStringList{"get", "VOUT_SET"} << 2 << QByteArray()
                                            << noModule << 4000;
        QTest::newRow("params without module") << "none" << QStringList{"params", "--json"} << 2 << QByteArray()
                                               << noModule << 4000;
        QTest::newRow("log without module") << "none" << QStringList{"log"} << 2 << QByteArray() << noModule << 4000;
        // The log file is checked before the module: with no module there, the answer is still 74
        // and not 2.
        QTest::newRow("log to a device") << "none" << QStringList{"log", "--output", "/dev/null"} << 74 << QByteArray()
                                         << QByteArray("kivoctl: the log file /dev/null cannot be created: Not a "
                                                       "regular file\n") << 1000;
        QTest::newRow("log to a folder") << steady << QStringList{"log", "--output", "/"} << 74 << QByteArray()
                                         << QByteArray("kivoctl: the log file / cannot be created: Not a regular "
                                                       "file\n") << 1000;
        QTest::newRow("log interval not whole") << "none" << QStringList{"log", "--interval", "1.5"} << 64
                                                << QByteArray()
                                                << QByteArray("kivoctl: --interval: 1.5 is not a whole number of "
                                                              "seconds from 1 to 86400\n") << 1000;
        // Characters are counted from 1. The first two make byte 1, so the third, a 0, stands
        // where a separator has to be.
        QTest::newRow("send without separators") << steady << QStringList{"send", "010203"} << 1 << QByteArray()
                                                 << QByteArray("kivoctl: send: character 3 ('0'): byte 1 must be "
                                                               "followed by one separator (a blank, ':', ',' or '-')\n")
                                                 << 1000;
        QTest::newRow("send no hexadecimal") << steady << QStringList{"send", "zz"} << 1 << QByteArray()
                                             << QByteArray("kivoctl: send: character 1 ('z'): byte 1 takes two "
                                                           "hexadecimal digits\n") << 1000;
        // The words are joined into one text before it is read, so the 2 is taken as the first
        // half of byte 2.
        QTest::newRow("send half a byte") << steady << QStringList{"send", "01", "2"} << 1 << QByteArray()
                                          << QByteArray("kivoctl: send: byte 2 has only one hexadecimal digit: each "
                                                        "byte takes two\n") << 1000;
        // Joined with a blank, an empty last word leaves a separator at the end.
        QTest::newRow("send an empty word") << steady << QStringList{"send", "01", ""} << 1 << QByteArray()
                                            << QByteArray("kivoctl: send: the text ends with a separator: a byte must "
                                                          "follow it\n") << 1000;
        QTest::newRow("not NAME=VALUE") << "none" << QStringList{"set", "VOUT_SET"} << 64 << QByteArray()
                                        << QByteArray("kivoctl: \"VOUT_SET\" is not NAME=VALUE\n") << 1000;
        QTest::newRow("unknown command") << "none" << QStringList{"frobnicate"} << 64 << QByteArray() << any << 1000;
        // One byte over the limit, each as a word of its own; refused before a module is looked
        // for.
        QTest::newRow("257 bytes") << "none" << QStringList{"send"} + QString("00 ").repeated(257).split(' ', Qt::SkipEmptyParts)
                                   << 1 << QByteArray()
                                   << QByteArray("kivoctl: 257 bytes are too many for one command: at most 256\n")
                                   << 1000;
        // Exactly the limit, this time as a single word, so the limit counts bytes and not
        // arguments.
        QTest::newRow("256 bytes") << steady << QStringList{"send", QString("ff ").repeated(256).trimmed()} << 0
                                   << QByteArray() << QByteArray() << 4000;
        QTest::newRow("restart") << steady << QStringList{"restart"} << 0 << QByteArray() << QByteArray() << 4000;
        QTest::newRow("export to a folder") << steady << QStringList{"export", "/"} << 74 << QByteArray() << any
                                            << 1000;
    }
    void exitStatusAndMessages()
    {
        QFETCH(QString, device);
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, out);
        QFETCH(QByteArray, err);
        QFETCH(int, maxMs);
        const Run run = kivoctl(arguments, device);
        QCOMPARE(run.exitCode, exitCode);
        QCOMPARE(run.out, out);
        // A literal * in the column asks for the loose check, any other text for an exact match.
        if (err == "*")
            QVERIFY(run.err.startsWith("kivoctl: ") && run.err.count('\n') == 1);
        else
            QCOMPARE(run.err, err);
        // The time taken is printed when the limit is missed.
        QVERIFY2(run.ms < maxMs, QByteArray::number(run.ms));
    }

    // The bytes on the link are the bytes typed, whatever the separators.
    void sendPutsTheBytesTypedOnTheLink_data()
    {
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<QByteArray>("sent");
        QTest::newRow("blanks") << QStringList{"01", "02", "03"} << QByteArray("01 02 03");
        // Four different separators and mixed case in one word. The trail prints the bytes in
        // lower case with blanks, so 0a:0B,c0-FF is expected as 0a 0b c0 ff.
        QTest::newRow("one word") << QStringList{"0a:0B,c0-FF"} << QByteArray("0a 0b c0 ff");
    }
    void sendPutsTheBytesTypedOnTheLink()
    {
        QFETCH(QStringList, words);
        QFETCH(QByteArray, sent);
        KivoctlProcess process("sim:steady");
        // At this level the library writes each command it sends to standard error, which is the
        // only place the test can see the bytes.
        process.SetEnvironment("KIVO_DEBUG", "2");
        const Run run = process.Start(QStringList{"send"} + words);
        QCOMPARE(run.exitCode, 0);
        // The newline directly after the bytes matters: with a further byte sent, the text would
        // not match.
        QVERIFY2(run.err.contains("libkivo: sent RawCommand: " + sent + "\n"), run.err.constData());
    }

    // A reader that went away and a full disk are both failed writes.
    void outputThatCannotBeWritten_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QByteArray>("err");
        // "pipe" is a word the test looks for and not a path; the other row names a device to
        // open.
        QTest::newRow("closed pipe") << "pipe" << QByteArray("kivoctl: cannot write to standard output: Broken pipe\n");
        QTest::newRow("full disk") << "/dev/full"
                                   << QByteArray("kivoctl: cannot write to standard output: No space left on device\n");
    }
    void outputThatCannotBeWritten()
    {
        QFETCH(QString, target);
        QFETCH(QByteArray, err);
        int fd = -1;
        int ends[2] = {-1, -1};
        if (target == "pipe") {
            // The reading end is closed before kivoctl starts, so its first write fails. The
            // expected status 74 also shows that kivoctl is not ended by SIGPIPE, which would give
            // -1.
            QVERIFY(::pipe2(ends, O_CLOEXEC) == 0);
            ::close(ends[0]);
            fd = ends[1];
        } else {
            // On Linux /dev/full accepts being opened and fails each write for lack of space.
            fd = ::open(target.toLocal8Bit().constData(), O_WRONLY | O_CLOEXEC);
        }
        QVERIFY(fd >= 0);
        KivoctlProcess process("sim:steady");
        process.SetStandardOutput(fd);
        const Run run = process.Start({"params"});
        ::close(fd);
        QCOMPARE(run.exitCode, 74);
        QCOMPARE(run.err, err);
    }

    void helpListsTheExitStatus()
    {
        // Help needs no module, so it ends with 0 even with the device "none".
        const Run run = kivoctl({"--help"}, "none");
        QCOMPARE(run.exitCode, 0);
        for (const char* text : {"status", "params", "get", "set", "save-file", "load-file", "export", "log",
                                 "restart", "send", "metrics", "history", "trips", "events", "Exit status:",
                                 "64  the command line was wrong", "66  no history database"})
            QVERIFY2(run.out.contains(text), text);
    }

    void logRowsComeEverySecond_data()
    {
        QTest::addColumn<bool>("toFile");
        QTest::newRow("stdout") << false;
        QTest::newRow("file that exists") << true;
    }
    void logRowsComeEverySecond()
    {
        QFETCH(bool, toFile);
        QTemporaryDir folder;
        // The file is there beforehand with one line in it. The log must leave it alone and go on
        // to drive-2.csv.
        const QString file = folder.filePath("drive.csv");
        QFile existing(file);
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write("earlier\n");
        existing.close();

        KivoctlProcess process("sim:steady");
        process.Start(toFile ? QStringList{"log", "--output", file} : QStringList{"log"}, false);
        QByteArray text;
        if (toFile) {
            // The log is read afresh at each try, and text keeps the last reading. Four newlines
            // mean the header and three complete rows.
            QVERIFY(QTest::qWaitFor([&] {
                QFile log(folder.filePath("drive-2.csv"));
                return log.open(QIODevice::ReadOnly) && (text = log.readAll()).count('\n') >= 4;
            }, 20'000));
        } else {
            QVERIFY(process.WaitForLines(4));
        }
        // An interrupt is the normal way to end a log, so the exit status is 0.
        process.Signal(SIGINT);
        const Run run = process.Finish();
        QCOMPARE(run.exitCode, 0);
        if (!toFile)
            text = run.out;
        // The changed file name is announced on standard error, where it cannot mix with logged
        // rows.
        QCOMPARE(run.err, toFile ? "kivoctl: " + file.toUtf8() + " exists; logging to " +
                                       folder.filePath("drive-2.csv").toUtf8() + "\n"
                                 : QByteArray());

        const QList<QByteArray> lines = text.split('\n');
        QCOMPARE(lines[0], QByteArray("Sec,DD:HH:MM:SS,VIn,IIn,VOut,IOut,VIgn,Temp,Input1,Input2,Output1,Output2"));
        // One group for each kind of column: seconds, running time, five readings with three
        // decimals, a temperature that may be ---, and four flag bytes in hexadecimal. That makes
        // the 12 columns of the header.
        const QRegularExpression row(
            "^(-?\\d+),\\d\\d:\\d\\d:\\d\\d:\\d\\d,(\\d+\\.\\d{3},){5}(\\d+\\.\\d{3}|---),"
            "([0-9A-F]{2},){4}$");
        for (int i = 1; i <= 3; ++i) {
            const QRegularExpressionMatch match = row.match(QString::fromUtf8(lines[i]));
            QVERIFY2(match.hasMatch(), lines[i].constData());
            // The first column has to count 1, 2, 3: rows come one second apart and none is left
            // out.
            QCOMPARE(match.captured(1).toInt(), i);
        }
        if (toFile) {
            QFile earlier(file);
            QVERIFY(earlier.open(QIODevice::ReadOnly));
            QCOMPARE(earlier.readAll(), QByteArray("earlier\n"));
        }
    }

    void metricsPassPromtool_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<QByteArray>("backend");
        QTest::newRow("module") << "sim:steady" << QByteArray("sim");
        QTest::newRow("no module") << "none" << QByteArray("none");
    }
    // Valid for Prometheus, and every sample says which back end it comes from.
    void metricsPassPromtool()
    {
        QFETCH(QString, device);
        QFETCH(QByteArray, backend);
        const Run run = kivoctl({"metrics"}, device);
        // The exit status is not compared, because it differs between the rows while the output
        // has to be valid in both.
        QVERIFY(run.out.contains(device == "none" ? "kivo_connected{backend=\"none\"} 0\n"
                                                  : "kivo_state{state=\"RUNNING\",backend=\"sim\"} 1\n"));
        for (const QByteArray& line : run.out.split('\n')) {
            // The label has to be the last one, right before the closing brace and the value.
            // Empty lines and the # lines carry no sample.
            if (!line.isEmpty() && !line.startsWith('#'))
                QVERIFY2(line.contains("backend=\"" + backend + "\"} "), line.constData());
        }
        QProcess promtool;
        promtool.start("promtool", {"check", "metrics"});
        QVERIFY2(promtool.waitForStarted(), "promtool is missing (Debian package prometheus)");
        promtool.write(run.out);
        // promtool reads until its input ends; without closing the channel it would go on waiting
        // for more.
        promtool.closeWriteChannel();
        QVERIFY(promtool.waitForFinished(30'000));
        const QByteArray said = promtool.readAll() + promtool.readAllStandardError();
        // A remark from promtool fails the test too, even if its exit code is 0.
        QVERIFY2(promtool.exitCode() == 0 && said.isEmpty(), said.constData());
    }

    // Several runs share one module served by kivosim in a runtime folder of
    // the test's own.
    void sharedModuleOfKivosim()
    {
        SimService sim;
        QVERIFY(sim.Ready());
        const QString device = sim.Device();

        QVERIFY(sim.Ctl({"load", "7.5"}));
        // The new load need not show in the very next reading, so status is asked again until it
        // does. The comparison can be exact because 7.5 has an exact binary form.
        QVERIFY(QTest::qWaitFor([&] {
            const Run run = kivoctl({"status", "--json"}, device);
            return QJsonDocument::fromJson(run.out)["readings"]["iout"].toDouble() == 7.5;
        }, 10'000));

        Run run = kivoctl({"set", "VOUT_SET=13500", "--sync"}, device);
        QCOMPARE(run.exitCode, 0);
        // A second process reads the value, so 13500 can only have come from the module both of
        // them share.
        run = kivoctl({"get", "VOUT_SET"}, device);
        QCOMPARE(run.out, QByteArray("13500\n"));

        // The service goes on running with its module unplugged, and kivoctl has to report the
        // same as with no service at all.
        QVERIFY(sim.Ctl({"unplug"}));
        run = kivoctl({"status"}, device);
        QCOMPARE(run.exitCode, 2);
        QCOMPARE(run.err, QByteArray("kivoctl: no module\n"));

        QVERIFY(sim.Finish());
    }

    // A logger started at boot waits for the module; one that loses it says
    // so, and its rows then cannot be taken for readings of 0 V.
    void logFollowsTheModuleAwayAndBack_data()
    {
        QTest::addColumn<bool>("startedBefore");
        QTest::newRow("started with the module") << false;
        QTest::newRow("started before the module") << true;
    }
    void logFollowsTheModuleAwayAndBack()
    {
        QFETCH(bool, startedBefore);
        SimService sim;
        QVERIFY(sim.Ready());
        KivoctlProcess process(sim.Device());
        // The module has to be unplugged before the logger starts, or it would find it and never
        // say that it waits.
        if (startedBefore) {
            QVERIFY(sim.Ctl({"unplug"}));
            process.Start({"log", "--wait", "--timestamps", "iso"}, false);
            QVERIFY(process.WaitForError("kivoctl: no module yet; waiting for one\n"));
            QVERIFY(sim.Ctl({"plug"}));
            QVERIFY(process.WaitForError("kivoctl: the module is there\n"));
        } else {
            process.Start({"log"}, false);
        }
        // The header and two rows, so there are measured rows before the module goes.
        QVERIFY(process.WaitForLines(3));
        QVERIFY(sim.Ctl({"unplug"}));
        QVERIFY(process.WaitForError("kivoctl: the module went away; rows have empty readings until it is back\n"));
        // The message alone is not enough: an empty row must have been written before the module
        // comes back, or the pattern of rows checked below would lack its middle part.
        QVERIFY(process.WaitForOutput(",,,,,,,,,,\n"));
        QVERIFY(sim.Ctl({"plug"}));
        QVERIFY(process.WaitForError("kivoctl: the module is back\n"));
        // WaitForLines takes a total, so two is added to the lines read so far to get rows from
        // after the return.
        QVERIFY(process.WaitForLines(static_cast<int>(process.Out().count('\n')) + 2));
        process.Signal(SIGINT);
        const Run run = process.Finish();
        QCOMPARE(run.exitCode, 0);

        QList<QByteArray> lines = run.out.split('\n');
        // With --timestamps iso, a time with its zone comes first.
        const QByteArray iso = startedBefore ? "Time," : "";
        QCOMPARE(lines.takeFirst(),
                 iso + "Sec,DD:HH:MM:SS,VIn,IIn,VOut,IOut,VIgn,Temp,Input1,Input2,Output1,Output2");
        // The last entry is the empty text after the final newline; with the header taken off too,
        // only rows remain.
        QCOMPARE(lines.takeLast(), QByteArray());
        const QString time = QString(startedBefore ? "\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d[+-]\\d\\d:\\d\\d," : "") +
                             "-?\\d+,\\d\\d:\\d\\d:\\d\\d:\\d\\d,";
        const QRegularExpression measured("^" + time + "(\\d+\\.\\d{3},){5}(\\d+\\.\\d{3}|---),([0-9A-F]{2},){4}$");
        const QRegularExpression empty("^" + time + ",,,,,,,,,,$");
        // Rows with readings, rows without while the module was away, rows
        // with readings again.
        QString kinds;
        for (const QByteArray& line : lines) {
            const QString row = QString::fromUtf8(line);
            // A row is either complete, M, or has a time and nothing else, E. One with only some
            // of its readings matches neither and becomes ?, which fails the check below.
            kinds += measured.match(row).hasMatch() ? 'M' : empty.match(row).hasMatch() ? 'E' : '?';
        }
        // Exactly one absence: MMEEMM passes, MEMEM does not. It also means that no row was
        // written while the logger was still waiting for its first module.
        QVERIFY2(QRegularExpression("^M+E+M+$").match(kinds).hasMatch(), qPrintable(kinds + "\n" + run.out));
        if (startedBefore) {
            // An ISO time with its zone is 25 characters long: 10 for the date, the T, 8 for the
            // time and 6 for the zone. The first row must be less than a minute old.
            const QDateTime first = QDateTime::fromString(QString::fromUtf8(lines[0].left(25)), Qt::ISODate);
            QVERIFY(qAbs(first.secsTo(QDateTime::currentDateTime())) < 60);
        }
    }

    // Without a module, status JSON has no readings rather than zeros.
    void watchedStatusWithoutTheModule()
    {
        SimService sim;
        QVERIFY(sim.Ready());
        KivoctlProcess process(sim.Device());
        process.Start({"status", "--json", "--watch", "0.2"}, false);
        QVERIFY(process.WaitForLines(1));
        QVERIFY(sim.Ctl({"unplug"}));
        QJsonObject status;
        QVERIFY(QTest::qWaitFor([&] {
            // The lines counted so far are also the position of the next one in the split text:
            // with 3 newlines read, entry 3 is the fourth line, and it is complete once 4 have
            // been counted.
            const int lines = static_cast<int>(process.Out().count('\n'));
            process.WaitForLines(lines + 1);
            status = QJsonDocument::fromJson(process.Out().split('\n').value(lines)).object();
            // The default of true keeps the loop going when the key is missing or the line could
            // not be parsed; only a plain false ends it.
            return !status.value("connected").toBool(true);
        }, 20'000));
        process.Signal(SIGTERM);
        // SIGTERM ends a watched status as cleanly as an interrupt ends a log.
        QCOMPARE(process.Finish().exitCode, 0);
        const QJsonObject readings = status["readings"].toObject();
        // Checked before the loop, which would accept an empty object.
        QCOMPARE(readings.size(), 8);
        for (const QJsonValue& reading : readings)
            QVERIFY(reading.isNull());
    }

    // A script asking once, with no module there, still gets the object: the
    // back end says "none" and the readings are null, and the exit says 2.
    void statusJsonWithoutAModule()
    {
        // An empty device means that nothing is named, so this goes through the search for a
        // module and not through "none".
        const Run run = kivoctl({"status", "--json"}, "");
        QCOMPARE(run.exitCode, 2);
        const QJsonObject status = QJsonDocument::fromJson(run.out).object();
        // With true as the default a missing key fails the comparison.
        QCOMPARE(status.value("connected").toBool(true), false);
        QCOMPARE(status.value("backend").toString(), QString("none"));
        const QJsonObject readings = status["readings"].toObject();
        QCOMPARE(readings.size(), 8);
        for (const QJsonValue& reading : readings)
            QVERIFY(reading.isNull());
    }

    // Two runs set different parameters of one module at once, round after
    // round: both succeed and neither change is lost (the later save used to
    // write back the whole set it had read before the other's change).
    void concurrentSetsLoseNoChange()
    {
        QTemporaryDir runtime;
        QVERIFY(QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QString socket = runtime.filePath("module.sock");
        const QString device = "socket:" + socket;
        QProcess service;
        service.start(KIVOSIM_PATH, {"--socket", socket, "--steady"});
        QVERIFY(service.waitForStarted());
        // kivoctl itself is asked until it reaches the module, so that both runs of the first
        // round find the service ready.
        QVERIFY(QTest::qWaitFor([&] { return kivoctl({"status"}, device).exitCode == 0; }, 10'000));

        for (int round = 0; round < 6; ++round) {
            // Each round has values of its own, 13000 and 80 in the first up to 13500 and 85 in
            // the sixth. A lost change would leave the value of the round before and be seen.
            const QByteArray vout = QByteArray::number(13000 + 100 * round);
            const QByteArray limit = QByteArray::number(80 + round);
            KivoctlProcess first(device);
            KivoctlProcess second(device);
            // Both are started without waiting, so that they overlap; waiting for the first here
            // would take away what is tested.
            first.Start({"set", "VOUT_SET=" + vout, "--sync"}, false);
            second.Start({"set", "TEMP_LIMIT=" + limit, "--sync"}, false);
            const Run one = first.Finish();
            const Run two = second.Finish();
            QVERIFY2(one.exitCode == 0, one.err.constData());
            QVERIFY2(two.exitCode == 0, two.err.constData());
            // Asked only after both have ended. get prints one line per name, in the order given.
            const Run now = kivoctl({"get", "VOUT_SET", "TEMP_LIMIT"}, device);
            QCOMPARE(now.out, vout + "\n" + limit + "\n");
        }
        service.terminate();
        QVERIFY(service.waitForFinished(10'000));
    }

    // VIN_OFF at or above VIN_ON would make the module flip between LOW_VIN
    // and IGN_WAIT: the module refuses the set, and kivoctl names the pair.
    void contradictingPairIsRefused()
    {
        Run run = kivoctl({"set", "VIN_OFF=20000", "--sync"});
        // Status 3 and not 1: the value is within its own range, and it is the module that refuses
        // it together with the VIN_ON it already has.
        QCOMPARE(run.exitCode, 3);
        QVERIFY2(run.err.contains("SYNC ERROR 6a (PC ===> Kivo)") && run.err.contains("VIN_OFF must be below VIN_ON"),
                 run.err.constData());
        // Both values in one command are judged as the pair they will be, 20000 below 25000, so
        // the VIN_OFF refused above is now accepted.
        run = kivoctl({"set", "VIN_ON=25000", "VIN_OFF=20000", "--sync"});
        QVERIFY2(run.exitCode == 0, run.err.constData());
    }
};

// Needs no display, as the tests only start other programs. The moc include has to follow because
// the test class is defined in this source file.
QTEST_GUILESS_MAIN(KivoctlTest)
#include "KivoctlTest.moc"
