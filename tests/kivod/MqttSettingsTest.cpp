// kivod's [mqtt] section made ready: the broker's port, the node, and the
// credentials file, whose password must stay a secret.
#include "MqttSettings.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fstream>
#include <sys/stat.h>

using namespace kivo;

class MqttSettingsTest : public QObject {
    Q_OBJECT

private slots:
    void settings_data()
    {
        QTest::addColumn<QString>("broker");
        QTest::addColumn<bool>("tls");
        QTest::addColumn<QString>("node");
        QTest::addColumn<QString>("hostName");
        QTest::addColumn<QString>("seen"); // "HOST:PORT NODE", or the error's start
        QTest::newRow("plain: 1883") << "broker.example" << false << "" << "van" << "broker.example:1883 van";
        QTest::newRow("TLS: 8883") << "broker.example" << true << "" << "van" << "broker.example:8883 van";
        QTest::newRow("a port given") << "10.0.0.2:1884" << true << "" << "van" << "10.0.0.2:1884 van";
        QTest::newRow("IPv6 literal") << "[fd00::1]:1883" << false << "" << "van" << "[fd00::1]:1883 van";
        QTest::newRow("the node over the host name") << "b" << false << "bus-12" << "van" << "b:1883 bus-12";
        QTest::newRow("a host name a topic cannot hold") << "b" << false << "" << "car.fleet+1/#" << "b:1883 car_fleet_1__";
        QTest::newRow("no host name") << "b" << false << "" << "" << "[mqtt] node";
    }

    void settings()
    {
        QFETCH(QString, broker);
        QFETCH(bool, tls);
        QFETCH(QString, node);
        QFETCH(QString, hostName);
        QFETCH(QString, seen);
        DaemonConfig config;
        config.mqttBroker = broker.toStdString();
        config.mqttNode = node.toStdString();
        if (tls)
            config.mqttCaFile = "/etc/kivo/ca.pem";
        MqttSettings settings;
        std::string error;
        if (makeMqttSettings(config, hostName.toStdString(), settings, error))
            QCOMPARE(QString::fromStdString(settings.brokerName() + " " + settings.node), seen);
        else
            QVERIFY2(error.rfind(seen.toStdString(), 0) == 0, error.c_str());
    }

    void clientCertificate_data()
    {
        QTest::addColumn<bool>("ca");
        QTest::addColumn<bool>("cert");
        QTest::addColumn<bool>("key");
        QTest::addColumn<bool>("taken");
        QTest::newRow("CA alone") << true << false << false << true;
        QTest::newRow("CA, certificate and key") << true << true << true << true;
        QTest::newRow("a certificate without its key") << true << true << false << false;
        QTest::newRow("a key without its certificate") << true << false << true << false;
        QTest::newRow("a certificate without TLS") << false << true << true << false;
    }

    void clientCertificate()
    {
        QFETCH(bool, ca);
        QFETCH(bool, cert);
        QFETCH(bool, key);
        QFETCH(bool, taken);
        DaemonConfig config;
        config.mqttBroker = "broker.example";
        config.mqttCaFile = ca ? "/etc/kivo/ca.pem" : "";
        config.mqttCertFile = cert ? "/etc/kivo/van.pem" : "";
        config.mqttKeyFile = key ? "/etc/kivo/van.key" : "";
        MqttSettings settings;
        std::string error;
        QCOMPARE(makeMqttSettings(config, "van", settings, error), taken);
    }

    void tlsFiles_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("error"); // empty: taken
        const QByteArray cert = "-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n";
        const QByteArray key = "-----BEGIN PRIVATE KEY-----\nMIIE\n-----END PRIVATE KEY-----\n";
        QTest::newRow("a CA") << cert << int(TlsFile::Authority) << "";
        QTest::newRow("a key") << key << int(TlsFile::Key) << "";
        QTest::newRow("an RSA key") << QByteArray("-----BEGIN RSA PRIVATE KEY-----\nMIIE\n-----END RSA PRIVATE KEY-----\n")
                                    << int(TlsFile::Key) << "";
        QTest::newRow("a CA that is no PEM") << QByteArray("\x30\x82\x01", 3) << int(TlsFile::Authority)
                                             << "no certificate in PEM form";
        QTest::newRow("a key for a certificate") << key << int(TlsFile::Certificate) << "no certificate in PEM form";
        QTest::newRow("a key with a passphrase")
            << QByteArray("-----BEGIN ENCRYPTED PRIVATE KEY-----\nMIIF\n-----END ENCRYPTED PRIVATE KEY-----\n")
            << int(TlsFile::Key) << "the key has a passphrase";
        QTest::newRow("an old-style key with a passphrase")
            << QByteArray("-----BEGIN RSA PRIVATE KEY-----\nProc-Type: 4,ENCRYPTED\nDEK-Info: AES-256-CBC,00\n\nMIIE\n"
                          "-----END RSA PRIVATE KEY-----\n")
            << int(TlsFile::Key) << "the key has a passphrase";
    }

    void tlsFiles()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, kind);
        QFETCH(QString, error);
        QTemporaryDir dir;
        const QString path = dir.filePath("file.pem");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
        file.close();
        std::string message;
        QCOMPARE(checkTlsFile(path.toStdString(), TlsFile(kind), "key-file", message), error.isEmpty());
        QVERIFY2(QString::fromStdString(message).contains(error), message.c_str());
        if (!error.isEmpty())
            QVERIFY(QString::fromStdString(message).startsWith("[mqtt] key-file " + path + ": "));
    }

    void tlsFileAFolder()
    {
        QTemporaryDir dir;
        std::string message;
        QVERIFY(!checkTlsFile(dir.path().toStdString(), TlsFile::Authority, "ca-file", message));
        QVERIFY2(QString::fromStdString(message).endsWith(": not a file"), message.c_str());
    }

    void credentials_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("seen"); // "USER|PASSWORD", or the error's end
        QTest::newRow("user and password") << QByteArray("van-7\ns3cret \"pass\" \n") << 0600 << "van-7|s3cret \"pass\" ";
        QTest::newRow("CRLF lines") << QByteArray("van-7\r\npw\r\n") << 0640 << "van-7|pw";
        QTest::newRow("no final newline") << QByteArray("van-7\npw") << 0600 << "van-7|pw";
        QTest::newRow("a user alone") << QByteArray("van-7\n") << 0600 << "van-7|";
        QTest::newRow("no user") << QByteArray("\npw\n") << 0600 << "is empty";
        QTest::newRow("empty file") << QByteArray() << 0600 << "(the first line)";
        QTest::newRow("every user may read it") << QByteArray("van-7\ns3cret\n") << 0644 << "(chmod o-r)";
    }

    void credentials()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, mode);
        QFETCH(QString, seen);
        QTemporaryDir dir;
        const std::string path = dir.filePath("credentials").toStdString();
        std::ofstream(path, std::ios::binary) << text.toStdString();
        QCOMPARE(chmod(path.c_str(), static_cast<mode_t>(mode)), 0);
        std::string user, password, error;
        if (readMqttCredentials(path, user, password, error)) {
            QCOMPARE(QString::fromStdString(user + "|" + password), seen);
        } else {
            QVERIFY2(QString::fromStdString(error).endsWith(seen), error.c_str());
            QVERIFY2(error.find("s3cret") == std::string::npos, "the password in the error");
        }
    }
};

QTEST_APPLESS_MAIN(MqttSettingsTest)
#include "MqttSettingsTest.moc"
