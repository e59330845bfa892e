// Which alerts a run of watch ticks raises: one per episode, none for what
// holds at start-up, none for a value wobbling at its edge.
#include "ModuleAlerts.h"

#include <QTest>

#include <cmath>

namespace {

// A module with VIN_OFF 6.5 V and TEMP_LIMIT 95 °C: battery low below 7.0 V
// (over at 7.3 V), hot from 90 °C (over below 88 °C).
ModuleReading Reading(double vIn, double temperature = 40.0, int state = 5)
{
    return {true, vIn, temperature, state, 6.5, 95.0};
}
const ModuleReading kUnplugged{};

QString Name(ModuleAlert alert)
{
    switch (alert) {
    case ModuleAlert::Disconnected:
        return "disconnected";
    case ModuleAlert::Connected:
        return "connected";
    case ModuleAlert::BatteryLow:
        return "battery low";
    case ModuleAlert::Overheating:
        return "hot";
    case ModuleAlert::LowVin:
        return "low vin";
    }
    return {};
}

// The alerts of each tick, ticks joined by "|", alerts within one by ",".
QString Run(const QList<ModuleReading>& ticks)
{
    ModuleAlerts alerts;
    QStringList perTick;
    for (const ModuleReading& reading : ticks) {
        QStringList names;
        for (ModuleAlert alert : alerts.Update(reading))
            names << Name(alert);
        perTick << names.join(",");
    }
    return perTick.join("|");
}

} // namespace

Q_DECLARE_METATYPE(ModuleReading)

class ModuleAlertsTest : public QObject {
    Q_OBJECT

private slots:
    void episodes_data()
    {
        QTest::addColumn<QList<ModuleReading>>("ticks");
        QTest::addColumn<QString>("expected");
        QTest::newRow("unplug and replug")
            << QList<ModuleReading>{Reading(13.8), kUnplugged, kUnplugged, Reading(13.8)}
            << "|disconnected||connected";
        QTest::newRow("module arriving after start-up") << QList<ModuleReading>{kUnplugged, Reading(13.8)}
                                                        << "|connected";
        QTest::newRow("battery low once, wobbling at the edge raises nothing new")
            << QList<ModuleReading>{Reading(12.0), Reading(6.9), Reading(7.1), Reading(6.95), Reading(7.2)}
            << "|battery low|||";
        QTest::newRow("battery low again after it clearly recovered")
            << QList<ModuleReading>{Reading(12.0), Reading(6.9), Reading(7.3), Reading(6.9)} << "|battery low||battery low";
        QTest::newRow("too hot once within 5 degrees of the limit, again after cooling")
            << QList<ModuleReading>{Reading(13.8, 60), Reading(13.8, 90), Reading(13.8, 89), Reading(13.8, 90.5),
                                    Reading(13.8, 87.9), Reading(13.8, 91)}
            << "|hot||||hot";
        QTest::newRow("no temperature reading is not hot")
            << QList<ModuleReading>{Reading(13.8, 60), Reading(13.8, 1000.0)} << "|";
        QTest::newRow("LOW_VIN state once per stay")
            << QList<ModuleReading>{Reading(13.8), Reading(6.0, 40, 9), Reading(6.0, 40, 9), Reading(13.8, 40, 1),
                                    Reading(6.0, 40, 9)}
            << "|battery low,low vin|||battery low,low vin";
        QTest::newRow("what holds at start-up raises nothing")
            << QList<ModuleReading>{Reading(6.0, 92, 9), Reading(6.0, 92, 9)} << "|";
        QTest::newRow("an unplugged module's zero readings are no low battery")
            << QList<ModuleReading>{Reading(13.8), kUnplugged} << "|disconnected";
        QTest::newRow("a low battery that lasts through a replug is one episode")
            << QList<ModuleReading>{Reading(13.8), Reading(6.8), kUnplugged, Reading(6.8)}
            << "|battery low|disconnected|connected";
        QTest::newRow("unknown limits raise nothing")
            << QList<ModuleReading>{{true, 13.8, 40, 5, NAN, NAN}, {true, 0.5, 500, 5, NAN, NAN}} << "|";
    }

    void episodes()
    {
        QFETCH(QList<ModuleReading>, ticks);
        QFETCH(QString, expected);
        QCOMPARE(Run(ticks), expected);
    }
};

QTEST_GUILESS_MAIN(ModuleAlertsTest)
#include "ModuleAlertsTest.moc"
