#include "DesktopNotifications.h"

#include "SessionBus.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>

#include <cstdio>
#include <map>

namespace platform {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

// Said once, at the first notification that cannot be shown.
void TellNotShown(const QString& why)
{
    std::fprintf(stderr, "%s: desktop notifications are not shown: %s\n",
                 qPrintable(QCoreApplication::applicationName()), qPrintable(why));
}

// No session bus: nothing to show on.
class NoDesktopNotifications : public DesktopNotifications {
public:
    void Show(const DesktopNotification&) override
    {
        if (!m_bTold)
            TellNotShown(QStringLiteral("no session bus"));
        m_bTold = true;
    }

private:
    bool m_bTold = false;
};

class BusNotifications : public DesktopNotifications {
public:
    explicit BusNotifications(const QDBusConnection& bus) : m_bus(bus) {}

    void Show(const DesktopNotification& notification) override
    {
        // Sent as any client sends it, so the bus starts a service that is
        // installed but not running yet (most start on demand).
        QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("Notify"));
        const std::string tag = notification.tag;
        const uint replaces = tag.empty() || !m_shown->count(tag) ? 0 : (*m_shown)[tag];
        QVariantMap hints;
        hints.insert(QStringLiteral("urgency"), QVariant::fromValue(static_cast<uchar>(notification.urgency)));
        // The desktop shows the program's name and icon from its entry.
        hints.insert(QStringLiteral("desktop-entry"), QGuiApplication::desktopFileName());
        // The program's themed icon is named after the program.
        call << QCoreApplication::applicationName() << replaces << QCoreApplication::applicationName()
             << QString::fromLatin1(notification.summary.c_str()) << QString::fromLatin1(notification.body.c_str())
             << QStringList() << hints << -1;
        auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call));
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished,
                         [shown = m_shown, told = m_toldNoService, tag](QDBusPendingCallWatcher* done) {
                             const QDBusPendingReply<uint> reply = *done;
                             if (!tag.empty() && reply.isValid())
                                 (*shown)[tag] = reply.value();
                             if (reply.isError() && !*told) {
                                 *told = true;
                                 TellNotShown(reply.error().message());
                             }
                             done->deleteLater();
                         });
    }

private:
    QDBusConnection m_bus;
    // The service's id of each tag's last notification.
    std::shared_ptr<std::map<std::string, uint>> m_shown = std::make_shared<std::map<std::string, uint>>();
    // A desktop without a notification service is told of once, not at every alert.
    std::shared_ptr<bool> m_toldNoService = std::make_shared<bool>(false);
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
