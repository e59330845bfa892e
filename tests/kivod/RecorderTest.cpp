// The recorder as its sink sees it: a sample every interval while the
// module is there, the events and trips of each poll in order, the trip
// rows' updates, a resumed trip, a restart and the stop.
#include "Recorder.h"

#include "PollScript.h"
#include "RecordingSink.h"

#include <QTest>

using kivo::ModuleSample;
using kivo::Recorder;
using kivo::RecorderSettings;

namespace {

const kivo::ModuleLimits kLimits{6.5, 95.0};

void Play(Recorder& recorder, const QStringList& polls)
{
    for (const ModuleSample& sample : PollScript(polls))
        recorder.poll(sample, kLimits);
}

QList<qint64> SampleTimes(const RecordingSink& sink)
{
    QList<qint64> times;
    for (const ModuleSample& s : sink.samples)
        times << s.at.monoMs;
    return times;
}

QStringList Every(int fromMs, int toMs, int stepMs, const QString& rest = "IDLE")
{
    QStringList polls;
    for (int ms = fromMs; ms <= toMs; ms += stepMs)
        polls << QString("%1 %2").arg(ms).arg(rest);
    return polls;
}

} // namespace

class RecorderTest : public QObject {
    Q_OBJECT

private slots:
    void samples_data()
    {
        QTest::addColumn<QStringList>("polls");
        QTest::addColumn<QList<qint64>>("times");
        QTest::newRow("one a second from 250 ms polls") << Every(0, 3000, 250) << QList<qint64>{0, 1000, 2000, 3000};
        QTest::newRow("late polls do not shift the grid")
            << QStringList{"0 IDLE", "260 IDLE", "1010 IDLE", "1270 IDLE", "2005 IDLE", "2990 IDLE", "3001 IDLE"}
            << QList<qint64>{0, 1010, 2005, 3001};
        QTest::newRow("a stalled poll takes one, then the grid starts again")
            << QStringList{"0 IDLE", "5500 IDLE", "6000 IDLE", "6500 IDLE"} << QList<qint64>{0, 5500, 6500};
        QTest::newRow("nothing while away; at once when back")
            << QStringList{"0 IDLE", "250 IDLE c=0", "1000 IDLE c=0", "1250 IDLE c=1", "2000 IDLE", "2250 IDLE"}
            << QList<qint64>{0, 1250, 2250};
        QTest::newRow("each new crank low between samples")
            << QStringList{"0 IDLE", "250 IGN_WAIT ign=1 vin=12.4", "500 IGN_WAIT ign=1 vin=9.1",
                           "750 IGN_WAIT ign=1 vin=7.8", "1000 IGN_WAIT ign=1 vin=8.5", "1250 IGN_WAIT ign=1 vin=7.9",
                           "1500 OUT_ON ign=1 out=1 vin=14.2", "2000 RUNNING ign=1 out=1 vin=14.2"}
            << QList<qint64>{0, 250, 500, 750, 1000, 2000};
        QTest::newRow("no crank low without a trip")
            << QStringList{"0 IDLE", "250 IDLE vin=7.8", "500 IDLE vin=7.5", "1000 IDLE"} << QList<qint64>{0, 1000};
        QTest::newRow("nothing from a restarting module")
            << QStringList{"0 IDLE", "1000 IDLE c=4", "2000 IDLE c=4", "2250 INIT c=1"} << QList<qint64>{0, 2250};
    }
    void samples()
    {
        QFETCH(QStringList, polls);
        QFETCH(QList<qint64>, times);
        RecordingSink sink;
        Recorder recorder(RecorderSettings{}, sink);
        Play(recorder, polls);
        QCOMPARE(SampleTimes(sink), times);
    }

