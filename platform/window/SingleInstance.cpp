#include "SingleInstance.h"

#include "WinApi.h"
#include "WindowRecord.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr int kAnswerMs = 5000;
constexpr int kKnockPauseMs = 100;
const QByteArray kAnswer = QByteArrayLiteral("ok\n");

// The display's name without its screen (":0.0" and ":0" are one display).
QString DisplayKey()
{
    QString display = qEnvironmentVariable("DISPLAY");
    if (display.isEmpty())
        display = qEnvironmentVariable("WAYLAND_DISPLAY");
    const qsizetype colon = display.lastIndexOf(QLatin1Char(':'));
    const qsizetype dot = display.indexOf(QLatin1Char('.'), colon < 0 ? 0 : colon);
    if (colon >= 0 && dot > colon)
        display.truncate(dot);
    return display.replace(QLatin1Char('/'), QLatin1Char('_'));
}

// True when this process now holds the lock, for the rest of its life.
bool TakeLock(int fd) { return fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0; }

void Listen(const QString& socketPath, UINT startedAgain)
{
    auto* server = new QLocalServer(QCoreApplication::instance());
    server->setSocketOptions(QLocalServer::UserAccessOption);
    // Left by a copy that crashed: the lock says nobody listens there.
    QLocalServer::removeServer(socketPath);
    if (!server->listen(socketPath))
        return;
    QObject::connect(server, &QLocalServer::newConnection, server, [server, startedAgain] {
        while (QLocalSocket* knock = server->nextPendingConnection()) {
            QObject::connect(knock, &QLocalSocket::disconnected, knock, &QObject::deleteLater);
            knock->write(kAnswer);
            knock->disconnectFromServer();
            for (HWND top : TopLevelWindows())
                PostMessage(top, startedAgain, 0, 0);
        }
    });
}

bool Knock(const QString& socketPath)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(kAnswerMs))
        return false;
    QByteArray answer;
    while (answer.size() < kAnswer.size() && socket.waitForReadyRead(kAnswerMs))
        answer += socket.readAll();
    return answer.startsWith(kAnswer);
}

} // namespace

InstanceClaim ClaimSingleInstance(const char* program, const char* startedAgain)
{
    // Claimed once, the process stays the running copy.
    static bool claimed = false;
    if (claimed)
        return InstanceClaim::First;
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + QStringLiteral("/kivo");
    if (!QDir(folder).exists() && QDir().mkpath(folder))
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString base = folder + QLatin1Char('/') + QString::fromLatin1(program) + QLatin1Char('-') + DisplayKey();
    // Open for the process's whole life: closing it would release the lock.
    const int fd =
        ::open(QFile::encodeName(base + QStringLiteral(".lock")).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return InstanceClaim::First; // no runtime folder to meet in: each start runs
    const QString socketPath = base + QStringLiteral(".socket");
    // The first copy may hold the lock a moment before it listens, or end
    // meanwhile and leave the lock to this one.
    const QDeadlineTimer deadline(kAnswerMs);
    while (!TakeLock(fd)) {
        if (Knock(socketPath)) {
            ::close(fd);
            return InstanceClaim::HandedOver;
        }
        if (deadline.hasExpired()) {
            ::close(fd);
            return InstanceClaim::NoAnswer;
        }
        QThread::msleep(kKnockPauseMs);
    }
    Listen(socketPath, RegisterWindowMessage(startedAgain));
    claimed = true;
    return InstanceClaim::First;
}

} // namespace platform
