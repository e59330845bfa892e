#include "DesktopNotifications.h"

#include "SessionBus.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include <map>

namespace platform {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

// No session bus: nothing to show on.
class NoDesktopNotifications : public DesktopNotifications {
public:
    void Show(const DesktopNotification&) override {}
};

class BusNotifications : public DesktopNotifications {
public:
    explicit BusNotifications(const QDBusConnection& bus) : m_bus(bus) {}

    void Show(const DesktopNotification& notification) override
    {
        QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("Notify"));
        // A bus may start a service on demand; a program that finds none
        // running should not start one, nor wait for it.
        call.setAutoStartService(false);
        const std::string tag = notification.tag;
        const uint replaces = tag.empty() || !m_shown->count(tag) ? 0 : (*m_shown)[tag];
        QVariantMap hints;
        hints.insert(QStringLiteral("urgency"), QVariant::fromValue(static_cast<uchar>(notification.urgency)));
        hints.insert(QStringLiteral("desktop-entry"), QCoreApplication::applicationName());
        call << QCoreApplication::applicationName() << replaces << QString()
             << QString::fromLatin1(notification.summary.c_str()) << QString::fromLatin1(notification.body.c_str())
             << QStringList() << hints << -1;
        auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call));
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished,
                         [shown = m_shown, tag](QDBusPendingCallWatcher* done) {
                             const QDBusPendingReply<uint> reply = *done;
                             if (!tag.empty() && reply.isValid())
                                 (*shown)[tag] = reply.value();
                             done->deleteLater();
                         });
    }

private:
    QDBusConnection m_bus;
    // The service's id of each tag's last notification.
    std::shared_ptr<std::map<std::string, uint>> m_shown = std::make_shared<std::map<std::string, uint>>();
};

// Never deleted, as the notification area: it may hold toolkit objects.
DesktopNotifications* g_notifications = nullptr;

} // namespace

DesktopNotifications& DesktopNotifications::Current()
{
    if (!g_notifications) {
        if (const std::optional<QDBusConnection> bus = SessionBus())
            g_notifications = new BusNotifications(*bus);
        else
            g_notifications = new NoDesktopNotifications;
    }
    return *g_notifications;
}

void DesktopNotifications::Install(std::unique_ptr<DesktopNotifications> notifications)
{
    delete g_notifications;
    g_notifications = notifications.release();
}

} // namespace platform
