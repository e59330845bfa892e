// The usb back end through its seams: a fake hidraw device (a SOCK_SEQPACKET
// socket pair keeps report boundaries as hidraw does) whose far end plays the
// simulated module, well or badly, and a fake list of plugged-in modules.
#include "StderrCapture.h"
#include "base/DebugLog.h"
#include "protocol/Protocol.h"
#include "sim/SimTransport.h"
#include "transport/HidrawTransport.h"
#include "transport/UsbFirstTransport.h"
#include "transport/UsbTransport.h"

#include <QElapsedTimer>
#include <QtTest>

#include <cerrno>
#include <map>
#include <memory>
#include <thread>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace kivo;

namespace {

// Long enough that a loaded machine does not pass for a module that hangs.
constexpr int kTimeoutMs = 400;

enum class Behaviour { Answers, Silent, ShortReport, OversizedReport, JunkThenAnswer, AnswersLate, UnpluggedMidReply };

std::vector<uint8_t> request(uint8_t type, std::vector<uint8_t> payload = {}) {
    return FrameCodec::encode(Frame{type, std::move(payload)});
}

std::optional<Frame> decoded(const std::optional<std::vector<uint8_t>>& bytes) {
    if (!bytes) return std::nullopt;
    FrameCodec codec;
    codec.feed(bytes->data(), bytes->size());
    return codec.next();
}

// The module's end of the device, served on a thread of its own.
class FakeModule {
public:
    FakeModule(int fd, Behaviour behaviour) : fd_(fd), behaviour_(behaviour), thread_([this] { serve(); }) {}
    ~FakeModule() {
        ::shutdown(fd_, SHUT_RDWR);
        thread_.join();
        ::close(fd_);
    }

private:
    void put(const uint8_t* data, std::size_t size) {
        if (::write(fd_, data, size) != ssize_t(size)) qWarning("fake module could not write");
    }

    void serve() {
        hid::ReportAssembler assembler;
        uint8_t buffer[256];
        for (ssize_t got; (got = ::read(fd_, buffer, sizeof buffer)) > 0;) {
            const auto frame = assembler.feed(buffer, std::size_t(got));
            if (!frame) continue;
            const std::optional<std::vector<uint8_t>> reply = module_.exchange(*frame, 0);
            if (!reply) continue;
            const std::vector<hid::Report> reports = hid::split(*reply);
            switch (std::exchange(behaviour_, behaviour_ == Behaviour::AnswersLate ? Behaviour::Answers : behaviour_)) {
            case Behaviour::Silent: continue;
            case Behaviour::ShortReport: put(reports[0].data(), 10); continue;
            case Behaviour::OversizedReport: {
                uint8_t oversized[100] = {};
                std::copy(reports[0].begin(), reports[0].end(), oversized);
                put(oversized, sizeof oversized);
                continue;
            }
            case Behaviour::UnpluggedMidReply:
                put(reports[0].data(), reports[0].size());
                ::shutdown(fd_, SHUT_RDWR);
                return;
            case Behaviour::JunkThenAnswer: put(reports.back().data(), 40); break;
            case Behaviour::AnswersLate: std::this_thread::sleep_for(std::chrono::milliseconds(2 * kTimeoutMs)); break;
            case Behaviour::Answers: break;
            }
            for (const hid::Report& report : reports) put(report.data(), report.size());
        }
    }

    const int fd_;
    Behaviour behaviour_;
    SimTransport module_{[] { SimOptions steady; steady.steady = true; return steady; }()};
    std::thread thread_;
};

// (host end, module end)
std::pair<int, int> devicePair() {
    int ends[2] = {-1, -1};
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) qFatal("socketpair");
    return {ends[0], ends[1]};
}

// Modules come and go as the test says; each open gets a fresh device.
class FakeBus final : public HidrawBus {
public:
    struct State {
        std::vector<std::string> present;
        std::vector<Change> pending;
        std::map<std::string, int> refusals;  // node -> -errno
        std::map<std::string, std::unique_ptr<FakeModule>> devices;
        int opens = 0;
    };
    explicit FakeBus(State& state) : state_(state) {}

    std::vector<std::string> modules() override { return state_.present; }
    std::vector<Change> changes() override { return std::exchange(state_.pending, {}); }
    int open(const std::string& node) override {
        ++state_.opens;
        if (state_.refusals.count(node)) return state_.refusals[node];
        const auto [host, device] = devicePair();
        state_.devices[node] = std::make_unique<FakeModule>(device, Behaviour::Answers);
        return host;
    }

private:
    State& state_;
};

// Stands in for the simulator: answers everything, and counts.
class CountingFallback final : public Transport {
public:
    explicit CountingFallback(int& calls) : calls_(calls) {}
    std::optional<std::vector<uint8_t>> exchange(const std::vector<uint8_t>& request, int64_t nowMs) override {
        ++calls_;
        return module_.exchange(request, nowMs);
    }

private:
    int& calls_;
    SimTransport module_{SimOptions{}};
};

