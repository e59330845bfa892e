// The debug trail as a support engineer reads it on stderr: with KIVO_DEBUG
// set, which back end the library took and why, a module found and gone and
// why, how each transfer ended, the replies it refused; unset, nothing but
// the warnings every user gets. The library runs on the driven clock.
#include "StderrCapture.h"
#include "base/DebugLog.h"
#include "engine/Library.h"
#include "engine/Link.h"
#include "protocol/FrameCodec.h"
#include "protocol/Protocol.h"
#include "sim/SimModule.h"
#include "transport/SocketTransport.h"

#include <QtTest>

#include <cstring>
#include <thread>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace kivo;

namespace {

constexpr int kRefreshMs = 400;

enum Action { Open, Unplug, Load, LoadRefusedByModule, LoadLinkLost, LoadWithoutModule, SaveContradictingSet };
enum Journal { NoJournal, JournalIsStderr, JournalElsewhere };

QByteArray parametersRead() {
    int count = 0;
    for (int index = 0; index < kParameterSlots; ++index) count += ParameterTable::find(index) != nullptr;
    return QByteArray::number(count) + " parameters read";
}

// The parameter the simulated module refuses after kivoSimFailNextTransfer.
QByteArray refusedParameter() {
    int left = SimModule::kGoodExchangesBeforeFailure;
    for (int index = 0;; ++index) {
        if (ParameterTable::find(index) != nullptr && left-- == 0) return ParameterTable::find(index)->name;
    }
}

QByteArray journalStream() {
    struct stat info {};
    ::fstat(STDERR_FILENO, &info);
    return QByteArray::number(qulonglong(info.st_dev)) + ':' + QByteArray::number(qulonglong(info.st_ino));
}

void act(Library& library, Action action) {
    switch (action) {
    case Open: break;
    case Unplug:
    case LoadWithoutModule:
        QVERIFY(library.control({ModuleControl::Kind::Plugged, 0.0}));
        library.advance(kRefreshMs);
        if (action == LoadWithoutModule) QVERIFY(!library.startLoad(false, 0));
        break;
    case SaveContradictingSet:
        library.parameters().set(kVinOff, 20000);
        QVERIFY(library.startSave(false));
        for (int waited = 0; waited < 10'000 && library.snapshot().connectionState() == Snapshot::kSaving;
             waited += 20) {
            library.advance(20);
        }
        break;
    case LoadRefusedByModule:
    case LoadLinkLost:
        QVERIFY(library.control({ModuleControl::Kind::FailNextTransfer,
                                 kivo::TransferFault{kivo::TransferKind::Load, action == LoadLinkLost}.encode()}));
        [[fallthrough]];
    case Load:
        QVERIFY(library.startLoad(false, 0));
        for (int waited = 0; waited < 10'000 && library.snapshot().connectionState() == Snapshot::kLoading;
             waited += 20) {
            library.advance(20);
        }
        break;
    }
}

QByteArrayList linesOf(const QByteArray& text) {
    QByteArrayList lines = text.split('\n');
    if (lines.last().isEmpty()) lines.removeLast();
    return lines;
}

// True when expected appear in lines in that order, others between them.
bool inOrder(const QByteArrayList& lines, const QByteArrayList& expected) {
    qsizetype at = 0;
    for (const QByteArray& line : expected) {
        at = lines.indexOf(line, at);
        if (at < 0) return false;
        ++at;
    }
    return true;
}

// Stands in for a module whose every answer is the same bytes.
class CannedTransport final : public Transport {
public:
    explicit CannedTransport(const QByteArray& reply) : reply_(reply.begin(), reply.end()) {}
    std::optional<std::vector<uint8_t>> exchange(const std::vector<uint8_t>&, int64_t) override { return reply_; }

private:
    std::vector<uint8_t> reply_;
};

// A simulator service on path whose every answer is the same bytes.
class CannedService {
public:
    CannedService(const QByteArray& path, const QByteArray& reply)
        : path_(path), reply_(reply), listener_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()) + 1);
        ::unlink(path.constData());
        if (::bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 1) != 0) {
            qFatal("canned service cannot listen");
        }
        thread_ = std::thread([this] { serve(); });
    }
    ~CannedService() {
        ::shutdown(listener_, SHUT_RDWR);  // ends the accept
        thread_.join();
        ::close(listener_);
        ::unlink(path_.constData());
    }
    CannedService(const CannedService&) = delete;
    CannedService& operator=(const CannedService&) = delete;

