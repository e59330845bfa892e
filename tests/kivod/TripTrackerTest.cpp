// The trip rules: when a trip opens, how each ending is told from the state
// machine and the readings, and what a trip row adds up, on hand-made polls.
#include "TripTracker.h"

#include "PollScript.h"

#include <QTest>

#include <cmath>

using kivo::ModuleSample;
using kivo::Trip;
using kivo::TripTracker;

namespace {

QString Text(const Trip& trip, const QString& why)
{
    return QString("%1-%2 %3, %4").arg(trip.start.monoMs).arg(trip.end.monoMs).arg(kivo::tripEndName(trip.ending), why);
}

// Each trip as "START-END ENDING, WHY IT OPENED", in the order they opened;
// a trip still open at the end is "open".
QStringList Trips(const QStringList& polls, TripTracker& tracker)
{
    QStringList texts;
    QString why;
    for (const ModuleSample& sample : PollScript(polls)) {
        const TripTracker::Change change = sample.connection == 0 ? tracker.lose(sample.at) : tracker.observe(sample);
        if (change.ended)
            texts << Text(*change.ended, change.ended->id ? "resumed" : why);
        if (change.opened)
            why = change.opened;
    }
    if (const Trip* open = tracker.open())
        texts << Text(*open, open->id ? "resumed" : why);
    return texts;
}

QStringList Trips(const QStringList& polls)
{
    TripTracker tracker(10'000, 0.5);
    return Trips(polls, tracker);
}

// Ignition on at 1000 ms, the computer started and running at 3 A by 4000 ms.
const QStringList kStartUp{"0 IDLE",
                           "1000 IGN_WAIT ign=1",
                           "2000 OUT_ON out=1 iout=0.25",
                           "3000 MOB_ON",
                           "4000 RUNNING iout=3"};

QStringList With(QStringList polls) { return kStartUp + polls; }

} // namespace

class TripTrackerTest : public QObject {
    Q_OBJECT

private slots:
    void endings_data()
    {
        QTest::addColumn<QStringList>("polls");
        QTest::addColumn<QStringList>("trips");
        const QStringList shutDown{"10000 IGN_OFF_WAIT ign=0", "15000 MOB_OFF", "15500 HARD_OFF_WAIT"};
        QTest::newRow("the computer shut down before the hard off: clean")
            << With(shutDown + QStringList{"20000 HARD_OFF_WAIT iout=0.25", "30500 IDLE out=0 iout=0"})
            << QStringList{"1000-30500 clean, ignition on"};
        QTest::newRow("idle is at or below the idle current")
            << With(shutDown + QStringList{"20000 HARD_OFF_WAIT iout=0.5", "30500 IDLE out=0 iout=0"})
            << QStringList{"1000-30500 clean, ignition on"};
        QTest::newRow("still drawing at the hard off: cut")
            << With(shutDown + QStringList{"30250 HARD_OFF_WAIT iout=0.6", "30500 IDLE out=0 iout=0"})
            << QStringList{"1000-30500 cut, ignition on"};
        QTest::newRow("ignition back before the shut-down pulse")
            << With({"10000 IGN_OFF_WAIT ign=0", "12000 RUNNING ign=1", "20000 IGN_OFF_WAIT ign=0", "25000 MOB_OFF",
                     "25500 HARD_OFF_WAIT iout=0.25", "40500 IDLE out=0 iout=0"})
            << QStringList{"1000-12000 ignition-back, ignition on", "12000-40500 clean, ignition back"};
        QTest::newRow("ignition back in the hard-off wait, output on again")
            << With(shutDown + QStringList{"20000 HARD_OFF_WAIT ign=1", "22000 OUT_ON"})
            << QStringList{"1000-22000 ignition-back, ignition on", "22000-22000 open, ignition back"};
        QTest::newRow("hard off with the ignition back: straight to IGN_WAIT")
            << With(shutDown + QStringList{"30000 HARD_OFF_WAIT ign=1", "30500 IGN_WAIT out=0 iout=0"})
            << QStringList{"1000-30500 ignition-back, ignition on", "30500-30500 open, ignition back"};
        QTest::newRow("module gone mid-trip, at the last moment read")
            << With({"5000 RUNNING", "5250 RUNNING c=0", "6000 RUNNING c=0"})
            << QStringList{"1000-5000 module-gone, ignition on"};
        QTest::newRow("back in a trip after it was gone")
            << With({"5000 RUNNING c=0", "6000 RUNNING c=1", "7000 IGN_OFF_WAIT ign=0"})
            << QStringList{"1000-4000 module-gone, ignition on", "6000-7000 open, found in a trip"};
        QTest::newRow("still running: open") << With({"5000 RUNNING"}) << QStringList{"1000-5000 open, ignition on"};
        QTest::newRow("LOW_VIN while running cuts")
            << With({"5000 RUNNING vin=6.4", "5500 LOW_VIN out=0 iout=0 vin=6.0"})
            << QStringList{"1000-5500 cut, ignition on"};
        QTest::newRow("LOW_VIN in the crank, before the output came on, is part of the trip")
            << QStringList{"0 IDLE",          "1000 IGN_WAIT ign=1 vin=12.4", "1500 IGN_WAIT vin=5.2",
                           "2000 LOW_VIN",    "3000 IGN_WAIT vin=14.2",       "5000 OUT_ON out=1 iout=0.25",
                           "6500 RUNNING iout=3"}
            << QStringList{"1000-6500 open, ignition on"};
        QTest::newRow("over-temperature: cut, a new trip when the output is back")
            << With({"5000 RUNNING iout=10", "5250 RUNNING out=0 iout=0", "9000 RUNNING",
                     "9250 RUNNING out=1 iout=3"})
            << QStringList{"1000-5250 cut, ignition on", "9250-9250 open, output on"};
        QTest::newRow("the ignition only blipped: clean")
            << QStringList{"0 IDLE", "1000 IGN_WAIT ign=1", "1500 IDLE ign=0"}
            << QStringList{"1000-1500 clean, ignition on"};
        QTest::newRow("found running at the first poll") << QStringList{"5000 RUNNING out=1 iout=3", "6000 RUNNING"}
                                                         << QStringList{"5000-6000 open, found in a trip"};
        QTest::newRow("a module restarted mid-trip ends it")
            << With({"5000 INIT out=0 iout=0 mode=255", "6000 IGN_WAIT mode=1"})
            << QStringList{"1000-5000 cut, ignition on", "6000-6000 open, ignition on"};
        QTest::newRow("Dumb mode keeps no trips")
            << QStringList{"0 DUMB_ON mode=0 out=1 iout=3", "1000 DUMB_ON ign=1", "2000 DUMB_ON ign=0"}
            << QStringList{};
    }
    void endings()
    {
        QFETCH(QStringList, polls);
        QFETCH(QStringList, trips);
        QCOMPARE(Trips(polls), trips);
    }

