// Which hook an event runs, the time a hook is told, and how its environment
// is made from kivod's: each name once, ours over any stale one, systemd's
// messages to kivod left out, a trip's figures empty but for a trip-end.
#include "HookEnvironment.h"

#include <QTest>

using namespace kivo;

Q_DECLARE_METATYPE(kivo::EventKind)

class HookEnvironmentTest : public QObject {
    Q_OBJECT

private slots:
    void kinds_data()
    {
        QTest::addColumn<EventKind>("kind");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("hook"); // empty: none
        QTest::newRow("ignition-off") << EventKind::IgnitionOff << "" << "ignition-off";
        QTest::newRow("ignition-on") << EventKind::IgnitionOn << "" << "ignition-on";
        QTest::newRow("low-battery") << EventKind::LowBattery << "VIn 11.90 V, VIN_OFF 11.50 V" << "low-battery";
        QTest::newRow("hot") << EventKind::Hot << "" << "hot";
        QTest::newRow("module-gone") << EventKind::ModuleGone << "" << "module-gone";
        QTest::newRow("module-back") << EventKind::ModuleBack << "" << "module-back";
        QTest::newRow("trip-end") << EventKind::TripEnd << "clean" << "trip-end";
        QTest::newRow("state: the new one") << EventKind::State << "IDLE -> IGN_WAIT" << "state=IGN_WAIT";
        QTest::newRow("trip-start") << EventKind::TripStart << "ignition on" << "";
        QTest::newRow("mode") << EventKind::Mode << "Automotive -> Dumb" << "";
        QTest::newRow("low-vin") << EventKind::LowVin << "" << "";
        QTest::newRow("recorder-start") << EventKind::RecorderStart << "" << "";
    }

    void kinds()
    {
        QFETCH(EventKind, kind);
        QFETCH(QString, detail);
        QFETCH(QString, hook);
        Event event;
        event.kind = kind;
        event.detail = detail.toStdString();
        QCOMPARE(QString::fromStdString(hookKind(event).value_or("")), hook);
    }

    void times_data()
    {
        QTest::addColumn<qint64>("wallMs");
        QTest::addColumn<QString>("text");
        QTest::newRow("epoch") << 0LL << "1970-01-01T00:00:00.000Z";
        QTest::newRow("milliseconds") << 1797579512125LL << "2026-12-18T07:38:32.125Z";
        QTest::newRow("leap day") << 1709164799999LL << "2024-02-28T23:59:59.999Z";
        QTest::newRow("before the epoch") << -1LL << "1969-12-31T23:59:59.999Z";
    }

    void times()
    {
        QFETCH(qint64, wallMs);
        QFETCH(QString, text);
        QCOMPARE(QString::fromStdString(utcIsoTime(wallMs)), text);
    }

    void parentEnvironment_data()
    {
        QTest::addColumn<bool>("trip");
        QTest::newRow("event") << false;
        QTest::newRow("trip-end") << true;
    }

    void parentEnvironment()
    {
        QFETCH(bool, trip);
        const char* parent[] = {"PATH=/usr/bin", "KIVO_DEVICE=sim", "KIVO_EVENT=stale", "KIVO_TRIP_ID=stale",
                                "NOTIFY_SOCKET=/run/systemd/notify", "WATCHDOG_USEC=30000000", "WATCHDOG_PID=1",
                                "KIVO_EVENTS=other", "EMPTY=", nullptr};
        HookCall call;
        call.kind = "trip-end";
        if (trip)
            call.trip = Trip{};
        QStringList names;
        QStringList kept;
        QStringList ofTrip;
        for (const std::string& entry : hookEnvironment(call, parent)) {
            const QString text = QString::fromStdString(entry);
            names << text.section('=', 0, 0);
            if (!text.startsWith("KIVO_") || text.startsWith("KIVO_DEVICE") || text.startsWith("KIVO_EVENTS"))
                kept << text;
            if (text.startsWith("KIVO_TRIP_") && !text.endsWith('='))
                ofTrip << text;
        }
        QCOMPARE(kept, (QStringList{"PATH=/usr/bin", "KIVO_DEVICE=sim", "KIVO_EVENTS=other", "EMPTY="}));
        QCOMPARE(names.removeDuplicates(), 0);
        QVERIFY(names.contains("KIVO_EVENT"));
        // Set for every kind, empty but for a trip-end.
        QCOMPARE(names.filter("KIVO_TRIP_").size(), 10);
        QCOMPARE(ofTrip.contains("KIVO_TRIP_ENDING=open"), trip);
        QCOMPARE(ofTrip.isEmpty(), !trip);
    }
};

QTEST_APPLESS_MAIN(HookEnvironmentTest)
#include "HookEnvironmentTest.moc"
