// The library's contract as the programs see it, through kivolib.h, with the
// simulated module on the driven clock (kivosim.h). With KIVO_CONTRACT_SERVICE
// naming the kivosim program, the same contract runs over the socket back
// end: each simulated module is then a service of its own, started per test.
// With KIVO_TEST_HIDRAW_LOOPBACK set, the module sits behind the usb back end.
#include "kivo/kivolib.h"
#include "kivo/kivosim.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QtTest>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

namespace {

constexpr int kRefreshMs = 400;
constexpr int kStepMs = 20;
constexpr int kBoundMs = 15'000;

int connection() { return isKIVOConnected(); }
int loadState() { return getKIVOLoadingSettingsState(); }
int saveState() { return getKIVOSaveSettingsState(); }

QString servicePath() { return qEnvironmentVariable("XDG_RUNTIME_DIR") + "/kivo/module.sock"; }

bool socketAnswers(const QString& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    std::memcpy(address.sun_path, name.constData(), std::min<std::size_t>(name.size(), sizeof(address.sun_path) - 1));
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool answered = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    close(fd);
    return answered;
}

// The service playing the simulated module a sim: text names, on the default
// socket; false when kivosim refuses the options.
bool startService(QProcess& service, const QByteArray& device, bool drivenClock) {
    QStringList arguments{"--socket", servicePath()};
    if (drivenClock) arguments << "--driven-clock";
    const QByteArray options = device.startsWith("sim:") ? device.mid(4) : QByteArray();
    for (const QByteArray& option : options.split(',')) {
        if (option.isEmpty()) continue;
        const qsizetype equals = option.indexOf('=');
        arguments << "--" + QString::fromLatin1(equals < 0 ? option : option.left(equals));
        if (equals >= 0) arguments << QString::fromLatin1(option.mid(equals + 1));
    }
    QDir().mkpath(QFileInfo(servicePath()).path());
    service.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    service.start(qEnvironmentVariable("KIVO_CONTRACT_SERVICE"), arguments);
    QElapsedTimer waited;
    waited.start();
    while (!socketAnswers(servicePath())) {
        if (service.waitForFinished(20) || waited.elapsed() > 5000) return false;
    }
    return true;
}

QProcess* service() {
    static QProcess process;
    return &process;
}

bool overSocket() { return qEnvironmentVariableIsSet("KIVO_CONTRACT_SERVICE"); }

void stopService() {
    if (service()->state() == QProcess::NotRunning) return;
    service()->terminate();
    service()->waitForFinished(5000);
}

// Opens the library on device; over the socket a simulated module becomes a
// service on the default socket, which the library then finds by itself.
// Nothing named is nothing started.
bool openDevice(const char* device, bool drivenClock = true) {
    const QByteArray text(device);
    kivoSimUseDrivenClock(drivenClock);
    const bool simulated = text == "sim" || text.startsWith("sim:");
    if (overSocket() && simulated && startService(*service(), text, drivenClock)) {
        qputenv("KIVO_DEVICE", "");
    } else {
        qputenv("KIVO_DEVICE", device);
    }
    const bool opened = kivoOpenDeviceHandler(drivenClock ? kRefreshMs : 20);
    kivoSimAdvance(0);
    return opened;
}

int indexOf(const char* name) {
    char buffer[KIVO_NAME_SIZE];
    for (int index = 0; index < getKIVOMaxVariableCnt(); ++index) {
        if (getKIVOVariableData(index, buffer, nullptr, nullptr, nullptr) && std::strcmp(buffer, name) == 0) {
            return index;
        }
    }
    return -1;
}

int firstGap() {
    for (int index = 0; index < getKIVOMaxVariableCnt(); ++index) {
        if (!getKIVOVariableData(index, nullptr, nullptr, nullptr, nullptr)) return index;
    }
    return -1;
}

QByteArray valueOf(int index) {
    char buffer[KIVO_VALUE_SIZE];
    return getKIVOVariableData(index, nullptr, buffer, nullptr, nullptr) ? QByteArray(buffer) : QByteArray();
}

QByteArray valueOf(const char* name) { return valueOf(indexOf(name)); }

QString settingsFolder() { return qEnvironmentVariable("XDG_CONFIG_HOME") + "/kivo"; }
QString settingsPath() { return settingsFolder() + "/settings.ini"; }

// A settings file holding the PC copy, with some values replaced.
QByteArray settingsText(const QMap<QByteArray, QByteArray>& replaced = {}) {
    QByteArray text = "[parameters]\n";
    char name[KIVO_NAME_SIZE];
    char value[KIVO_VALUE_SIZE];
    for (int index = 0; index < getKIVOMaxVariableCnt(); ++index) {
        if (getKIVOVariableData(index, name, value, nullptr, nullptr)) {
            text += QByteArray(name) + '=' + replaced.value(name, value) + '\n';
        }
    }
    return text;
}

bool writeSettings(const QByteArray& text) {
    QDir().mkpath(settingsFolder());
    QFile file(settingsPath());
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

QByteArray readSettings() {
    QFile file(settingsPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct TransferRun {
    int connectionAtStart = -1;
    std::vector<int> progress;  // the state byte at each step while running
    int finalState = -1;
    int elapsedMs = 0;
    bool ended = false;
};

// Follows a transfer the way the configuration program does: while the
// connection state shows it, read the progress; then the final state.
TransferRun followTransfer(bool load) {
    const int running = load ? KIVO_LOADING : KIVO_SAVING;
    TransferRun run;
    run.connectionAtStart = connection();
    while (connection() == running && run.elapsedMs < kBoundMs) {
        run.progress.push_back(load ? loadState() : saveState());
        kivoSimAdvance(kStepMs);
        run.elapsedMs += kStepMs;
    }
    run.ended = connection() != running;
    run.finalState = load ? loadState() : saveState();
    return run;
}

TransferRun runTransfer(bool load, bool file) {
    if (load) startKIVOLoadingSettings(file, 0);
    else startKIVOSaveSettings(file);
    return followTransfer(load);
}

// (connection state, mode) pairs every 100 ms until connected with a known
// mode, consecutive repeats dropped.
std::vector<std::pair<int, int>> followRestart() {
    std::vector<std::pair<int, int>> seen;
    for (int elapsed = 0; elapsed < kBoundMs; elapsed += 100) {
        kivoSimAdvance(100);
        const std::pair<int, int> now{connection(), getKIVOMode()};
        if (seen.empty() || seen.back() != now) seen.push_back(now);
        if (now.first == KIVO_CONNECTED && now.second != KIVO_MODE_UNKNOWN) break;
    }
    return seen;
}

volatile double sink;

void pollTickGetters() {
    double sum = connection() + getKIVOMode() + getKIVOVerMajor() + getKIVOVerMinor();
    sum += getKIVOVIn() + getKIVOIIn() + getKIVOVOut() + getKIVOIOut() + getKIVOTemperature() + getKIVOVIgnition() +
           getKIVOPOut() + getKIVOVThump();
    for (int i = 0; i < 10; ++i) sum += getKIVOTimer(i);
    for (int i = 30; i >= 0; --i) sum += getKIVODbgByte(i);
    sum += getKIVOStateMachine() + getKIVOInputFlags() + getKIVOOutputFlags() + loadState();
    sink = sum;
}

enum Scenario {
    BeforeOpen,
    NoneBackEnd,
    AfterClose,
    Unplugged,
    FileMissing,
    FileMalformed,
    FileOutOfRange,
    FileUnwritable,
    ModuleRefuses,
    Busy,
    ReservedArgument,
    UnpluggedMidway,
    DuringRestart
};

}  // namespace

class DeviceContractTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        kivoSimUseDrivenClock(true);
        kivoSimUseHidrawLoopback(qEnvironmentVariableIsSet("KIVO_TEST_HIDRAW_LOOPBACK"));
        QDir(settingsFolder()).removeRecursively();
        QFile::remove(settingsFolder());
    }
    void cleanup() {
        kivoCloseDeviceHandler();
        stopService();
    }

    void noModuleValues_data() {
        QTest::addColumn<int>("scenario");
        QTest::newRow("before open") << int(BeforeOpen);
        QTest::newRow("none back end") << int(NoneBackEnd);
        QTest::newRow("after close") << int(AfterClose);
        QTest::newRow("unplugged") << int(Unplugged);
    }
    void noModuleValues() {
        QFETCH(int, scenario);
        if (scenario == NoneBackEnd) {
            QVERIFY(openDevice("none"));
            kivoSimAdvance(2000);
        } else if (scenario == AfterClose || scenario == Unplugged) {
            QVERIFY(openDevice("sim:steady"));
            QCOMPARE(connection(), KIVO_CONNECTED);
            if (scenario == AfterClose) kivoCloseDeviceHandler();
            else QVERIFY(kivoSimSetPlugged(false));
            kivoSimAdvance(kRefreshMs);
        }
        QCOMPARE(connection(), KIVO_DISCONNECTED);
        QCOMPARE(int(getKIVOMode()), KIVO_MODE_UNKNOWN);
        QCOMPARE(int(getKIVOVerMajor()), 0);
        QCOMPARE(int(getKIVOVerMinor()), 0);
        for (double reading : {getKIVOVIn(), getKIVOIIn(), getKIVOVOut(), getKIVOIOut(), getKIVOVIgnition(),
                               getKIVOPOut(), getKIVOVThump()}) {
            QCOMPARE(reading, 0.0);
        }
        QVERIFY(getKIVOTemperature() >= KIVO_NO_TEMPERATURE);
        for (int i = -1; i <= 10; ++i) QCOMPARE(getKIVOTimer(i), 0);
        for (int i = -1; i <= 31; ++i) QCOMPARE(int(getKIVODbgByte(i)), 0);
        QCOMPARE(getKIVOStateMachine(), 0);
        QCOMPARE(getKIVOInputFlags(), 0u);
        QCOMPARE(getKIVOOutputFlags(), 0u);

        // Nothing can start, and a refused transfer says why before returning.
        QVERIFY(!startKIVOLoadingSettings(false, 0));
        QCOMPARE(loadState(), KIVO_ERR_NO_MODULE);
        QVERIFY(!startKIVOSaveSettings(false));
        QCOMPARE(saveState(), KIVO_ERR_NO_MODULE);
        QVERIFY(!restartKIVO());
        QVERIFY(!restartKIVOInBootloaderMode());
        QVERIFY(!setKIVOCommand1Byte(KIVO_CMD_APPLY_STORED, KIVO_APPLY_KEY));
        const unsigned char byte = 1;
        QVERIFY(!setKIVOCommandBuffer(1, &byte));

        if (scenario == Unplugged) {  // plugged back in, it is found again by itself
            QVERIFY(kivoSimSetPlugged(true));
            kivoSimAdvance(kRefreshMs);
            QCOMPARE(connection(), KIVO_CONNECTED);
            QVERIFY(getKIVOVOut() > 11.0);
        }
    }

    void parameterSetKnownWithoutModule() {
        QVERIFY(getKIVOMaxVariableCnt() > 0);
        int gaps = 0;
        for (int index = 0; index < getKIVOMaxVariableCnt(); ++index) {
            char name[KIVO_NAME_SIZE], value[KIVO_VALUE_SIZE], unit[KIVO_UNIT_SIZE], help[KIVO_DESCRIPTION_SIZE];
            if (!getKIVOVariableData(index, name, value, unit, help)) {
                QVERIFY(!getKIVOVariableRange(index, nullptr, nullptr));
                ++gaps;
                continue;
            }
            QVERIFY(getKIVOVariableData(index, nullptr, nullptr, nullptr, nullptr));
            QVERIFY2(std::strlen(name) > 0 && std::strlen(value) > 0 && std::strlen(help) > 20, name);
            char minimum[KIVO_VALUE_SIZE], maximum[KIVO_VALUE_SIZE];
            QVERIFY2(getKIVOVariableRange(index, minimum, maximum), name);
            QVERIFY2(setKIVOVariableData(index, minimum) && setKIVOVariableData(index, maximum), name);
            QVERIFY2(setKIVOVariableData(index, value), name);  // every value reads back as valid text
        }
        QVERIFY(gaps >= 1);
        QVERIFY(!getKIVOVariableData(-1, nullptr, nullptr, nullptr, nullptr));
        QVERIFY(!getKIVOVariableData(getKIVOMaxVariableCnt(), nullptr, nullptr, nullptr, nullptr));

        for (const char* name : {"MODE", "VOUT_SET", "IOUT_LIMIT", "IGN_ON_DELAY", "IGN_OFF_DELAY", "THUMP_DELAY",
                                 "MOB_PULSE_WIDTH", "HARD_OFF_TIME", "VIN_OFF", "CONFIG1", "CONFIG2"}) {
            QVERIFY2(indexOf(name) >= 0, name);
        }
        QCOMPARE(valueOf("IOUT_LIMIT"), QByteArray("10800"));
        char minimum[KIVO_VALUE_SIZE], maximum[KIVO_VALUE_SIZE];
        QVERIFY(getKIVOVariableRange(indexOf("VOUT_SET"), minimum, maximum));
        QCOMPARE(QByteArray(minimum) + ".." + maximum, QByteArray("5000..24000"));
        QVERIFY(getKIVOVariableRange(indexOf("CONFIG2"), minimum, maximum));
        QCOMPARE(QByteArray(minimum) + ".." + maximum, QByteArray("00000000..11111111"));
        for (const char* name : {"CONFIG1", "CONFIG2"}) {
            char help[KIVO_DESCRIPTION_SIZE];
            QVERIFY(getKIVOVariableData(indexOf(name), nullptr, nullptr, nullptr, help));
            QVERIFY2(std::strstr(help, "b0") && std::strstr(help, "b7"), name);
            QCOMPARE(valueOf(name).size(), 8);
        }
    }

    void setVariable_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QByteArray>("stored");
        const int vout = indexOf("VOUT_SET");
        const int limit = indexOf("IOUT_LIMIT");
        const int config1 = indexOf("CONFIG1");
        const QByteArray refused;
        QTest::newRow("number") << vout << QByteArray("13500") << true << QByteArray("13500");
        QTest::newRow("blanks around") << vout << QByteArray(" 13500\t") << true << QByteArray("13500");
        QTest::newRow("leading zero") << vout << QByteArray("013500") << true << QByteArray("13500");
        QTest::newRow("lowest") << vout << QByteArray("5000") << true << QByteArray("5000");
        QTest::newRow("below range") << vout << QByteArray("4999") << false << refused;
        QTest::newRow("above range") << vout << QByteArray("24001") << false << refused;
        QTest::newRow("negative") << vout << QByteArray("-12000") << false << refused;
        QTest::newRow("empty") << vout << QByteArray("") << false << refused;
        QTest::newRow("blanks only") << vout << QByteArray("  ") << false << refused;
        QTest::newRow("sign only") << vout << QByteArray("-") << false << refused;
        QTest::newRow("trailing junk") << vout << QByteArray("12000V") << false << refused;
        QTest::newRow("decimal point") << vout << QByteArray("12.5") << false << refused;
        QTest::newRow("inner blank") << vout << QByteArray("12 000") << false << refused;
        QTest::newRow("huge") << vout << QByteArray("99999999999999999999") << false << refused;
        QTest::newRow("null text") << vout << QByteArray() << false << refused;
        QTest::newRow("limit first step") << limit << QByteArray("560") << true << QByteArray("560");
        QTest::newRow("limit third step") << limit << QByteArray("3120") << true << QByteArray("3120");
        QTest::newRow("limit last step") << limit << QByteArray("37680") << true << QByteArray("37680");
        QTest::newRow("limit between steps") << limit << QByteArray("600") << false << refused;
        QTest::newRow("limit past last step") << limit << QByteArray("38960") << false << refused;
        QTest::newRow("limit below first") << limit << QByteArray("-720") << false << refused;
        QTest::newRow("bits") << config1 << QByteArray("10000001") << true << QByteArray("10000001");
        QTest::newRow("all bits") << config1 << QByteArray("11111111") << true << QByteArray("11111111");
        QTest::newRow("seven bits") << config1 << QByteArray("1000000") << false << refused;
        QTest::newRow("nine bits") << config1 << QByteArray("100000011") << false << refused;
        QTest::newRow("letter in bits") << config1 << QByteArray("1000000x") << false << refused;
        QTest::newRow("digit 2 in bits") << config1 << QByteArray("10000002") << false << refused;
        QTest::newRow("bits as number") << config1 << QByteArray("129") << false << refused;
        QTest::newRow("mode dumb") << indexOf("MODE") << QByteArray("0") << true << QByteArray("0");
        QTest::newRow("mode unknown") << indexOf("MODE") << QByteArray("2") << false << refused;
        QTest::newRow("empty slot") << firstGap() << QByteArray("1") << false << refused;
        QTest::newRow("past the end") << getKIVOMaxVariableCnt() << QByteArray("1") << false << refused;
        QTest::newRow("negative index") << -1 << QByteArray("1") << false << refused;
    }
    void setVariable() {
        QFETCH(int, index);
        QFETCH(QByteArray, text);
        QFETCH(bool, accepted);
        QFETCH(QByteArray, stored);
        QVERIFY(openDevice("none"));
        const QByteArray before = valueOf(index);
        QCOMPARE(setKIVOVariableData(index, text.isNull() ? nullptr : text.constData()), accepted);
        QCOMPARE(valueOf(index), accepted ? stored : before);
    }

