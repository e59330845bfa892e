// The times kivoctl reads from --since and --until and the times it prints,
// in a zone with summer time.
#include "TimeText.h"

#include <QTest>

#include <cstdlib>
#include <ctime>

namespace {

// 2026-12-18 12:00:00 UTC, 13:00 in the test's zone.
constexpr qint64 kNow = 1797595200000;
constexpr qint64 kHour = 3600 * 1000;

} // namespace

class TimeTextTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Central European time, without the zone database.
        qputenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
        tzset();
    }

    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<qint64>("ms");
        QTest::newRow("now") << "now" << true << kNow;
        QTest::newRow("seconds") << "90s" << true << kNow - 90'000;
        QTest::newRow("minutes") << "30m" << true << kNow - 30 * 60'000;
        QTest::newRow("hours") << "2h" << true << kNow - 2 * kHour;
        QTest::newRow("days") << "7d" << true << kNow - 7 * 24 * kHour;
        QTest::newRow("weeks") << "2w" << true << kNow - 14 * 24 * kHour;
        QTest::newRow("zero") << "0h" << true << kNow;
        QTest::newRow("date alone, local midnight") << "2026-12-18" << true << kNow - 13 * kHour;
        QTest::newRow("minutes, blank") << "2026-12-18 14:00" << true << kNow + kHour;
        QTest::newRow("seconds, T") << "2026-12-18T14:00:05" << true << kNow + kHour + 5000;
        QTest::newRow("fraction") << "2026-12-18T14:00:05.25" << true << kNow + kHour + 5250;
        QTest::newRow("summer time") << "2026-07-01 14:00" << true << qint64(1782907200000);
        QTest::newRow("UTC") << "2026-12-18T12:00Z" << true << kNow;
        QTest::newRow("offset with colon") << "2026-12-18T14:00+02:00" << true << kNow;
        QTest::newRow("offset without colon") << "2026-12-18T07:00:00-0500" << true << kNow;
        QTest::newRow("offset in hours") << "2026-12-18T17:00+05" << true << kNow;
        QTest::newRow("leap day") << "2028-02-29" << true << qint64(1835391600000);
        QTest::newRow("empty") << "" << false << qint64(0);
        QTest::newRow("number alone") << "2" << false << qint64(0);
        QTest::newRow("unknown unit") << "2y" << false << qint64(0);
        QTest::newRow("negative span") << "-2h" << false << qint64(0);
        QTest::newRow("fraction of a span") << "1.5h" << false << qint64(0);
        QTest::newRow("span too long") << "9999999999w" << false << qint64(0);
        QTest::newRow("no leap day") << "2026-02-29" << false << qint64(0);
        QTest::newRow("month 13") << "2026-13-01" << false << qint64(0);
        QTest::newRow("hour 24") << "2026-12-18 24:00" << false << qint64(0);
        QTest::newRow("short hour") << "2026-12-18 4:00" << false << qint64(0);
        QTest::newRow("hour alone") << "2026-12-18T14" << false << qint64(0);
        QTest::newRow("zone without time") << "2026-12-18Z" << false << qint64(0);
        QTest::newRow("empty fraction") << "2026-12-18T14:00:05." << false << qint64(0);
        QTest::newRow("trailing text") << "2026-12-18 14:00 tomorrow" << false << qint64(0);
        QTest::newRow("other order") << "18.12.2026" << false << qint64(0);
    }
    void parse()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(qint64, ms);
        const std::optional<std::int64_t> parsed = ParseTimeArgument(text.toStdString(), kNow);
        QCOMPARE(parsed.has_value(), valid);
        if (valid)
            QCOMPARE(*parsed, ms);
    }

    void print_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("iso");
        QTest::newRow("winter") << kNow + 999 << "2026-12-18T13:00:00+01:00";
        QTest::newRow("summer") << qint64(1782907200000) << "2026-07-01T14:00:00+02:00";
        QTest::newRow("before 1970") << qint64(-1) << "1970-01-01T00:59:59+01:00";
    }
    // Read back, a printed time is the same moment (to the second).
    void print()
    {
        QFETCH(qint64, ms);
        QFETCH(QString, iso);
        QCOMPARE(QString::fromStdString(LocalIsoTime(ms)), iso);
        QCOMPARE(*ParseTimeArgument(iso.toStdString(), kNow), ms - (ms % 1000 + 1000) % 1000);
    }

    void duration_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << "0:00:00";
        QTest::newRow("part of a second") << qint64(999) << "0:00:00";
        QTest::newRow("minutes") << qint64(42 * 60'000 + 10'000) << "0:42:10";
        QTest::newRow("over a day") << 27 * kHour + 3 * 60'000 << "27:03:00";
        QTest::newRow("negative") << qint64(-5000) << "0:00:00";
    }
    void duration()
    {
        QFETCH(qint64, ms);
        QFETCH(QString, text);
        QCOMPARE(QString::fromStdString(DurationText(ms)), text);
    }
};

QTEST_GUILESS_MAIN(TimeTextTest)
#include "TimeTextTest.moc"
