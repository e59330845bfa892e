// The simulator service as its users meet it: several programs on one
// module, ctl commands, a service that dies and comes back, clients that
// misbehave, the limits, the command line, socket activation. Every service
// runs on the private runtime folder of this test.
#include "ListeningSocket.h"
#include "SimService.h"
#include "kivo/kivolib.h"
#include "kivo/kivosim.h"
#include "protocol/FrameCodec.h"
#include "protocol/Protocol.h"
#include "transport/SocketTransport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr int kRefreshMs = 400;

QString kivosim() { return QCoreApplication::applicationDirPath() + "/../bin/kivosim"; }
QString kivoClient() { return QCoreApplication::applicationDirPath() + "/kivo_client"; }
QString socketPath() { return qEnvironmentVariable("XDG_RUNTIME_DIR") + "/kivo/module.sock"; }

int connectRaw(const QString& path = socketPath()) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    std::memcpy(address.sun_path, name.constData(), std::size_t(name.size()));
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

QByteArray frame(uint8_t type, const QByteArray& payload = {}) {
    const std::vector<uint8_t> bytes =
        kivo::FrameCodec::encode(kivo::Frame{type, std::vector<uint8_t>(payload.begin(), payload.end())});
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

bool sendRaw(int fd, const QByteArray& bytes) {
    return send(fd, bytes.constData(), std::size_t(bytes.size()), MSG_NOSIGNAL) == bytes.size();
}

// What arrives within ms, up to the first frame; "closed" when the peer hangs up.
enum class Heard { Frame, Closed, Nothing };
Heard hear(int fd, int ms, kivo::Frame* received = nullptr) {
    kivo::FrameCodec codec;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        pollfd entry{fd, POLLIN, 0};
        if (poll(&entry, 1, int(ms - clock.elapsed())) <= 0) continue;
        uint8_t buffer[4096];
        const ssize_t n = recv(fd, buffer, sizeof(buffer), 0);
        if (n <= 0) return Heard::Closed;
        codec.feed(buffer, std::size_t(n));
        if (std::optional<kivo::Frame> f = codec.next()) {
            if (received != nullptr) *received = *f;
            return Heard::Frame;
        }
    }
    return Heard::Nothing;
}

bool helloAnswered(int fd) {
    kivo::Frame reply;
    return sendRaw(fd, frame(kivo::protocol::kHello)) && hear(fd, 2000, &reply) == Heard::Frame &&
           reply.type == (kivo::protocol::kHello | kivo::protocol::kReplyBit);
}

bool socketAnswers() {
    const int fd = connectRaw();
    if (fd < 0) return false;
    close(fd);
    return true;
}

// Waits up to ms for the library to report the given connection state;
// the time it took, or -1.
qint64 waitConnection(int state, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (isKIVOConnected() != state) {
        if (clock.elapsed() > ms) return -1;
        QTest::qSleep(5);
    }
    return clock.elapsed();
}

// A listening socket at path that is not kivosim's: it takes connections
// (the backlog does) and never answers.
int listenAt(const QByteArray& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 || listen(fd, 4) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

struct CtlRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

CtlRun runKivosim(const QStringList& arguments, const QProcessEnvironment& environment =
                                                     QProcessEnvironment::systemEnvironment()) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(kivosim(), arguments);
    process.waitForFinished(10'000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAllStandardOutput(),
            process.readAllStandardError()};
}

}  // namespace

class SimServiceTest : public QObject {
    Q_OBJECT

    QList<QProcess*> processes_;

    QProcess* startProcess(const QString& program, const QStringList& arguments) {
        auto* process = new QProcess(this);
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(program, arguments);
        processes_.append(process);
        return process;
    }

