// kivod's /metrics endpoint over loopback: what it answers to each request,
// and that a request too big, a client too slow or too many clients cannot
// hold it.
#include "MetricsServer.h"

#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTest>

using namespace kivo;

namespace {

const std::string kPage = "# HELP kivo_up Test.\n# TYPE kivo_up gauge\nkivo_up 1\n";

std::unique_ptr<MetricsServer> startServer(const MetricsServerLimits& limits = {})
{
    std::string error;
    std::unique_ptr<MetricsServer> server =
        MetricsServer::start(HostPort{"127.0.0.1", 0, false}, [] { return kPage; }, error, limits);
    if (!server)
        qWarning("%s", error.c_str());
    return server;
}

// Sends request and reads until the server closes the connection.
QByteArray exchange(quint16 port, const QByteArray& request, const QHostAddress& host = QHostAddress::LocalHost)
{
    QTcpSocket socket;
    socket.connectToHost(host, port);
    if (!socket.waitForConnected(5000))
        return "not connected";
    socket.write(request);
    QByteArray reply;
    QElapsedTimer timer;
    timer.start();
    while (socket.state() == QAbstractSocket::ConnectedState && timer.elapsed() < 10'000) {
        socket.waitForReadyRead(100);
        reply += socket.readAll();
    }
    return reply + socket.readAll();
}

QByteArray body(const QByteArray& reply)
{
    const qsizetype end = reply.indexOf("\r\n\r\n");
    return end < 0 ? QByteArray() : reply.mid(end + 4);
}

} // namespace

