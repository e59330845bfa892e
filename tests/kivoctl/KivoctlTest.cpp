// kivoctl run as a script runs it: exit status, standard output and error,
// against the embedded simulated module (sim:steady), without a module and
// against a kivosim service.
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

namespace {

struct Run {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
    qint64 ms = 0;
};

class KivoctlProcess {
public:
    // Every run gets a configuration folder of its own for the settings file.
    explicit KivoctlProcess(const QString& device)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("KIVO_DEVICE", device);
        environment.insert("XDG_CONFIG_HOME", m_config.path());
        m_process.setProcessEnvironment(environment);
        m_process.setProgram(KIVOCTL_PATH);
    }
    QString SettingsPath() const { return m_config.filePath("kivo/settings.ini"); }

    Run Start(const QStringList& arguments, bool wait = true)
    {
        m_timer.start();
        m_process.setArguments(arguments);
        m_process.start();
        if (!m_process.waitForStarted())
            qFatal("kivoctl did not start");
        return wait ? Finish() : Run{};
    }
    Run Finish()
    {
        if (!m_process.waitForFinished(60'000))
            m_process.kill();
        return {m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1,
                m_out + m_process.readAllStandardOutput(), m_process.readAllStandardError(), m_timer.elapsed()};
    }
    // Waits until standard output holds `lines` lines.
    bool WaitForLines(int lines)
    {
        QElapsedTimer timer;
        timer.start();
        while (m_out.count('\n') < lines && timer.elapsed() < 20'000) {
            m_process.waitForReadyRead(1000);
            m_out += m_process.readAllStandardOutput();
        }
        return m_out.count('\n') >= lines;
    }
    void Signal(int number) { ::kill(static_cast<pid_t>(m_process.processId()), number); }

private:
    QTemporaryDir m_config;
    QProcess m_process;
    QElapsedTimer m_timer;
    QByteArray m_out;
};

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

QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

} // namespace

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
        QCOMPARE(keys(status), sorted({"time", "connected", "connection", "connection_state", "backend", "firmware", "mode",
                                       "mode_number", "state", "state_name", "readings", "input_flag_word",
                                       "output_flag_word", "input_flags", "output_flags", "timers"}));
        QCOMPARE(status["connection"].toString(), QString("connected"));
        QCOMPARE(status["backend"].toString(), QString("sim"));
        QCOMPARE(status["state_name"].toString(), QString("RUNNING"));
        const QJsonObject readings = status["readings"].toObject();
        QCOMPARE(keys(readings), sorted({"vin", "iin", "vout", "iout", "vign", "pout", "vthump", "temperature"}));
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
        QTest::newRow("export") << QStringList{"export"};
    }
    // The three agree, and the unit of degrees reaches other programs as
    // UTF-8.
    void parameterListings()
    {
        QFETCH(QStringList, arguments);
        QTemporaryDir folder;
        const QString file = folder.filePath("settings.csv");
        if (arguments == QStringList{"export"})
            arguments << file;
        const Run run = kivoctl(arguments);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.err, QByteArray());
        if (arguments[1] == "--json") {
            const QJsonArray list = QJsonDocument::fromJson(run.out).array();
            QCOMPARE(list.size(), 18);
            for (const QJsonValue& entry : list) {
                QCOMPARE(keys(entry.toObject()),
                         sorted({"index", "name", "value", "unit", "minimum", "maximum", "description"}));
            }
            const QJsonObject temperature = list.last().toObject();
            QCOMPARE(temperature["unit"].toString(), QString::fromUtf8("\u00b0C"));
            QCOMPARE(temperature["minimum"].toString() + ".." + temperature["maximum"].toString(), QString("60..125"));
            return;
        }
        QByteArray lines = run.out;
        if (arguments[0] == "export") {
            QFile written(file);
            QVERIFY(written.open(QIODevice::ReadOnly));
            lines = written.readAll();
        }
        QCOMPARE(lines.count("\r\n"), 18);
        QVERIFY(lines.startsWith("[0],MODE,1,\r\n[1],VOUT_SET,12000,mV\r\n"));
        QVERIFY(lines.endsWith("[17],CONFIG2,00000001,bits\r\n[18],TEMP_LIMIT,95,\xc2\xb0" "C\r\n"));
    }

    void setSyncGetRoundTrip()
    {
        const Run run = kivoctl({"set", "VOUT_SET=13500", "CONFIG1= 00000101", "--sync"});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, QByteArray("SYNC SUCCESS (PC ===> Kivo)\nVOUT_SET=13500\nCONFIG1=00000101\n"));
    }

    void settingsFileRoundTrip()
    {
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
        settings.write("[parameters]\nVOUT_SET=12000\n");
        settings.close();
        run = process.Start({"load-file"});
        QCOMPARE(run.exitCode, 3);
        QCOMPARE(run.err, "kivoctl: SYNC ERROR 67 (File ===> Kivo): settings file malformed (code 67), settings "
                          "file " + process.SettingsPath().toUtf8() + "\n");
    }

    void exitStatusAndMessages_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("out");
        QTest::addColumn<QByteArray>("err");
        QTest::addColumn<int>("maxMs");
        const QString steady = "sim:steady";
        const QByteArray any = "*";
        QTest::newRow("no module") << "none" << QStringList{"status"} << 2 << QByteArray()
                                   << QByteArray("kivoctl: no module\n") << 4000;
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
        QTest::newRow("refused values change nothing")
            << steady << QStringList{"set", "VOUT_SET=13000", "IOUT_LIMIT=1000", "MODE=x", "TEMP_LIMIT=200", "--sync"}
            << 1 << QByteArray()
            << QByteArray("kivoctl: IOUT_LIMIT=1000 refused (range 560..37680 mA)\n"
                          "kivoctl: MODE=x refused (range 0..1)\n"
                          "kivoctl: TEMP_LIMIT=200 refused (range 60..125 \xc2\xb0" "C)\n")
            << 4000;
        QTest::newRow("unknown name") << steady << QStringList{"get", "VOUT_SET", "NOPE"} << 1 << QByteArray()
                                      << QByteArray("kivoctl: no parameter named NOPE\n") << 4000;
        QTest::newRow("not NAME=VALUE") << "none" << QStringList{"set", "VOUT_SET"} << 64 << QByteArray()
                                        << QByteArray("kivoctl: \"VOUT_SET\" is not NAME=VALUE\n") << 1000;
        QTest::newRow("unknown command") << "none" << QStringList{"frobnicate"} << 64 << QByteArray() << any << 1000;
        QTest::newRow("257 bytes") << "none" << QStringList{"send"} + QString("00 ").repeated(257).split(' ', Qt::SkipEmptyParts)
                                   << 1 << QByteArray()
                                   << QByteArray("kivoctl: 257 bytes are too many for one command: at most 256\n")
                                   << 1000;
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
        if (err == "*")
            QVERIFY(run.err.startsWith("kivoctl: ") && run.err.count('\n') == 1);
        else
            QCOMPARE(run.err, err);
        QVERIFY2(run.ms < maxMs, QByteArray::number(run.ms));
    }

    void helpListsTheExitStatus()
    {
        const Run run = kivoctl({"--help"}, "none");
        QCOMPARE(run.exitCode, 0);
        for (const char* text : {"status", "params", "get", "set", "save-file", "load-file", "export", "log",
                                 "restart", "send", "metrics", "Exit status:", "64  the command line was wrong"})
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
        const QString file = folder.filePath("drive.csv");
        QFile existing(file);
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write("earlier\n");
        existing.close();

        KivoctlProcess process("sim:steady");
        process.Start(toFile ? QStringList{"log", "--output", file} : QStringList{"log"}, false);
        QByteArray text;
        if (toFile) {
            QVERIFY(QTest::qWaitFor([&] {
                QFile log(folder.filePath("drive-2.csv"));
                return log.open(QIODevice::ReadOnly) && (text = log.readAll()).count('\n') >= 4;
            }, 20'000));
        } else {
            QVERIFY(process.WaitForLines(4));
        }
        process.Signal(SIGINT);
        const Run run = process.Finish();
        QCOMPARE(run.exitCode, 0);
        if (!toFile)
            text = run.out;
        QCOMPARE(run.err, toFile ? "kivoctl: " + file.toUtf8() + " exists; logging to " +
                                       folder.filePath("drive-2.csv").toUtf8() + "\n"
                                 : QByteArray());

        const QList<QByteArray> lines = text.split('\n');
        QCOMPARE(lines[0], QByteArray("Sec,DD:HH:MM:SS,VIn,IIn,VOut,IOut,VIgn,Temp,Input1,Input2,Output1,Output2"));
        const QRegularExpression row(
            "^(-?\\d+),\\d\\d:\\d\\d:\\d\\d:\\d\\d,(\\d+\\.\\d{3},){5}(\\d+\\.\\d{3}|---),"
            "([0-9A-F]{2},){4}$");
        for (int i = 1; i <= 3; ++i) {
            const QRegularExpressionMatch match = row.match(QString::fromUtf8(lines[i]));
            QVERIFY2(match.hasMatch(), lines[i].constData());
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
        QVERIFY(run.out.contains(device == "none" ? "kivo_connected{backend=\"none\"} 0\n"
                                                  : "kivo_state{state=\"RUNNING\",backend=\"sim\"} 1\n"));
        for (const QByteArray& line : run.out.split('\n')) {
            if (!line.isEmpty() && !line.startsWith('#'))
                QVERIFY2(line.contains("backend=\"" + backend + "\"} "), line.constData());
        }
        QProcess promtool;
        promtool.start("promtool", {"check", "metrics"});
        QVERIFY2(promtool.waitForStarted(), "promtool is missing (Debian package prometheus)");
        promtool.write(run.out);
        promtool.closeWriteChannel();
        QVERIFY(promtool.waitForFinished(30'000));
        const QByteArray said = promtool.readAll() + promtool.readAllStandardError();
        QVERIFY2(promtool.exitCode() == 0 && said.isEmpty(), said.constData());
    }

    // Several runs share one module served by kivosim in a runtime folder of
    // the test's own.
    void sharedModuleOfKivosim()
    {
        QTemporaryDir runtime;
        QVERIFY(QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QString socket = runtime.filePath("module.sock");
        const QString device = "socket:" + socket;
        QProcess service;
        service.start(KIVOSIM_PATH, {"--socket", socket, "--steady"});
        QVERIFY(service.waitForStarted());
        auto ctl = [&](const QStringList& words) {
            QProcess process;
            process.start(KIVOSIM_PATH, QStringList{"ctl", "--socket", socket} + words);
            return process.waitForFinished(10'000) && process.exitCode() == 0;
        };
        QVERIFY(QTest::qWaitFor([&] { return ctl({"status"}); }, 10'000));

        QVERIFY(ctl({"load", "7.5"}));
        QVERIFY(QTest::qWaitFor([&] {
            const Run run = kivoctl({"status", "--json"}, device);
            return QJsonDocument::fromJson(run.out)["readings"]["iout"].toDouble() == 7.5;
        }, 10'000));

        Run run = kivoctl({"set", "VOUT_SET=13500", "--sync"}, device);
        QCOMPARE(run.exitCode, 0);
        run = kivoctl({"get", "VOUT_SET"}, device);
        QCOMPARE(run.out, QByteArray("13500\n"));

        QVERIFY(ctl({"unplug"}));
        run = kivoctl({"status"}, device);
        QCOMPARE(run.exitCode, 2);
        QCOMPARE(run.err, QByteArray("kivoctl: no module\n"));

        QVERIFY(ctl({"quit"}));
        QVERIFY(service.waitForFinished(10'000));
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
        QVERIFY(QTest::qWaitFor([&] { return kivoctl({"status"}, device).exitCode == 0; }, 10'000));

        for (int round = 0; round < 6; ++round) {
            const QByteArray vout = QByteArray::number(13000 + 100 * round);
            const QByteArray limit = QByteArray::number(80 + round);
            KivoctlProcess first(device);
            KivoctlProcess second(device);
            first.Start({"set", "VOUT_SET=" + vout, "--sync"}, false);
            second.Start({"set", "TEMP_LIMIT=" + limit, "--sync"}, false);
            const Run one = first.Finish();
            const Run two = second.Finish();
            QVERIFY2(one.exitCode == 0, one.err.constData());
            QVERIFY2(two.exitCode == 0, two.err.constData());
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
        QCOMPARE(run.exitCode, 3);
        QVERIFY2(run.err.contains("SYNC ERROR 6a (PC ===> Kivo)") && run.err.contains("VIN_OFF must be below VIN_ON"),
                 run.err.constData());
        run = kivoctl({"set", "VIN_ON=25000", "VIN_OFF=20000", "--sync"});
        QVERIFY2(run.exitCode == 0, run.err.constData());
    }
};

QTEST_GUILESS_MAIN(KivoctlTest)
#include "KivoctlTest.moc"
