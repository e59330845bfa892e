/*
 * Keeps one toolkit tray icon per key and turns tray records into changes to it. Add builds the
 * icon on first use and then applies the record through Change, which Modify shares. Clicks travel
 * back as mouse messages posted to the icon's target, and menu choices as WM_COMMAND. The signal
 * handlers hold references into the map's entries, which stay valid because a std::map never moves
 * its elements.
 */
#include "SystemTrayNotificationArea.h"

#include "Menu.h"
#include "Resources.h"
#include "SessionBus.h"
#include "WinApi.h"
#include "WinConstants.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusReply>
#include <QMenu>
#include <QSystemTrayIcon>

namespace platform {

namespace {

// A result of 0 means that there is nothing to post: a middle click, for example, falls to the
// default and is dropped by the handler in Add.
UINT mouseMessageOf(QSystemTrayIcon::ActivationReason reason)
{
    switch (reason) {
    case QSystemTrayIcon::Trigger:
        return WM_MOUSEMOVE;
    case QSystemTrayIcon::Context:
        return WM_RBUTTONUP;
    case QSystemTrayIcon::DoubleClick:
        return WM_LBUTTONDBLCLK;
    default:
        return 0;
    }
}

// The icon's menu as its window would show it now: popup 0 of the menu
// resource with the icon's id, after the window set its check marks.
bool loadMenu(const NotifyIconTarget& target, CMenu& resource, CMenu*& popup)
{
    popup = resource.LoadMenu(target.id) ? resource.GetSubMenu(0) : nullptr;
    if (!popup)
        return false;
    // Sent, not posted: the window has set its marks by the time this returns. Without a window
    // the menu still loads, with the marks of the resource.
    if (HWND hWnd = target.Window())
        SendMessage(hWnd, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), 0);
    return true;
}

} // namespace

SystemTrayNotificationArea::SystemTrayNotificationArea(MenuKind menu) : m_menuKind(menu) {}

SystemTrayNotificationArea::~SystemTrayNotificationArea() = default;

bool SystemTrayNotificationArea::StatusNotifierHostRuns()
{
    const std::optional<QDBusConnection> bus = SessionBus();
    const QString watcher = QStringLiteral("org.kde.StatusNotifierWatcher");
    if (!bus || !bus->interface()->isServiceRegistered(watcher))
        return false;
    QDBusInterface properties(watcher, QStringLiteral("/StatusNotifierWatcher"),
                              QStringLiteral("org.freedesktop.DBus.Properties"), *bus);
    // A watcher can run with no host, so its registration alone is not enough. Get wraps the
    // property in a variant, hence the two steps to unwrap it; an error reply counts as no host.
    const QDBusReply<QDBusVariant> reply =
        properties.call(QStringLiteral("Get"), watcher, QStringLiteral("IsStatusNotifierHostRegistered"));
    return reply.isValid() && reply.value().variant().toBool();
}

std::unique_ptr<QMenu> SystemTrayNotificationArea::ExportedMenu(const Icon& icon)
{
    CMenu resource;
    CMenu* popup = nullptr;
    if (!loadMenu(icon.target, resource, popup))
        return nullptr;
    auto menu = std::make_unique<QMenu>();
    popup->Fill(*menu);
    // Points at the target inside the map entry, so the window is looked up when a command is
    // chosen, not now.
    const NotifyIconTarget* target = &icon.target;
    QObject::connect(menu.get(), &QMenu::triggered, menu.get(), [target](QAction* action) {
        if (HWND hWnd = target->Window())
            PostMessage(hWnd, WM_COMMAND, action->data().toUInt(), 0);
    });
    // The host asks before it opens the menu: the marks may have changed.
    QMenu* shown = menu.get();
    QObject::connect(shown, &QMenu::aboutToShow, shown, [target, shown] {
        CMenu current;
        CMenu* popup = nullptr;
        if (!loadMenu(*target, current, popup))
            return;
        for (QAction* action : shown->actions()) {
            if (action->isCheckable())
                action->setChecked((popup->GetMenuState(action->data().toUInt(), MF_BYCOMMAND) & MF_CHECKED) != 0);
        }
    });
    return menu;
}

bool SystemTrayNotificationArea::Add(const NOTIFYICONDATAA& data)
{
    Icon& icon = m_icons[KeyOf(data)];
    if (!icon.trayIcon) {
        // Set before ExportedMenu runs, which loads the menu by the target's id.
        icon.target = TargetOf(data);
        icon.trayIcon = std::make_unique<QSystemTrayIcon>();
        if (m_menuKind == MenuExported) {
            icon.menu = ExportedMenu(icon);
            // The tray icon does not own the menu. Icon declares it after the menu, so it is
            // destroyed first and never holds a dangling one.
            icon.trayIcon->setContextMenu(icon.menu.get());
        }
        QObject::connect(icon.trayIcon.get(), &QSystemTrayIcon::activated, icon.trayIcon.get(),
                         [&icon](QSystemTrayIcon::ActivationReason reason) {
                             if (const UINT message = mouseMessageOf(reason))
                                 icon.target.Post(message);
                         });
    }
    Change(icon, data);
    icon.trayIcon->show();
    return true;
}

bool SystemTrayNotificationArea::Modify(const NOTIFYICONDATAA& data)
{
    const auto it = m_icons.find(KeyOf(data));
    if (it == m_icons.end())
        return false;
    Change(it->second, data);
    return true;
}

bool SystemTrayNotificationArea::Delete(const NOTIFYICONDATAA& data) { return m_icons.erase(KeyOf(data)) > 0; }

// Fields without their flag keep their old value: a record with NIF_TIP alone leaves image and
// message as they were. NIF_ICON with a null hIcon clears the image.
void SystemTrayNotificationArea::Change(Icon& icon, const NOTIFYICONDATAA& data)
{
    if (data.uFlags & NIF_MESSAGE)
        icon.target.callbackMessage = data.uCallbackMessage;
    if (data.uFlags & NIF_ICON)
        icon.trayIcon->setIcon(data.hIcon ? data.hIcon->icon : QIcon());
    if (data.uFlags & NIF_TIP)
        icon.trayIcon->setToolTip(QString::fromLatin1(TipOf(data).c_str()));
}

} // namespace platform
