// Desktop notifications as the notification service on the session bus
// receives them. Runs on a private bus (see CMakeLists.txt) with a fake
// service of its own on a second connection.
#include "DesktopNotifications.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QGuiApplication>
#include <QTemporaryFile>
#include <QTest>

#include <unistd.h>

namespace {

// QDBusContext gives a slot access to the message that called it, which Notify needs to read the
// hints in their raw form.
class FakeNotificationService : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Received {
        QString app;
        QString icon;
        QString desktopEntry;
        uint replaces;
        QString summary;
        QString body;
        QString urgencyType; // the hint's D-Bus type signature
        int urgency;
    };
    // Grows by one for each call and is not cleared between tests; the ids that Notify returns are
    // counted from its size.
    QList<Received> received;

public slots:
    uint Notify(const QString& app, uint replaces, const QString& icon, const QString& summary, const QString& body,
                const QStringList&, const QVariantMap&, int)
    {
        // The hints again, raw, for the urgency's wire type.
        const QDBusArgument hints = message().arguments().at(6).value<QDBusArgument>();
        QString type;
        // Stays -1 if the call carries no urgency hint, a value that no real urgency has.
        int urgency = -1;
        QString desktopEntry;
        // A QDBusArgument is read forward, one element after another, so each entry is opened,
        // read as key and value, and closed before the next.
        hints.beginMap();
        while (!hints.atEnd()) {
            QString key;
            QDBusVariant value;
            hints.beginMapEntry();
            hints >> key >> value;
            hints.endMapEntry();
            if (key == "urgency") {
                // This is Qt's name for the unpacked type, so a D-Bus byte is recorded as "uchar".
                type = QString::fromLatin1(value.variant().typeName());
                urgency = value.variant().toInt();
            }
            if (key == "desktop-entry")
                desktopEntry = value.variant().toString();
        }
        hints.endMap();
        received << Received{app, icon, desktopEntry, replaces, summary, body, type, urgency};
        // The size is taken after the call was added: the first notification gets id 101, the
        // second 102.
        return 100 + static_cast<uint>(received.size());
    }
};

} // namespace

class DesktopNotificationsTest : public QObject {
    Q_OBJECT

    QDBusConnection service = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "fake-service");
    FakeNotificationService fake;

private slots:
    void initTestCase()
    {
        // QTest runs no test after a failed initTestCase, so nothing is sent without a bus
        // address.
        QVERIFY2(!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"), "run on a private bus");
        QVERIFY(service.isConnected());
        QGuiApplication::setDesktopFileName("example.test.program");
    }

    // Has to stay ahead of the next test, which registers the service on the same bus. QTest runs
    // the slots in the order they are declared.
    void noServiceToldOnceOnStderr()
    {
        // The private bus has no service it could start.
        QTemporaryFile errors;
        QVERIFY(errors.open());
        const int savedStderr = dup(2);
        // Redirecting descriptor 2 itself catches the message whichever stream or logging route
        // writes it.
        dup2(errors.handle(), 2);
        auto& notifications = platform::DesktopNotifications::Current();
        notifications.Show({"Kivo disconnected", "", {}, "connection"});
        // The second notification fails like the first but must not add another line.
        notifications.Show({"Kivo connected", "", {}, "connection"});
        QTRY_VERIFY(errors.size() > 0);
        // The bus answers in order: after this round trip both calls were answered.
        QVERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered("org.freedesktop.Notifications"));
        // Handles the answers that have arrived, so that a second line, if there were one, would
        // be written while descriptor 2 still leads to the file.
        QCoreApplication::processEvents();
        dup2(savedStderr, 2);
        close(savedStderr);
        // Opening the file again by name reads it from the start, wherever the writing handle
        // stands.
        QFile written(errors.fileName());
        QVERIFY(written.open(QIODevice::ReadOnly));
        // The message ends in a newline; skipping empty parts keeps the piece after it from
        // counting as a second line.
        const QStringList lines = QString::fromLocal8Bit(written.readAll()).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines[0].startsWith(QCoreApplication::applicationName() + ": desktop notifications are not shown: "),
                 qPrintable(lines[0]));
    }

    void serviceReceivesTextsUrgencyAndReplacements()
    {
        // The object is exported before the name is claimed, so a call to the name finds something
        // to answer it.
        QVERIFY(service.registerObject("/org/freedesktop/Notifications", &fake, QDBusConnection::ExportAllSlots));
        QVERIFY(service.registerService("org.freedesktop.Notifications"));
        using Urgency = platform::DesktopNotification::Urgency;
        auto& notifications = platform::DesktopNotifications::Current();
        notifications.Show({"Kivo disconnected", "The module is no longer connected.", Urgency::Normal, "connection"});
        // Calls arrive over the bus, not within Show. Waiting for each one keeps the indexes used
        // below in step with the order of the calls.
        QTRY_COMPARE(fake.received.size(), 1);
        // The literal is split because "C" would otherwise be read as one more digit of the hex
        // escape.
        notifications.Show({"Kivo: running hot", "Temperature 91\xb0" "C", Urgency::Critical, "temperature"});
        QTRY_COMPARE(fake.received.size(), 2);
        notifications.Show({"Kivo connected", "", Urgency::Normal, "connection"});
        QTRY_COMPARE(fake.received.size(), 3);

        QCOMPARE(fake.received[0].app, QCoreApplication::applicationName());
        // The desktop finds the program's name and icon through these.
        QCOMPARE(fake.received[0].desktopEntry, QString("example.test.program"));
        QCOMPARE(fake.received[0].icon, QCoreApplication::applicationName());
        QCOMPARE(fake.received[0].summary, QString("Kivo disconnected"));
        // An id of 0 tells the service to show a new notification instead of replacing one.
        QCOMPARE(fake.received[0].replaces, 0u);
        // The program's single byte b0 has to arrive as the character U+00B0, so Show converts the
        // text from Latin-1 or a code page that agrees with it here.
        QCOMPARE(fake.received[1].body, QString::fromUtf8("Temperature 91\u00b0C"));
        // The notification specification makes this hint a byte, so an int with the same value
        // would not do.
        QCOMPARE(fake.received[1].urgencyType, QString("uchar"));
        QCOMPARE(fake.received[1].urgency, 2);
        // A connection notice is already showing, but this one has another tag, so it replaces
        // nothing.
        QCOMPARE(fake.received[1].replaces, 0u);
        // The reconnection takes the place of the disconnection (id 101).
        QCOMPARE(fake.received[2].replaces, 101u);
    }
};

// No window is opened and setDesktopFileName is static, so a core application is enough.
QTEST_GUILESS_MAIN(DesktopNotificationsTest)
#include "DesktopNotificationsTest.moc"