    // Energy by trapezoids of POut, the average VIn over the time RUNNING,
    // the crank window's lowest VIn, the peaks; worked out by hand.
    void figures()
    {
        TripTracker tracker(10'000, 0.5);
        std::optional<Trip> ended;
        for (const ModuleSample& s : PollScript({"0 IDLE vin=12.6",
                                                 "1000 IGN_WAIT ign=1 vin=12.4",
                                                 "2000 IGN_WAIT vin=7.6",
                                                 "3000 OUT_ON vin=14.0 out=1 iout=0.25",
                                                 "4000 RUNNING iout=3 temp=40",
                                                 "6000 RUNNING vin=14.4 iout=3.5 temp=45",
                                                 "12000 RUNNING vin=6.9 iout=3 temp=nan",
                                                 "13000 IGN_OFF_WAIT vin=12.5 ign=0",
                                                 "14000 HARD_OFF_WAIT iout=0.25",
                                                 "15000 IDLE out=0 iout=0"})) {
            const TripTracker::Change change = tracker.observe(s);
            if (change.ended)
                ended = change.ended;
        }
        QVERIFY(ended);
        QCOMPARE(ended->ending, kivo::TripEnd::Clean);
        QCOMPARE(ended->durationMs, 14'000);
        QCOMPARE(ended->crankMinVin, 7.6);               // the 6.9 V at 12 s is past the window
        QCOMPARE(ended->averageVin, 92'300.0 / 8'000.0); // (14.0+14.4)/2 for 2 s, (14.4+6.9)/2 for 6 s
        // 12 V times IOut: 1500 + 19500 + 78000 + 234000 + 36000 + 19500 + 1500 W ms
        QCOMPARE(ended->energyWh, 390'000.0 / 3'600'000.0);
        QCOMPARE(ended->peakIout, 3.5);
        QCOMPARE(ended->peakTemperature, 45.0);
    }

    // A wall clock set mid-trip (no real-time clock, then NTP) moves its
    // end's wall time, never its duration.
    void durationOnTheMonotonicClock()
    {
        TripTracker tracker(10'000, 0.5);
        std::optional<Trip> ended;
        for (const ModuleSample& s : PollScript({"0 IDLE wall=0", "1000 IGN_WAIT ign=1", "2000 IGN_WAIT wall=1755000000000",
                                                 "3000 IDLE ign=0"})) {
            const TripTracker::Change change = tracker.observe(s);
            if (change.ended)
                ended = change.ended;
        }
        QVERIFY(ended);
        QCOMPARE(ended->durationMs, 2000);
        QCOMPARE(ended->start.wallMs, 1000);
        QCOMPARE(ended->end.wallMs, 1'755'000'003'000);
    }

    void figuresOfATripFoundUnderWay()
    {
        TripTracker tracker(10'000, 0.5);
        Trips({"5000 RUNNING out=1 iout=3 temp=nan", "5250 RUNNING vin=5.0"}, tracker);
        const Trip* trip = tracker.open();
        QVERIFY(trip);
        QVERIFY(std::isnan(trip->crankMinVin)); // its crank was not seen
        QVERIFY(std::isnan(trip->peakTemperature));
        QCOMPARE(trip->averageVin, (12.6 + 5.0) / 2.0);
    }

    void resume_data()
    {
        QTest::addColumn<bool>("sameBoot");
        QTest::addColumn<QStringList>("polls");
        QTest::addColumn<QStringList>("trips");
        QTest::newRow("same boot, still in the trip: goes on")
            << true << QStringList{"20000 RUNNING out=1 iout=3", "21000 IGN_OFF_WAIT"}
            << QStringList{"1000-21000 open, resumed"};
        QTest::newRow("same boot, back at rest: gone at its last stored moment")
            << true << QStringList{"20000 IDLE"} << QStringList{"1000-9000 module-gone, resumed"};
        QTest::newRow("same boot, found a moment after start: goes on")
            << true << QStringList{"20000 IDLE c=0", "21000 RUNNING out=1 iout=3 c=1"}
            << QStringList{"1000-21000 open, resumed"};
        QTest::newRow("same boot, no module for the grace period")
            << true << QStringList{"20000 IDLE c=0", "29999 IDLE c=0", "30000 IDLE c=0"}
            << QStringList{"1000-9000 module-gone, resumed"};
        QTest::newRow("another boot, no module") << false << QStringList{"20000 IDLE c=0"}
                                                 << QStringList{"1000-9000 module-gone, resumed"};
        QTest::newRow("another boot: gone, and the trip found is a new one")
            << false << QStringList{"20000 RUNNING out=1 iout=3"}
            << QStringList{"1000-9000 module-gone, resumed", "20000-20000 open, found in a trip"};
    }
    void resume()
    {
        QFETCH(bool, sameBoot);
        QFETCH(QStringList, polls);
        QFETCH(QStringList, trips);
        Trip stored;
        stored.id = 7;
        stored.start = {1'700'000'001'000, 1000};
        stored.end = {1'700'000'009'000, 9000};
        stored.durationMs = 8000;
        TripTracker tracker(10'000, 0.5);
        tracker.resume(stored, sameBoot);
        QCOMPARE(Trips(polls, tracker), trips);
    }

    void resumedTripKeepsItsFigures()
    {
        Trip stored;
        stored.id = 7;
        stored.start = {1'700'000'001'000, 1000};
        stored.end = {1'700'000'009'000, 9000};
        stored.durationMs = 8000;
        stored.crankMinVin = 7.5;
        stored.averageVin = 14.0;
        stored.energyWh = 2.0;
        stored.peakIout = 4.0;
        stored.peakTemperature = 50.0;
        TripTracker tracker(10'000, 0.5);
        tracker.resume(stored, true);
        // The time kivod was away is in the duration, not in the sums.
        Trips({"20000 RUNNING out=1 iout=3 vin=12.0 temp=40", "28000 RUNNING vin=12.0"}, tracker);
        const Trip* trip = tracker.open();
        QVERIFY(trip);
        QCOMPARE(trip->id, 7);
        QCOMPARE(trip->durationMs, 27'000);
        QCOMPARE(trip->crankMinVin, 7.5);
        QCOMPARE(trip->averageVin, (14.0 * 8000 + 12.0 * 8000) / 16'000);
        QCOMPARE(trip->energyWh, 2.0 + 36.0 * 8000 / 3'600'000.0);
        QCOMPARE(trip->peakIout, 4.0);
        QCOMPARE(trip->peakTemperature, 50.0);
    }
};

QTEST_GUILESS_MAIN(TripTrackerTest)
#include "TripTrackerTest.moc"
