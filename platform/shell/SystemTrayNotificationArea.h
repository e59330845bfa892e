// The notification area of the toolkit's tray icon: a StatusNotifierItem
// where such a host runs, else whatever tray the toolkit finds. Such trays
// report no hover, so a click stands for the pointer moving over the icon.
// A StatusNotifierItem host shows the icon's menu itself: the area hands it
// the menu resource with the icon's id (its first popup), asks the window
// for its check marks (WM_INITMENUPOPUP) whenever the host opens it, and
// sends the chosen command to the window. The double-click never arrives
// there, so the menu's first item is the way to it.
#pragma once

#include "NotificationArea.h"

#include <map>
#include <memory>

class QMenu;
class QSystemTrayIcon;

namespace platform {

class SystemTrayNotificationArea : public NotificationArea {
public:
    enum MenuKind { MenuShownByProgram, MenuExported };

    explicit SystemTrayNotificationArea(MenuKind menu);
    ~SystemTrayNotificationArea() override;

    bool Add(const NOTIFYICONDATAA& data) override;
    bool Modify(const NOTIFYICONDATAA& data) override;
    bool Delete(const NOTIFYICONDATAA& data) override;
    bool ReportsHover() const override { return false; }

    // Whether a StatusNotifierWatcher on the session bus has a host
    // registered: the toolkit then makes its tray icons such items.
    static bool StatusNotifierHostRuns();

private:
    struct Icon {
        NotifyIconTarget target;
        std::unique_ptr<QMenu> menu;
        std::unique_ptr<QSystemTrayIcon> trayIcon;
    };

    static void Change(Icon& icon, const NOTIFYICONDATAA& data);
    static std::unique_ptr<QMenu> ExportedMenu(const Icon& icon);

    MenuKind m_menuKind;
    std::map<IconKey, Icon> m_icons;
};

} // namespace platform