    void deviceOptions_data() {
        QTest::addColumn<QByteArray>("device");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QByteArray>("state");
        QTest::addColumn<double>("vin");
        QTest::addColumn<double>("iout");
        QTest::addColumn<QByteArray>("backend");  // "sim": the simulated module as this run reaches it
        // No module plugged in and no service: no module, never a simulated one.
        QTest::newRow("nothing named, nothing answers") << QByteArray("") << true << 255 << QByteArray() << 0.0 << 0.0
                                                        << QByteArray("none");
        QTest::newRow("sim") << QByteArray("sim") << true << 1 << QByteArray("IDLE") << 12.6 << 0.0 << QByteArray("sim");
        QTest::newRow("drive of a 24 V truck") << QByteArray("sim:vin=27.6") << true << 1 << QByteArray("IDLE") << 25.2
                                               << 0.0 << QByteArray("sim");
        QTest::newRow("missing scenario") << QByteArray("sim:scenario=" + qgetenv("KIVO_TEST_HOME") + "/none.scenario")
                                          << false << 255 << QByteArray() << 0.0 << 0.0 << QByteArray("none");
        QTest::newRow("steady with a scenario") << QByteArray("sim:steady,scenario=" KIVO_SCENARIO_DIR "/drive.scenario")
                                                << false << 255 << QByteArray() << 0.0 << 0.0 << QByteArray("none");
        QTest::newRow("steady") << QByteArray("sim:steady") << true << 1 << QByteArray("RUNNING") << 13.8 << 3.0
                                << QByteArray("sim");
        QTest::newRow("steady dumb") << QByteArray("sim:steady,dumb") << true << 0 << QByteArray("DUMB_ON") << 13.8 << 3.0
                                     << QByteArray("sim");
        QTest::newRow("steady inputs") << QByteArray("sim:steady,vin=24,load=5.5") << true << 1 << QByteArray("RUNNING")
                                       << 24.0 << 5.5 << QByteArray("sim");
        QTest::newRow("none") << QByteArray("none") << true << 255 << QByteArray() << 0.0 << 0.0 << QByteArray("none");
        QTest::newRow("unknown option") << QByteArray("sim:turbo") << false << 255 << QByteArray() << 0.0 << 0.0
                                        << QByteArray("none");
        QTest::newRow("bad number") << QByteArray("sim:vin=abc") << false << 255 << QByteArray() << 0.0 << 0.0
                                    << QByteArray("none");
        QTest::newRow("socket, no service") << QByteArray("socket:" + qgetenv("XDG_RUNTIME_DIR") + "/none.sock") << true
                                            << 255 << QByteArray() << 0.0 << 0.0 << QByteArray("socket");
        QTest::newRow("usb, none plugged in") << QByteArray("usb") << true << 255 << QByteArray() << 0.0 << 0.0
                                              << QByteArray("usb");
        QTest::newRow("unknown back end") << QByteArray("serial") << false << 255 << QByteArray() << 0.0 << 0.0
                                          << QByteArray("none");
    }
    void deviceOptions() {
        QFETCH(QByteArray, device);
        QFETCH(bool, opens);
        QFETCH(int, mode);
        QFETCH(QByteArray, state);
        QFETCH(double, vin);
        QFETCH(double, iout);
        QFETCH(QByteArray, backend);
        QCOMPARE(openDevice(device.constData()), opens);
        kivoSimAdvance(2000);
        QCOMPARE(connection(), state.isEmpty() ? KIVO_DISCONNECTED : KIVO_CONNECTED);
        QCOMPARE(int(getKIVOMode()), mode);
        if (!state.isEmpty()) QCOMPARE(QByteArray(STATE_MACHINE[getKIVOStateMachine()]), state);
        QVERIFY2(qAbs(getKIVOVIn() - vin) < 0.1, QByteArray::number(getKIVOVIn()));
        QVERIFY2(qAbs(getKIVOIOut() - iout) < 0.01, QByteArray::number(getKIVOIOut()));
        if (backend == "sim" && overSocket()) backend = "socket";
        else if (backend == "sim" && qEnvironmentVariableIsSet("KIVO_TEST_HIDRAW_LOOPBACK")) backend = "usb";
        QCOMPARE(QByteArray(kivoDeviceBackend()), backend);
    }

