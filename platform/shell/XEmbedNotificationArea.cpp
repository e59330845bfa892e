/*
 * Gives each icon an X11 window and asks the current tray to embed it. The constructor starts
 * listening for trays and looks for a running one; Add makes a window, fills it and docks it. From
 * then on native events drive the work: an announcement fits the windows to the new tray and docks
 * them, a reparenting shows or hides a window, and the tray's destruction clears m_tray. Without
 * an X11 connection m_connection stays null, Add refuses, and the map stays empty.
 */
#include "XEmbedNotificationArea.h"

#include "Resources.h"
#include "WinApi.h"
#include "XEmbedIconWindow.h"

#include <QGuiApplication>

#include <cstdlib>
#include <cstring>
#include <string>

namespace platform {

namespace {

constexpr uint32_t kRequestDock = 0;
constexpr uint32_t kXEmbedVersion = 0;
constexpr uint32_t kXEmbedMapped = 1;

// Steps through the roots list. With two screens, number 1 takes one step, and number 2 runs off
// the end and gives null.
xcb_screen_t* screenOf(xcb_connection_t* connection, int number)
{
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; it.rem && i < number; ++i)
        xcb_screen_next(&it);
    return it.rem ? it.data : nullptr;
}

} // namespace

XEmbedNotificationArea::XEmbedNotificationArea()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return;
    m_connection = x11->connection();
    char* host = nullptr;
    int display = 0;
    int screenNumber = 0;
    // A null name means the DISPLAY variable. With ":0.1" the screen number is 1, and the tray's
    // selection is _NET_SYSTEM_TRAY_S1.
    xcb_parse_display(nullptr, &host, &display, &screenNumber);
    std::free(host);
    const xcb_screen_t* screen = screenOf(m_connection, screenNumber);
    if (!screen) {
        m_connection = nullptr;
        return;
    }
    m_root = screen->root;
    m_screen = screen;
    m_selection = Atom(("_NET_SYSTEM_TRAY_S" + std::to_string(screenNumber)).c_str());
    m_opcode = Atom("_NET_SYSTEM_TRAY_OPCODE");
    m_manager = Atom("MANAGER");
    m_xembedInfo = Atom("_XEMBED_INFO");
    m_trayVisual = Atom("_NET_SYSTEM_TRAY_VISUAL");

    // A tray announces itself to the root window's structure listeners.
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(m_connection, xcb_get_window_attributes(m_connection, m_root), nullptr);
    if (attributes) {
        // The server keeps one mask per client and window, and the toolkit shares this connection.
        // Setting our bit alone would switch off the root events the toolkit had selected.
        const uint32_t mask = attributes->your_event_mask | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);
        std::free(attributes);
    }
    // Asked after listening began: a tray that starts in between is either found here or announced
    // later. In the other order it could be missed.
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(m_connection, xcb_get_selection_owner(m_connection, m_selection), nullptr);
    if (owner) {
        WatchTray(owner->owner);
        std::free(owner);
    }
    QCoreApplication::instance()->installNativeEventFilter(this);
}

XEmbedNotificationArea::~XEmbedNotificationArea()
{
    // The application may already be gone when the area is destroyed.
    if (m_connection && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

// Creates the atom if no client has yet, so a tray that starts later is still recognised by it. A
// failed request gives XCB_NONE.
xcb_atom_t XEmbedNotificationArea::Atom(const char* name) const
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        m_connection, xcb_intern_atom(m_connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : XCB_NONE;
    std::free(reply);
    return atom;
}

bool XEmbedNotificationArea::TrayOffersAlpha(xcb_window_t tray) const
{
    // The length of 1 counts 32-bit units, which is why at least 4 bytes must come back. A missing
    // property leaves visual at 0, meaning no alpha.
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        m_connection, xcb_get_property(m_connection, 0, tray, m_trayVisual, XCB_ATOM_VISUALID, 0, 1), nullptr);
    xcb_visualid_t visual = 0;
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply) >= 4)
        visual = *static_cast<const xcb_visualid_t*>(xcb_get_property_value(reply));
    std::free(reply);
    if (!visual)
        return false;
    // A visual does not carry its depth; that comes from the list it is found in. An id found
    // under depth 24 gives false, under 32 true.
    for (xcb_depth_iterator_t depth = xcb_screen_allowed_depths_iterator(m_screen); depth.rem; xcb_depth_next(&depth)) {
        for (xcb_visualtype_iterator_t it = xcb_depth_visuals_iterator(depth.data); it.rem; xcb_visualtype_next(&it)) {
            if (it.data->visual_id == visual)
                return depth.data->depth == 32;
        }
    }
    return false;
}

