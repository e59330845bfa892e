// A chart's columns from rows: every extreme of the rows stays in its
// column whatever the width, lines break only where data is missing, the
// band keeps every state, and the tier follows the range and the width.
#include "ChartDecimator.h"
#include "ChartStep.h"

#include <QRandomGenerator>
#include <QTest>

#include <cmath>

using namespace kivo;

namespace {

constexpr int64_t kFrom = 1780272000000; // 2026-06-01 00:00 UTC
constexpr int64_t kSecond = 1000;
constexpr int64_t kMinute = 60 * kSecond;
constexpr int64_t kHour = 60 * kMinute;
constexpr int64_t kDay = 24 * kHour;

HistoryRow rowAt(int64_t wallMs, double value, int32_t state = 7)
{
    HistoryRow row;
    row.wallMs = wallMs;
    row.state = state;
    for (const ReadingStats* stats : chartReadings(row))
        *const_cast<ReadingStats*>(stats) = {value, value, value};
    return row;
}

void setSeries(HistoryRow& row, ChartSeries series, ReadingStats stats)
{
    *const_cast<ReadingStats*>(chartReadings(row)[static_cast<size_t>(series)]) = stats;
}

} // namespace

class ChartDecimatorTest : public QObject {
    Q_OBJECT

private slots:
    void keepsEveryExtreme_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int64_t>("spacingMs");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("rolledUp"); // rows with min < avg < max, as the minute tier holds
        QTest::newRow("a day of raw seconds on 1200 columns") << 86400 << kSecond << 1200 << false;
        QTest::newRow("fewer rows than columns") << 300 << kSecond << 1000 << false;
        QTest::newRow("one column") << 5000 << kSecond << 1 << false;
        QTest::newRow("a width that does not divide the range") << 9999 << 7 * kSecond << 997 << false;
        QTest::newRow("30 days of minutes on 1200 columns") << 43200 << kMinute << 1200 << true;
        QTest::newRow("a year of hours on 333 columns") << 8760 << kHour << 333 << true;
    }

    void keepsEveryExtreme()
    {
        QFETCH(int, rows);
        QFETCH(int64_t, spacingMs);
        QFETCH(int, width);
        QFETCH(bool, rolledUp);
        const int64_t to = kFrom + rows * spacingMs;
        QRandomGenerator random(static_cast<quint32>(rows + width));
        std::vector<HistoryRow> input;
        for (int i = 0; i < rows; ++i) {
            HistoryRow row = rowAt(kFrom + i * spacingMs, 0);
            for (int s = 0; s < kChartSeriesCount; ++s) {
                const double avg = random.bounded(20000) / 1000.0;
                const double spread = rolledUp ? random.bounded(5000) / 1000.0 : 0.0;
                setSeries(row, static_cast<ChartSeries>(s), {avg - spread, avg, avg + spread * 0.5});
            }
            input.push_back(row);
        }
        ChartDecimator decimator(kFrom, to, width, HistoryStep::Raw);
        for (const HistoryRow& row : input)
            decimator.add(row);
        const ChartColumns columns = decimator.take();
        QCOMPARE(columns.width, width);
        QCOMPARE(columns.rows, int64_t(rows));

        // Brute force: each column's extremes from the rows whose time falls in it.
        for (int s = 0; s < kChartSeriesCount; ++s) {
            std::vector<double> low(static_cast<size_t>(width), NAN), high(static_cast<size_t>(width), NAN);
            for (const HistoryRow& row : input) {
                const auto column = static_cast<size_t>((row.wallMs - kFrom) * width / (to - kFrom));
                const ReadingStats& stats = *chartReadings(row)[static_cast<size_t>(s)];
                low[column] = std::isnan(low[column]) ? stats.min : std::min(low[column], stats.min);
                high[column] = std::isnan(high[column]) ? stats.max : std::max(high[column], stats.max);
            }
            const ChartColumns::Series& series = columns.series[static_cast<size_t>(s)];
            for (size_t c = 0; c < static_cast<size_t>(width); ++c) {
                QCOMPARE(std::isnan(series.min[c]), std::isnan(low[c]));
                if (std::isnan(low[c]))
                    continue;
                QCOMPARE(series.min[c], low[c]);
                QCOMPARE(series.max[c], high[c]);
                QVERIFY(series.first[c] >= low[c] && series.first[c] <= high[c]);
                QVERIFY(series.last[c] >= low[c] && series.last[c] <= high[c]);
                QCOMPARE(series.breakBefore[c], uint8_t(0));
            }
        }
    }

    // A crank dip the minute tier kept as a minimum shows in a week's view,
    // in the column of its minute.
    void crankDipInAWeek()
    {
        const int64_t to = kFrom + 7 * kDay;
        const int64_t dipMinute = kFrom + 3 * kDay + 7 * kHour + 12 * kMinute;
        ChartDecimator decimator(kFrom, to, 1200, HistoryStep::Minute);
        for (int64_t at = kFrom; at < to; at += kMinute) {
            HistoryRow row = rowAt(at, 12.6);
            if (at == dipMinute)
                row.vin = {9.4, 12.59, 12.7}; // 50 ms at 9.4 V in a minute at 12.6 V
            decimator.add(row);
        }
        const ChartColumns columns = decimator.take();
        const ChartColumns::Series& vin = columns[ChartSeries::VIn];
        const auto lowest = std::min_element(vin.min.begin(), vin.min.end());
        QCOMPARE(*lowest, 9.4);
        QCOMPARE(int(lowest - vin.min.begin()), columns.columnAt(dipMinute));
        QCOMPARE(columns[ChartSeries::VOut].min[static_cast<size_t>(columns.columnAt(dipMinute))], 12.6);
    }

    void linesBreak_data()
    {
        // Rows every 10 s over 100 s on 20 columns (two columns a row, so
        // every other column is empty); a row's mark: "g" recorded gap
        // before it, "t" no temperature, "x" no readings at all, "b" a break
        // handed over before it. breaks: for VIn and for Temp, the columns
        // whose line starts afresh.
        QTest::addColumn<QString>("marks");
        QTest::addColumn<QList<int>>("vinBreaks");
        QTest::addColumn<QList<int>>("tempBreaks");
        QTest::newRow("continuous: empty columns between rows do not break")
            << ".........." << QList<int>{} << QList<int>{};
        QTest::newRow("a recorded gap breaks every series") << "...g......" << QList<int>{6} << QList<int>{6};
        QTest::newRow("no temperature breaks only that line") << "...tt....." << QList<int>{} << QList<int>{10};
        QTest::newRow("a row without readings breaks all") << "....x....." << QList<int>{10} << QList<int>{10};
        QTest::newRow("a break handed over") << "......b..." << QList<int>{12} << QList<int>{12};
    }

    void linesBreak()
    {
        QFETCH(QString, marks);
        QFETCH(QList<int>, vinBreaks);
        QFETCH(QList<int>, tempBreaks);
        ChartDecimator decimator(kFrom, kFrom + 100 * kSecond, 20, HistoryStep::Raw);
        for (int i = 0; i < marks.size(); ++i) {
            HistoryRow row = rowAt(kFrom + i * 10 * kSecond, 12.0);
            const QChar mark = marks[i];
            row.gapBefore = mark == 'g';
            if (mark == 't')
                row.temperature = {};
            if (mark == 'x')
                for (int s = 0; s < kChartSeriesCount; ++s)
                    setSeries(row, static_cast<ChartSeries>(s), {});
            if (mark == 'b')
                decimator.addBreak();
            decimator.add(row);
        }
        const ChartColumns columns = decimator.take();
        const auto breaks = [](const ChartColumns::Series& series) {
            QList<int> found;
            for (size_t c = 0; c < series.breakBefore.size(); ++c) {
                if (series.breakBefore[c])
                    found.append(int(c));
            }
            return found;
        };
        QCOMPARE(breaks(columns[ChartSeries::VIn]), vinBreaks);
        QCOMPARE(breaks(columns[ChartSeries::Temperature]), tempBreaks);
    }

    void rowsOutsideTheRange_data()
    {
        QTest::addColumn<bool>("readingsBefore"); // the row just before the range has readings
        QTest::newRow("the line runs on into the range") << true;
        QTest::newRow("no readings before the range: the line starts afresh") << false;
    }

    // Only rows in [from, to) give values; the one before decides the first break.
    void rowsOutsideTheRange()
    {
        QFETCH(bool, readingsBefore);
        ChartDecimator decimator(kFrom, kFrom + 10 * kSecond, 10, HistoryStep::Raw);
        decimator.add(rowAt(kFrom - kSecond, readingsBefore ? 1.0 : NAN));
        decimator.add(rowAt(kFrom, 2.0));
        decimator.add(rowAt(kFrom + 10 * kSecond, 99.0)); // the range's end is not in it
        const ChartColumns columns = decimator.take();
        const ChartColumns::Series& vin = columns[ChartSeries::VIn];
        QCOMPARE(columns.rows, int64_t(1));
        QCOMPARE(vin.min[0], 2.0);
        QCOMPARE(vin.breakBefore[0], uint8_t(readingsBefore ? 0 : 1));
        QVERIFY(std::all_of(vin.max.begin() + 1, vin.max.end(), [](double value) { return std::isnan(value); }));
    }

    void bandKeepsEveryState_data()
    {
        // Rows every minute on 10 columns of 3 minutes; a state entered at
        // "minute+seconds" that the minute rows do not show (the row keeps
        // the minute's last state).
        QTest::addColumn<QList<int>>("rowStates");
        QTest::addColumn<QList<int64_t>>("enteredAtMs");
        QTest::addColumn<QList<int>>("entered");
        QTest::addColumn<QList<QList<int>>>("expected"); // the states of columns 0 .. 3
        QTest::newRow("from the rows, in order") << QList<int>{1, 1, 2, 3, 3, 3, 1, 1, 1, 1, 1, 1} << QList<int64_t>{}
                                                 << QList<int>{}
                                                 << QList<QList<int>>{{1, 2}, {3}, {1}, {1}};
        QTest::newRow("a state shorter than a minute, from its event")
            << QList<int>{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1} << QList<int64_t>{4 * kMinute + 10 * kSecond}
            << QList<int>{5} << QList<QList<int>>{{1}, {1, 5}, {1}, {1}};
    }

    void bandKeepsEveryState()
    {
        QFETCH(QList<int>, rowStates);
        QFETCH(QList<int64_t>, enteredAtMs);
        QFETCH(QList<int>, entered);
        QFETCH(QList<QList<int>>, expected);
        ChartDecimator decimator(kFrom, kFrom + 30 * kMinute, 10, HistoryStep::Minute);
        int next = 0;
        for (int i = 0; i < rowStates.size(); ++i) {
            const int64_t at = kFrom + i * kMinute;
            for (; next < enteredAtMs.size() && kFrom + enteredAtMs[next] <= at; ++next)
                decimator.addState(kFrom + enteredAtMs[next], entered[next]);
            decimator.add(rowAt(at, 12.0, rowStates[i]));
        }
        const ChartColumns columns = decimator.take();
        QCOMPARE(columns.stateStart.size(), size_t(11));
        for (int c = 0; c < expected.size(); ++c) {
            QList<int> states;
            for (uint32_t i = columns.stateStart[size_t(c)]; i < columns.stateStart[size_t(c) + 1]; ++i)
                states.append(columns.states[i]);
            QCOMPARE(states, expected[c]);
        }
    }

    void columnsCoverTheRange_data()
    {
        QTest::addColumn<int64_t>("rangeMs");
        QTest::addColumn<int>("width");
        QTest::newRow("even") << 1000 * kSecond << 1000;
        QTest::newRow("uneven") << 86399 * kSecond + 7 << 1201;
        QTest::newRow("more columns than milliseconds") << int64_t(7) << 10;
        QTest::newRow("two years on 8192") << 730 * kDay << 8192;
    }

    // Every moment of the range lies in exactly the column whose span holds it.
    void columnsCoverTheRange()
    {
        QFETCH(int64_t, rangeMs);
        QFETCH(int, width);
        ChartColumns columns = ChartDecimator(kFrom, kFrom + rangeMs, width, HistoryStep::Raw).take();
        QCOMPARE(columns.columnStartMs(0), kFrom);
        QCOMPARE(columns.columnStartMs(width), kFrom + rangeMs);
        for (int c = 0; c < width; c += std::max(1, width / 50)) {
            const int64_t start = columns.columnStartMs(c);
            const int64_t end = columns.columnStartMs(c + 1);
            if (start == end)
                continue; // narrower than a millisecond
            QCOMPARE(columns.columnAt(start), c);
            QCOMPARE(columns.columnAt(end - 1), c);
        }
        QCOMPARE(columns.columnAt(kFrom - 1), -1);
        QCOMPARE(columns.columnAt(kFrom + rangeMs), -1);
    }

    void tierForRangeAndWidth_data()
    {
        QTest::addColumn<int64_t>("rangeMs");
        QTest::addColumn<int>("width");
        QTest::addColumn<HistoryStep>("held"); // the finest tier the database holds for the range's start
        QTest::addColumn<HistoryStep>("step");
        QTest::newRow("10 min") << 10 * kMinute << 1200 << HistoryStep::Raw << HistoryStep::Raw;
        QTest::newRow("24 h on 1200 columns") << kDay << 1200 << HistoryStep::Raw << HistoryStep::Raw;
        QTest::newRow("24 h on 800 columns: over 100 rows a column") << kDay << 800 << HistoryStep::Raw
                                                                     << HistoryStep::Minute;
        QTest::newRow("24 h, raw rows gone") << kDay << 1200 << HistoryStep::Minute << HistoryStep::Minute;
        QTest::newRow("7 days") << 7 * kDay << 1200 << HistoryStep::Raw << HistoryStep::Minute;
        QTest::newRow("30 days") << 30 * kDay << 1200 << HistoryStep::Minute << HistoryStep::Minute;
        QTest::newRow("30 days on 400 columns") << 30 * kDay << 400 << HistoryStep::Minute << HistoryStep::Hour;
        QTest::newRow("2 years") << 730 * kDay << 1200 << HistoryStep::Minute << HistoryStep::Hour;
        QTest::newRow("only hours held") << kHour << 1200 << HistoryStep::Hour << HistoryStep::Hour;
        QTest::newRow("no width") << kHour << 0 << HistoryStep::Raw << HistoryStep::Minute;
    }

    void tierForRangeAndWidth()
    {
        QFETCH(int64_t, rangeMs);
        QFETCH(int, width);
        QFETCH(HistoryStep, held);
        QFETCH(HistoryStep, step);
        QCOMPARE(chooseChartStep(rangeMs, width, held), step);
        // A bucket of the tier chosen for its row count never spans more than a column.
        if (held == HistoryStep::Raw && step != HistoryStep::Raw && width > 0)
            QVERIFY(stepPeriodMs(step) <= rangeMs / width);
    }
};

QTEST_GUILESS_MAIN(ChartDecimatorTest)
#include "ChartDecimatorTest.moc"