    void steadyModuleReadings() {
        QVERIFY(openDevice("sim:steady"));
        kivoSimAdvance(kRefreshMs);
        QCOMPARE(int(getKIVOVerMajor()), 1);
        QCOMPARE(int(getKIVOVerMinor()), 2);
        const double vin = getKIVOVIn(), iin = getKIVOIIn(), vout = getKIVOVOut(), iout = getKIVOIOut();
        QVERIFY(qAbs(vout - 12.0) < 0.05);
        QVERIFY(qAbs(getKIVOPOut() - vout * iout) < 0.01);
        const double efficiency = getKIVOPOut() / (vin * iin);
        QVERIFY2(efficiency > 0.85 && efficiency < 0.99, QByteArray::number(efficiency));
        QVERIFY(getKIVOTemperature() > 30.0 && getKIVOTemperature() < 80.0);
        QVERIFY(getKIVOVIgnition() > 13.0);
        QVERIFY(getKIVOVThump() > 13.0);
        // VIN_GOOD, IGN_GOOD, MOB_ALIVE_POUT, ENOUT, Thump and nPSW (not pressed).
        QCOMPARE(getKIVOOutputFlags() & 0x0fc7u, 0x0b07u);
        // Protection ok, nProtection fault, nOpen LED, nShort LED, Mode, USB Sense.
        QCOMPARE(getKIVOInputFlags() & 0x180fu, 0x180fu);
    }