void XEmbedNotificationArea::WatchTray(xcb_window_t tray)
{
    // With no tray, m_trayAlpha keeps its last value; MakeWindow corrects the windows when the
    // next tray comes.
    m_tray = tray;
    if (tray == XCB_NONE)
        return;
    m_trayAlpha = TrayOffersAlpha(tray);
    // To learn when it goes away.
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(m_connection, tray, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(m_connection);
}

// Succeeds without a tray too: the icon then waits undocked. The window must exist before Change,
// which dereferences it, and docking comes last so the tray embeds a window that already has its
// image.
bool XEmbedNotificationArea::Add(const NOTIFYICONDATAA& data)
{
    if (!m_connection)
        return false;
    Icon& icon = m_icons[KeyOf(data)];
    if (!icon.window)
        MakeWindow(icon, TargetOf(data));
    Change(icon, data);
    Dock(icon);
    return true;
}

void XEmbedNotificationArea::MakeWindow(Icon& icon, const NotifyIconTarget& target)
{
    if (icon.window && icon.window->HasAlphaVisual() == m_trayAlpha)
        return;
    // A window's visual can't change, so a mismatch needs a new window, which takes over image and
    // tooltip.
    auto window = std::make_unique<XEmbedIconWindow>(target, m_trayAlpha);
    if (icon.window) {
        window->SetIcon(icon.window->Icon());
        window->setToolTip(icon.window->toolTip());
    }
    // The target may be a reference into the old window, which dies here; don't use it below this
    // line.
    icon.window = std::move(window);
    // No tray has been asked about this window, so Dock must ask even if the tray is the same.
    icon.dockedTo = XCB_NONE;
    // The native window must exist, unmapped, before the tray is asked to
    // embed it; shown early, trays size it wrongly.
    const auto id = static_cast<xcb_window_t>(icon.window->winId());
    // Tells the tray that the window speaks XEmbed and wants to be mapped; set here so that it is
    // there before Dock asks.
    const uint32_t info[] = {kXEmbedVersion, kXEmbedMapped};
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, id, m_xembedInfo, m_xembedInfo, 32, 2, info);
}

bool XEmbedNotificationArea::Modify(const NOTIFYICONDATAA& data)
{
    const auto it = m_icons.find(KeyOf(data));
    if (it == m_icons.end())
        return false;
    Change(it->second, data);
    return true;
}

bool XEmbedNotificationArea::Delete(const NOTIFYICONDATAA& data)
{
    if (m_icons.erase(KeyOf(data)) == 0)
        return false;
    // Sends the destruction of the window now instead of leaving it in the buffer. An erased entry
    // implies a connection, as Add makes none without.
    xcb_flush(m_connection);
    return true;
}

void XEmbedNotificationArea::Change(Icon& icon, const NOTIFYICONDATAA& data)
{
    if (data.uFlags & NIF_MESSAGE)
        icon.window->Target().callbackMessage = data.uCallbackMessage;
    if (data.uFlags & NIF_ICON)
        icon.window->SetIcon(data.hIcon ? data.hIcon->icon : QIcon());
    if (data.uFlags & NIF_TIP)
        icon.window->setToolTip(QString::fromLatin1(TipOf(data).c_str()));
}

void XEmbedNotificationArea::Dock(Icon& icon)
{
    // Asks each tray once per window. dockedTo records the request only; the embedding itself
    // shows as a reparent event.
    if (m_tray == XCB_NONE || icon.dockedTo == m_tray)
        return;
    xcb_client_message_event_t request{};
    request.response_type = XCB_CLIENT_MESSAGE;
    request.format = 32;
    request.window = m_tray;
    request.type = m_opcode;
    request.data.data32[0] = XCB_CURRENT_TIME;
    request.data.data32[1] = kRequestDock;
    request.data.data32[2] = static_cast<uint32_t>(icon.window->winId());
    // With an empty event mask the server delivers the event to the client that created the tray
    // window.
    xcb_send_event(m_connection, 0, m_tray, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&request));
    xcb_flush(m_connection);
    icon.dockedTo = m_tray;
}

void XEmbedNotificationArea::OnManagerAnnounced(xcb_window_t tray)
{
    // Comes first, since MakeWindow reads m_trayAlpha and Dock reads m_tray.
    WatchTray(tray);
    for (auto& [key, icon] : m_icons) {
        MakeWindow(icon, icon.window->Target());
        Dock(icon);
    }
    PostMessage(HWND_BROADCAST, RegisterWindowMessage("TaskbarCreated"), 0, 0);
}

void XEmbedNotificationArea::OnReparented(const xcb_reparent_notify_event_t& event)
{
    for (auto& [key, icon] : m_icons) {
        if (static_cast<xcb_window_t>(icon.window->winId()) != event.window)
            continue;
        // Clearing dockedTo lets the next announcement dock the icon again.
        if (event.parent == m_root) {
            // The tray went away and the server took the icon back.
            icon.dockedTo = XCB_NONE;
            icon.window->hide();
        } else {
            // Shown once embedded, and before the tray's own map reaches the
            // toolkit, which would otherwise take the window for mapped already.
            icon.window->show();
            icon.window->BackgroundChanged();
        }
    }
}

bool XEmbedNotificationArea::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit marks events made with SendEvent, as the tray's announcement is: a client
    // message, type 33, then arrives as 161, and 161 & 0x7F is 33.
    switch (event->response_type & 0x7F) {
    case XCB_CLIENT_MESSAGE: {
        const auto* client = reinterpret_cast<const xcb_client_message_event_t*>(event);
        // MANAGER serves other selections too. Word 1 names the selection and word 2 its new
        // owner, the tray window.
        if (client->window == m_root && client->type == m_manager && client->data.data32[1] == m_selection)
            OnManagerAnnounced(client->data.data32[2]);
        break;
    }
    case XCB_DESTROY_NOTIFY:
        if (reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window == m_tray && m_tray != XCB_NONE)
            m_tray = XCB_NONE;
        break;
    case XCB_REPARENT_NOTIFY:
        OnReparented(*reinterpret_cast<const xcb_reparent_notify_event_t*>(event));
        break;
    default:
        break;
    }
    // False passes the event on to the toolkit, which needs it for its own windows.
    return false;
}

} // namespace platform
