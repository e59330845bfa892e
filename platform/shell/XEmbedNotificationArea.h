// The notification area on X11: each icon is a window of ours that the
// system tray embeds, following the freedesktop System Tray Protocol. An icon
// added before any tray runs docks when a tray announces itself; when the
// tray goes away, the icons wait for the next one. A new tray's announcement
// also reaches the program's top-level windows as "TaskbarCreated".
#pragma once

#include "NotificationArea.h"

#include <QAbstractNativeEventFilter>

#include <xcb/xcb.h>

#include <map>
#include <memory>

namespace platform {

class XEmbedIconWindow;

class XEmbedNotificationArea : public NotificationArea, private QAbstractNativeEventFilter {
public:
    XEmbedNotificationArea();
    ~XEmbedNotificationArea() override;

    bool HasTray() const { return m_tray != XCB_NONE; }

    bool Add(const NOTIFYICONDATAA& data) override;
    bool Modify(const NOTIFYICONDATAA& data) override;
    bool Delete(const NOTIFYICONDATAA& data) override;

private:
    struct Icon {
        std::unique_ptr<XEmbedIconWindow> window;
        xcb_window_t dockedTo = XCB_NONE; // the tray asked to embed it
    };

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    void OnManagerAnnounced(xcb_window_t tray);
    void OnReparented(const xcb_reparent_notify_event_t& event);
    void WatchTray(xcb_window_t tray);
    void Dock(Icon& icon);
    // A window for the icon that suits the tray's visual; the one it had
    // (if any) is replaced when it does not.
    void MakeWindow(Icon& icon, const NotifyIconTarget& target);
    // Whether the tray offers a visual with alpha (_NET_SYSTEM_TRAY_VISUAL of depth 32).
    bool TrayOffersAlpha(xcb_window_t tray) const;
    static void Change(Icon& icon, const NOTIFYICONDATAA& data);
    xcb_atom_t Atom(const char* name) const;

    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = XCB_NONE;
    xcb_window_t m_tray = XCB_NONE;
    bool m_trayAlpha = false;
    const xcb_screen_t* m_screen = nullptr;
    xcb_atom_t m_selection = XCB_NONE; // _NET_SYSTEM_TRAY_S<screen>, owned by the tray
    xcb_atom_t m_opcode = XCB_NONE;
    xcb_atom_t m_manager = XCB_NONE;
    xcb_atom_t m_xembedInfo = XCB_NONE;
    xcb_atom_t m_trayVisual = XCB_NONE;
    std::map<IconKey, Icon> m_icons;
};

} // namespace platform