    void transferSequence_data() {
        QTest::addColumn<bool>("load");
        QTest::addColumn<bool>("file");
        QTest::newRow("module to PC") << true << false;
        QTest::newRow("module to file") << true << true;
        QTest::newRow("PC to module") << false << false;
        QTest::newRow("file to module") << false << true;
    }
    void transferSequence() {
        QFETCH(bool, load);
        QFETCH(bool, file);
        QVERIFY(openDevice("sim:steady"));
        const int vout = indexOf("VOUT_SET");
        QVERIFY(setKIVOVariableData(vout, "15000"));
        if (file && !load) QVERIFY(writeSettings(settingsText({{"VOUT_SET", "14000"}})));

        const TransferRun run = runTransfer(load, file);
        QCOMPARE(run.connectionAtStart, load ? KIVO_LOADING : KIVO_SAVING);
        QVERIFY(run.ended);
        QCOMPARE(run.finalState, KIVO_TRANSFER_OK);
        QCOMPARE(run.progress.front(), 0);
        QVERIFY(run.progress.back() <= 99);
        QVERIFY(std::is_sorted(run.progress.begin(), run.progress.end()));
        QVERIFY(std::set<int>(run.progress.begin(), run.progress.end()).size() >= 10);
        QVERIFY2(run.elapsedMs >= 1000 && run.elapsedMs <= 2000, QByteArray::number(run.elapsedMs));

        if (load && file) {
            QVERIFY(readSettings().contains("\nVOUT_SET=12000\n"));
            QCOMPARE(QDir(settingsFolder()).entryList(QDir::Files | QDir::Hidden), QStringList{"settings.ini"});
            QCOMPARE(valueOf(vout), QByteArray("15000"));
            return;
        }
        const QByteArray moduleValue = load ? "12000" : file ? "14000" : "15000";
        QCOMPARE(valueOf(vout), moduleValue);
        QVERIFY(setKIVOVariableData(vout, "13000"));
        QCOMPARE(runTransfer(true, false).finalState, KIVO_TRANSFER_OK);
        QCOMPARE(valueOf(vout), moduleValue);
    }

