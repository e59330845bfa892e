// kivoctl history, trips and events run as a user runs them, against a
// database made with kivod's writer: samples with a gap, trips of each
// ending, events, and the files kivoctl must refuse.
#include "HistoryWriter.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace {

using kivo::EventKind;
using kivo::Instant;

// 2026-06-01 00:00:00 UTC; kivoctl runs in UTC, so its times read plainly.
constexpr int64_t kT0 = 1780272000000;
// Times in these tests are milliseconds, so offsets are written as multiples of these two.
constexpr int64_t kSecond = 1000;
constexpr int64_t kMinute = 60 * kSecond;
const QString kAt0 = "2026-06-01T00:00:00Z";

// Both members move on by the same offset but start from different values, so a mix-up of the two
// would show as a wrong time in the output.
Instant at(int64_t offsetMs) { return {kT0 + offsetMs, 100 * kSecond + offsetMs}; }

// Apart from the time, VIn and the state, the readings are constant, so the expected rows can be
// written out. In the output state 5 appears as RUNNING, mode 1 as automotive and the flag words
// 0x0b and 0x01 as 11 and 1.
kivo::ModuleSample sample(const Instant& when, double vin, int32_t state = 5)
{
    kivo::ModuleSample s;
    s.at = when;
    s.connection = 1;
    s.mode = 1;
    s.state = state;
    s.inputFlags = 0x0b;
    s.outputFlags = 0x01;
    s.vin = vin;
    s.iin = 2.0;
    s.vout = 12.0;
    s.iout = 1.5;
    s.pout = 18.0;
    s.vign = 13.0;
    s.vthump = 0.0;
    s.temperature = 40.0;
    return s;
}

kivo::Event recorded(EventKind kind, const Instant& when, const char* detail)
{
    kivo::Event e;
    e.kind = kind;
    e.sample = sample(when, 12.5);
    // The sample of a module that has gone is marked as not connected. The events command then
    // shows no readings for it, although the numbers are filled in here.
    if (kind == EventKind::ModuleGone)
        e.sample.connection = 0;
    e.detail = detail;
    return e;
}

kivo::Trip trip(int64_t fromMs, int64_t toMs, kivo::TripEnd ending)
{
    kivo::Trip t;
    t.start = at(fromMs);
    t.end = at(toMs);
    // The duration follows from the two offsets, so they cannot contradict each other: 5 s to 100
    // s is 95 s, shown as 0:01:35. The other figures are the same for each trip.
    t.durationMs = toMs - fromMs;
    t.crankMinVin = 9.5;
    t.averageVin = 13.8;
    t.energyWh = 0.5;
    t.peakIout = 3.0;
    t.peakTemperature = 41.0;
    t.ending = ending;
    return t;
}

struct Run {
    // Stays -1 for a run that did not exit normally, a value that none of the tests expects.
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

QProcessEnvironment environment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A child process reads its zone from the environment, so the expected times hold on a
    // computer in any zone.
    env.insert("TZ", "UTC0");
    // The device library would say so on stderr if it were opened.
    env.insert("KIVO_DEVICE", "sim:steady");
    env.insert("KIVO_DEBUG", "1");
    return env;
}

Run kivoctl(const QStringList& arguments, const QProcessEnvironment& env = environment())
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(KIVOCTL_PATH, arguments);
    // The limit of 30 seconds keeps a kivoctl that hangs from blocking the whole test program.
    if (!process.waitForFinished(30'000))
        process.kill();
    // The two streams are kept apart because the tests demand an empty standard output on errors
    // and an empty standard error on success.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAllStandardOutput(),
            process.readAllStandardError()};
}

QList<QByteArray> lines(const QByteArray& text)
{
    QList<QByteArray> list = text.split('\n');
    // A text that ends with a newline splits into one empty piece too many: "a\nb\n" gives a, b
    // and an empty one. Only that last piece goes, so a stray blank line inside the output still
    // counts as a row.
    if (!list.isEmpty() && list.last().isEmpty())
        list.removeLast();
    return list;
}