    // A service on the default socket, once it answers.
    QProcess* startService(const QStringList& arguments = {"--steady"}) {
        QProcess* service = startProcess(kivosim(), arguments);
        QElapsedTimer clock;
        clock.start();
        while (!socketAnswers() && service->state() != QProcess::NotRunning && clock.elapsed() < 5000) {
            QTest::qSleep(10);
        }
        return service;
    }

private slots:
    void init() {
        qputenv("KIVO_DEVICE", "");
        QDir(qEnvironmentVariable("XDG_RUNTIME_DIR") + "/kivo").removeRecursively();
    }
    void cleanup() {
        kivoCloseDeviceHandler();
        for (QProcess* process : processes_) {
            process->terminate();
            if (!process->waitForFinished(3000)) process->kill();
            process->waitForFinished();
        }
        qDeleteAll(processes_);
        processes_.clear();
    }

    void commandLine_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("withRuntimeDir");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("said");
        QTest::newRow("help") << QStringList{"--help"} << true << 0 << QByteArray("--scenario");
        QTest::newRow("ctl help") << QStringList{"ctl", "--help"} << true << 0 << QByteArray("fail-next-transfer");
        QTest::newRow("unknown option") << QStringList{"--turbo"} << true << 2 << QByteArray("kivosim: ");
        QTest::newRow("speed too high") << QStringList{"--speed", "101"} << true << 2 << QByteArray("--speed");
        QTest::newRow("vin too low") << QStringList{"--vin", "5"} << true << 2 << QByteArray("--vin");
        QTest::newRow("ctl without command") << QStringList{"ctl"} << true << 2 << QByteArray("kivosim: ");
        QTest::newRow("ctl unknown command") << QStringList{"ctl", "jump"} << true << 2 << QByteArray("unknown command jump");
        QTest::newRow("ctl ignition maybe") << QStringList{"ctl", "ignition", "maybe"} << true << 2
                                            << QByteArray("ignition takes on or off");
        QTest::newRow("ctl vin not a number") << QStringList{"ctl", "vin", "12V"} << true << 2 << QByteArray("vin takes");
        QTest::newRow("ctl status, no service") << QStringList{"ctl", "status"} << true << 1
                                                << QByteArray("no service: nothing at " + QFile::encodeName(socketPath()));
        QTest::newRow("empty socket") << QStringList{"--socket", ""} << true << 2 << QByteArray("--socket needs a path");
        QTest::newRow("ctl, empty socket") << QStringList{"ctl", "--socket", "", "status"} << true << 2
                                           << QByteArray("--socket needs a path");
        QTest::newRow("ctl fail what") << QStringList{"ctl", "fail-next-transfer", "restart"} << true << 2
                                       << QByteArray("fail-next-transfer takes nothing, save, load or any");
        // Every comparison with NaN is false, so a range check that asks
        // "below or above?" lets it through.
        const struct {
            const char* option;
            const char* value;
        } notFinite[] = {{"--speed", "nan"}, {"--speed", "inf"}, {"--vin", "nan"},   {"--vin", "-nan"},
                         {"--vin", "infinity"}, {"--load", "nan"}, {"--load", "NaN"}, {"--load", "-inf"}};
        for (const auto& [option, value] : notFinite) {
            QTest::newRow(QByteArray(option).append('=').append(value).constData())
                << QStringList{QString(option) + "=" + value} << true << 2 << QByteArray(option);
        }
        for (const char* verb : {"vin", "load"}) {
            for (const char* value : {"nan", "NAN", "inf", "infinity"}) {
                QTest::newRow(QByteArray("ctl ").append(verb).append(' ').append(value).constData())
                    << QStringList{"ctl", verb, value} << true << 2 << QByteArray(verb).append(" takes");
            }
        }
        QTest::newRow("no runtime folder") << QStringList{} << false << 1 << QByteArray("XDG_RUNTIME_DIR is not set");
        QTest::newRow("ctl, no runtime folder") << QStringList{"ctl", "quit"} << false << 1
                                                << QByteArray("XDG_RUNTIME_DIR is not set");
    }
    void commandLine() {
        QFETCH(QStringList, arguments);
        QFETCH(bool, withRuntimeDir);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, said);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (!withRuntimeDir) environment.remove("XDG_RUNTIME_DIR");
        const CtlRun run = runKivosim(arguments, environment);
        QCOMPARE(run.exitCode, exitCode);
        QVERIFY2((exitCode == 0 ? run.out : run.err).contains(said), run.out + run.err);
        if (exitCode != 0) QCOMPARE(run.err.count('\n'), 1);
    }

    // A value one program saves to the module, the other reads after a load.
    void twoProgramsShareOneModule() {
        startService();
        QVERIFY(kivoOpenDeviceHandler(kRefreshMs));
        QVERIFY(waitConnection(KIVO_CONNECTED, 5000) >= 0);
        QCOMPARE(QProcess::execute(kivoClient(), {"save", "VOUT_SET", "13500"}), 0);
        QVERIFY(startKIVOLoadingSettings(false, 0));
        QVERIFY(waitConnection(KIVO_CONNECTED, 10'000) >= 0);
        QCOMPARE(int(getKIVOLoadingSettingsState()), KIVO_TRANSFER_OK);
        char value[KIVO_VALUE_SIZE];
        QVERIFY(getKIVOVariableData(1, nullptr, value, nullptr, nullptr));
        QCOMPARE(QByteArray(value), QByteArray("13500"));
    }

    // A save from what this program read, after another program saved: the
    // other's change stays and the save says the set changed meanwhile.
    void saveAfterAnotherProgramsSaveKeepsIt() {
        startService();
        QVERIFY(kivoOpenDeviceHandler(kRefreshMs));
        QVERIFY(waitConnection(KIVO_CONNECTED, 5000) >= 0);
        QCOMPARE(QProcess::execute(kivoClient(), {"save", "VOUT_SET", "13700"}), 0);
        QVERIFY(setKIVOVariableData(18, "85"));  // TEMP_LIMIT
        QVERIFY(startKIVOSaveSettings(false));
        QVERIFY(waitConnection(KIVO_CONNECTED, 10'000) >= 0);
        QCOMPARE(int(getKIVOSaveSettingsState()), KIVO_ERR_CHANGED);
        QVERIFY(startKIVOLoadingSettings(false, 0));
        QVERIFY(waitConnection(KIVO_CONNECTED, 10'000) >= 0);
        char value[KIVO_VALUE_SIZE];
        QVERIFY(getKIVOVariableData(1, nullptr, value, nullptr, nullptr));
        QCOMPARE(QByteArray(value), QByteArray("13700"));
        QVERIFY(getKIVOVariableData(18, nullptr, value, nullptr, nullptr));
        QCOMPARE(QByteArray(value), QByteArray("95"));
        // Read afresh, the same edit goes in on top.
        QVERIFY(setKIVOVariableData(18, "85"));
        QVERIFY(startKIVOSaveSettings(false));
        QVERIFY(waitConnection(KIVO_CONNECTED, 10'000) >= 0);
        QCOMPARE(int(getKIVOSaveSettingsState()), KIVO_TRANSFER_OK);
    }

    // Another program's restart reads as a restart, not as a module gone:
    // a transfer started meanwhile is refused as busy.
    void transferDuringAnotherProgramsRestartIsBusy() {
        startService();
        QVERIFY(kivoOpenDeviceHandler(kRefreshMs));
        QVERIFY(waitConnection(KIVO_CONNECTED, 5000) >= 0);
        QCOMPARE(QProcess::execute(kivoClient(), {"restart"}), 0);
        QVERIFY(waitConnection(KIVO_RESTARTING, 2 * kRefreshMs + 200) >= 0);
        QVERIFY(!startKIVOLoadingSettings(false, 0));
        QCOMPARE(int(getKIVOLoadingSettingsState()), KIVO_ERR_BUSY);
        QVERIFY(waitConnection(KIVO_CONNECTED, 5000) >= 0);
        QVERIFY(startKIVOLoadingSettings(false, 0));
        QVERIFY(waitConnection(KIVO_CONNECTED, 10'000) >= 0);
        QCOMPARE(int(getKIVOLoadingSettingsState()), KIVO_TRANSFER_OK);
    }

    void unplugReachesEveryProgram() {
        startService();
        QVERIFY(kivoOpenDeviceHandler(kRefreshMs));
        QProcess* watcher = startProcess(kivoClient(), {"watch", QString::number(kRefreshMs)});
        QVERIFY(waitConnection(KIVO_CONNECTED, 5000) >= 0);
        QByteArray seen;
        QTRY_VERIFY2_WITH_TIMEOUT((seen += watcher->readAllStandardOutput()).endsWith("1\n"), seen, 5000);

        for (const bool plugged : {false, true}) {
            QCOMPARE(runKivosim({"ctl", plugged ? "plug" : "unplug"}).exitCode, 0);
            QElapsedTimer clock;
            clock.start();
            const qint64 here = waitConnection(plugged ? KIVO_CONNECTED : KIVO_DISCONNECTED, 5000);
            QVERIFY2(here >= 0 && here <= 2 * kRefreshMs, QByteArray::number(here));
            QVERIFY(watcher->waitForReadyRead(int(std::max<qint64>(0, 2 * kRefreshMs - clock.elapsed()))));
            QCOMPARE(watcher->readAllStandardOutput(), QByteArray(plugged ? "1\n" : "0\n"));
        }
    }

    void killedServiceReadsAsUnpluggedAndComesBack() {
        QProcess* service = startService();
        QVERIFY(kivoOpenDeviceHandler(kRefreshMs));
        QVERIFY(waitConnection(KIVO_CONNECTED, 5000) >= 0);
        ::kill(pid_t(service->processId()), SIGKILL);
        QVERIFY(waitConnection(KIVO_DISCONNECTED, 2 * kRefreshMs + 500) >= 0);
        QVERIFY(QFile::exists(socketPath()));  // left behind, and replaced by the next service

        startService();
        QVERIFY(socketAnswers());
        QElapsedTimer clock;
        clock.start();
        const qint64 back = waitConnection(KIVO_CONNECTED, 5000);
        QVERIFY2(back >= 0 && back <= 2000, QByteArray::number(back));
    }

    // Nothing named: no module, never a simulated one, while no service
    // answers; a service started later is found, and its end is no module.
    void serviceStartedLaterIsFound() {
        QVERIFY(kivoOpenDeviceHandler(kRefreshMs));
        QCOMPARE(QByteArray(kivoDeviceBackend()), QByteArray("none"));
        QCOMPARE(waitConnection(KIVO_CONNECTED, 3 * kRefreshMs), -1);
        QCOMPARE(QByteArray(kivoDeviceBackend()), QByteArray("none"));

        QProcess* service = startService();
        QVERIFY(socketAnswers());
        const qint64 found = waitConnection(KIVO_CONNECTED, 5000);
        QVERIFY2(found >= 0 && found <= 2000, QByteArray::number(found));
        QCOMPARE(QByteArray(kivoDeviceBackend()), QByteArray("socket"));

        ::kill(pid_t(service->processId()), SIGKILL);
        QVERIFY(waitConnection(KIVO_DISCONNECTED, 2 * kRefreshMs + 500) >= 0);
        QTRY_COMPARE_WITH_TIMEOUT(QByteArray(kivoDeviceBackend()), QByteArray("none"), 2000);
    }

    void misbehavingClientIsDropped_data() {
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<bool>("neverReads");
        QTest::newRow("garbage") << QByteArray("GET / HTTP/1.0\r\n\r\n") << false;
        QByteArray oversized = frame(kivo::protocol::kRawCommand);
        oversized[2] = char(0xff);  // a length far past any frame
        oversized[3] = char(0x7f);
        QTest::newRow("oversized frame") << oversized << false;
        QTest::newRow("never reads") << frame(kivo::protocol::kHello).repeated(512) << true;
    }
    void misbehavingClientIsDropped() {
        QFETCH(QByteArray, sent);
        QFETCH(bool, neverReads);
        startService();
        QVERIFY(kivoOpenDeviceHandler(20));
        QVERIFY(waitConnection(KIVO_CONNECTED, 5000) >= 0);
        const int bad = connectRaw();
        const int good = connectRaw();
        QVERIFY(bad >= 0 && good >= 0);
        fcntl(bad, F_SETFL, O_NONBLOCK);

        bool dropped = false;
        bool othersServed = true;
        QElapsedTimer clock;
        clock.start();
        while (!dropped && clock.elapsed() < 20'000) {
            const ssize_t n = send(bad, sent.constData(), std::size_t(sent.size()), MSG_NOSIGNAL);
            if (n < 0 && errno != EAGAIN) dropped = true;
            if (!neverReads && !dropped) dropped = hear(bad, 100) == Heard::Closed;
            if (neverReads && n < 0) QTest::qSleep(1);
            othersServed = othersServed && isKIVOConnected() == KIVO_CONNECTED;
            if (!neverReads) sent.clear();
        }
        QVERIFY(dropped);
        QVERIFY(othersServed);
        QVERIFY(helloAnswered(good));
        close(bad);
        close(good);
    }

    // With every place taken, ctl still gets through on the one kept for
    // control; a program beyond that is told the service is full.
    void clientLimit() {
        startService();
        std::vector<int> clients;
        for (std::size_t i = 0; i < kivo::SimService::kMaxClients; ++i) {
            clients.push_back(connectRaw());
            QVERIFY(helloAnswered(clients.back()));
        }
        const CtlRun status = runKivosim({"ctl", "status"});
        QCOMPARE(status.exitCode, 0);
        QVERIFY2(status.out.contains("clients=33\n"), status.out);

        const int oneTooMany = connectRaw();
        kivo::Frame reply;
        QVERIFY(sendRaw(oneTooMany, frame(kivo::protocol::kHello)));
        QCOMPARE(hear(oneTooMany, 2000, &reply), Heard::Frame);
        QCOMPARE(reply.type, uint8_t(kivo::protocol::kTurnedAway | kivo::protocol::kReplyBit));
        QCOMPARE(reply.payload, std::vector<uint8_t>{kivo::protocol::kServiceFull});
        QCOMPARE(hear(oneTooMany, 2000), Heard::Closed);

        const int holdsControl = connectRaw();  // sits on the kept place, saying nothing
        QTRY_VERIFY(runKivosim({"ctl", "status"}).exitCode == 1);
        const CtlRun full = runKivosim({"ctl", "status"});
        QVERIFY2(full.err == "kivosim ctl: the service on " + QFile::encodeName(socketPath()) +
                                 " is full: every place for a program is taken\n",
                 full.err);

        close(clients.front());
        QTRY_VERIFY(helloAnswered(clients.back()));
        const int room = connectRaw();
        QVERIFY(helloAnswered(room));
        for (int fd : clients) close(fd);
        close(oneTooMany);
        close(holdsControl);
        close(room);
    }

    // kivosim --socket PATH replaces only a socket a kivosim left when it
    // died; anything else there is refused in one line and kept as it was.
    void socketPathIsKept_data() {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QByteArray>("said");
        QTest::newRow("file") << "file" << QByteArray("%1 exists and is no socket; kivosim leaves it as it is");
        QTest::newRow("folder") << "folder" << QByteArray("%1 is a folder; give the path of the socket to make");
        QTest::newRow("another program's live socket")
            << "live" << QByteArray("another program listens on %1; kivosim leaves it as it is");
        QTest::newRow("another program's dead socket")
            << "dead" << QByteArray("%1 is a socket kivosim did not make; kivosim leaves it as it is");
        QTest::newRow("someone's file where the lock goes")
            << "lock" << QByteArray("%1.lock is not kivosim's lock; kivosim leaves it as it is");
    }
    void socketPathIsKept() {
        QFETCH(QString, what);
        QFETCH(QByteArray, said);
        QTemporaryDir folder;
        const QString path = folder.filePath("x");
        const QByteArray name = QFile::encodeName(path);
        int listener = -1;
        if (what == "file" || what == "lock") {
            QFile file(what == "lock" ? path + ".lock" : path);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write("data\n") == 5);
        } else if (what == "folder") {
            QVERIFY(QDir().mkdir(path));
        } else {
            listener = listenAt(name);
            QVERIFY(listener >= 0);
            if (what == "dead") close(listener);
        }
        struct stat before {};
        QCOMPARE(lstat(name.constData(), &before) == 0, what != "lock");

        const CtlRun run = runKivosim({"--socket", path});
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.err, "kivosim: " + said.replace("%1", name) + "\n");

        struct stat after {};
        if (what == "lock") {
            QFile lock(path + ".lock");
            QVERIFY(lock.open(QIODevice::ReadOnly));
            QCOMPARE(lock.readAll(), QByteArray("data\n"));
        } else {
            QCOMPARE(lstat(name.constData(), &after), 0);
            QCOMPARE(after.st_ino, before.st_ino);
            QCOMPARE(after.st_mode, before.st_mode);
        }
        if (what == "file" || what == "folder") QVERIFY(!QFile::exists(path + ".lock"));  // nothing made beside it
        if (what == "file") {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), QByteArray("data\n"));
        }
        if (what == "live") {
            QVERIFY(connectRaw(path) >= 0);  // still the other program's
            close(listener);
        }
    }

    // Why ctl and the library find no service, in their words and in the trail.
    void saysWhyNoService_data() {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QByteArray>("why");
        QTest::newRow("nothing there") << "nothing" << QByteArray("no service: nothing at %1");
        QTest::newRow("left by a service that ended")
            << "dead" << QByteArray("no service listens on %1 (a service that ended left its socket)");
        QTest::newRow("another user's service") << "other user" << QByteArray("the service on %1 serves another user");
        QTest::newRow("permission denied")
            << "no permission" << QByteArray("permission denied on %1 (another user's socket or folder)");
    }
    void saysWhyNoService() {
        QFETCH(QString, situation);
        QFETCH(QByteArray, why);
        if (situation == "no permission" && geteuid() == 0) QSKIP("root passes every permission check");
        QTemporaryDir folder;
        const QByteArray path = QFile::encodeName(folder.filePath("x.sock"));
        why.replace("%1", path);
        kivo::ListeningSocket listener;
        kivo::ServiceOptions options;
        options.servedUid = geteuid() + 1;
        int stop[2] = {-1, -1};
        std::thread serving;
        const auto stopServing = qScopeGuard([&] {
            QFile::setPermissions(folder.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            if (!serving.joinable()) return;
            QCOMPARE(write(stop[1], "x", 1), 1);
            serving.join();
            close(stop[0]);
            close(stop[1]);
        });
        if (situation == "dead") close(listenAt(path));
        if (situation == "no permission") {
            QVERIFY(listenAt(path) >= 0);
            QVERIFY(QFile::setPermissions(QFile::decodeName(path), QFileDevice::ReadOwner));
            QVERIFY(QFile::setPermissions(folder.path(), QFileDevice::ReadOwner));
        }
        if (situation == "other user") {
            QVERIFY(listener.bind(path.toStdString(), false));
            QCOMPARE(pipe(stop), 0);
            serving = std::thread([&] { kivo::SimService(listener.fd(), options).run(stop[0]); });
        }
        const CtlRun ctl = runKivosim({"ctl", "--socket", QFile::decodeName(path), "status"});
        QCOMPARE(ctl.exitCode, 1);
        QCOMPARE(ctl.err, "kivosim ctl: " + why + "\n");

        QProcess client;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("KIVO_DEVICE", "socket:" + QFile::decodeName(path));
        environment.insert("KIVO_DEBUG", "1");
        client.setProcessEnvironment(environment);
        client.start(kivoClient(), {"open", "1500"});
        QVERIFY(client.waitForFinished(20'000));
        const QByteArray trail = client.readAllStandardError();
        QVERIFY2(trail.contains("libkivo: socket: " + why + "\n"), trail);
    }

    // A service that takes the connection and never answers holds an
    // exchange up for its time-out, a quarter of a second: well under the
    // second a caller may wait, far from the several it must never.
    void silentServiceCostsUnderASecond() {
        QTemporaryDir folder;
        const QByteArray path = QFile::encodeName(folder.filePath("silent.sock"));
        const int listener = listenAt(path);
        QVERIFY(listener >= 0);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!kivo::SocketTransport::serviceAnswers(path.toStdString()));
        const qint64 probe = clock.restart();
        kivo::SocketTransport transport(path.toStdString(), false);
        const std::optional<std::vector<uint8_t>> reply =
            transport.exchange(kivo::FrameCodec::encode(kivo::Frame{kivo::protocol::kHello, {}}), 0);
        const qint64 exchange = clock.elapsed();
        QVERIFY(!reply);
        QVERIFY2(transport.whyNoReply().find("no reply within") != std::string::npos, transport.whyNoReply().c_str());
        QVERIFY2(probe < 1500, QByteArray::number(probe));
        QVERIFY2(exchange < 1500, QByteArray::number(exchange));
        close(listener);
    }

    // ctl names the transfer to fail; a program finding the module reads
    // every parameter, which is no transfer and leaves the failure armed.
    // The failure is the link's, as on a bad cable: "no module" (101).
    void failNextTransfer_data() {
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<int>("saveResult");
        QTest::addColumn<int>("loadResult");
        QTest::newRow("bare") << QStringList{"fail-next-transfer"} << int(KIVO_ERR_NO_MODULE) << int(KIVO_TRANSFER_OK);
        QTest::newRow("any") << QStringList{"fail-next-transfer", "any"} << int(KIVO_ERR_NO_MODULE) << int(KIVO_TRANSFER_OK);
        QTest::newRow("save") << QStringList{"fail-next-transfer", "save"} << int(KIVO_ERR_NO_MODULE) << int(KIVO_TRANSFER_OK);
        QTest::newRow("load") << QStringList{"fail-next-transfer", "load"} << int(KIVO_TRANSFER_OK) << int(KIVO_ERR_NO_MODULE);
    }
    void failNextTransfer() {
        QFETCH(QStringList, words);
        QFETCH(int, saveResult);
        QFETCH(int, loadResult);
        startService();
        QCOMPARE(runKivosim(QStringList{"ctl"} + words).exitCode, 0);
        QProcess client;
        client.start(kivoClient(), {"save", "VOUT_SET", "13500"});
        QVERIFY(client.waitForFinished(20'000));
        QCOMPARE(client.exitCode() == 0 ? int(KIVO_TRANSFER_OK) : client.readAllStandardOutput().trimmed().toInt(),
                 saveResult);

        QVERIFY(kivoOpenDeviceHandler(kRefreshMs));
        QVERIFY(waitConnection(KIVO_CONNECTED, 5000) >= 0);
        QVERIFY(startKIVOLoadingSettings(false, 0));
        QElapsedTimer clock;
        clock.start();
        while (getKIVOLoadingSettingsState() < KIVO_TRANSFER_OK && clock.elapsed() < 20'000) QTest::qSleep(10);
        QCOMPARE(int(getKIVOLoadingSettingsState()), loadResult);
    }

    void oneServicePerSocket() {
        startService();
        const CtlRun second = runKivosim({});
        QCOMPARE(second.exitCode, 1);
        QVERIFY2(second.err.contains("already answers on " + QFile::encodeName(socketPath())), second.err);
        QVERIFY(socketAnswers());
    }

    void stopsCleanly_data() {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGINT") << SIGINT;
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("ctl quit") << 0;
    }
    void stopsCleanly() {
        QFETCH(int, signal);
        QProcess* service = startService();
        if (signal == 0) QCOMPARE(runKivosim({"ctl", "quit"}).exitCode, 0);
        else ::kill(pid_t(service->processId()), signal);
        QVERIFY(service->waitForFinished(5000));
        QCOMPARE(service->exitStatus(), QProcess::NormalExit);
        QCOMPARE(service->exitCode(), 0);
        QVERIFY(!QFile::exists(socketPath()));
    }

    void statusShowsTheLiveModule() {
        startService({"--steady", "--vin", "24"});
        QCOMPARE(runKivosim({"ctl", "ignition", "off"}).exitCode, 0);
        const CtlRun status = runKivosim({"ctl", "status"});
        QCOMPARE(status.exitCode, 0);
        for (const char* line : {"plugged=1\n", "ignition=0\n", "source_volts=24.00\n", "mode=1\n"}) {
            QVERIFY2(status.out.contains(line), status.out);
        }
        for (const QByteArray& line : status.out.split('\n')) {
            QVERIFY2(line.isEmpty() || QRegularExpression("^[a-z_]+=\\S+$").match(line).hasMatch(), line);
        }
    }

    // Tests run as root, so another user's peer is made by serving someone else.
    void peerOfAnotherUserIsRefused_data() {
        QTest::addColumn<bool>("sameUser");
        QTest::newRow("same user") << true;
        QTest::newRow("other user") << false;
    }
    void peerOfAnotherUserIsRefused() {
        QFETCH(bool, sameUser);
        kivo::ListeningSocket listener;
        QDir().mkpath(qEnvironmentVariable("XDG_RUNTIME_DIR") + "/kivo");
        QVERIFY(listener.bind(QFile::encodeName(socketPath()).toStdString(), false));
        kivo::ServiceOptions options;
        options.servedUid = sameUser ? geteuid() : geteuid() + 1;
        int stop[2];
        QCOMPARE(pipe(stop), 0);
        std::thread serving([&] { kivo::SimService(listener.fd(), options).run(stop[0]); });
        const int client = connectRaw();
        kivo::Frame turnedAway;
        if (sameUser) {
            QVERIFY(helloAnswered(client));
        } else {
            // Told why, then let go.
            QCOMPARE(hear(client, 2000, &turnedAway), Heard::Frame);
            QCOMPARE(turnedAway.type, uint8_t(kivo::protocol::kTurnedAway | kivo::protocol::kReplyBit));
            QCOMPARE(turnedAway.payload, std::vector<uint8_t>{kivo::protocol::kOtherUser});
            QCOMPARE(hear(client, 2000), Heard::Closed);
        }
        QCOMPARE(write(stop[1], "x", 1), 1);
        serving.join();
        close(client);
        close(stop[0]);
        close(stop[1]);
    }

    void socketActivation() {
        if (QStandardPaths::findExecutable("systemd-socket-activate").isEmpty()) QSKIP("no systemd-socket-activate");
        QDir().mkpath(qEnvironmentVariable("XDG_RUNTIME_DIR") + "/kivo");
        QProcess* activator = startProcess("systemd-socket-activate", {"-l", socketPath(), kivosim(), "--steady"});
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(socketPath()), 5000);
        const CtlRun status = runKivosim({"ctl", "status"});
        QCOMPARE(status.exitCode, 0);
        QVERIFY2(status.out.contains("state=RUNNING\n"), status.out);
        QVERIFY(kivoOpenDeviceHandler(kRefreshMs));
        QVERIFY(waitConnection(KIVO_CONNECTED, 5000) >= 0);
        QCOMPARE(runKivosim({"ctl", "quit"}).exitCode, 0);
        QVERIFY(activator->waitForFinished(5000));
        QCOMPARE(activator->exitCode(), 0);
    }
};

QTEST_GUILESS_MAIN(SimServiceTest)
#include "SimServiceTest.moc"