bool answersHello(Transport& transport, int64_t nowMs = 0) {
    const std::optional<Frame> reply = decoded(transport.exchange(request(protocol::kHello), nowMs));
    return reply && reply->type == (protocol::kHello | protocol::kReplyBit);
}

}  // namespace

class UsbTransportTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        qunsetenv("KIVO_DEBUG");
        DebugLog::configure();
    }

    // why: what the link hears when nothing comes back; trail: the lines
    // written with KIVO_DEBUG=1.
    void exchange_data() {
        QTest::addColumn<int>("behaviour");
        QTest::addColumn<bool>("answered");
        QTest::addColumn<bool>("gone");
        QTest::addColumn<bool>("waitsTimeout");
        QTest::addColumn<QByteArray>("why");
        QTest::addColumn<QByteArray>("trail");
        const QByteArray timedOut = "no answer within " + QByteArray::number(kTimeoutMs) + " ms";
        const QByteArray refused = "libkivo: usb: report refused, wrong size: ";
        QTest::newRow("answers") << int(Behaviour::Answers) << true << false << false << QByteArray() << QByteArray();
        QTest::newRow("stops answering") << int(Behaviour::Silent) << false << false << true << timedOut
                                         << QByteArray();
        QTest::newRow("short report") << int(Behaviour::ShortReport) << false << false << true << timedOut
                                      << refused + "10 bytes, starting 01 80 3d\n";
        QTest::newRow("oversized report") << int(Behaviour::OversizedReport) << false << false << true << timedOut
                                          << refused + "100 bytes, starting 01 80 3d\n";
        QTest::newRow("junk before the reply") << int(Behaviour::JunkThenAnswer) << true << false << false
                                               << QByteArray() << refused + "40 bytes, starting 01 01 3a\n";
        QTest::newRow("unplugged mid-reply") << int(Behaviour::UnpluggedMidReply) << false << true << false
                                             << QByteArray("the device failed (") << QByteArray();
    }
    void exchange() {
        QFETCH(int, behaviour);
        QFETCH(bool, answered);
        QFETCH(bool, gone);
        QFETCH(bool, waitsTimeout);
        QFETCH(QByteArray, why);
        QFETCH(QByteArray, trail);
        qputenv("KIVO_DEBUG", "1");
        DebugLog::configure();
        const auto [host, device] = devicePair();
        HidrawTransport transport(host, kTimeoutMs);
        FakeModule module(device, Behaviour(behaviour));

        // The live block takes more than one report each way.
        StderrCapture capture;
        QElapsedTimer clock;
        clock.start();
        const std::optional<Frame> reply = decoded(transport.exchange(request(protocol::kReadLive), 0));
        const qint64 elapsed = clock.elapsed();
        QCOMPARE(capture.text(), trail);
        QVERIFY2(QByteArray::fromStdString(transport.whyNoReply()).startsWith(why), transport.whyNoReply().c_str());
        QCOMPARE(transport.whyNoReply().empty(), why.isEmpty());
        QCOMPARE(bool(reply), answered);
        if (reply) {
            QCOMPARE(reply->type, uint8_t(protocol::kReadLive | protocol::kReplyBit));
            QVERIFY(reply->payload.size() > hid::kBytesPerReport);
        }
        QCOMPARE(transport.gone(), gone);
        if (waitsTimeout) QVERIFY2(elapsed >= kTimeoutMs - 5, QByteArray::number(elapsed));
        else QVERIFY2(elapsed < kTimeoutMs, QByteArray::number(elapsed));
        if (gone) QVERIFY(!transport.exchange(request(protocol::kHello), 0));
    }

    // A reply that comes after its time-out is not taken for the next one.
    void lateReplyIsDiscarded() {
        const auto [host, device] = devicePair();
        HidrawTransport transport(host, kTimeoutMs);
        FakeModule module(device, Behaviour::AnswersLate);
        QVERIFY(!transport.exchange(request(protocol::kReadLive), 0));
        pollfd entry{host, POLLIN, 0};
        QCOMPARE(::poll(&entry, 1, 10 * kTimeoutMs), 1);
        const std::optional<Frame> reply = decoded(transport.exchange(request(protocol::kReadParameter, {0}), 0));
        QVERIFY(reply);
        QCOMPARE(reply->type, uint8_t(protocol::kReadParameter | protocol::kReplyBit));
    }

    void hotPlug() {
        FakeBus::State bus;
        UsbTransport usb(std::make_unique<FakeBus>(bus), kTimeoutMs);
        QVERIFY(!answersHello(usb, 0));
        QCOMPARE(usb.node(), std::string());

        // Plugged in: found at the next exchange.
        bus.present = {"/dev/hidraw3"};
        bus.pending = {{true, "/dev/hidraw3"}};
        QVERIFY(answersHello(usb, 10));
        QCOMPARE(usb.node(), std::string("/dev/hidraw3"));
        QVERIFY(answersHello(usb, 20));
        QCOMPARE(bus.opens, 1);

        // Pulled out: gone at once, without waiting for a time-out.
        bus.present.clear();
        bus.pending = {{false, "/dev/hidraw3"}};
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!answersHello(usb, 30));
        QVERIFY(clock.elapsed() < kTimeoutMs);
        QCOMPARE(usb.node(), std::string());

        // Back in, under another node.
        bus.present = {"/dev/hidraw5"};
        bus.pending = {{true, "/dev/hidraw5"}};
        QVERIFY(answersHello(usb, 40));
        QCOMPARE(usb.node(), std::string("/dev/hidraw5"));
    }

    // Without hot-plug events (no udev daemon) the list is read again, once a second.
    void rescanWithoutEvents() {
        FakeBus::State bus;
        UsbTransport usb(std::make_unique<FakeBus>(bus), kTimeoutMs);
        QVERIFY(!answersHello(usb, 0));
        bus.present = {"/dev/hidraw1"};
        QVERIFY(!answersHello(usb, UsbTransport::kRescanMs - 1));
        QVERIFY(answersHello(usb, UsbTransport::kRescanMs));
    }

    void deviceFailsThenOpensAgain() {
        FakeBus::State bus;
        bus.present = {"/dev/hidraw2"};
        UsbTransport usb(std::make_unique<FakeBus>(bus), kTimeoutMs);
        QVERIFY(answersHello(usb, 0));
        bus.devices.clear();  // the device end closes, as a failing descriptor would
        QVERIFY(!answersHello(usb, 10));
        QCOMPARE(usb.node(), std::string());
        QVERIFY(answersHello(usb, 20));
        QCOMPARE(bus.opens, 2);
    }

    void unreadableModuleIsReportedOnce() {
        FakeBus::State bus;
        bus.present = {"/dev/hidraw7", "/dev/hidraw8"};
        bus.refusals = {{"/dev/hidraw7", -EACCES}, {"/dev/hidraw8", -EACCES}};
        UsbTransport usb(std::make_unique<FakeBus>(bus), kTimeoutMs);
        StderrCapture capture;
        for (int64_t now = 0; now < 3 * UsbTransport::kRescanMs; now += 400) QVERIFY(!answersHello(usb, now));
        const QByteArray text = capture.text();
        QCOMPARE(text.count('\n'), 2);
        QVERIFY2(text.contains("Kivo found at /dev/hidraw7 but not readable: install the udev rule 70-kivo.rules"), text);
        QVERIFY(text.contains("/dev/hidraw8"));

        // Once the rule gives access, the module is used.
        bus.refusals.erase("/dev/hidraw7");
        QVERIFY(answersHello(usb, 3 * UsbTransport::kRescanMs));
        QCOMPARE(usb.node(), std::string("/dev/hidraw7"));
    }

    void pluggedModuleWinsOverFallback() {
        FakeBus::State bus;
        int fallbackCalls = 0;
        UsbFirstTransport first(std::make_unique<UsbTransport>(std::make_unique<FakeBus>(bus), kTimeoutMs),
                                std::make_unique<CountingFallback>(fallbackCalls));
        QVERIFY(answersHello(first, 0));
        QCOMPARE(fallbackCalls, 1);
        QVERIFY(!first.usingUsb());

        // Plugged in while the fallback serves: one exchange unanswered, so
        // the link starts over, then the module answers.
        bus.present = {"/dev/hidraw4"};
        bus.pending = {{true, "/dev/hidraw4"}};
        QVERIFY(!answersHello(first, 10));
        QVERIFY(first.usingUsb());
        QVERIFY(answersHello(first, 20));
        QCOMPARE(bus.opens, 1);

        // Pulled out, it reads as gone; the fallback does not come back.
        bus.present.clear();
        bus.pending = {{false, "/dev/hidraw4"}};
        QVERIFY(!answersHello(first, 30));
        QVERIFY(!answersHello(first, 30 + UsbTransport::kRescanMs));
        QCOMPARE(fallbackCalls, 1);
    }

    void moduleAtOpenIsUsedFromTheStart() {
        FakeBus::State bus;
        bus.present = {"/dev/hidraw0"};
        int fallbackCalls = 0;
        UsbFirstTransport first(std::make_unique<UsbTransport>(std::make_unique<FakeBus>(bus), kTimeoutMs),
                                std::make_unique<CountingFallback>(fallbackCalls));
        QVERIFY(first.usingUsb());
        QVERIFY(answersHello(first, 0));
        QCOMPARE(fallbackCalls, 0);
    }
};

QTEST_GUILESS_MAIN(UsbTransportTest)
#include "UsbTransportTest.moc"