// The result is const so that indexing it takes the reading operator, which returns an undefined
// value for a missing key and inserts nothing. A line that is not a JSON object gives an empty
// object.
const QJsonObject json(const QByteArray& line) { return QJsonDocument::fromJson(line).object(); }

bool setUserVersion(const QString& path, int version)
{
    sqlite3* db = nullptr;
    bool done = sqlite3_open(path.toUtf8().constData(), &db) == SQLITE_OK &&
                sqlite3_exec(db, ("PRAGMA user_version = " + std::to_string(version)).c_str(), nullptr, nullptr,
                             nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return done;
}

} // namespace

class HistoryCommandsTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_folder;
    // Filled once by initTestCase() and from then on only read or copied. A test that needs a
    // changed or broken database works on a file of its own.
    QString m_database;

    QStringList range(const QString& command, const QStringList& more = {}) const
    {
        // One hour from the first sample, which covers the six minutes of data with room to spare.
        // Further options go at the end.
        return QStringList{command, "--since", kAt0, "--until", "2026-06-01T01:00Z", "--database", m_database} + more;
    }

private slots:
    // Two minutes of samples at 1 s, the module away for three minutes,
    // one more minute; a clean, a cut and an open trip.
    void initTestCase()
    {
        m_database = m_folder.filePath("history.db");
        std::string error;
        // The writer is local to this function, so it is closed before the first kivoctl opens the
        // file.
        const auto writer = kivo::HistoryWriter::open(m_database.toStdString(), {}, error, "boot-a");
        QVERIFY2(writer, error.c_str());
        writer->addEvent(recorded(EventKind::RecorderStart, at(0), ""));
        // Both ends are included, which makes 121 samples. VIn climbs from 13.0 to 13.9 in steps
        // of 0.1 and starts again every ten seconds: the sample at 1 s has 13.1, the one at 10 s
        // has 13.0 again.
        for (int64_t t = 0; t <= 120 * kSecond; t += kSecond)
            writer->addSample(sample(at(t), 13.0 + (t / kSecond) % 10 * 0.1));
        writer->addEvent(recorded(EventKind::ModuleGone, at(121 * kSecond), ""));
        writer->addEvent(recorded(EventKind::ModuleBack, at(300 * kSecond), ""));
        // Another 61 samples, from 300 s to 360 s with both ends. Their constant 12.0 is the
        // lowest VIn in the samples, so any smaller value in the output was made up.
        for (int64_t t = 300 * kSecond; t <= 360 * kSecond; t += kSecond)
            writer->addSample(sample(at(t), 12.0));
        writer->addEvent(recorded(EventKind::State, at(310 * kSecond), "RUNNING -> IGN_OFF_WAIT"));
        // The trips last 95, 29 and 20 seconds, one for each ending, and the first lies wholly
        // before the module went away.
        for (kivo::Trip t : {trip(5 * kSecond, 100 * kSecond, kivo::TripEnd::Clean),
                             trip(301 * kSecond, 330 * kSecond, kivo::TripEnd::Cut),
                             trip(340 * kSecond, 360 * kSecond, kivo::TripEnd::Open)})
            writer->updateTrip(t);
        QVERIFY2(writer->commit(), writer->lastError().c_str());
    }

    // Every sample, and after the module was away a gap, not zeros.
    void rawHistory_data()
    {
        QTest::addColumn<QString>("format");
        QTest::newRow("table") << "";
        QTest::newRow("csv") << "--csv";
        QTest::newRow("json") << "--json";
    }
    void rawHistory()
    {
        QFETCH(QString, format);
        const Run run = kivoctl(range("history", format.isEmpty() ? QStringList{} : QStringList{format}));
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(run.exitCode, 0);
        QList<QByteArray> rows = lines(run.out);
        // One entry for each row of data, true where the row is marked as coming after a gap. The
        // three formats are brought to this one list, so the checks at the end are shared.
        QList<bool> gaps;
        if (format == "--json") {
            for (const QByteArray& row : rows) {
                const QJsonObject object = json(row);
                // A reading that is missing or null converts to 0 and fails here too, so no empty
                // row may fill the gap.
                QVERIFY2(object["readings"]["vin"].toDouble() >= 12.0, row.constData());
                gaps << object["gap_before"].toBool();
            }
            QCOMPARE(json(rows[0])["time"].toString(), QString("2026-06-01T00:00:00+00:00"));
        } else if (format == "--csv") {
            // Taking the header off makes rows[1] the second sample, at 1 s with 13.100 V. Its
            // distinct VIn shows that the readings belong to the right second.
            QVERIFY(rows.takeFirst().startsWith("time,gap_before,state,state_name,mode,"));
            QCOMPARE(rows[1], QByteArray("2026-06-01T00:00:01+00:00,0,5,RUNNING,automotive,11,1,13.100,2.000,12.000,"
                                         "1.500,13.000,18.000,0.000,40.000"));
            for (const QByteArray& row : rows)
                gaps << (row.split(',')[1] == "1");
        } else {
            QVERIFY(rows.takeFirst().startsWith("Time                       State    VIn (V)  IIn (A)"));
            QCOMPARE(rows[1], QByteArray("2026-06-01T00:00:01+00:00  RUNNING   13.100    2.000    12.000     1.500"
                                         "    13.000    18.000       0.000     40.000"));
            // In the table the gap is a line of its own and no row. The flag carries it over to
            // the next row, and std::exchange clears it in the same step so that only one row gets
            // it.
            bool gap = false;
            for (const QByteArray& row : rows) {
                if (row == "-- no data: no module, or no recorder running --")
                    gap = true;
                else
                    gaps << std::exchange(gap, false);
            }
        }
        // 121 samples before the gap and 61 after it. Counting from zero, index 121 is the first
        // sample after the module came back, and it must be the only one marked.
        QCOMPARE(gaps.size(), 121 + 61);
        QCOMPARE(gaps.count(true), 1);
        QVERIFY(gaps[121]);
    }

    // Per minute: the two minutes before the gap, the minute the module
    // came back in after it.
    void historyPerMinute()
    {
        Run run = kivoctl(range("history", {"--step", "1m", "--csv"}));
        QCOMPARE(run.exitCode, 0);
        QList<QByteArray> rows = lines(run.out);
        QVERIFY(rows.takeFirst().contains(",vin_min,vin_avg,vin_max,"));
        QStringList starts;
        // Cuts a row down to its time, the comma and the gap flag, then drops the eleven
        // characters of the date and the T. What is left reads like "00:05:00+00:00,1".
        for (const QByteArray& row : rows)
            starts << QString::fromUtf8(row.left(row.indexOf(',') + 2)).mid(11);
        // Minute 2 exists because of the one sample at 120 s, and minute 6 because of the one at
        // 360 s. Minutes 3 and 4 have no samples and so no row, which is why minute 5 carries the
        // gap flag.
        QCOMPARE(starts, (QStringList{"00:00:00+00:00,0", "00:01:00+00:00,0", "00:02:00+00:00,0", "00:05:00+00:00,1",
                                      "00:06:00+00:00,0"}));
        // Minute 0 holds six rounds of 13.0 to 13.9, so the least is 13.000, the average 13.450
        // and the greatest 13.900.
        QVERIFY(rows[0].contains(",13.000,13.450,13.900,"));

        run = kivoctl(range("history", {"--step", "1m"}));
        QCOMPARE(run.exitCode, 0);
        QVERIFY(run.out.startsWith("Per minute: averages,"));
        // The text searched for runs on into the next line, so the notice must stand directly
        // before the row of minute 5, and must do so once.
        QCOMPARE(run.out.count("\n-- no data: no module, or no recorder running --\n2026-06-01T00:05:00+00:00"), 1);
    }

    void trips()
    {
        Run run = kivoctl(range("trips"));
        QCOMPARE(run.exitCode, 0);
        const QList<QByteArray> rows = lines(run.out);
        // The header, three trips and the closing count.
        QCOMPARE(rows.size(), 5);
        QVERIFY(rows[1].startsWith("   2026-06-01T00:00:05+00:00   0:01:35") && rows[1].endsWith("  clean"));
        // The cut trip is marked twice, by the exclamation mark in front and by CUT in capitals at
        // the end. It runs from 301 s to 330 s, hence 00:05:01 and 29 seconds.
        QVERIFY(rows[2].startsWith("!  2026-06-01T00:05:01+00:00   0:00:29") && rows[2].endsWith("  CUT"));
        QVERIFY(rows[3].endsWith("  -                          open"));
        QCOMPARE(rows[4], QByteArray("3 trips, 1 CUT (marked !: the output went off while the computer still drew "
                                     "current), 1 still open"));

        run = kivoctl(range("trips", {"--json"}));
        QCOMPARE(run.exitCode, 0);
        QStringList endings;
        // JSON gives the endings in lower case, also for the cut trip that the table prints in
        // capitals.
        for (const QByteArray& row : lines(run.out))
            endings << json(row)["ending"].toString();
        QCOMPARE(endings, (QStringList{"clean", "cut", "open"}));

        // A range that holds no trip says so.
        run = kivoctl({"trips", "--since", "2026-05-01", "--until", "2026-05-02", "--database", m_database});
        // Finding nothing in a readable database is a success: status 0 and a sentence on standard
        // output, not an error.
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, QByteArray("no trips between 2026-05-01T00:00:00+00:00 and 2026-05-02T00:00:00+00:00\n"));
    }

    void events()
    {
        Run run = kivoctl(range("events"));
        QCOMPARE(run.exitCode, 0);
        // The degree sign is written as its two UTF-8 bytes. The literal is broken before the C
        // because C is a hex digit and would otherwise be read as part of the escape. The
        // module-gone line has no readings in brackets, and a detail stands before them where
        // there is one.
        QCOMPARE(lines(run.out), (QList<QByteArray>{
            "2026-06-01T00:00:00+00:00  recorder-start  (VIn 12.500 V, IOut 1.500 A, Temp 40.000 \xc2\xb0" "C)",
            "2026-06-01T00:02:01+00:00  module-gone",
            "2026-06-01T00:05:00+00:00  module-back     (VIn 12.500 V, IOut 1.500 A, Temp 40.000 \xc2\xb0" "C)",
            "2026-06-01T00:05:10+00:00  state           RUNNING -> IGN_OFF_WAIT  (VIn 12.500 V, IOut 1.500 A, "
            "Temp 40.000 \xc2\xb0" "C)"}));
        run = kivoctl(range("events", {"--json"}));
        QCOMPARE(run.exitCode, 0);
        const QList<QByteArray> rows = lines(run.out);
        QCOMPARE(rows.size(), 4);
        QCOMPARE(json(rows[3])["detail"].toString(), QString("RUNNING -> IGN_OFF_WAIT"));
        // The key must be there with the value null: a key left out would be undefined, for which
        // isNull() is false.
        QVERIFY(json(rows[1])["readings"]["vin"].isNull());
    }

    // The user's database, when there is one, without --database.
    void userDatabase()
    {
        QTemporaryDir state;
        QVERIFY(QDir(state.path()).mkpath("kivo"));
        // The copy lies where kivoctl looks below XDG_STATE_HOME. Setting that variable also keeps
        // a database of the user who runs the tests out of the result.
        QVERIFY(QFile::copy(m_database, state.filePath("kivo/history.db")));
        QProcessEnvironment env = environment();
        env.insert("XDG_STATE_HOME", state.path());
        const Run run = kivoctl({"trips", "--since", kAt0, "--json"}, env);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(lines(run.out).size(), 3);
    }

    // No database, or one kivoctl cannot read: one line naming it, status 66.
    void refusedDatabases_data()
    {
        QTest::addColumn<QString>("kind");
        // A lone star accepts any single line, text between two stars must occur in the message,
        // and anything else is the whole message with FILE standing for the path.
        QTest::addColumn<QByteArray>("err");
        QTest::newRow("missing") << "missing" << QByteArray("FILE: no history database there\n");
        QTest::newRow("folder") << "folder" << QByteArray("*");
        QTest::newRow("garbage") << "garbage" << QByteArray("FILE: not a Kivo history database (not SQLite)\n");
        QTest::newRow("another program's SQLite") << "foreign" << QByteArray("FILE: not a Kivo history database\n");
        QTest::newRow("newer schema") << "newer" << QByteArray("*history database version 99*");
        QTest::newRow("none at all") << "none" << QByteArray("*");
    }
    void refusedDatabases()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, err);
        QTemporaryDir folder;
        const QString path = folder.filePath("history.db");
        QProcessEnvironment env = environment();
        QStringList database{"--database", path};
        if (kind == "folder") {
            // The path exists but is a directory, so a mere check for existence would not be
            // enough to refuse it.
            QVERIFY(QDir(folder.path()).mkdir("history.db"));
        } else if (kind == "garbage") {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(4096, '\x5a'));
        } else if (kind == "foreign") {
            sqlite3* db = nullptr;
            QCOMPARE(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
            // A sound SQLite file with a table of another kind: opening it works, so kivoctl must
            // look at what is inside.
            QCOMPARE(sqlite3_exec(db, "CREATE TABLE songs (title TEXT)", nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(db);
        } else if (kind == "newer") {
            QVERIFY(QFile::copy(m_database, path));
            // Only the version number differs from the good database, so it alone must cause the
            // refusal.
            QVERIFY(setUserVersion(path, 99));
        } else if (kind == "none") {
            // With neither option nor user database kivoctl falls back on this path, and a
            // database found there would be read instead of refused.
            if (QFile::exists("/var/lib/kivo/history.db"))
                QSKIP("this computer has a system history database");
            // The folder is empty, so there is no kivo/history.db below it, and without the option
            // kivoctl has to search for itself.
            env.insert("XDG_STATE_HOME", folder.path());
            database.clear();
        }
        // The three commands must refuse a database alike, so each kind is tried with each of
        // them.
        for (const char* command : {"history", "trips", "events"}) {
            const Run run = kivoctl(QStringList{command} + database, env);
            QCOMPARE(run.exitCode, 66);
            QCOMPARE(run.out, QByteArray());
            QVERIFY2(run.err.startsWith("kivoctl: ") && run.err.count('\n') == 1, run.err.constData());
            // The size check keeps the lone star out of this branch. The text between the stars is
            // taken by dropping one character at each end. In the branch for whole messages FILE
            // is replaced in err itself, and the later commands reuse the result because the path
            // stays the same.
            if (err.startsWith('*') && err.size() > 1)
                QVERIFY2(run.err.contains(err.mid(1, err.size() - 2)), run.err.constData());
            else if (err != "*")
                QCOMPARE(run.err, "kivoctl: " + err.replace("FILE", path.toUtf8()));
            // The message must name both places that were searched, the user's first.
            if (kind == "none")
                QCOMPARE(run.err, "kivoctl: no history database: neither " + folder.filePath("kivo/history.db").toUtf8() +
                                      " nor /var/lib/kivo/history.db exists; kivod makes one when it runs\n");
        }
        // Never rewritten.
        if (kind == "newer") {
            // Opened read-only, so that the check cannot itself change the version it is about to
            // read.
            sqlite3* db = nullptr;
            QCOMPARE(sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
            sqlite3_stmt* statement = nullptr;
            sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &statement, nullptr);
            QCOMPARE(sqlite3_step(statement), SQLITE_ROW);
            QCOMPARE(sqlite3_column_int(statement, 0), 99);
            sqlite3_finalize(statement);
            sqlite3_close(db);
        }
    }

    // A page gone bad is no empty history: one line and status 66, and no
    // table, CSV header or rows.
    void damagedDatabase_data()
    {
        QTest::addColumn<QString>("format");
        QTest::newRow("table") << "";
        QTest::newRow("csv") << "--csv";
        QTest::newRow("json") << "--json";
    }
    void damagedDatabase()
    {
        QFETCH(QString, format);
        QTemporaryDir folder;
        const QString path = folder.filePath("history.db");
        {
            // The block ends the writer's life before the file is damaged. An open writer could
            // still write good pages over the bad one.
            std::string error;
            const auto writer = kivo::HistoryWriter::open(path.toStdString(), {}, error, "boot-a");
            QVERIFY2(writer, error.c_str());
            for (int64_t t = 0; t < kMinute; t += kSecond)
                writer->addSample(sample(at(t), 13.0));
            QVERIFY(writer->commit());
        }
        // Closed, the writer left everything in the file itself.
        QFile::remove(path + "-wal");
        QFile::remove(path + "-shm");
        sqlite3* db = nullptr;
        QCOMPARE(sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_stmt* statement = nullptr;
        // SQLite records for each table the page its tree starts at. Damaging that page makes the
        // samples unreadable while the schema on page 1 stays whole, so opening succeeds and the
        // error comes only with the query.
        sqlite3_prepare_v2(db, "SELECT rootpage FROM sqlite_master WHERE name = 'samples'", -1, &statement, nullptr);
        QCOMPARE(sqlite3_step(statement), SQLITE_ROW);
        const qint64 page = sqlite3_column_int64(statement, 0);
        // Statement first, then connection: sqlite3_close() refuses while a statement is still
        // open.
        sqlite3_finalize(statement);
        sqlite3_close(db);
        QFile file(path);
        // Pages count from 1, so page 2 begins at byte 4096. This relies on the database having
        // pages of 4096 bytes.
        QVERIFY(file.open(QIODevice::ReadWrite) && file.seek((page - 1) * 4096));
        file.write(QByteArray(4096, '\xff'));
        // Closing writes out what QFile still buffers, so kivoctl finds the bad page on disk.
        file.close();

        // The raw step is named so that the query has to read the damaged samples.
        QStringList arguments{"history", "--since", kAt0, "--until", "2026-06-01T00:10Z", "--step", "raw",
                              "--database", path};
        if (!format.isEmpty())
            arguments << format;
        const Run run = kivoctl(arguments);
        QCOMPARE(run.exitCode, 66);
        // Nothing at all may be printed, not even the CSV header, so the error has to be found
        // before the first output. A script reading the output could otherwise take it for an
        // empty history.
        QCOMPARE(run.out, QByteArray());
        QVERIFY2(run.err.startsWith("kivoctl: " + path.toUtf8() + ": cannot read: ") && run.err.count('\n') == 1,
                 run.err.constData());
    }

    void wrongCommandLines_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        // A star stands for any single line; the other messages are compared in full.
        QTest::addColumn<QByteArray>("err");
        QTest::newRow("since unreadable")
            << QStringList{"history", "--since", "yesterday"} << 64
            << QByteArray("kivoctl: --since: yesterday is neither a span before now (30m, 2h, 7d, 2w) nor a date and "
                          "time (2026-12-18, 2026-12-18 14:00, 2026-12-18T14:00:05+01:00)\n");
        // It has the form of a date but names month 13, so the parts must be checked for their
        // range as well.
        QTest::newRow("until unreadable") << QStringList{"trips", "--until", "2026-13-01"} << 64
                                          << QByteArray("kivoctl: --until: 2026-13-01 is neither a span before now "
                                                        "(30m, 2h, 7d, 2w) nor a date and time (2026-12-18, "
                                                        "2026-12-18 14:00, 2026-12-18T14:00:05+01:00)\n");
        // Spans count back from now, so 1h is the later of the two moments and the range would run
        // backwards.
        QTest::newRow("since after until")
            << QStringList{"events", "--since", "1h", "--until", "2h"} << 64
            << QByteArray("kivoctl: --since 1h is not before --until 2h\n");
        QTest::newRow("unknown step") << QStringList{"history", "--step", "5m"} << 64 << QByteArray("*");
        QTest::newRow("csv and json") << QStringList{"history", "--csv", "--json"} << 64 << QByteArray("*");
        // Following has no end, so it cannot be combined with one, even when that end is now.
        QTest::newRow("follow until") << QStringList{"events", "--follow", "--until", "now"} << 64 << QByteArray("*");
    }
    // Said before any database is looked for.
    void wrongCommandLines()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, err);
        // The path does not exist, so a kivoctl that opened the database first would end with
        // status 66. Status 64 shows that the command line was checked before.
        const Run run = kivoctl(arguments + QStringList{"--database", "/nonexistent/history.db"});
        QCOMPARE(run.exitCode, exitCode);
        QCOMPARE(run.out, QByteArray());
        if (err == "*")
            QVERIFY2(run.err.startsWith("kivoctl: ") && run.err.count('\n') == 1, run.err.constData());
        else
            QCOMPARE(run.err, err);
    }

    // When the raw samples of the range are gone, asking for them is refused
    // rather than answered with coarser rows or with nothing.
    void stepFinerThanKept()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath("history.db");
        {
            std::string error;
            kivo::Retention keep;
            // Only the time for raw samples is shortened; the coarser rows keep their default
            // retention and can still answer for the early minutes.
            keep.rawMs = 2 * kMinute;
            const auto writer = kivo::HistoryWriter::open(path.toStdString(), keep, error, "boot-a");
            QVERIFY2(writer, error.c_str());
            for (int64_t t = 0; t < 10 * kMinute; t += kSecond)
                writer->addSample(sample(at(t), 13.0));
            QVERIFY(writer->commit());
            // For maintain() it is minute 10, so raw samples from before minute 8 are past their
            // two minutes. It is called repeatedly with the same time, and the writer is closed
            // after that.
            for (int i = 0; i < 20; ++i)
                writer->maintain(at(10 * kMinute));
        }
        // The range begins at minute 0, where only the coarser rows are left.
        const QStringList since{"history", "--since", kAt0, "--until", "2026-06-01T00:10Z", "--database", path};
        Run run = kivoctl(since + QStringList{"--step", "raw"});
        // Status 1 differs from the 64 of a wrong command line and the 66 of an unreadable
        // database: the request was well formed and the file could be read. The message names the
        // step that would work.
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.out, QByteArray());
        QCOMPARE(run.err, QByteArray("kivoctl: --step raw: the database keeps from 2026-06-01T00:00:00+00:00 on only a "
                                     "row every minute (--step 1m); ask for that step or a later --since\n"));
        // Without a step, the finest there is.
        run = kivoctl(since + QStringList{"--csv"});
        QCOMPARE(run.exitCode, 0);
        // The vin_min column belongs to the rows per minute, so the header alone tells which step
        // was chosen.
        QVERIFY2(run.out.startsWith("time,gap_before,state,state_name,mode,input_flag_word,output_flag_word,vin_min,"),
                 run.out.left(200).constData());
        // The header and at least eight of the ten minutes.
        QVERIFY(lines(run.out).size() >= 9);
    }

    // A follower sees what kivod commits while it runs, ends on SIGINT, and
    // ends when its reader went away even with nothing to write.
    void follow()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath("history.db");
        std::string error;
        // This writer stays open for the rest of the test, because the point is to read while
        // another process writes.
        const auto writer = kivo::HistoryWriter::open(path.toStdString(), {}, error, "boot-b");
        QVERIFY2(writer, error.c_str());
        // The real clock is used here, since --since 1h counts from the moment kivoctl runs and
        // the fixed times of the other tests could lie outside that hour.
        const auto now = [] {
            const int64_t wall = QDateTime::currentMSecsSinceEpoch();
            return Instant{wall, wall};
        };
        writer->addEvent(recorded(EventKind::RecorderStart, now(), ""));
        QVERIFY(writer->commit());

        QProcess follower;
        follower.setProcessEnvironment(environment());
        follower.start(KIVOCTL_PATH, {"events", "--follow", "--json", "--since", "1h", "--database", path});
        QByteArray out;
        // The output is collected over the whole run, so count is the number of lines since the
        // start and not of new ones. A wait of 100 ms without output is no failure; the outer wait
        // tries again for up to 20 seconds.
        const auto waitForLines = [&](int count) {
            return QTest::qWaitFor([&] {
                follower.waitForReadyRead(100);
                out += follower.readAllStandardOutput();
                return out.count('\n') >= count;
            }, 20'000);
        };
        // The first line proves that the follower has read the database. The second event is
        // written only after that, so it can reach the output only by being followed.
        QVERIFY(waitForLines(1));
        QCOMPARE(json(lines(out)[0])["kind"].toString(), QString("recorder-start"));
        writer->addEvent(recorded(EventKind::IgnitionOn, now(), "IGN_GOOD on"));
        QVERIFY(writer->commit());
        QVERIFY(waitForLines(2));
        QCOMPARE(json(lines(out)[1])["kind"].toString(), QString("ignition-on"));
        ::kill(static_cast<pid_t>(follower.processId()), SIGINT);
        // Ending on the signal must look like a normal exit with status 0 and no message, not like
        // a process killed by SIGINT.
        QVERIFY(follower.waitForFinished(10'000));
        QCOMPARE(follower.exitStatus(), QProcess::NormalExit);
        QCOMPARE(follower.exitCode(), 0);
        QCOMPARE(follower.readAllStandardError(), QByteArray());

        // Its reader gone, with no event to write.
        int ends[2] = {-1, -1};
        // The reading end is closed before the child starts, so its standard output has no reader
        // from the beginning. O_CLOEXEC keeps the child from inheriting the two original
        // descriptors.
        QVERIFY(::pipe2(ends, O_CLOEXEC) == 0);
        ::close(ends[0]);
        QProcess orphan;
        orphan.setProcessEnvironment(environment());
        const int fd = ends[1];
        // Runs in the child just before the program is loaded and puts the pipe in place of the
        // output that QProcess had set up. The duplicate made by dup2() does not have the
        // close-on-exec flag, so it survives the loading.
        orphan.setChildProcessModifier([fd] { ::dup2(fd, STDOUT_FILENO); });
        // From now on there is no event, so no write can fail. The follower has to notice in some
        // other way that its reader is gone.
        orphan.start(KIVOCTL_PATH, {"events", "--follow", "--since", "now", "--database", path});
        // Once the child has started it holds its own copy, and only then may this process close
        // the descriptor.
        QVERIFY(orphan.waitForStarted());
        ::close(fd);
        QVERIFY(orphan.waitForFinished(10'000));
        QCOMPARE(orphan.exitCode(), 74);
        QCOMPARE(orphan.readAllStandardError(),
                 QByteArray("kivoctl: cannot write to standard output: Broken pipe\n"));

        // Its database removed: the open descriptor would read on, unchanged, forever.
        QProcess stranded;
        stranded.setProcessEnvironment(environment());
        stranded.start(KIVOCTL_PATH, {"events", "--follow", "--since", "1h", "--database", path});
        // The first output shows that the file is open and has been read. Removed any earlier, it
        // would merely be a missing database, which is a different case.
        QVERIFY(stranded.waitForReadyRead(10'000));
        QVERIFY(QFile::remove(path));
        QVERIFY(stranded.waitForFinished(10'000));
        // The same status as for a database that cannot be read at the start, though this follower
        // had already written output.
        QCOMPARE(stranded.exitCode(), 66);
        QVERIFY2(stranded.readAllStandardError().endsWith(": removed or replaced while being read\n"), "stderr");
    }
};

// No widgets are used, so a core application is enough and the test needs no display. Its event
// loop still serves qWaitFor() in follow().
QTEST_GUILESS_MAIN(HistoryCommandsTest)
#include "HistoryCommandsTest.moc"