    void transferErrors_data() {
        QTest::addColumn<int>("scenario");
        QTest::addColumn<bool>("load");
        QTest::addColumn<bool>("file");
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("refusedAtOnce");
        QTest::newRow("load, no module") << int(Unplugged) << true << false << int(KIVO_ERR_NO_MODULE) << true;
        QTest::newRow("save, no module") << int(Unplugged) << false << false << int(KIVO_ERR_NO_MODULE) << true;
        QTest::newRow("file missing") << int(FileMissing) << false << true << int(KIVO_ERR_FILE_MISSING) << false;
        QTest::newRow("file malformed") << int(FileMalformed) << false << true << int(KIVO_ERR_FILE_MALFORMED) << false;
        QTest::newRow("file out of range") << int(FileOutOfRange) << false << true << int(KIVO_ERR_FILE_RANGE) << false;
        QTest::newRow("file unwritable") << int(FileUnwritable) << true << true << int(KIVO_ERR_FILE_WRITE) << false;
        QTest::newRow("module refuses load") << int(ModuleRefuses) << true << false << int(KIVO_ERR_MODULE_REFUSED) << false;
        QTest::newRow("module refuses save") << int(ModuleRefuses) << false << false << int(KIVO_ERR_MODULE_REFUSED) << false;
        QTest::newRow("save while loading") << int(Busy) << false << false << int(KIVO_ERR_BUSY) << true;
        QTest::newRow("load while restarting") << int(DuringRestart) << true << false << int(KIVO_ERR_BUSY) << true;
        QTest::newRow("reserved argument") << int(ReservedArgument) << true << false << int(KIVO_ERR_ARGUMENT) << true;
        QTest::newRow("unplugged during load") << int(UnpluggedMidway) << true << false << int(KIVO_ERR_NO_MODULE) << false;
        QTest::newRow("unplugged during save") << int(UnpluggedMidway) << false << true << int(KIVO_ERR_NO_MODULE) << false;
    }
    void transferErrors() {
        QFETCH(int, scenario);
        QFETCH(bool, load);
        QFETCH(bool, file);
        QFETCH(int, code);
        QFETCH(bool, refusedAtOnce);
        QVERIFY(openDevice("sim:steady"));
        const int vout = indexOf("VOUT_SET");
        QVERIFY(setKIVOVariableData(vout, "15000"));  // no failed transfer may touch the PC copy
        switch (scenario) {
        case Unplugged:
            QVERIFY(kivoSimSetPlugged(false));
            kivoSimAdvance(kRefreshMs);
            break;
        case FileMalformed: QVERIFY(writeSettings(settingsText() + "\x01\x02 junk\n")); break;
        case FileOutOfRange: QVERIFY(writeSettings(settingsText({{"VOUT_SET", "99000"}}))); break;
        case FileUnwritable: QVERIFY(writeSettings("") && QDir(settingsFolder()).removeRecursively() &&
                                     QFile(settingsFolder()).open(QIODevice::WriteOnly)); break;
        case ModuleRefuses: QVERIFY(kivoSimFailNextTransfer()); break;
        case Busy: QVERIFY(startKIVOLoadingSettings(false, 0)); break;
        case DuringRestart: QVERIFY(restartKIVO()); break;
        case UnpluggedMidway: QVERIFY(writeSettings(settingsText())); break;
        default: break;
        }
        const QByteArray fileBefore = readSettings();

        const bool started = load ? startKIVOLoadingSettings(file, scenario == ReservedArgument ? 1 : 0)
                                  : startKIVOSaveSettings(file);
        QCOMPARE(started, !refusedAtOnce);
        if (refusedAtOnce) {
            QVERIFY(connection() != (load ? KIVO_LOADING : KIVO_SAVING));
            QCOMPARE(load ? loadState() : saveState(), code);
        }
        if (scenario == UnpluggedMidway) {
            kivoSimAdvance(500);
            QCOMPARE(connection(), load ? KIVO_LOADING : KIVO_SAVING);
            QVERIFY(kivoSimSetPlugged(false));
        }
        const TransferRun run = followTransfer(load);
        QVERIFY(run.ended);
        QCOMPARE(run.finalState, code);
        QCOMPARE(valueOf(vout), QByteArray("15000"));
        QCOMPARE(readSettings(), fileBefore);
        if (file && !load && scenario != UnpluggedMidway) {
            QCOMPARE(runTransfer(true, false).finalState, KIVO_TRANSFER_OK);
            QCOMPARE(valueOf(vout), QByteArray("12000"));  // the module kept its values
        }
    }

