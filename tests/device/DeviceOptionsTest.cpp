// KIVO_DEVICE texts: what each names, and for a text that is refused, the
// one reason the warning gives (a value out of range with its range).
#include "engine/DeviceOptions.h"

#include <QtTest>

using kivo::DeviceOptions;

// Checks DeviceOptions::parse from two tables, one of texts it takes and one of texts it turns
// down. Qt Test runs each `_data` slot first, then calls the slot of the same name once per row,
// where QFETCH looks the columns up by name and type. Accepted rows compare the back end and both
// sim values; refused rows compare the whole error text, so any change of wording in the parser
// must be matched here.
class DeviceOptionsTest : public QObject {
    Q_OBJECT

private slots:
    void accepted_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("backend");
        QTest::addColumn<double>("volts");
        QTest::addColumn<double>("amps");
        // A default-constructed QByteArray is null, which accepted() turns into a nullptr
        // argument. 13.8 and 3.0 are the values expected wherever a text sets no vin or load.
        QTest::newRow("unset") << QByteArray() << int(DeviceOptions::Backend::Default) << 13.8 << 3.0;
        QTest::newRow("sim") << QByteArray("sim") << int(DeviceOptions::Backend::Sim) << 13.8 << 3.0;
        QTest::newRow("lowest vin") << QByteArray("sim:vin=6") << int(DeviceOptions::Backend::Sim) << 6.0 << 3.0;
        // Both limits are inclusive: 36 volts and 0 amperes must pass.
        QTest::newRow("highest vin, no load") << QByteArray("sim:vin=36,load=0") << int(DeviceOptions::Backend::Sim) << 36.0 << 0.0;
        QTest::newRow("socket") << QByteArray("socket:/run/x.sock") << int(DeviceOptions::Backend::Socket) << 13.8 << 3.0;
    }
    void accepted() {
        QFETCH(QByteArray, text);
        QFETCH(int, backend);
        QFETCH(double, volts);
        QFETCH(double, amps);
        std::string error;
        // constData() of a null QByteArray points to an empty string, so nullptr has to be passed
        // explicitly.
        const std::optional<DeviceOptions> options = DeviceOptions::parse(text.isNull() ? nullptr : text.constData(), error);
        QVERIFY2(options, error.c_str());
        QCOMPARE(int(options->backend), backend);
        QCOMPARE(options->sim.sourceVolts, volts);
        QCOMPARE(options->sim.loadAmps, amps);
    }

    void refused_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("error");
        QTest::newRow("no back end") << QByteArray("serial") << QByteArray("is not a back end this build offers");
        QTest::newRow("unknown option") << QByteArray("sim:turbo") << QByteArray("\"turbo\" is not an option of sim");
        QTest::newRow("vin too high") << QByteArray("sim:vin=99") << QByteArray("vin=99 is out of range (6 to 36 volts)");
        QTest::newRow("vin too low") << QByteArray("sim:steady,vin=5.9") << QByteArray("vin=5.9 is out of range (6 to 36 volts)");
        QTest::newRow("load too high") << QByteArray("sim:load=41") << QByteArray("load=41 is out of range (0 to 40 amperes)");
        // NaN compares false with both limits, so a check such as `v < 6 || v > 36` would let it
        // through.
        QTest::newRow("vin nan") << QByteArray("sim:vin=nan") << QByteArray("vin=nan is out of range (6 to 36 volts)");
        QTest::newRow("vin -nan") << QByteArray("sim:vin=-nan") << QByteArray("vin=-nan is out of range (6 to 36 volts)");
        QTest::newRow("vin inf") << QByteArray("sim:vin=inf") << QByteArray("vin=inf is out of range (6 to 36 volts)");
        QTest::newRow("load nan") << QByteArray("sim:load=NaN") << QByteArray("load=NaN is out of range (0 to 40 amperes)");
        QTest::newRow("load infinity") << QByteArray("sim:load=infinity") << QByteArray("load=infinity is out of range (0 to 40 amperes)");
        QTest::newRow("vin no number") << QByteArray("sim:vin=abc") << QByteArray("vin=abc is not a number");
        QTest::newRow("vin empty") << QByteArray("sim:vin=") << QByteArray("vin= is not a number");
        QTest::newRow("steady with a scenario") << QByteArray("sim:steady,scenario=x")
                                                << QByteArray("steady and scenario= exclude each other");
    }
    void refused() {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, error);
        std::string said;
        QVERIFY(!DeviceOptions::parse(text.constData(), said));
        // A reason starting with "is not" continues the sentence after a space, as in
        // `KIVO_DEVICE="serial" is not a back end...`; others follow a colon, as in
        // `KIVO_DEVICE="sim:vin=99": vin=99 is out of range...`.
        const QByteArray expected = "KIVO_DEVICE=\"" + text + "\"" + (error.startsWith("is not") ? " " : ": ") + error;
        QCOMPARE(QByteArray::fromStdString(said), expected);
    }
};

QTEST_GUILESS_MAIN(DeviceOptionsTest)
#include "DeviceOptionsTest.moc"
