// The events between polls: the module coming and going, transfers and
// restarts, state, mode, flag and ignition edges, the alert episodes and
// clock steps, each at its moment with its values, on hand-made polls.
#include "EventDetector.h"

#include "PollScript.h"

#include <QTest>

using kivo::Event;
using kivo::EventDetector;
using kivo::ModuleSample;

namespace {

// "kind detail@MS" for every event, in order.
QStringList Events(const QStringList& polls, const kivo::ModuleLimits& limits = {6.5, 95.0})
{
    EventDetector detector;
    QStringList texts;
    for (const ModuleSample& sample : PollScript(polls)) {
        for (const Event& e : detector.observe(sample, limits)) {
            QString text = kivo::eventKindName(e.kind);
            if (!e.detail.empty())
                text += " " + QString::fromStdString(e.detail);
            texts << text + "@" + QString::number(e.sample.at.monoMs);
        }
    }
    return texts;
}

} // namespace

class EventDetectorTest : public QObject {
    Q_OBJECT

private slots:
    void events_data()
    {
        QTest::addColumn<QStringList>("polls");
        QTest::addColumn<QStringList>("events");
        QTest::newRow("a module there at the start is back") << QStringList{"0 IDLE", "250 IDLE"}
                                                              << QStringList{"module-back@0"};
        QTest::newRow("none at the start: nothing gone") << QStringList{"0 IDLE c=0", "250 IDLE c=0"} << QStringList{};
        QTest::newRow("gone at the last moment read, back when read again")
            << QStringList{"0 IDLE", "250 IDLE", "500 IDLE c=0", "750 IDLE c=0", "1000 RUNNING c=1"}
            << QStringList{"module-back@0", "module-gone@250", "module-back@1000"};
        QTest::newRow("state transitions, none across an absence")
            << QStringList{"0 IDLE", "250 IGN_WAIT", "500 OUT_ON", "750 OUT_ON c=0", "1000 RUNNING c=1"}
            << QStringList{"module-back@0", "state IDLE -> IGN_WAIT@250", "state IGN_WAIT -> OUT_ON@500",
                           "module-gone@500", "module-back@1000"};
        QTest::newRow("ignition edges from IGN_GOOD")
            << QStringList{"0 IDLE", "250 IDLE ign=1", "500 IGN_WAIT", "750 IGN_WAIT ign=0"}
            << QStringList{"module-back@0", "ignition-on@250", "state IDLE -> IGN_WAIT@500", "ignition-off@750"};
        QTest::newRow("mode changes between known modes only")
            << QStringList{"0 INIT mode=255", "250 IDLE mode=1", "500 INIT mode=255", "750 IDLE mode=1",
                           "1000 DUMB_ON mode=0"}
            << QStringList{"module-back@0", "state INIT -> IDLE@250", "state IDLE -> INIT@500", "state INIT -> IDLE@750",
                           "state IDLE -> DUMB_ON@1000", "mode Automotive -> Dumb@1000"};
        QTest::newRow("edges of the protection, fault and LED lines only")
            << QStringList{"0 RUNNING in=000f", "250 RUNNING in=000c", "500 RUNNING in=100c", "750 RUNNING in=1007"}
            << QStringList{"module-back@0", "flag Protection ok off@250", "flag nProtection fault off@250",
                           "flag Protection ok on@750", "flag nProtection fault on@750",
                           "flag nShort LED off@750"};
        QTest::newRow("transfers and a restart through the connection state")
            << QStringList{"0 IDLE", "250 IDLE c=2", "500 IDLE c=3", "750 IDLE c=1", "1000 IDLE c=4", "1250 INIT c=1"}
            << QStringList{"module-back@0",        "transfer load begins@250", "transfer load ends@500",
                           "transfer save begins@500", "transfer save ends@750", "restart restarting@1000",
                           "state IDLE -> INIT@1250"};
        QTest::newRow("alert episodes with kivowatch's thresholds")
            << QStringList{"0 RUNNING vin=14", "250 RUNNING vin=6.9", "500 RUNNING vin=7.1", "750 RUNNING vin=6.9",
                           "1000 RUNNING temp=90.5", "1250 LOW_VIN vin=6.0"}
            << QStringList{"module-back@0",
                           "low-battery VIn 6.90 V, VIN_OFF 6.50 V@250",
                           "hot 90.5 \u00b0C, TEMP_LIMIT 95 \u00b0C@1000",
                           "state RUNNING -> LOW_VIN@1250",
                           "low-vin output off at VIn 6.00 V@1250"};
        QTest::newRow("clock steps both ways, a drift is none")
            << QStringList{"0 IDLE wall=0", "250 IDLE wall=1755000000000", "500 IDLE wall=1755000001900",
                           "750 IDLE wall=1754999998000"}
            << QStringList{"module-back@0", "clock-step +1755000000.0 s@250", "clock-step -3.9 s@750"};
        QTest::newRow("a clock step while the module is away")
            << QStringList{"0 IDLE c=0 wall=0", "250 IDLE c=0 wall=60000"} << QStringList{"clock-step +60.0 s@250"};
    }
    void events()
    {
        QFETCH(QStringList, polls);
        QFETCH(QStringList, events);
        QCOMPARE(Events(polls), events);
    }

    void unknownLimitsRaiseNoAlert()
    {
        QCOMPARE(Events({"0 RUNNING vin=14", "250 RUNNING vin=3 temp=120"}, {}), QStringList{"module-back@0"});
    }

    // Each event carries the module's values at its moment; gone, the last read.
    void eventsCarryTheirValues()
    {
        EventDetector detector;
        const std::vector<ModuleSample> polls =
            PollScript({"0 RUNNING vin=14.1 iout=3 out=1", "250 IGN_OFF_WAIT vin=12.7", "500 IGN_OFF_WAIT c=0 vin=0"});
        detector.observe(polls[0], {});
        const std::vector<Event> state = detector.observe(polls[1], {});
        QCOMPARE(state.size(), std::size_t(1));
        QCOMPARE(state[0].sample.vin, 12.7);
        QCOMPARE(state[0].sample.state, 6);
        const std::vector<Event> gone = detector.observe(polls[2], {});
        QCOMPARE(gone.size(), std::size_t(1));
        QCOMPARE(gone[0].sample.vin, 12.7);
        QCOMPARE(gone[0].sample.iout, 3.0);
        // As read then: readers take connection 0 for "no readings".
        QCOMPARE(gone[0].sample.connection, 1);
        QCOMPARE(gone[0].sample.at.monoMs, 250);
    }
};

QTEST_GUILESS_MAIN(EventDetectorTest)
#include "EventDetectorTest.moc"