    void longerInterval()
    {
        RecordingSink sink;
        Recorder recorder(RecorderSettings{5000, 10'000, 0.5}, sink);
        Play(recorder, Every(0, 12'000, 250));
        QCOMPARE(SampleTimes(sink), (QList<qint64>{0, 5000, 10'000}));
    }

    // The recorder's own start first, then the module, then what the poll
    // changed, the trip's end before the next one's start.
    void recordsInOrder()
    {
        RecordingSink sink;
        Recorder recorder(RecorderSettings{}, sink);
        Play(recorder, {"0 IDLE", "250 IGN_WAIT ign=1", "500 OUT_ON out=1 iout=0.25", "750 RUNNING iout=3",
                        "1000 IGN_OFF_WAIT ign=0", "1250 RUNNING ign=1"});
        recorder.stop({1'700'000'001'400, 1400});
        QCOMPARE(sink.events.front().kind, kivo::EventKind::RecorderStart);
        QCOMPARE(sink.eventTexts(),
                 (QStringList{"module-back@0", "ignition-on@250", "state IDLE -> IGN_WAIT@250",
                              "trip-start ignition on@250", "state IGN_WAIT -> OUT_ON@500",
                              "state OUT_ON -> RUNNING@750", "ignition-off@1000", "state RUNNING -> IGN_OFF_WAIT@1000",
                              "ignition-on@1250", "state IGN_OFF_WAIT -> RUNNING@1250", "trip-end ignition-back@1250",
                              "trip-start ignition back@1250", "recorder-stop@1400"}));
        QCOMPARE(sink.tripTexts(), (QStringList{"250-1250 ignition-back", "1250-1250 open"}));
    }

    // Stored when it opens, with each sample while open, and when it ends.
    void tripRowUpdates()
    {
        RecordingSink sink;
        Recorder recorder(RecorderSettings{}, sink);
        Play(recorder, QStringList{"0 IDLE", "250 IGN_WAIT ign=1"} + Every(500, 2750, 250, "RUNNING out=1 iout=3") +
                           QStringList{"3000 IDLE out=0 iout=0 ign=0", "3250 IDLE"});
        QStringList updates;
        for (const kivo::Trip& trip : sink.updates)
            updates << QString("%1@%2 %3").arg(trip.id).arg(trip.end.monoMs).arg(kivo::tripEndName(trip.ending));
        QCOMPARE(updates, (QStringList{"1@250 open", "1@1000 open", "1@2000 open", "1@3000 cut"}));
        QCOMPARE(sink.trips.at(1).durationMs, 2750);
    }

    void restartMidTrip()
    {
        RecordingSink sink;
        Recorder recorder(RecorderSettings{}, sink);
        Play(recorder, {"0 RUNNING out=1 iout=3", "250 RUNNING c=4", "1000 RUNNING c=4", "1250 INIT c=1 out=0 iout=0",
                        "2250 IGN_WAIT"});
        QCOMPARE(sink.eventTexts(),
                 (QStringList{"module-back@0", "trip-start found in a trip@0", "restart restarting@250",
                              "state RUNNING -> INIT@1250", "trip-end cut@1250", "state INIT -> IGN_WAIT@2250",
                              "trip-start ignition on@2250"}));
    }

    void resumedTrip_data()
    {
        QTest::addColumn<bool>("sameBoot");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QStringList>("trips");
        QTest::newRow("same boot, still running")
            << true << QStringList{"module-back@20000", "state RUNNING -> IGN_OFF_WAIT@21000"}
            << QStringList{"1000-21000 open"};
        QTest::newRow("another boot")
            << false
            << QStringList{"module-back@20000", "trip-end module-gone@9000", "trip-start found in a trip@20000",
                           "state RUNNING -> IGN_OFF_WAIT@21000"}
            << QStringList{"1000-9000 module-gone", "20000-21000 open"};
    }
    void resumedTrip()
    {
        QFETCH(bool, sameBoot);
        QFETCH(QStringList, events);
        QFETCH(QStringList, trips);
        RecordingSink sink;
        kivo::Trip stored;
        stored.start = {1'700'000'001'000, 1000};
        stored.end = {1'700'000'009'000, 9000};
        stored.durationMs = 8000;
        sink.updateTrip(stored);
        sink.updates.clear();
        Recorder recorder(RecorderSettings{}, sink);
        recorder.resume(stored, sameBoot);
        Play(recorder, {"20000 RUNNING out=1 iout=3", "21000 IGN_OFF_WAIT ign=0"});
        QCOMPARE(sink.eventTexts(), events);
        QCOMPARE(sink.tripTexts(), trips);
    }

    void stopKeepsTheOpenTrip()
    {
        RecordingSink sink;
        Recorder recorder(RecorderSettings{}, sink);
        Play(recorder, {"0 IDLE", "250 IGN_WAIT ign=1", "500 IGN_WAIT vin=12.2"});
        recorder.stop({1'700'000'000'600, 600});
        QCOMPARE(sink.events.back().kind, kivo::EventKind::RecorderStop);
        QCOMPARE(sink.events.back().sample.at.monoMs, 600);
        QCOMPARE(sink.events.back().sample.vin, 12.2);
        QCOMPARE(sink.updates.back().ending, kivo::TripEnd::Open);
        QCOMPARE(sink.updates.back().end.monoMs, 500);
    }
};

QTEST_GUILESS_MAIN(RecorderTest)
#include "RecorderTest.moc"