private:
    void serve() {
        for (int client; (client = ::accept(listener_, nullptr, nullptr)) >= 0; ::close(client)) {
            FrameCodec requests;
            uint8_t buffer[256];
            for (ssize_t got; (got = ::read(client, buffer, sizeof buffer)) > 0;) {
                requests.feed(buffer, std::size_t(got));
                while (requests.next()) {
                    if (::write(client, reply_.constData(), std::size_t(reply_.size())) != reply_.size()) return;
                }
            }
        }
    }

    const QByteArray path_;
    const QByteArray reply_;
    const int listener_;
    std::thread thread_;
};

QByteArray encoded(uint8_t type, std::vector<uint8_t> payload) {
    const std::vector<uint8_t> bytes = FrameCodec::encode(Frame{type, std::move(payload)});
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

}  // namespace

class DebugLogTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        Library::instance().useDrivenClock(true);
        qunsetenv("JOURNAL_STREAM");
    }
    void cleanup() {
        Library::instance().close();
        Library::instance().useHidrawLoopback(false);
        qunsetenv("KIVO_DEBUG");
        qunsetenv("JOURNAL_STREAM");
        DebugLog::configure();
    }

    void libraryTrail_data() {
        QTest::addColumn<QByteArray>("debug");
        QTest::addColumn<int>("action");
        QTest::addColumn<QByteArrayList>("expected");
        QTest::addColumn<bool>("nothingElse");
        QTest::addColumn<QByteArray>("device");
        QTest::addColumn<bool>("loopback");
        QTest::addColumn<int>("journal");
        const auto row = [](const QByteArray& name, const QByteArray& debug, Action action,
                            const QByteArrayList& expected, bool nothingElse = false,
                            const QByteArray& device = "sim:steady", bool loopback = false,
                            Journal journal = NoJournal) {
            QTest::newRow(name.constData()) << debug << int(action) << expected << nothingElse << device << loopback
                                            << int(journal);
        };
        const QByteArray opened = "libkivo: back end sim (KIVO_DEVICE=sim:steady); refresh every 400 ms";
        const QByteArray found = "libkivo: module found: firmware 1.2, " + parametersRead();
        const QByteArray notUsable = "libkivo: KIVO_DEVICE=\"serial\" is not a back end this build offers; no module";
        const QByteArray service = qgetenv("XDG_RUNTIME_DIR") + "/kivo/module.sock";
        const QByteArray load = "libkivo: load (module to PC) ";

        row("back end named", "1", Open, {opened, found});
        row("back end by default", "1", Open,
            {"libkivo: back end none (KIVO_DEVICE unset; no module plugged in, no simulator service answers on " +
             service + "); refresh every 400 ms"},
            false, "");
        row("back end not usable", "1", Open,
            {notUsable, "libkivo: back end none (KIVO_DEVICE is not usable); refresh every 400 ms"}, false, "serial");
        row("sim option out of range", "0", Open,
            {"libkivo: KIVO_DEVICE=\"sim:vin=99\": vin=99 is out of range (6 to 36 volts); no module"}, true,
            "sim:vin=99");
        row("module unplugged", "1", Unplug,
            {found, "libkivo: module gone: no valid reply to ReadLive: the simulated module is unplugged"});
        row("module over usb unplugged", "1", Unplug,
            {"libkivo: back end usb (KIVO_DEVICE=sim:steady, through the hidraw loopback); refresh every 400 ms",
             "libkivo: module opened at sim-hidraw0", found, "libkivo: module at sim-hidraw0 gone (unplugged)",
             "libkivo: module gone: no valid reply to ReadLive: no module plugged in"},
            false, "sim:steady", true);
        row("transfer done", "1", Load, {load + "started", load + "ended: 100 (done)"});
        row("transfer refused by the module", "1", LoadRefusedByModule,
            {load + "started", "libkivo: the module refused ReadParameter of " + refusedParameter(),
             load + "ended: 106 (the module refused)"});
        row("transfer's link lost", "1", LoadLinkLost,
            {load + "started",
             "libkivo: module gone: no valid reply to ReadParameter: the simulated link lost the reply (fail-next-transfer)",
             load + "ended: 101 (no module, or it went away)"});
        row("transfer refused at once", "1", LoadWithoutModule, {load + "refused: 101 (no module, or it went away)"});
        row("contradicting set refused", "1", SaveContradictingSet,
            {"libkivo: save (PC to module) started",
             "libkivo: the module refused the set: VIN_OFF (20000) must be below VIN_ON (10500)",
             "libkivo: save (PC to module) ended: 106 (the module refused)"});
        row("frames", "2", Open,
            {"libkivo: sent Hello", "libkivo: reply to Hello: 01 02", "libkivo: sent ReadParameter: 00",
             "libkivo: reply to ReadParameter: 00 01 00 00 00", found});
        row("stderr is the journal", "1", Open, {"<6>" + opened, "<6>" + found}, false, "sim:steady", false,
            JournalIsStderr);
        row("the journal is another stream", "1", Open, {opened, found}, false, "sim:steady", false,
            JournalElsewhere);
        row("journal, warning", {}, Open, {"<4>" + notUsable}, true, "serial", false, JournalIsStderr);

        // Off: the warning every user gets, and nothing else.
        row("off, warning", {}, Open, {notUsable}, true, "serial");
        for (const QByteArray& off : {QByteArray(), QByteArray("0")}) {
            const QByteArray name = "off (KIVO_DEBUG=" + off + "), ";
            row(name + "open", off, Open, {}, true);
            row(name + "unplug", off, Unplug, {}, true);
            row(name + "unplug over usb", off, Unplug, {}, true, "sim:steady", true);
            row(name + "load", off, Load, {}, true);
            row(name + "refused load", off, LoadRefusedByModule, {}, true);
            row(name + "load without module", off, LoadWithoutModule, {}, true);
        }
    }
    void libraryTrail() {
        QFETCH(QByteArray, debug);
        QFETCH(int, action);
        QFETCH(QByteArrayList, expected);
        QFETCH(bool, nothingElse);
        QFETCH(QByteArray, device);
        QFETCH(bool, loopback);
        QFETCH(int, journal);
        if (debug.isNull()) qunsetenv("KIVO_DEBUG");
        else qputenv("KIVO_DEBUG", debug);
        qputenv("KIVO_DEVICE", device);
        Library& library = Library::instance();
        library.useHidrawLoopback(loopback);

        StderrCapture capture;
        if (journal == JournalIsStderr) qputenv("JOURNAL_STREAM", journalStream());
        if (journal == JournalElsewhere) qputenv("JOURNAL_STREAM", "1:1");
        library.open(kRefreshMs);
        library.advance(0);
        act(library, Action(action));
        library.close();
        const QByteArrayList lines = linesOf(capture.text());

        if (nothingElse) QCOMPARE(lines, expected);
        else QVERIFY2(inOrder(lines, expected), lines.join('\n'));
    }

    // A reply the module (over usb, decoded by the link) or the simulator
    // service garbles: what is dropped or refused, and why.
    void refusedReply_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QByteArray>("fromModule");
        QTest::addColumn<QByteArray>("fromService");
        const QByteArray hello = encoded(protocol::kHello | protocol::kReplyBit, {1, 2});
        QByteArray badChecksum = hello;
        badChecksum.back() = char(~badChecksum.back());
        QTest::newRow("junk before the reply") << "\x01\x02\x03" + hello
                                               << QByteArray("libkivo: reply to Hello: dropped 3 bytes of junk")
                                               << QByteArray("libkivo: socket: dropped 3 bytes of junk");
        QTest::newRow("bad checksum") << badChecksum
                                      << QByteArray("libkivo: reply to Hello: dropped 6 bytes of junk, 1 bad checksum")
                                      << QByteArray("libkivo: socket: dropped 6 bytes of junk, 1 bad checksum");
        QTest::newRow("length past the largest frame")
            << QByteArray("\xa5\x81\x01\x02", 4)
            << QByteArray("libkivo: reply to Hello: dropped 3 bytes of junk, 1 bad length")
            << QByteArray("libkivo: socket: dropped 3 bytes of junk, 1 bad length");
        QTest::newRow("reply of another request")
            << encoded(protocol::kReadLive | protocol::kReplyBit, {})
            << QByteArray("libkivo: reply to Hello refused: it is of type 0x82")
            << QByteArray("libkivo: socket: reply of type 0x82 refused: it does not answer Hello");
    }
    void refusedReply() {
        QFETCH(QByteArray, reply);
        QFETCH(QByteArray, fromModule);
        QFETCH(QByteArray, fromService);
        qputenv("KIVO_DEBUG", "1");
        DebugLog::configure();
        const QByteArray path = qgetenv("XDG_RUNTIME_DIR") + "/canned.sock";
        CannedService service(path, reply);
        StderrCapture capture;
        {
            CannedTransport module(reply);
            Snapshot snapshot;
            ParameterCopy parameters;
            RequestQueue requests;
            Link link(module, snapshot, parameters, requests, SettingsFile({}), kRefreshMs);
            link.step(0);
            SocketTransport socket(path.toStdString(), false);
            socket.exchange(FrameCodec::encode(Frame{protocol::kHello, {}}), 0);
        }
        const QByteArrayList lines = linesOf(capture.text());
        QVERIFY2(lines.contains(fromModule), lines.join('\n'));
        QVERIFY2(lines.contains(fromService), lines.join('\n'));
    }
};

QTEST_GUILESS_MAIN(DebugLogTest)
#include "DebugLogTest.moc"
