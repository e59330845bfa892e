// The whole USB path on a real kernel: kivosim --uhid makes the simulated
// module a HID device, the kernel gives it a /dev/hidrawN, and the library's
// usb back end finds it, reads it and follows its unplugging. Needs
// /dev/uhid; where there is none, kivosim must say so and exit non-zero,
// and the test reports itself skipped (exit code 77).
#include "kivo/kivolib.h"
#include "kivo/kivosim.h"

#include <QProcess>
#include <QtTest>

#include <unistd.h>

namespace {

constexpr int kSkipped = 77;
constexpr int kRefreshMs = 100;

QString kivosim() { return qEnvironmentVariable("KIVO_UHID_SIM"); }
QString socketPath() { return qEnvironmentVariable("XDG_RUNTIME_DIR") + "/uhid-test.sock"; }

bool ctl(const QString& command) {
    return QProcess::execute(kivosim(), {"ctl", "--socket", socketPath(), command}) == 0;
}

// Without uhid, kivosim --uhid refuses and names what is missing.
bool refusesWithoutUhid() {
    QProcess service;
    service.start(kivosim(), {"--uhid", "--steady", "--socket", socketPath()});
    if (!service.waitForFinished(10'000)) {
        service.kill();
        service.waitForFinished();
        return false;
    }
    return service.exitCode() != 0 && service.readAllStandardError().contains("/dev/uhid");
}

}  // namespace

class UhidPathTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() {
        kivoCloseDeviceHandler();
        ctl("quit");
        service_.waitForFinished(5000);
    }

    void moduleFoundReadAndFollowed() {
        service_.setProcessChannelMode(QProcess::ForwardedChannels);
        service_.start(kivosim(), {"--uhid", "--steady", "--socket", socketPath()});
        QVERIFY(service_.waitForStarted());

        qputenv("KIVO_DEVICE", "usb");
        QVERIFY(kivoOpenDeviceHandler(kRefreshMs));
        QCOMPARE(QByteArray(kivoDeviceBackend()), QByteArray("usb"));
        QTRY_COMPARE_WITH_TIMEOUT(int(isKIVOConnected()), int(KIVO_CONNECTED), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(qAbs(getKIVOVIn() - 13.8) < 0.1, 2000);
        QCOMPARE(int(getKIVOMode()), int(KIVO_MODE_AUTOMOTIVE));

        // A whole transfer crosses the kernel and back.
        QVERIFY(startKIVOLoadingSettings(false, 0));
        QTRY_VERIFY_WITH_TIMEOUT(isKIVOConnected() != KIVO_LOADING, 10'000);
        QCOMPARE(int(getKIVOLoadingSettingsState()), int(KIVO_TRANSFER_OK));

        QVERIFY(ctl("unplug"));
        QTRY_COMPARE_WITH_TIMEOUT(int(isKIVOConnected()), int(KIVO_DISCONNECTED), 2000);
        QVERIFY(ctl("plug"));
        QTRY_COMPARE_WITH_TIMEOUT(int(isKIVOConnected()), int(KIVO_CONNECTED), 3000);
    }

private:
    QProcess service_;
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (::access("/dev/uhid", R_OK | W_OK) != 0) {
        if (!refusesWithoutUhid()) {
            std::fprintf(stderr, "FAIL: without /dev/uhid, kivosim --uhid did not refuse with a line naming it\n");
            return 1;
        }
        std::printf("SKIP: no /dev/uhid here, so the kernel's hidraw path is not tested\n");
        return kSkipped;
    }
    UhidPathTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "UhidPathTest.moc"
