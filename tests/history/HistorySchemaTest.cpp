// The history database's versions: every earlier version is brought up to
// date, and a file that is newer, not SQLite or not ours is refused by the
// writer and the reader alike and left exactly as it was.
#include "HistoryFixture.h"
#include "HistoryReader.h"
#include "HistorySchema.h"
#include "HistoryWriter.h"

#include <QTemporaryDir>
#include <QTest>

using namespace kivo;
using namespace kivo::test;

class HistorySchemaTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> folder_;
    QString path_;

    // A database left by a build that wrote `version`; 0: an empty file.
    void makeVersion(int version)
    {
        QFile file(path_);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        if (version == 0)
            return;
        SqliteConnection db;
        QVERIFY(db.open(path_.toStdString(), SQLITE_OPEN_READWRITE));
        std::string error;
        QVERIFY2(migrateSchema(db, 0, version, error), error.c_str());
        QVERIFY(db.exec("INSERT INTO boots(boot_id) VALUES ('old-boot');"
                        "INSERT INTO events(wall_ms, mono_ms, boot, kind, detail, connection, mode, state,"
                        " input_flags, output_flags) VALUES (1780272000000, 1000, 1, 'recorder-start', '', 1, 0, 0, 0, 0);"
                        "INSERT INTO samples(wall_ms, mono_ms, boot, connection, mode, state, input_flags, output_flags,"
                        " vin_mv) VALUES (1780271990000, 500, 1, 1, 0, 7, 0, 0, 12500)"));
    }

    void run(const char* sql)
    {
        SqliteConnection db;
        QVERIFY(db.open(path_.toStdString(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE));
        QVERIFY2(db.exec(sql), db.errorMessage().c_str());
    }

private slots:
    void init()
    {
        folder_ = std::make_unique<QTemporaryDir>();
        path_ = folder_->filePath("history.db");
    }

    void upgradedFromEachEarlierVersion_data()
    {
        QTest::addColumn<int>("version");
        QTest::newRow("no file") << -1;
        for (int version = 0; version < kHistorySchemaVersion; ++version)
            QTest::newRow(qPrintable(QString("version %1").arg(version))) << version;
    }

    void upgradedFromEachEarlierVersion()
    {
        QFETCH(int, version);
        if (version >= 0)
            makeVersion(version);
        {
            std::string error;
            auto writer = HistoryWriter::open(path_.toStdString(), {}, error, "new-boot");
            QVERIFY2(writer, error.c_str());
            DrivenClock clock;
            writer->addSample(sampleAt(clock.now, 13.5));
            writer->addEvent(eventAt(EventKind::RecorderStart, clock.now));
            QVERIFY(writer->commit());
        }
        QCOMPARE(queryValue(path_, "PRAGMA user_version"), int64_t(kHistorySchemaVersion));
        QCOMPARE(queryValue(path_, "PRAGMA application_id"), int64_t(kHistoryApplicationId));
        QCOMPARE(queryValue(path_, "SELECT count(*) FROM events"), int64_t(version > 0 ? 2 : 1));
        QCOMPARE(queryValue(path_, "SELECT count(*) FROM sqlite_master WHERE name = 'samples_wall'"), int64_t(1));
        std::string error;
        auto reader = HistoryReader::open(path_.toStdString(), error);
        QVERIFY2(reader, error.c_str());
        // The samples kept from before are found by wall time as the new ones are.
        const auto rows = reader->history(kJune2026Ms - kMinute, kJune2026Ms + kMinute, HistoryStep::Raw);
        QCOMPARE(rows.size(), size_t(version > 0 ? 2 : 1));
        QCOMPARE(rows.front().vin.avg, version > 0 ? 12.5 : 13.5);
        QCOMPARE(rows.back().vin.avg, 13.5);
    }

    // A reader next to a kivod not yet upgraded reads its file as it is.
    void readsAVersion1FileUnchanged()
    {
        makeVersion(1);
        const QByteArray before = fileBytes(path_);
        std::string error;
        auto reader = HistoryReader::open(path_.toStdString(), error);
        QVERIFY2(reader, error.c_str());
        const auto rows = reader->history(kJune2026Ms - kMinute, kJune2026Ms, HistoryStep::Raw);
        QCOMPARE(rows.size(), size_t(1));
        QCOMPARE(rows[0].vin.avg, 12.5);
        QCOMPARE(reader->history(kJune2026Ms, kJune2026Ms + kMinute, HistoryStep::Raw).size(), size_t(0));
        QCOMPARE(reader->history(kJune2026Ms - kMinute, kJune2026Ms, HistoryStep::Minute).size(), size_t(1));
        QCOMPARE(fileBytes(path_), before);
        QCOMPARE(queryValue(path_, "PRAGMA user_version"), int64_t(1));
    }

    void refused_data()
    {
        QTest::addColumn<QString>("made"); // text: a file of that text; sql: a new SQLite file; ours: one of ours, then the sql
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("error");
        const QByteArray newer = "PRAGMA user_version = " + QByteArray::number(kHistorySchemaVersion + 1);
        const QString newerError = QString("history database version %1 is newer than this program knows (%2); left untouched")
                                       .arg(kHistorySchemaVersion + 1).arg(kHistorySchemaVersion);
        QTest::newRow("newer version") << "ours" << newer << newerError;
        QTest::newRow("newer version, its log not checkpointed yet")
            << "ours with log" << newer + "; INSERT INTO boots(boot_id) VALUES ('later')" << newerError;
        QTest::newRow("another program's database") << "sql" << QByteArray("CREATE TABLE notes(text TEXT)")
                                                    << QString("not a Kivo history database");
        QTest::newRow("another application id") << "sql" << QByteArray("PRAGMA application_id = 1234; CREATE TABLE t(x)")
                                                << QString("not a Kivo history database");
        QTest::newRow("not SQLite") << "text" << QByteArray("# some text file\nthat is long enough to be read as a header, "
                                                            "since SQLite wants at least a hundred bytes of one..........\n")
                                    << QString("not a Kivo history database (not SQLite)");
    }

    void refused()
    {
        QFETCH(QString, made);
        QFETCH(QByteArray, content);
        QFETCH(QString, error);
        if (made == "text") {
            QFile file(path_);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        } else if (made == "sql") {
            run(content.constData());
        } else {
            {
                std::string why;
                auto writer = HistoryWriter::open(path_.toStdString(), {}, why, "boot");
                QVERIFY(writer);
            }
            // A newer kivod that was cut off before its log went into the file.
            SqliteConnection db;
            QVERIFY(db.open(path_.toStdString(), SQLITE_OPEN_READWRITE));
            if (made.endsWith("log"))
                sqlite3_db_config(db.handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
            QVERIFY2(db.exec(content.constData()), db.errorMessage().c_str());
        }
        const QByteArray before = fileBytes(path_);
        const QByteArray logBefore = fileBytes(path_ + "-wal");
        QVERIFY(!before.isEmpty());
        QCOMPARE(logBefore.isEmpty(), !made.endsWith("log"));

        std::string why;
        QVERIFY(!HistoryWriter::open(path_.toStdString(), {}, why, "boot"));
        QCOMPARE(QString::fromStdString(why), path_ + ": " + error);
        QVERIFY(!HistoryReader::open(path_.toStdString(), why));
        QCOMPARE(QString::fromStdString(why), path_ + ": " + error);
        QCOMPARE(fileBytes(path_), before);
        QCOMPARE(fileBytes(path_ + "-wal"), logBefore);
    }

    void readerRefusals_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("error");
        QTest::newRow("missing") << "missing.db" << "no history database there";
        QTest::newRow("empty") << "history.db" << "not a Kivo history database (empty)";
        QTest::newRow("a folder") << "." << "cannot read: disk I/O error";
    }

    void readerRefusals()
    {
        QFETCH(QString, file);
        QFETCH(QString, error);
        QFile(path_).open(QIODevice::WriteOnly);
        const QString path = folder_->filePath(file);
        std::string why;
        QVERIFY(!HistoryReader::open(path.toStdString(), why));
        QCOMPARE(QString::fromStdString(why), path + ": " + error);
    }
};

QTEST_GUILESS_MAIN(HistorySchemaTest)
#include "HistorySchemaTest.moc"
