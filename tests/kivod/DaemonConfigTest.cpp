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
        QTest::newRow("unknown section with keys") << QByteArray("[mqtt]\nhost = x\n")
            << "my.conf:1: unknown section [mqtt]; expected [record], [keep], [trips]";
        QTest::newRow("unknown section alone at the end") << QByteArray("[record]\ninterval = 1s\n[recrod]\n")
            << "my.conf:3: unknown section [recrod]; expected [record], [keep], [trips]";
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
