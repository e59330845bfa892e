#include "SystemTrayNotificationArea.h"

#include "Resources.h"
#include "WinConstants.h"

#include <QSystemTrayIcon>

namespace platform {

namespace {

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

} // namespace

SystemTrayNotificationArea::SystemTrayNotificationArea() = default;

SystemTrayNotificationArea::~SystemTrayNotificationArea() = default;

bool SystemTrayNotificationArea::Add(const NOTIFYICONDATAA& data)
{
    Icon& icon = m_icons[KeyOf(data)];
    if (!icon.trayIcon) {
        icon.target = TargetOf(data);
        icon.trayIcon = std::make_unique<QSystemTrayIcon>();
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
