// kivod's configuration file: what it takes, and that anything else is
// refused whole with the file, the line and what was expected there.
#include "DaemonConfig.h"

#include <QTemporaryDir>
#include <QTest>

#include <fstream>

using namespace kivo;

class DaemonConfigTest : public QObject {
    Q_OBJECT

private slots:
    void durations_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("ms"); // -1: refused
        QTest::newRow("ms") << "250ms" << 250LL;
        QTest::newRow("s") << "10s" << 10000LL;
        QTest::newRow("m") << "5m" << 300000LL;
        QTest::newRow("h") << "48h" << 172800000LL;
        QTest::newRow("d") << "30d" << 2592000000LL;
        QTest::newRow("y is 365 days") << "2y" << 63072000000LL;
        QTest::newRow("space before the unit") << "10 s" << 10000LL;
        QTest::newRow("no unit") << "10" << -1LL;
        QTest::newRow("unknown unit") << "10w" << -1LL;
        QTest::newRow("capital unit") << "10S" << -1LL;
        QTest::newRow("fraction") << "1.5s" << -1LL;
        QTest::newRow("negative") << "-1s" << -1LL;
        QTest::newRow("unit only") << "s" << -1LL;
        QTest::newRow("empty") << "" << -1LL;
        QTest::newRow("twelve digits of years overflow no integer") << "999999999999y" << -1LL;
        QTest::newRow("thirteen digits") << "1000000000000ms" << -1LL;
    }

    void durations()
    {
        QFETCH(QString, text);
        QFETCH(qint64, ms);
        const std::optional<int64_t> parsed = parseDurationMs(text.toStdString());
        QCOMPARE(parsed.value_or(-1), ms);
    }

    void acceptedFile()
    {
        // The example of the man page, comments and all.
        const char* text = "# kivod.conf\n"
                           "[record]\n"
                           "interval = 5s          # 1-60 s; --interval overrides\n"
                           "poll = 25ms\n"
                           "commit = 30s ; inline\n"
                           "\n"
                           "[keep]\n"
                           "raw = 24h\n"
                           "minute = 60d\n"
                           "hour = 5y\n"
                           "[trips]\n"
                           "crank-window = 15s\n"
                           "idle-current = 0.25\n";
        DaemonConfig config;
        std::string error;
        QVERIFY2(parseDaemonConfig(text, "kivod.conf", config, error), error.c_str());
        QCOMPARE(config.intervalMs, 5000);
        QCOMPARE(config.pollMs, 25);
        QCOMPARE(config.commitMs, 30000);
        QCOMPARE(config.keepRawMs, 24LL * 3600 * 1000);
        QCOMPARE(config.keepMinuteMs, 60LL * 86400 * 1000);
        QCOMPARE(config.keepHourMs, 5LL * 365 * 86400 * 1000);
        QCOMPARE(config.crankWindowMs, 15000);
        QCOMPARE(config.idleAmps, 0.25);
    }

    void acceptedOutputs()
    {
        const char* text = "[metrics]\n"
                           "listen = [::1]:9900\n"
                           "[mqtt]\n"
                           "broker = broker.example:8883\n"
                           "node = van-7\n"
                           "interval = 30s\n"
                           "ca-file = /etc/kivo/ca.pem\n"
                           "credentials = /etc/kivo/mqtt.credentials\n"
                           "discovery = off\n"
                           "queue = 50\n"
                           "[hooks]\n"
                           "timeout = 5s\n"
                           "ignition-off = systemctl --user stop dashcam.service\n"
                           "state.RUNNING = logger -t kivo \"running again\"\n";
        DaemonConfig config;
        std::string error;
        QVERIFY2(parseDaemonConfig(text, "kivod.conf", config, error), error.c_str());
        QCOMPARE(config.metricsListen, std::string("[::1]:9900"));
        QCOMPARE(config.mqttBroker, std::string("broker.example:8883"));
        QCOMPARE(config.mqttNode, std::string("van-7"));
        QCOMPARE(config.mqttIntervalMs, 30000);
        QCOMPARE(config.mqttCaFile, std::string("/etc/kivo/ca.pem"));
        QCOMPARE(config.mqttCredentials, std::string("/etc/kivo/mqtt.credentials"));
        QCOMPARE(config.mqttDiscovery, std::string("off"));
        QCOMPARE(config.mqttQueue, 50);
        QCOMPARE(config.hookTimeoutMs, 5000);
        QCOMPARE(config.hooks.size(), size_t(2));
        QCOMPARE(config.hooks["ignition-off"],
                 (std::vector<std::string>{"systemctl", "--user", "stop", "dashcam.service"}));
        QCOMPARE(config.hooks["state=RUNNING"], (std::vector<std::string>{"logger", "-t", "kivo", "running again"}));
    }

    void emptyBrokerIsOff()
    {
        DaemonConfig config;
        std::string error;
        QVERIFY2(parseDaemonConfig("[mqtt]\nbroker =\n", "kivod.conf", config, error), error.c_str());
        QVERIFY(config.mqttBroker.empty());
    }

    void commandWords_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("words");
        QTest::newRow("plain") << "/usr/bin/logger -t kivo" << QStringList{"/usr/bin/logger", "-t", "kivo"};
        QTest::newRow("tabs and runs of spaces") << " a\t\tb   c " << QStringList{"a", "b", "c"};
        QTest::newRow("quotes group") << "sh -c \"sync && poweroff\"" << QStringList{"sh", "-c", "sync && poweroff"};
        QTest::newRow("quotes inside a word") << "--name=\"my van\"" << QStringList{"--name=my van"};
        QTest::newRow("an empty quoted word") << "echo \"\" x" << QStringList{"echo", "", "x"};
        QTest::newRow("escapes in quotes") << "echo \"a \\\"b\\\" \\\\\"" << QStringList{"echo", "a \"b\" \\"};
        QTest::newRow("no shell meaning") << "echo $HOME *.txt `id` >out" << QStringList{"echo", "$HOME", "*.txt", "`id`", ">out"};
        QTest::newRow("a backslash outside quotes is plain") << "a\\ b" << QStringList{"a\\", "b"};
    }

    void commandWords()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, words);
        std::string error;
        QStringList got;
        for (const std::string& word : splitCommand(text.toStdString(), error))
            got << QString::fromStdString(word);
        QCOMPARE(got, words);
        QVERIFY(error.empty());
    }

    void addresses_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("listen");
        QTest::addColumn<bool>("broker");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::newRow("IPv4 and port") << "127.0.0.1:9873" << true << true << "127.0.0.1" << 9873;
        QTest::newRow("IPv6 and port") << "[::1]:9873" << true << true << "::1" << 9873;
        QTest::newRow("a name and port") << "broker.example:8883" << false << true << "broker.example" << 8883;
        QTest::newRow("a name alone") << "broker" << false << true << "broker" << 0;
        QTest::newRow("IPv6 without brackets") << "::1:9873" << false << false << "" << 0;
        QTest::newRow("port 0") << "127.0.0.1:0" << false << false << "" << 0;
        QTest::newRow("port too large") << "127.0.0.1:65536" << false << false << "" << 0;
        QTest::newRow("empty port") << "127.0.0.1:" << false << false << "" << 0;
        QTest::newRow("bad IPv4") << "127.0.0.300:80" << false << true << "127.0.0.300" << 80;
        QTest::newRow("a name with a space") << "my broker:1883" << false << false << "" << 0;
    }

    void addresses()
    {
        QFETCH(QString, text);
        QFETCH(bool, listen);
        QFETCH(bool, broker);
        QFETCH(QString, host);
        QFETCH(int, port);
        QCOMPARE(parseListenAddress(text.toStdString()).has_value(), listen);
        const std::optional<HostPort> parsed = parseBrokerAddress(text.toStdString());
        QCOMPARE(parsed.has_value(), broker);
        if (parsed) {
            QCOMPARE(QString::fromStdString(parsed->host), host);
            QCOMPARE(int(parsed->port), port);
        }
    }

    void emptyFileKeepsDefaults()
    {
        DaemonConfig config;
        std::string error;
        QVERIFY(parseDaemonConfig("", "kivod.conf", config, error));
        const DaemonConfig defaults;
        QCOMPARE(config.intervalMs, defaults.intervalMs);
        QCOMPARE(config.keepRawMs, 48LL * 3600 * 1000);
        QCOMPARE(config.idleAmps, 0.5);
    }

    void refusals_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("error");
        QTest::newRow("interval too short") << QByteArray("[record]\ninterval = 500ms\n")
            << "my.conf:2: \"500ms\" for interval; expected a duration from 1s to 60s";
        QTest::newRow("interval too long") << QByteArray("[record]\ninterval = 61s\n")
            << "my.conf:2: \"61s\" for interval; expected a duration from 1s to 60s";
        QTest::newRow("poll below 20 ms") << QByteArray("[record]\npoll = 19ms\n")
            << "my.conf:2: \"19ms\" for poll; expected a duration from 20ms to 1000ms";
        QTest::newRow("commit without unit") << QByteArray("[record]\ncommit = 10\n")
            << "my.conf:2: \"10\" for commit; expected a duration from 1s to 300s";
        QTest::newRow("empty value") << QByteArray("[keep]\nraw =\n")
            << "my.conf:2: \"\" for raw; expected a duration from 1h to 90d";
        QTest::newRow("only a comment as value") << QByteArray("[keep]\nraw = # none\n")
            << "my.conf:2: \"\" for raw; expected a duration from 1h to 90d";
        QTest::newRow("idle current a word") << QByteArray("[trips]\nidle-current = low\n")
            << "my.conf:2: \"low\" for idle-current; expected a current in amperes from 0 to 20, such as 0.5";
        QTest::newRow("idle current not a number") << QByteArray("[trips]\nidle-current = nan\n")
            << "my.conf:2: \"nan\" for idle-current; expected a current in amperes from 0 to 20, such as 0.5";
        QTest::newRow("idle current with unit") << QByteArray("[trips]\nidle-current = 0.5A\n")
            << "my.conf:2: \"0.5A\" for idle-current; expected a current in amperes from 0 to 20, such as 0.5";
        QTest::newRow("idle current negative") << QByteArray("[trips]\nidle-current = -0.1\n")
            << "my.conf:2: \"-0.1\" for idle-current; expected a current in amperes from 0 to 20, such as 0.5";
        QTest::newRow("unknown key") << QByteArray("[record]\ninterval = 1s\nrate = 2s\n")
            << "my.conf:3: unknown key \"rate\" in [record]; expected interval, poll, commit";
        QTest::newRow("key of another section") << QByteArray("[keep]\npoll = 250ms\n")
            << "my.conf:2: unknown key \"poll\" in [keep]; expected raw, minute, hour";
        QTest::newRow("key names are lower case") << QByteArray("[record]\nInterval = 1s\n")
            << "my.conf:2: unknown key \"Interval\" in [record]; expected interval, poll, commit";
        QTest::newRow("unknown section with keys") << QByteArray("[mqqt]\nhost = x\n")
            << "my.conf:1: unknown section [mqqt]; expected [record], [keep], [trips], [metrics], [mqtt], [hooks]";
        QTest::newRow("unknown section alone at the end") << QByteArray("[record]\ninterval = 1s\n[recrod]\n")
            << "my.conf:3: unknown section [recrod]; expected [record], [keep], [trips], [metrics], [mqtt], [hooks]";
        QTest::newRow("listen on a name") << QByteArray("[metrics]\nlisten = localhost:9873\n")
            << "my.conf:2: \"localhost:9873\" for listen; expected \"off\" or an IP address and port, such as 127.0.0.1:9873 or [::1]:9873";
        QTest::newRow("listen without port") << QByteArray("[metrics]\nlisten = 127.0.0.1\n")
            << "my.conf:2: \"127.0.0.1\" for listen; expected \"off\" or an IP address and port, such as 127.0.0.1:9873 or [::1]:9873";
        QTest::newRow("broker port out of range") << QByteArray("[mqtt]\nbroker = b.example:70000\n")
            << "my.conf:2: \"b.example:70000\" for broker; expected a host name or IP address, with an optional port, such as broker.example:1883";
        QTest::newRow("node with a slash") << QByteArray("[mqtt]\nnode = van/1\n")
            << "my.conf:2: \"van/1\" for node; expected 1 to 64 letters, digits, '-' or '_'";
        QTest::newRow("relative CA file") << QByteArray("[mqtt]\nca-file = ca.pem\n")
            << "my.conf:2: \"ca.pem\" for ca-file; expected an absolute file name";
        QTest::newRow("discovery prefix with a wildcard") << QByteArray("[mqtt]\ndiscovery = ha/#\n")
            << "my.conf:2: \"ha/#\" for discovery; expected \"off\" or a topic prefix of letters, digits, '-', '_' and '/', such as homeassistant";
        QTest::newRow("queue not whole") << QByteArray("[mqtt]\nqueue = 10.5\n")
            << "my.conf:2: \"10.5\" for queue; expected a whole number from 1 to 100000";
        QTest::newRow("unknown hook") << QByteArray("[hooks]\nignition = /bin/true\n")
            << "my.conf:2: unknown key \"ignition\" in [hooks]; expected timeout, ignition-off, ignition-on, low-battery, hot, module-gone, module-back, trip-end, state.NAME (a state of the state machine, such as state.RUNNING)";
        QTest::newRow("hook for no state") << QByteArray("[hooks]\nstate.DRIVING = /bin/true\n")
            << "my.conf:2: unknown key \"state.DRIVING\" in [hooks]; expected timeout, ignition-off, ignition-on, low-battery, hot, module-gone, module-back, trip-end, state.NAME (a state of the state machine, such as state.RUNNING)";
        QTest::newRow("hook quote left open") << QByteArray("[hooks]\nhot = logger \"too hot\n")
            << "my.conf:2: \"logger \"too hot\" for hot; expected a command (a double quote left open)";
        QTest::newRow("hook without command") << QByteArray("[hooks]\nhot =\n")
            << "my.conf:2: \"\" for hot; expected a command";
        QTest::newRow("key before any section") << QByteArray("interval = 1s\n")
            << "my.conf:1: \"interval\" before any section; expected a section first, such as [record]";
        QTest::newRow("a key twice") << QByteArray("[record]\ninterval = 1s\ninterval = 2s\n")
            << "my.conf:3: \"interval\" in [record] given again";
        QTest::newRow("an indented line continues a key") << QByteArray("[record]\ninterval = 1s\n  2s\n")
            << "my.conf:3: \"interval\" in [record] given again (an indented line continues the value above)";
        QTest::newRow("no equals sign") << QByteArray("[record]\ninterval 1s\n")
            << "my.conf:2: expected \"key = value\", a [section] or a comment";
        QTest::newRow("unclosed section") << QByteArray("[record\ninterval = 1s\n")
            << "my.conf:1: expected \"key = value\", a [section] or a comment";
        QTest::newRow("the first fault is named") << QByteArray("[record]\nfoo = 1\nbar\n")
            << "my.conf:2: unknown key \"foo\" in [record]; expected interval, poll, commit";
        QTest::newRow("a syntax fault before a value fault") << QByteArray("[record]\nbar\ninterval = 0s\n")
            << "my.conf:2: expected \"key = value\", a [section] or a comment";
        QTest::newRow("a long line") << QByteArray("[record]\ninterval = 1s") + QByteArray(300, ' ') + "x\n"
            << "my.conf:2: a line longer than 199 characters";
        QTest::newRow("a NUL byte") << QByteArray("[record]\ninterval = 1s\0\n", 25)
            << "my.conf:2: a NUL byte; expected text";
    }

    void refusals()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, error);
        DaemonConfig config;
        config.intervalMs = 7000; // refused whole: nothing read before the fault is kept
        std::string message;
        QVERIFY(!parseDaemonConfig(std::string_view(text.constData(), text.size()), "my.conf", config, message));
        QCOMPARE(QString::fromStdString(message), error);
        QCOMPARE(config.intervalMs, 7000);
    }

    void longCommentIsOneLine()
    {
        // A comment longer than the line buffer must not spill into a line of its own.
        const std::string text = "[record]\n# " + std::string(400, 'x') + " = y\ninterval = 3s\n";
        DaemonConfig config;
        std::string error;
        QVERIFY2(parseDaemonConfig(text, "my.conf", config, error), error.c_str());
        QCOMPARE(config.intervalMs, 3000);
    }

    void files()
    {
        QTemporaryDir folder;
        const std::string missing = folder.filePath("none.conf").toStdString();
        DaemonConfig config;
        std::string error;
        QVERIFY2(readDaemonConfig(missing, false, config, error), "the default file may be absent");
        QVERIFY(!readDaemonConfig(missing, true, config, error));
        QCOMPARE(QString::fromStdString(error), QString::fromStdString(missing + ": No such file or directory"));

        const std::string path = folder.filePath("kivod.conf").toStdString();
        std::ofstream(path) << "[record]\npoll = 5s\n";
        QVERIFY(!readDaemonConfig(path, false, config, error));
        QCOMPARE(QString::fromStdString(error),
                 QString::fromStdString(path + ":2: \"5s\" for poll; expected a duration from 20ms to 1000ms"));

        QVERIFY(!readDaemonConfig(folder.path().toStdString(), true, config, error));
        QCOMPARE(QString::fromStdString(error), folder.path() + ": Is a directory");
    }
};

QTEST_APPLESS_MAIN(DaemonConfigTest)
#include "DaemonConfigTest.moc"
