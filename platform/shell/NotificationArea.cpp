#include "NotificationArea.h"

#include "SystemTrayNotificationArea.h"
#include "WinApi.h"
#include "WindowRecord.h"
#include "XEmbedNotificationArea.h"

#include <QGuiApplication>
#include <QSystemTrayIcon>

#include <cstring>

namespace platform {

namespace {

// No notification area at all: the program runs on without its icon.
class NoNotificationArea : public NotificationArea {
public:
    bool Add(const NOTIFYICONDATAA&) override { return false; }
    bool Modify(const NOTIFYICONDATAA&) override { return false; }
    bool Delete(const NOTIFYICONDATAA&) override { return false; }
};

std::unique_ptr<NotificationArea> chooseArea()
{
    const QByteArray forced = qgetenv("KIVO_TRAY");
    // On X11 a StatusNotifierItem host may run beside an XEmbed tray that
    // only forwards to it (and swallows the pointer's movement): the item wins.
    if (forced == "sni" || (forced != "xembed" && SystemTrayNotificationArea::StatusNotifierHostRuns()))
        return std::make_unique<SystemTrayNotificationArea>(SystemTrayNotificationArea::MenuExported);
    const bool x11 = QGuiApplication::platformName() == QLatin1String("xcb");
    std::unique_ptr<XEmbedNotificationArea> xembed;
    if (x11) {
        xembed = std::make_unique<XEmbedNotificationArea>();
        // A tray that will start later announces itself, so an XEmbed area
        // without a tray yet is still the right one unless the toolkit
        // knows another kind of tray.
        if (xembed->HasTray() || !QSystemTrayIcon::isSystemTrayAvailable())
            return xembed;
    }
    if (QSystemTrayIcon::isSystemTrayAvailable())
        return std::make_unique<SystemTrayNotificationArea>(SystemTrayNotificationArea::MenuShownByProgram);
    return std::make_unique<NoNotificationArea>();
}

// Never deleted: toolkit windows may not outlive the application object,
// and the process's static objects die after it.
NotificationArea* g_area = nullptr;

} // namespace

void NotifyIconTarget::Post(UINT mouseMessage) const
{
    if (callbackMessage == 0)
        return;
    if (HWND hWnd = FindLive(windowSerial))
        PostMessage(hWnd, callbackMessage, id, static_cast<LPARAM>(mouseMessage));
}

HWND NotifyIconTarget::Window() const { return FindLive(windowSerial); }

NotificationArea& NotificationArea::Current()
{
    if (!g_area)
        g_area = chooseArea().release();
    return *g_area;
}

void NotificationArea::Install(std::unique_ptr<NotificationArea> area)
{
    delete g_area;
    g_area = area.release();
}

NotificationArea::IconKey NotificationArea::KeyOf(const NOTIFYICONDATAA& data)
{
    return {IsLive(data.hWnd) ? data.hWnd->serial : 0, data.uID};
}

NotifyIconTarget NotificationArea::TargetOf(const NOTIFYICONDATAA& data)
{
    const IconKey key = KeyOf(data);
    return {key.first, key.second, (data.uFlags & NIF_MESSAGE) ? data.uCallbackMessage : 0};
}

std::string NotificationArea::TipOf(const NOTIFYICONDATAA& data)
{
    return {data.szTip, strnlen(data.szTip, sizeof data.szTip - 1)};
}

} // namespace platform