    // VIN_OFF at or above VIN_ON: each value is in its range, so the copy
    // takes it, but the module refuses the set, names the pair and keeps
    // its values; from the copy and from the settings file alike.
    void contradictingSetRefused_data() {
        QTest::addColumn<bool>("file");
        QTest::newRow("from the PC copy") << false;
        QTest::newRow("from the settings file") << true;
    }
    void contradictingSetRefused() {
        QFETCH(bool, file);
        QVERIFY(openDevice("sim:steady"));
        const int off = indexOf("VIN_OFF");
        const int on = indexOf("VIN_ON");
        QVERIFY(!getKIVORefusedPair(nullptr, nullptr));
        if (file) QVERIFY(writeSettings(settingsText({{"VIN_OFF", "20000"}})));
        else QVERIFY(setKIVOVariableData(off, "20000"));
        QCOMPARE(runTransfer(false, file).finalState, KIVO_ERR_MODULE_REFUSED);
        int lower = -1;
        int upper = -1;
        QVERIFY(getKIVORefusedPair(&lower, &upper));
        QCOMPARE(lower, off);
        QCOMPARE(upper, on);

        if (file) QVERIFY(writeSettings(settingsText({{"VIN_OFF", "20000"}, {"VIN_ON", "25000"}})));
        else QVERIFY(setKIVOVariableData(on, "25000"));
        QCOMPARE(runTransfer(false, file).finalState, KIVO_TRANSFER_OK);
        QVERIFY(!getKIVORefusedPair(&lower, &upper));
        QCOMPARE(runTransfer(true, false).finalState, KIVO_TRANSFER_OK);
        QCOMPARE(valueOf(off), QByteArray("20000"));
        QCOMPARE(valueOf(on), QByteArray("25000"));
    }

