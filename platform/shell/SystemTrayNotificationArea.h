// The notification area where no XEmbed tray exists: the toolkit's tray
// icon. Such trays report no hover, so a click stands for the pointer moving
// over the icon; the menu and the double-click work as everywhere.
#pragma once

#include "NotificationArea.h"

#include <map>
#include <memory>

class QSystemTrayIcon;

namespace platform {

class SystemTrayNotificationArea : public NotificationArea {
public:
    SystemTrayNotificationArea();
    ~SystemTrayNotificationArea() override;

    bool Add(const NOTIFYICONDATAA& data) override;
    bool Modify(const NOTIFYICONDATAA& data) override;
    bool Delete(const NOTIFYICONDATAA& data) override;

private:
    struct Icon {
        NotifyIconTarget target;
        std::unique_ptr<QSystemTrayIcon> trayIcon;
    };

    static void Change(Icon& icon, const NOTIFYICONDATAA& data);

    std::map<IconKey, Icon> m_icons;
};

} // namespace platform