class MetricsServerTest : public QObject {
    Q_OBJECT

private slots:
    void answers_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("status");
        QTest::addColumn<QByteArray>("header"); // a header the reply must have
        QTest::addColumn<QByteArray>("body");
        const QByteArray close = " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n";
        const QByteArray page = QByteArray::fromStdString(kPage);
        QTest::newRow("GET /metrics") << "GET /metrics" + close + "\r\n" << QByteArray("200")
                                      << QByteArray("Content-Type: text/plain; version=0.0.4") << page;
        QTest::newRow("query ignored") << "GET /metrics?x=1" + close + "\r\n" << QByteArray("200") << QByteArray()
                                       << page;
        QTest::newRow("HEAD has no body") << "HEAD /metrics" + close + "\r\n" << QByteArray("200")
                                          << QByteArray("Content-Length: " + QByteArray::number(page.size()))
                                          << QByteArray();
        QTest::newRow("root") << "GET /" + close + "\r\n" << QByteArray("404") << QByteArray() << QByteArray("Not Found\n");
        QTest::newRow("below /metrics") << "GET /metrics/x" + close + "\r\n" << QByteArray("404") << QByteArray()
                                        << QByteArray("Not Found\n");
        QTest::newRow("other path, other method") << "DELETE /x" + close + "\r\n" << QByteArray("404") << QByteArray()
                                                  << QByteArray("Not Found\n");
        QTest::newRow("POST with a body") << "POST /metrics" + close + "Content-Length: 5\r\n\r\nhello"
                                          << QByteArray("405") << QByteArray("Allow: GET, HEAD")
                                          << QByteArray("Method Not Allowed\n");
        QTest::newRow("PUT") << "PUT /metrics" + close + "Content-Length: 0\r\n\r\n" << QByteArray("405")
                             << QByteArray("Allow: GET, HEAD") << QByteArray("Method Not Allowed\n");
        QTest::newRow("long URI") << "GET /metrics?" + QByteArray(40000, 'a') + close + "\r\n" << QByteArray("414")
                                  << QByteArray() << QByteArray();
        QTest::newRow("long header") << "GET /metrics" + close + "X-Big: " + QByteArray(40000, 'a') + "\r\n\r\n"
                                     << QByteArray("431") << QByteArray() << QByteArray();
        QTest::newRow("many headers") << "GET /metrics" + close + QByteArray("X-A: b\r\n").repeated(5000) + "\r\n"
                                      << QByteArray("431") << QByteArray() << QByteArray();
    }

    void answers()
    {
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, status);
        QFETCH(QByteArray, header);
        QFETCH(QByteArray, body);
        const std::unique_ptr<MetricsServer> server = startServer();
        QVERIFY(server);
        const QByteArray reply = exchange(server->port(), request);
        QVERIFY2(reply.startsWith("HTTP/1.1 " + status + " "), reply.left(200).constData());
        if (!header.isEmpty())
            QVERIFY2(reply.contains("\r\n" + header), reply.left(400).constData());
        if (status == "200" || !body.isEmpty())
            QCOMPARE(::body(reply), body);
    }

    // A client that stops halfway is cut after the idle time, without an
    // answer, and the server goes on serving others.
    void stalledClientCut()
    {
        MetricsServerLimits limits;
        limits.idleSeconds = 1;
        const std::unique_ptr<MetricsServer> server = startServer(limits);
        QVERIFY(server);
        QTcpSocket stalled;
        stalled.connectToHost(QHostAddress::LocalHost, server->port());
        QVERIFY(stalled.waitForConnected(5000));
        stalled.write("GET /metr");
        QVERIFY(stalled.waitForBytesWritten(5000));
        QElapsedTimer timer;
        timer.start();
        QVERIFY(stalled.state() == QAbstractSocket::UnconnectedState || stalled.waitForDisconnected(5000));
        QVERIFY(timer.elapsed() >= 500);
        QCOMPARE(stalled.readAll(), QByteArray());
        QVERIFY(exchange(server->port(), "GET /metrics HTTP/1.0\r\n\r\n").startsWith("HTTP/1.1 200 "));
    }

    // A client that trickles a byte now and then, within the idle time, is
    // cut at the request's time limit, so a few such cannot hold every slot.
    void tricklingClientCut()
    {
        MetricsServerLimits limits;
        limits.idleSeconds = 5;
        limits.requestSeconds = 1;
        limits.connections = 1;
        const std::unique_ptr<MetricsServer> server = startServer(limits);
        QVERIFY(server);
        QTcpSocket trickling;
        trickling.connectToHost(QHostAddress::LocalHost, server->port());
        QVERIFY(trickling.waitForConnected(5000));
        trickling.write("GET /metrics HTTP/1.1\r\nHost: x\r\n");
        QElapsedTimer timer;
        timer.start();
        while (trickling.state() == QAbstractSocket::ConnectedState && timer.elapsed() < 4000) {
            trickling.write("X-A: b\r\n");
            trickling.waitForDisconnected(300);
        }
        QCOMPARE(trickling.state(), QAbstractSocket::UnconnectedState);
        QVERIFY(timer.elapsed() < 4000);
        QVERIFY(exchange(server->port(), "GET /metrics HTTP/1.0\r\n\r\n").startsWith("HTTP/1.1 200 "));
    }

    // Beyond the cap a connection waits until one held is cut.
    void connectionsCapped()
    {
        MetricsServerLimits limits;
        limits.idleSeconds = 1;
        limits.connections = 2;
        const std::unique_ptr<MetricsServer> server = startServer(limits);
        QVERIFY(server);
        QTcpSocket held[2];
        for (QTcpSocket& socket : held) {
            socket.connectToHost(QHostAddress::LocalHost, server->port());
            QVERIFY(socket.waitForConnected(5000));
        }
        QElapsedTimer timer;
        timer.start();
        QVERIFY(exchange(server->port(), "GET /metrics HTTP/1.0\r\n\r\n").startsWith("HTTP/1.1 200 "));
        QVERIFY(timer.elapsed() >= 500);
        for (QTcpSocket& socket : held)
            QVERIFY(socket.state() == QAbstractSocket::UnconnectedState || socket.waitForDisconnected(5000));
    }

    void addresses_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("bracketed");
        QTest::addColumn<QString>("error"); // empty: it listens
        QTest::newRow("IPv4") << "127.0.0.1" << false << "";
        QTest::newRow("IPv6") << "::1" << true << "";
        QTest::newRow("not this machine's") << "192.0.2.1" << false
                                            << "Cannot assign requested address";
    }

    void addresses()
    {
        QFETCH(QString, host);
        QFETCH(bool, bracketed);
        QFETCH(QString, error);
        std::string said;
        const std::unique_ptr<MetricsServer> server =
            MetricsServer::start(HostPort{host.toStdString(), 0, bracketed}, [] { return kPage; }, said);
        QCOMPARE(QString::fromStdString(said), error);
        QCOMPARE(server != nullptr, error.isEmpty());
        if (server)
            QVERIFY(exchange(server->port(), "GET /metrics HTTP/1.0\r\n\r\n", QHostAddress(host)).startsWith("HTTP/1.1 200 "));
    }

    // Another program on the port: the reason for the journal line.
    void portInUse()
    {
        const std::unique_ptr<MetricsServer> first = startServer();
        QVERIFY(first);
        std::string error;
        QVERIFY(!MetricsServer::start(HostPort{"127.0.0.1", first->port(), false}, [] { return kPage; }, error));
        QCOMPARE(error, "Address already in use");
    }
};

QTEST_GUILESS_MAIN(MetricsServerTest)
#include "MetricsServerTest.moc"