    void settingsFileRoundTrip() {
        QVERIFY(openDevice("sim:steady"));
        const QMap<QByteArray, QByteArray> chosen{
            {"VOUT_SET", "13300"}, {"IOUT_LIMIT", "3120"}, {"CONFIG1", "10000101"}, {"IGN_OFF_DELAY", "42"}};
        for (auto it = chosen.begin(); it != chosen.end(); ++it) QVERIFY(setKIVOVariableData(indexOf(it.key()), it.value()));
        QCOMPARE(runTransfer(false, false).finalState, KIVO_TRANSFER_OK);
        QCOMPARE(runTransfer(true, true).finalState, KIVO_TRANSFER_OK);
        const QByteArray written = readSettings();
        for (auto it = chosen.begin(); it != chosen.end(); ++it) QVERIFY(written.contains(it.key() + '=' + it.value() + '\n'));

        QVERIFY(setKIVOVariableData(indexOf("VOUT_SET"), "9000"));
        QCOMPARE(runTransfer(false, false).finalState, KIVO_TRANSFER_OK);
        QCOMPARE(runTransfer(false, true).finalState, KIVO_TRANSFER_OK);
        QCOMPARE(valueOf("VOUT_SET"), QByteArray("13300"));
        QVERIFY(setKIVOVariableData(indexOf("VOUT_SET"), "9000"));
        QCOMPARE(runTransfer(true, false).finalState, KIVO_TRANSFER_OK);
        for (auto it = chosen.begin(); it != chosen.end(); ++it) QCOMPARE(valueOf(it.key()), it.value());
    }

