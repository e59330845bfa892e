// The chart sources beside the log: kivod's database followed as kivod
// commits, with the states it entered in the band; kivoconf's own readings
// in a ring that keeps the latest; and the export of a range as CSV.
#include "ChartExport.h"
#include "DatabaseChartSource.h"
#include "HistoryFixture.h"
#include "HistoryWriter.h"
#include "LiveChartSource.h"

#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>
#include <ctime>

using namespace kivo;
using namespace kivo::test;

class ChartSourceTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qputenv("TZ", "Europe/Berlin");
        tzset();
    }

    void databaseFollowsKivod()
    {
        QTemporaryDir folder;
        const std::string path = folder.filePath("history.db").toStdString();
        std::string error;
        auto writer = HistoryWriter::open(path, {}, error, "boot");
        QVERIFY2(writer, error.c_str());
        DrivenClock clock;
        const int64_t start = clock.now.wallMs;
        for (int i = 0; i < 120; ++i) {
            // IDLE for a minute, 20 s in state 3 (its event says so), then 5.
            const int32_t state = i < 60 ? 1 : i < 80 ? 3 : 5;
            if (i == 60 || i == 80) {
                Event entered = eventAt(EventKind::State, clock.now);
                entered.sample.state = state;
                writer->addEvent(entered);
            }
            writer->addSample(sampleAt(clock.now, 12.0 + i / 100.0, state));
            clock.advance(kSecond);
        }
        QVERIFY(writer->commit());

        auto source = DatabaseChartSource::open(path, error);
        QVERIFY2(source, error.c_str());
        QCOMPARE(source->description(), "kivod history: " + path);
        QVERIFY(source->live());
        QCOMPARE(source->extent()->fromMs, start);
        QCOMPARE(source->extent()->toMs, start + 119 * kSecond);
        QVERIFY(!source->refresh());

        // Two columns of a minute each: every state entered is in its column.
        const ChartColumns chart = source->chart(start, start + 2 * kMinute, 2);
        QCOMPARE(chart.step, HistoryStep::Raw);
        QCOMPARE(chart.rows, int64_t(120));
        QCOMPARE(std::vector<int32_t>(chart.states.begin() + chart.stateStart[0],
                                      chart.states.begin() + chart.stateStart[1]),
                 std::vector<int32_t>{1});
        QCOMPARE(std::vector<int32_t>(chart.states.begin() + chart.stateStart[1], chart.states.end()),
                 (std::vector<int32_t>{3, 5}));
        QCOMPARE(chart[ChartSeries::VIn].min[1], 12.6);
        QCOMPARE(chart[ChartSeries::VIn].max[1], 13.19);
        // Two hours on two columns read minute rows, which keep each
        // minute's last state: state 3 comes from its event.
        const ChartColumns minutes = source->chart(start, start + 2 * kHour, 2);
        QCOMPARE(minutes.step, HistoryStep::Minute);
        QCOMPARE(minutes.rows, int64_t(2));
        QCOMPARE(std::vector<int32_t>(minutes.states.begin(), minutes.states.begin() + minutes.stateStart[1]),
                 (std::vector<int32_t>{1, 3, 5}));
        QCOMPARE(minutes[ChartSeries::VIn].min[0], 12.0);
        QCOMPARE(minutes[ChartSeries::VIn].max[0], 13.19);

        writer->addSample(sampleAt(clock.now, 11.0, 5));
        QVERIFY(!source->refresh()); // not committed yet
        QVERIFY(writer->commit());
        QVERIFY(source->refresh());
        QVERIFY(!source->refresh());
        QCOMPARE(source->extent()->toMs, start + 120 * kSecond);
        QCOMPARE(source->events(start, start + 2 * kMinute).size(), size_t(2));
    }

    void liveKeepsTheLatest()
    {
        LiveChartSource live(5, 3);
        QVERIFY(!live.extent());
        QVERIFY(live.description().starts_with("kivoconf readings since "));
        const int64_t start = kJune2026Ms;
        for (int i = 0; i < 12; ++i) {
            ModuleSample sample = sampleAt({start + i * 250, i * 250}, 12.0 + i);
            sample.connection = i == 10 ? 0 : 1; // the module away for one poll
            live.add(sample, {eventAt(EventKind::Mode, sample.at)});
        }
        QVERIFY(live.refresh());
        QVERIFY(!live.refresh());
        QCOMPARE(live.extent()->fromMs, start + 7 * 250);
        QCOMPARE(live.extent()->toMs, start + 11 * 250);
        QCOMPARE(live.description(), std::string("kivoconf readings since 02:00"));
        const auto rows = live.rows(start, start + 10000, HistoryStep::Raw);
        QCOMPARE(rows.size(), size_t(5));
        QCOMPARE(rows.front().vin.avg, 19.0);
        QVERIFY(std::isnan(rows[3].vin.avg));
        const auto events = live.events(start, start + 10000);
        QCOMPARE(events.size(), size_t(3));
        QCOMPARE(events.front().id, int64_t(10));
        QCOMPARE(events.front().event.sample.at.wallMs, start + 9 * 250);

        const ChartColumns chart = live.chart(start + 7 * 250, start + 12 * 250, 5);
        QCOMPARE(chart[ChartSeries::VIn].min[2], 21.0);
        QVERIFY(std::isnan(chart[ChartSeries::VIn].min[3]));
        QCOMPARE(chart[ChartSeries::VIn].breakBefore[4], uint8_t(1));
        QCOMPARE(chart[ChartSeries::VIn].breakBefore[2], uint8_t(0));
    }

    // A pause in the polls longer than a few seconds is a gap.
    void livePauseIsAGap()
    {
        LiveChartSource live;
        for (const int64_t at : {0, 250, 500, 9000, 9250})
            live.add(sampleAt({kJune2026Ms + at, at}));
        const auto rows = live.rows(kJune2026Ms, kJune2026Ms + 10000, HistoryStep::Raw);
        QCOMPARE(rows.size(), size_t(5));
        QVERIFY(!rows[2].gapBefore);
        QVERIFY(rows[3].gapBefore);
    }

    void exportedCsv_data()
    {
        QTest::addColumn<HistoryStep>("step");
        QTest::addColumn<bool>("hasStates");
        QTest::addColumn<QString>("text");
        QTest::newRow("raw") << HistoryStep::Raw << true
                             << "time,gap_before,state,vin,vign,vout,iin,iout,pout,temperature\n"
                                "2026-06-01T02:00:00.250+02:00,0,7,12.345,11.900,12.000,1.500,1.250,15.000,\n"
                                "2026-06-01T02:00:01.250+02:00,1,7,12.345,11.900,12.000,1.500,1.250,15.000,\n";
        QTest::newRow("a log's, without states") << HistoryStep::Raw << false
                                                 << "time,gap_before,state,vin,vign,vout,iin,iout,pout,temperature\n"
                                                    "2026-06-01T02:00:00.250+02:00,0,,12.345,11.900,12.000,1.500,1.250,15.000,\n"
                                                    "2026-06-01T02:00:01.250+02:00,1,,12.345,11.900,12.000,1.500,1.250,15.000,\n";
        QTest::newRow("per minute") << HistoryStep::Minute << true
                                    << "time,gap_before,state,vin_min,vin_avg,vin_max,vign_min,vign_avg,vign_max,"
                                       "vout_min,vout_avg,vout_max,iin_min,iin_avg,iin_max,iout_min,iout_avg,iout_max,"
                                       "pout_min,pout_avg,pout_max,temperature_min,temperature_avg,temperature_max\n"
                                       "2026-06-01T02:00:00.250+02:00,0,7,12.345,12.345,12.345,11.900,11.900,11.900,"
                                       "12.000,12.000,12.000,1.500,1.500,1.500,1.250,1.250,1.250,15.000,15.000,15.000,,,\n"
                                       "2026-06-01T02:00:01.250+02:00,1,7,12.345,12.345,12.345,11.900,11.900,11.900,"
                                       "12.000,12.000,12.000,1.500,1.500,1.500,1.250,1.250,1.250,15.000,15.000,15.000,,,\n";
    }

    void exportedCsv()
    {
        QFETCH(HistoryStep, step);
        QFETCH(bool, hasStates);
        QFETCH(QString, text);
        LiveChartSource live;
        for (const int64_t at : {250, 1250}) {
            ModuleSample sample = sampleAt({kJune2026Ms + at, at}, 12.345);
            sample.temperature = NAN;
            live.add(sample);
        }
        std::vector<HistoryRow> rows = live.rows(kJune2026Ms, kJune2026Ms + kMinute, HistoryStep::Raw);
        rows[1].gapBefore = true;
        QCOMPARE(QString::fromStdString(chartCsv(rows, step, hasStates)), text);
    }
};

QTEST_GUILESS_MAIN(ChartSourceTest)
#include "ChartSourceTest.moc"
