// CSV data logs as kivoconf and kivoctl write them: rows placed at their
// wall time (from the file name, kivoctl's time column or, for a renamed
// file, its clock times and modification time), malformed rows skipped and
// counted, anything else refused with one line, and a huge file capped.
#include "LogChartSource.h"
#include "LogReader.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <cstdlib>
#include <ctime>

using namespace kivo;

namespace {

const QByteArray kHeader = "Sec,DD:HH:MM:SS,VIn,IIn,VOut,IOut,VIgn,Temp,Input1,Input2,Output1,Output2";

int64_t utcMs(const char* iso) { return QDateTime::fromString(iso, Qt::ISODate).toMSecsSinceEpoch(); }

} // namespace

class LogReaderTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> folder_;

    QString write(const QString& name, const QByteArray& content, const char* modifiedUtc = nullptr)
    {
        const QString path = folder_->filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return {};
        file.write(content);
        file.flush();
        if (modifiedUtc)
            file.setFileTime(QDateTime::fromString(modifiedUtc, Qt::ISODate), QFileDevice::FileModificationTime);
        return path;
    }

private slots:
    void initTestCase()
    {
        // Local time as a log's names and clock columns are written, with summer time.
        qputenv("TZ", "Europe/Berlin");
        tzset();
    }

    void init() { folder_ = std::make_unique<QTemporaryDir>(); }

    void rowsAtTheirTimes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("modified"); // UTC; empty: now
        QTest::addColumn<int>("startFrom");
        QTest::addColumn<QList<int64_t>>("times");
        QTest::newRow("kivoconf's, named at its start")
            << "kivolog-20260601-120000.csv"
            << kHeader + "\n,01:12:00:00,12.000,0.500,12.050,1.000,11.900,35.250,01,00,00,07,\n"
                         "10,01:12:00:10,12.100,0.500,12.050,1.000,11.900,35.250,01,00,00,07,\n"
            << "" << int(LogRecording::StartFrom::FileName)
            << QList<int64_t>{utcMs("2026-06-01T10:00:00Z"), utcMs("2026-06-01T10:00:10Z")};
        QTest::newRow("an older run across a month's end, CRLF, a second copy's name")
            << "kivolog-20250228-235950-2.csv"
            << kHeader + "\r\n0,28:23:59:50,12.000,0.500,12.050,1.000,11.900,---,01,00,00,07,\r\n"
                         "20,01:00:00:10,12.000,0.500,12.050,1.000,11.900,35.000,01,00,00,07,\r\n"
            << "" << int(LogRecording::StartFrom::FileName)
            << QList<int64_t>{utcMs("2025-02-28T22:59:50Z"), utcMs("2025-02-28T23:00:10Z")};
        QTest::newRow("kivoctl's, with its time column")
            << "drive.csv"
            << "Time," + kHeader + "\n2026-06-01T12:00:00+02:00,1,01:12:00:00,12.000,0.500,12.050,1.000,11.900,"
                                   "35.250,01,00,00,07,\n2026-06-01T12:00:01+02:00,2,01:12:00:01,,,,,,,,,,,\n"
            << "" << int(LogRecording::StartFrom::TimeColumn)
            << QList<int64_t>{utcMs("2026-06-01T10:00:00Z"), utcMs("2026-06-01T10:00:01Z")};
        QTest::newRow("renamed: the days from the time it was last written")
            << "monday.csv"
            << kHeader + "\n5,31:23:59:58,12.000,0.500,12.050,1.000,11.900,35.250,01,00,00,07,\n"
                         "8,01:00:00:01,12.000,0.500,12.050,1.000,11.900,35.250,01,00,00,07,\n"
            << "2026-06-01T00:00:30Z" << int(LogRecording::StartFrom::FileTime)
            << QList<int64_t>{utcMs("2026-05-31T21:59:58Z"), utcMs("2026-05-31T22:00:01Z")};
        QTest::newRow("a kivoconf name that the rows do not match")
            << "kivolog-20260101-080000.csv"
            << kHeader + "\n0,03:10:00:00,12.000,0.500,12.050,1.000,11.900,35.250,01,00,00,07,\n"
            << "2026-06-03T08:00:00Z" << int(LogRecording::StartFrom::FileTime)
            << QList<int64_t>{utcMs("2026-06-03T08:00:00Z")};
    }

    void rowsAtTheirTimes()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QString, modified);
        QFETCH(int, startFrom);
        QFETCH(QList<int64_t>, times);
        const QString path = write(name, content, modified.isEmpty() ? nullptr : qPrintable(modified));
        std::string error;
        const auto log = readLog(path.toStdString(), error);
        QVERIFY2(log, error.c_str());
        QCOMPARE(int(log->startFrom), startFrom);
        QCOMPARE(log->malformed, int64_t(0));
        QList<int64_t> found;
        for (const LoggedRow& row : log->rows)
            found.append(row.wallMs);
        QCOMPARE(found, times);
    }

    void values()
    {
        const QString path =
            write("kivolog-20260601-120000.csv",
                  kHeader + "\n0,01:12:00:00,12.345,0.500,-0.012,1.000,11.900,---,81,02,A0,0F,\n"
                            "1,01:12:00:01,,,,,,,,,,,\n");
        std::string error;
        const auto log = readLog(path.toStdString(), error);
        QVERIFY2(log, error.c_str());
        QCOMPARE(log->rows.size(), size_t(2));
        const LoggedRow& row = log->rows[0];
        QVERIFY(row.present);
        QCOMPARE(row.vin, 12.345f);
        QCOMPARE(row.vout, -0.012f);
        QVERIFY(std::isnan(row.temperature));
        QCOMPARE(row.inputFlags, uint16_t(0x8102));
        QCOMPARE(row.outputFlags, uint16_t(0xA00F));
        QVERIFY(!log->rows[1].present);
    }

    void malformedRowsSkipped_data()
    {
        QTest::addColumn<QByteArray>("row");
        QTest::newRow("a field short") << QByteArray("3,01:12:00:03,12.000,0.500,12.050,1.000,11.900,01,00,00,07,");
        QTest::newRow("no trailing comma") << QByteArray("3,01:12:00:03,12.000,0.500,12.050,1.000,11.900,35.250,01,00,00,07");
        QTest::newRow("a word for a reading") << QByteArray("3,01:12:00:03,twelve,0.500,12.050,1.000,11.900,35.250,01,00,00,07,");
        QTest::newRow("some readings empty") << QByteArray("3,01:12:00:03,12.000,,12.050,1.000,11.900,35.250,01,00,00,07,");
        QTest::newRow("a flag byte of three digits") << QByteArray("3,01:12:00:03,12.000,0.500,12.050,1.000,11.900,35.250,001,00,00,07,");
        QTest::newRow("an hour 24") << QByteArray("3,01:24:00:03,12.000,0.500,12.050,1.000,11.900,35.250,01,00,00,07,");
        QTest::newRow("cut off by a crash") << QByteArray("3,01:12:00:03,12.0");
        QTest::newRow("a line longer than any row") << "3,01:12:00:03," + QByteArray(5000, '1') + ",";
        QTest::newRow("the header again") << kHeader;
    }

    void malformedRowsSkipped()
    {
        QFETCH(QByteArray, row);
        const QByteArray good = "1,01:12:00:01,12.000,0.500,12.050,1.000,11.900,35.250,01,00,00,07,\n";
        const QString path = write("kivolog-20260601-120000.csv", kHeader + "\n" + good + row + "\n" + row + "\n" + good);
        std::string error;
        const auto log = readLog(path.toStdString(), error);
        QVERIFY2(log, error.c_str());
        QCOMPARE(log->rows.size(), size_t(2));
        QCOMPARE(log->malformed, int64_t(2));
        QCOMPARE(log->firstMalformedLine, int64_t(3));
        QCOMPARE(LogChartSource::open(path.toStdString(), error)->notes(),
                 std::string("2 malformed rows skipped (the first on line 3)"));
    }

    void notALog_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("error");
        const QString notHeader = "not a Kivo data log (its first line is not the log's header \"" + kHeader + "\")";
        QTest::newRow("empty") << QByteArray() << "not a Kivo data log (empty)";
        QTest::newRow("a parameter export") << QByteArray("Name,Value,Unit\nVIN_OFF,11.000,V\n") << notHeader;
        QTest::newRow("binary") << QByteArray("\x7f" "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0", 16) << notHeader;
        QTest::newRow("one endless line") << QByteArray(1 << 20, 'x') << notHeader;
        QTest::newRow("the header with a column more") << kHeader + ",POut\n" << notHeader;
    }

    void notALog()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, error);
        const QString path = write("kivolog-20260601-120000.csv", content);
        std::string why;
        QVERIFY(!readLog(path.toStdString(), why));
        QCOMPARE(QString::fromStdString(why), path + ": " + error);
        QVERIFY(!LogChartSource::open(path.toStdString(), why));
    }

    void notAFile()
    {
        std::string why;
        QVERIFY(!readLog(folder_->path().toStdString(), why));
        QCOMPARE(QString::fromStdString(why), folder_->path() + ": not a Kivo data log (not a file)");
        QVERIFY(!readLog(folder_->filePath("missing.csv").toStdString(), why));
        QCOMPARE(QString::fromStdString(why), folder_->filePath("missing.csv") + ": No such file or directory");
    }

    void capped()
    {
        QByteArray content = kHeader + "\n";
        for (int i = 0; i < 10; ++i)
            content += QByteArray::number(i) + ",01:12:00:0" + QByteArray::number(i) +
                       ",12.000,0.500,12.050,1.000,11.900,35.250,01,00,00,07,\n";
        const QString path = write("kivolog-20260601-120000.csv", content);
        std::string error;
        const auto log = readLog(path.toStdString(), error, 4);
        QVERIFY2(log, error.c_str());
        QCOMPARE(log->rows.size(), size_t(4));
        QVERIFY(log->truncated);
        QCOMPARE(log->rows.back().wallMs, utcMs("2026-06-01T10:00:03Z"));
    }

    // The log as a chart: its gaps and the module's absence break the
    // lines, and the module going and coming back are its events.
    void asAChart()
    {
        QByteArray content = kHeader + "\n";
        const auto row = [](int sec, const char* values) {
            char clock[32];
            std::snprintf(clock, sizeof clock, "01:12:%02d:%02d", sec / 60, sec % 60);
            return QByteArray::number(sec) + "," + clock + "," + values + "\n";
        };
        const char* present = "12.000,0.500,12.050,1.000,11.900,35.250,01,00,00,07,";
        for (int sec : {0, 1, 2, 3})
            content += row(sec, present);
        content += row(4, ",,,,,,,,,,");
        for (int sec : {5, 6, 30, 31}) // 7 .. 29 missing: logging stopped and started
            content += row(sec, present);
        const QString path = write("kivolog-20260601-120000.csv", content);
        std::string error;
        const auto source = LogChartSource::open(path.toStdString(), error);
        QVERIFY2(source, error.c_str());
        QCOMPARE(source->description(), std::string("log kivolog-20260601-120000.csv"));
        const int64_t start = utcMs("2026-06-01T10:00:00Z");
        QCOMPARE(source->extent()->fromMs, start);
        QCOMPARE(source->extent()->toMs, start + 31000);
        const ChartColumns chart = source->chart(start, start + 32000, 32);
        QVERIFY(!chart.hasStates);
        const ChartColumns::Series& vin = chart[ChartSeries::VIn];
        QList<int> breaks;
        for (int c = 0; c < 32; ++c) {
            if (vin.breakBefore[size_t(c)])
                breaks.append(c);
        }
        QCOMPARE(breaks, (QList<int>{5, 30}));
        QVERIFY(std::isnan(vin.min[4]));
        QVERIFY(std::isnan(chart[ChartSeries::POut].min[0]));
        const auto events = source->events(start, start + 32000);
        QCOMPARE(events.size(), size_t(2));
        QCOMPARE(events[0].event.kind, EventKind::ModuleGone);
        QCOMPARE(events[0].event.sample.at.wallMs, start + 4000);
        QCOMPARE(events[1].event.kind, EventKind::ModuleBack);
    }
};

QTEST_GUILESS_MAIN(LogReaderTest)
#include "LogReaderTest.moc"
