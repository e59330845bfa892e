/*
 * Answers whether a compositing manager runs by watching who owns an X selection. The first query
 * builds a single watcher, which reads the owner once and, where XFIXES is present, filters the
 * application's native events to keep the answer current. A change is stored first and then posted
 * to the top-level windows, so a handler that asks again gets the new state. Without an X
 * connection the answer stays at composited.
 */
#include "Composition.h"

#include "WinApi.h"
#include "WindowRecord.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Follows the compositing manager's selection through the X server's
// selection events (XFIXES), which tell of a new owner and of an owner gone.
class CompositionWatch : private QAbstractNativeEventFilter {
public:
    CompositionWatch()
    {
        // The application object must exist before the first query: the watcher is built once, so
        // without a connection here the initial true stands for the rest of the process.
        const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
        if (!connection)
            return;
        char* host = nullptr;
        int display = 0;
        int screenNumber = 0;
        // Only the screen number is wanted from the display name: ":0.1" gives screen 1 and so the
        // selection _NET_WM_CM_S1. The host string is allocated by xcb and has to be freed here.
        xcb_parse_display(nullptr, &host, &display, &screenNumber);
        std::free(host);
        xcb_screen_iterator_t screen = xcb_setup_roots_iterator(xcb_get_setup(connection));
        for (int i = 0; screen.rem && i < screenNumber; ++i)
            xcb_screen_next(&screen);
        if (!screen.rem)
            return;
        const std::string name = "_NET_WM_CM_S" + std::to_string(screenNumber);
        xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(name.size()), name.c_str()), nullptr);
        m_selection = atom ? atom->atom : XCB_NONE;
        std::free(atom);

        const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(connection, &xcb_xfixes_id);
        if (xfixes && xfixes->present) {
            // XFIXES expects a client to negotiate the version before its other requests; the
            // reply itself is not needed.
            std::free(xcb_xfixes_query_version_reply(
                connection, xcb_xfixes_query_version(connection, XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION),
                nullptr));
            // The server assigns an extension's event numbers at run time, so the number to
            // compare with is the extension's base plus the event's offset.
            m_selectionNotify = static_cast<uint8_t>(xfixes->first_event + XCB_XFIXES_SELECTION_NOTIFY);
            // Subscribing comes before the owner is read below, so a change between the two
            // arrives as an event instead of being lost.
            xcb_xfixes_select_selection_input(connection, screen.data->root, m_selection,
                                              XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                                  XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                                  XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
            qGuiApp->installNativeEventFilter(this);
        }
        xcb_get_selection_owner_reply_t* owner =
            xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, m_selection), nullptr);
        // A failed reply counts as no owner, hence not composited.
        m_bComposited = owner && owner->owner != XCB_NONE;
        std::free(owner);
    }

    bool Composited() const { return m_bComposited; }

private:
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        // The top bit of the response type only marks an event sent by another client, so it is
        // masked off: 0x80 + n compares as n.
        if (m_selectionNotify == 0 || (event->response_type & 0x7F) != m_selectionNotify)
            return false;
        const auto* notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t*>(event);
        if (notify->selection != m_selection)
            return false;
        // The destroyed-window and closed-client subtypes mean the owner is gone, as does a new
        // owner of none.
        const bool composited =
            notify->subtype == XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER && notify->owner != XCB_NONE;
        // When one manager takes the selection straight from another, the state stays true and no
        // window is told.
        if (composited != m_bComposited) {
            m_bComposited = composited;
            // Posted: a handler may draw, which is no work for inside the toolkit's event reading.
            for (HWND top : platform::TopLevelWindows())
                PostMessage(top, WM_DWMCOMPOSITIONCHANGED, 0, 0);
        }
        // The toolkit follows the selection too.
        return false;
    }

    xcb_atom_t m_selection = XCB_NONE;
    uint8_t m_selectionNotify = 0; // 0: no XFIXES, the selection is read once
    bool m_bComposited = true;
};

} // namespace

HRESULT DwmIsCompositionEnabled(BOOL* enabled)
{
    if (!enabled)
        return E_POINTER;
    // Never deleted: its filter stays with the application.
    static const CompositionWatch* watch = new CompositionWatch;
    *enabled = watch->Composited() ? TRUE : FALSE;
    return S_OK;
}
