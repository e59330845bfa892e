// kivod's [mqtt] section made ready: the broker's port, the node, and the
// credentials file, whose password must stay a secret.
#include "MqttSettings.h"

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
