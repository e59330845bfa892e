/*
 * Keeps a top-level window's taskbar and pager entry in line with its styles and owner by talking
 * to the X server directly. UpdateTaskbarEntry decides through HasTaskbarButton whether the window
 * should be skipped, then asks the server whether it is mapped. An unmapped window gets its state
 * property rewritten in place; a mapped one has the change requested from the window manager. Both
 * paths use the same interned atoms, and a failed attributes or geometry reply ends the update
 * quietly.
 */
#include "WindowManagerHints.h"

#include "WinConstants.h"
#include "WindowRecord.h"

#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace platform {

namespace {

// xcb hands out replies allocated with malloc and leaves them to the caller, so they need free()
// rather than delete.
struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeReply>;

struct StateAtoms {
    xcb_atom_t state = XCB_NONE;
    std::array<xcb_atom_t, 2> skips{}; // taskbar, pager
};

StateAtoms internStateAtoms(xcb_connection_t* c)
{
    const std::array<const char*, 3> names{"_NET_WM_STATE", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"};
    std::array<xcb_intern_atom_cookie_t, 3> cookies{};
    // All requests go out before the first reply is awaited, so three atoms cost one round trip
    // instead of three.
    for (size_t i = 0; i < names.size(); ++i)
        cookies[i] = xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(names[i])), names[i]);
    std::array<xcb_atom_t, 3> atoms{};
    for (size_t i = 0; i < names.size(); ++i) {
        Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(c, cookies[i], nullptr));
        atoms[i] = reply ? reply->atom : XCB_NONE;
    }
    return {atoms[0], {atoms[1], atoms[2]}};
}

// Before the window is mapped the state list is the client's to write; the
// toolkit adds its own states to it when it maps the window.
void rewriteStateList(xcb_connection_t* c, xcb_window_t window, const StateAtoms& atoms, bool skip)
{
    // The length limit counts 32-bit units, so this reads up to 1024 atoms.
    Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, atoms.state, XCB_ATOM_ATOM, 0, 1024), nullptr));
    std::vector<xcb_atom_t> states;
    if (reply && reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
        const auto* data = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
        // The value length is in bytes: 12 bytes make 3 atoms.
        states.assign(data, data + xcb_get_property_value_length(reply.get()) / sizeof(xcb_atom_t));
    }
    // Removing both atoms first keeps repeated calls from adding duplicates, and leaves the other
    // states in their order.
    std::erase_if(states, [&atoms](xcb_atom_t a) { return a == atoms.skips[0] || a == atoms.skips[1]; });
    if (skip)
        states.insert(states.end(), atoms.skips.begin(), atoms.skips.end());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atoms.state, XCB_ATOM_ATOM, 32,
                        static_cast<uint32_t>(states.size()), states.data());
}

// Once it is mapped, the window manager keeps the list and takes requests.
void askWindowManager(xcb_connection_t* c, xcb_window_t window, const StateAtoms& atoms, bool skip)
{
    // Fetched only for the root window, where the request has to be sent.
    Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
    if (!geometry)
        return;
    constexpr uint32_t kRemove = 0;
    constexpr uint32_t kAdd = 1;
    constexpr uint32_t kFromApplication = 1;
    xcb_client_message_event_t request{};
    request.response_type = XCB_CLIENT_MESSAGE;
    request.format = 32;
    request.window = window;
    request.type = atoms.state;
    // The message carries the action, the two states it applies to, and the kind of sender.
    request.data.data32[0] = skip ? kAdd : kRemove;
    request.data.data32[1] = atoms.skips[0];
    request.data.data32[2] = atoms.skips[1];
    request.data.data32[3] = kFromApplication;
    // The window manager is the client that holds substructure redirect on the root, so this mask
    // delivers the request to it.
    xcb_send_event(c, 0, geometry->root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&request));
}

} // namespace

bool HasTaskbarButton(DWORD exStyle, bool owned)
{
    // WS_EX_APPWINDOW wins over the rest: an owned tool window that carries it still has a button,
    // while an owned plain window has none.
    return (exStyle & WS_EX_APPWINDOW) || (!(exStyle & WS_EX_TOOLWINDOW) && !owned);
}

void UpdateTaskbarEntry(HWND hWnd)
{
    QWidget* widget = hWnd ? hWnd->widget.data() : nullptr;
    // internalWinId() returns 0 while no native window exists; winId() would create one as a side
    // effect.
    if (!widget || !widget->isWindow() || !widget->internalWinId())
        return;
    // Null when the toolkit runs on a platform other than X11.
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c)
        return;
    const auto window = static_cast<xcb_window_t>(widget->internalWinId());
    const StateAtoms atoms = internStateAtoms(c);
    const bool skip = !HasTaskbarButton(hWnd->exStyle, hWnd->owner != nullptr);
    Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
    if (!attributes)
        return;
    // The server's answer counts, not the widget's visibility. A mapped window under an unmapped
    // ancestor also takes the second path.
    if (attributes->map_state == XCB_MAP_STATE_UNMAPPED)
        rewriteStateList(c, window, atoms, skip);
    else
        askWindowManager(c, window, atoms, skip);
    // xcb buffers requests; without the flush the change could wait until something else is sent.
    xcb_flush(c);
}

} // namespace platform
