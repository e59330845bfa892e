// The notifications kivowatch shows for the module's alerts: the texts
// carry the reading and the limit.
#include "shell/AlertNotification.h"

#include <QTest>

namespace {

// A module with VIN_OFF 6.5 V and TEMP_LIMIT 95 °C.
ModuleReading Reading(double vIn, double temperature = 40.0, int state = 5)
{
    return {true, vIn, temperature, state, 6.5, 95.0};
}

} // namespace

class AlertNotificationTest : public QObject {
    Q_OBJECT

private slots:
    void textsCarryTheReadingAndTheLimit()
    {
        const auto battery = AlertNotification(ModuleAlert::BatteryLow, Reading(6.84));
        QCOMPARE(battery.summary, std::string("Kivo: battery low"));
        QCOMPARE(battery.body, std::string("Input 6.84 V, near the module's cut-off at 6.50 V (VIN_OFF)."));
        QCOMPARE(battery.urgency, platform::DesktopNotification::Urgency::Critical);

        const auto hot = AlertNotification(ModuleAlert::Overheating, Reading(13.8, 91.7));
        QCOMPARE(hot.body, std::string("Temperature 91\xb0" "C, the module switches its output off above 95\xb0" "C "
                                       "(TEMP_LIMIT)."));

        // A reconnection replaces the disconnection on the desktop.
        QCOMPARE(AlertNotification(ModuleAlert::Connected, {}).tag,
                 AlertNotification(ModuleAlert::Disconnected, {}).tag);
        QCOMPARE(AlertNotification(ModuleAlert::Disconnected, {}).summary, std::string("Kivo disconnected"));
    }
};

QTEST_GUILESS_MAIN(AlertNotificationTest)
#include "AlertNotificationTest.moc"