    void restartReplacesEditsWithModuleValues() {
        QVERIFY(openDevice("sim:steady"));
        QVERIFY(setKIVOVariableData(indexOf("VOUT_SET"), "15000"));
        QVERIFY(restartKIVO());
        QCOMPARE(connection(), KIVO_RESTARTING);
        QVERIFY(!restartKIVO());
        const std::vector<std::pair<int, int>> expected{
            {KIVO_RESTARTING, KIVO_MODE_UNKNOWN}, {KIVO_CONNECTED, KIVO_MODE_UNKNOWN}, {KIVO_CONNECTED, KIVO_MODE_AUTOMOTIVE}};
        QCOMPARE(followRestart(), expected);
        QCOMPARE(valueOf("VOUT_SET"), QByteArray("12000"));
    }

    void bootloaderLeavesAndComesBack() {
        QVERIFY(openDevice("sim:steady"));
        QVERIFY(restartKIVOInBootloaderMode());
        kivoSimAdvance(0);
        QCOMPARE(connection(), KIVO_DISCONNECTED);
        const std::vector<std::pair<int, int>> expected{
            {KIVO_DISCONNECTED, KIVO_MODE_UNKNOWN}, {KIVO_CONNECTED, KIVO_MODE_UNKNOWN}, {KIVO_CONNECTED, KIVO_MODE_AUTOMOTIVE}};
        QCOMPARE(followRestart(), expected);
        QCOMPARE(int(getKIVODbgByte(14)), 2);  // reset cause: bootloader exit
    }

    void applyStoredCommand() {
        QVERIFY(openDevice("sim:steady"));
        QVERIFY(setKIVOVariableData(indexOf("MODE"), "0"));
        QCOMPARE(runTransfer(false, false).finalState, KIVO_TRANSFER_OK);
        kivoSimAdvance(kRefreshMs);
        QCOMPARE(int(getKIVOMode()), KIVO_MODE_AUTOMOTIVE);  // stored, not yet in use

        QVERIFY(!setKIVOCommand1Byte(256, KIVO_APPLY_KEY));
        QVERIFY(!setKIVOCommand1Byte(KIVO_CMD_APPLY_STORED, -1));
        QVERIFY(setKIVOCommand1Byte(KIVO_CMD_APPLY_STORED, KIVO_APPLY_KEY));
        kivoSimAdvance(kRefreshMs);
        QCOMPARE(int(getKIVOMode()), KIVO_MODE_DUMB);
        QCOMPARE(QByteArray(STATE_MACHINE[getKIVOStateMachine()]), QByteArray("DUMB_ON"));
    }

    void rawCommand_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("nullBytes");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("one byte") << 1 << false << true;
        QTest::newRow("three bytes") << 3 << false << true;
        QTest::newRow("full buffer") << 256 << false << true;
        QTest::newRow("nothing") << 0 << false << false;
        QTest::newRow("negative count") << -1 << false << false;
        QTest::newRow("too long") << 257 << false << false;
        QTest::newRow("null bytes") << 3 << true << false;
    }
    void rawCommand() {
        QFETCH(int, count);
        QFETCH(bool, nullBytes);
        QFETCH(bool, accepted);
        QVERIFY(openDevice("sim:steady"));
        std::vector<unsigned char> bytes(300);
        for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i * 7 + 1);
        const int received = getKIVODbgByte(16);
        QCOMPARE(setKIVOCommandBuffer(count, nullBytes ? nullptr : bytes.data()), accepted);
        kivoSimAdvance(kRefreshMs);
        QCOMPARE(int(getKIVODbgByte(16)), accepted ? received + 1 : received);
        if (!accepted) return;
        QCOMPARE(int(getKIVODbgByte(17)), std::min(count, 255));
        for (int i = 0; i < std::min(count, 13); ++i) QCOMPARE(getKIVODbgByte(18 + i), bytes[std::size_t(i)]);
    }

    // On the real link thread: a poll tick's worth of getters never waits for
    // the transfer the thread is running.
    void gettersAnswerWhileTransferRuns() {
        QVERIFY(openDevice("sim:steady", false));
        QTRY_COMPARE_WITH_TIMEOUT(connection(), KIVO_CONNECTED, 10'000);
        QVERIFY(startKIVOLoadingSettings(false, 0));
        std::vector<qint64> ticks;
        QElapsedTimer clock;
        while (connection() == KIVO_LOADING && ticks.size() < 1'000'000) {
            clock.start();
            pollTickGetters();
            ticks.push_back(clock.nsecsElapsed());
        }
        QCOMPARE(loadState(), KIVO_TRANSFER_OK);
        QVERIFY(!ticks.empty());
        std::nth_element(ticks.begin(), ticks.begin() + ticks.size() / 2, ticks.end());
        QVERIFY2(ticks[ticks.size() / 2] < 1'000'000, QByteArray::number(ticks[ticks.size() / 2]));
    }
};

QTEST_GUILESS_MAIN(DeviceContractTest)
#include "DeviceContractTest.moc"
