/*
 * Gives Qt widgets window handles that behave as in the Windows API. A record per window, kept in
 * one registry, holds the procedure, styles, owner, children and timers, while visibility, enabled
 * state, geometry and text are read from the widget itself. A sent message runs the record's
 * procedure at once; what that leaves over reaches DefWindowProc, which tries the toolkit, then
 * the control, then standard replies. A posted message goes through the message bridge. Records
 * end in DestroyWindow or when Qt deletes the widget, and handlers may destroy windows, so a
 * handle needs checking again after a send.
 */
#include "WinApi.h"

#include "Answerer.h"
#include "Desktop.h"
#include "MessageBridge.h"
#include "WindowManagerHints.h"
#include "WindowRecord.h"
#include "Wnd.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <thread>
#include <unordered_map>
#include <unordered_set>

namespace platform {

namespace {

// One set of records under three keys: the handle, the widget and a serial number.
// CreateWindowRecord and releaseRecord change the three together. Serials count up from 1 and are
// not given out twice, whereas a freed record's address can come back for a new window.
struct Registry {
    std::unordered_set<HWND> live;
    std::unordered_map<const QObject*, HWND> byWidget;
    std::unordered_map<std::uint64_t, HWND> bySerial;
    std::uint64_t nextSerial = 1;
};

Registry& registry()
{
    static Registry r;
    return r;
}

// Children first, so each window's own WM_NCDESTROY comes after its children's.
void collectChildren(HWND hWnd, std::vector<HWND>& out)
{
    // Windows are found directly or through one plain widget. For a dialog holding window A, whose
    // plain viewport holds window B, the list becomes B, A.
    for (QObject* child : hWnd->widget->children()) {
        if (HWND c = WindowFromWidgetExact(child)) {
            collectChildren(c, out);
            out.push_back(c);
        } else if (auto* w = qobject_cast<QWidget*>(child)) {
            // A plain widget between two windows (a scroll area's viewport, say).
            for (QObject* grandChild : w->children()) {
                if (HWND g = WindowFromWidgetExact(grandChild)) {
                    collectChildren(g, out);
                    out.push_back(g);
                }
            }
        }
    }
}

std::vector<HWND> ownedWindows(HWND owner)
{
    // The result is a copy, so DestroyWindow can walk it while each destruction removes entries
    // from the registry.
    std::vector<HWND> owned;
    for (const auto& [serial, h] : registry().bySerial) {
        if (h->owner == owner && !h->destroying)
            owned.push_back(h);
    }
    return owned;
}

void releaseRecord(HWND hWnd)
{
    // Expects that the window's last message has been sent. The handle dangles afterwards, so
    // whatever is still needed from the record must be read before this call.
    Registry& r = registry();
    for (const auto& [id, toolkitId] : hWnd->timers)
        MessageBridge::instance().stopTimer(toolkitId);
    hWnd->timers.clear();
    // The wrapper object can outlive its window; a null handle tells it that the window is gone.
    if (hWnd->wrapper)
        hWnd->wrapper->m_hWnd = nullptr;
    // Every record is searched because the widget, and with it the way to the parent, may be gone.
    // The handle is compared as well as the id: of two siblings with id 5 the parent lists the
    // first, and releasing the second must not remove that entry.
    for (auto& [serial, other] : r.bySerial) {
        const auto child = other->children.find(hWnd->id);
        if (child != other->children.end() && child->second == hWnd)
            other->children.erase(child);
    }
    r.live.erase(hWnd);
    // The widget may be gone already; find its entry by value.
    std::erase_if(r.byWidget, [hWnd](const auto& entry) { return entry.second == hWnd; });
    r.bySerial.erase(hWnd->serial);
    delete hWnd;
}

} // namespace

HWND CreateWindowRecord(QWidget* widget, WindowKind kind, DWORD style, DWORD exStyle, int id, HWND owner, WNDPROC proc)
{
    // The widget must not be null. The new window is not shown here, even when the style has
    // WS_VISIBLE.
    Registry& r = registry();
    auto* hWnd = new HWND__;
    hWnd->widget = widget;
    hWnd->kind = kind;
    hWnd->proc = proc ? proc : &::DefWindowProc;
    // These two bits live in the widget, and GetWindowLong adds them back from there. A stored
    // copy would go stale once the widget is shown or enabled directly.
    hWnd->style = style & ~(WS_VISIBLE | WS_DISABLED);
    hWnd->exStyle = exStyle;
    hWnd->id = id;
    hWnd->owner = owner;
    hWnd->serial = r.nextSerial++;
    r.live.insert(hWnd);
    // The first child with an id keeps it: a later sibling with the same id gets a record but is
    // not what GetDlgItem returns.
    if (HWND parent = WindowFromWidgetExact(widget->parent()))
        parent->children.try_emplace(id, hWnd);
    r.byWidget[widget] = hWnd;
    r.bySerial[hWnd->serial] = hWnd;
    if (style & WS_DISABLED)
        widget->setEnabled(false);
    MessageBridge::instance().watch(widget);
    // A widget that goes away under the layer (its toolkit parent was deleted)
    // still tells its objects, so no one keeps a handle to it.
    QObject::connect(widget, &QObject::destroyed, [serial = hWnd->serial] {
        // The serial is captured instead of the handle because DestroyWindow releases the record
        // before it deletes the widget; the lookup then gives null and nothing is sent twice. The
        // flag covers a widget that dies while DestroyWindow is still sending its messages.
        if (HWND dead = FindLive(serial); dead && !dead->destroying) {
            dead->destroying = true;
            // The widget is already being torn down, so handlers of the last message must find
            // none.
            dead->widget = nullptr;
            ::SendMessage(dead, WM_NCDESTROY, 0, 0);
            releaseRecord(dead);
        }
    });
    return hWnd;
}

HWND WindowFromWidgetExact(const QObject* widget)
{
    const auto& map = registry().byWidget;
    const auto it = map.find(widget);
    return it == map.end() ? nullptr : it->second;
}

HWND WindowFromWidget(const QObject* widget)
{
    // Climbs from the widget itself to the nearest ancestor with a record, so an inner part of a
    // control, such as a viewport, leads to the control's handle. Null gives null.
    for (const QObject* o = widget; o; o = o->parent()) {
        if (HWND hWnd = WindowFromWidgetExact(o))
            return hWnd;
    }
    return nullptr;
}

// Looks the pointer up without reading through it, so it may be asked about a handle whose record
// is already deleted.
bool IsLive(HWND hWnd) { return hWnd && registry().live.contains(hWnd); }

HWND FindLive(std::uint64_t serial)
{
    const auto& map = registry().bySerial;
    const auto it = map.find(serial);
    return it == map.end() ? nullptr : it->second;
}

std::vector<HWND> TopLevelWindows()
{
    std::vector<HWND> windows;
    for (const auto& [serial, h] : registry().bySerial) {
        if (h->widget && h->widget->isWindow() && !h->destroying)
            windows.push_back(h);
    }
    // The hash map has no useful order; sorting by serial gives creation order, for example 2, 5,
    // 7.
    std::sort(windows.begin(), windows.end(), [](HWND a, HWND b) { return a->serial < b->serial; });
    return windows;
}

HWND TopLevelWindow(HWND hWnd)
{
    // Climbs until a widget is a window of its own. If no enclosing record is found on the way,
    // the highest one reached is returned.
    HWND top = hWnd;
    while (top && top->widget && !top->widget->isWindow()) {
        HWND parent = WindowFromWidget(top->widget->parent());
        if (!parent)
            break;
        top = parent;
    }
    return top;
}

} // namespace platform

using platform::MessageBridge;
using platform::WindowFromWidget;

LRESULT SendMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The handle must be null or live, since it is read here. The procedure runs before this
    // returns and may destroy the window.
    if (!hWnd || !hWnd->proc)
        return 0;
    return hWnd->proc(hWnd, message, wParam, lParam);
}

BOOL PostMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The broadcast value is no registered handle, so it has to be handled before the IsLive check
    // below would turn it down.
    if (hWnd == HWND_BROADCAST) {
        for (HWND top : platform::registry().live) {
            if (top->widget && top->widget->isWindow() && !top->owner && !top->destroying)
                MessageBridge::instance().post(top, message, wParam, lParam);
        }
        return TRUE;
    }
    if (!platform::IsLive(hWnd))
        return FALSE;
    MessageBridge::instance().post(hWnd, message, wParam, lParam);
    return TRUE;
}

LRESULT CallWindowProc(WNDPROC proc, HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Calls the given procedure and not the one in the record. A hook passes a message on this
    // way; SendMessage would lead straight back to the hook.
    return proc ? proc(hWnd, message, wParam, lParam) : 0;
}

LRESULT DefWindowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!hWnd)
        return 0;
    // The toolkit comes first; a message it takes ends here with result 0.
    if (MessageBridge::instance().passToToolkit(hWnd, message))
        return 0;

    // The control reports through this flag whether it dealt with the message, because 0 can be a
    // real result. Without a control procedure it stays false and the standard replies follow.
    bool handled = false;
    LRESULT result = 0;
    if (hWnd->controlProc)
        result = hWnd->controlProc(hWnd, message, wParam, lParam, handled);
    if (handled)
        return result;

    switch (message) {
    case WM_CLOSE:
        // A dialog is told that Cancel was clicked, so its own cancel code decides how it ends.
        // Other windows are destroyed directly.
        if (hWnd->kind == WindowKind::Dialog)
            SendMessage(hWnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        else
            DestroyWindow(hWnd);
        return 0;
    case WM_SYSCOMMAND:
        // The low four bits carry details of the command and are masked off: 0xF012 becomes
        // 0xF010, which is SC_MOVE.
        switch (wParam & 0xFFF0) {
        case SC_CLOSE:
            // Sent as a message, not carried out here, so the window's procedure can step in
            // before the window closes.
            SendMessage(hWnd, WM_CLOSE, 0, 0);
            break;
        case SC_MINIMIZE:
            hWnd->widget->showMinimized();
            break;
        case SC_RESTORE:
            hWnd->widget->showNormal();
            break;
        case SC_MOVE:
            // A widget has no native window handle until its window has been created, and without
            // one there is nothing to move.
            if (QWindow* window = hWnd->widget->windowHandle())
                window->startSystemMove();
            break;
        default:
            break;
        }
        return 0;
    case WM_NCHITTEST:
        return 1; // HTCLIENT
    default:
        return 0;
    }
}

LONG_PTR SetWindowLong(HWND hWnd, int index, LONG_PTR value)
{
    if (!hWnd)
        return 0;
    // Read before the switch changes anything; a hook keeps this value to pass messages on and to
    // put the procedure back later.
    LONG_PTR previous = GetWindowLong(hWnd, index);
    switch (index) {
    case GWL_WNDPROC:
        hWnd->proc = reinterpret_cast<WNDPROC>(value);
        break;
    case GWL_STYLE:
        // WS_DISABLED is carried over to the widget below. WS_VISIBLE is dropped: writing the
        // style neither shows nor hides the window.
        hWnd->style = static_cast<DWORD>(value) & ~(WS_VISIBLE | WS_DISABLED);
        if (hWnd->widget)
            hWnd->widget->setEnabled(!(value & WS_DISABLED));
        break;
    case GWL_EXSTYLE:
        hWnd->exStyle = static_cast<DWORD>(value);
        // The exclusive or leaves the bits that changed, so the taskbar entry is updated only when
        // one of these two was switched on or off.
        if ((previous ^ value) & (WS_EX_APPWINDOW | WS_EX_TOOLWINDOW))
            platform::UpdateTaskbarEntry(hWnd);
        break;
    default:
        break;
    }
    return previous;
}

LONG_PTR GetWindowLong(HWND hWnd, int index)
{
    if (!hWnd)
        return 0;
    switch (index) {
    case GWL_WNDPROC:
        return reinterpret_cast<LONG_PTR>(hWnd->proc);
    case GWL_STYLE: {
        DWORD style = hWnd->style;
        // Asks whether the widget itself is hidden. A child not hidden itself has WS_VISIBLE even
        // while its parent is hidden, though IsWindowVisible then says no.
        if (hWnd->widget && !hWnd->widget->isHidden())
            style |= WS_VISIBLE;
        if (hWnd->widget && !hWnd->widget->isEnabled())
            style |= WS_DISABLED;
        return style;
    }
    case GWL_EXSTYLE:
        return hWnd->exStyle;
    default:
        return 0;
    }
}

UINT RegisterWindowMessage(const char* name)
{
    static std::unordered_map<std::string, UINT> registered;
    // The size is taken before the insertion: the first name gets 0xC000, the second 0xC001. A
    // known name keeps its number, and the same text gives the same number throughout the process.
    const auto [it, added] = registered.try_emplace(name, 0xC000 + static_cast<UINT>(registered.size()));
    return it->second;
}

BOOL IsWindow(HWND hWnd) { return platform::IsLive(hWnd); }

BOOL DestroyWindow(HWND hWnd)
{
    // The flag turns away a handler that destroys the window again while its destruction is under
    // way.
    if (!platform::IsLive(hWnd) || hWnd->destroying)
        return FALSE;
    // Owned windows are top-level and not among the children collected below, so they are
    // destroyed first, each with its own full sequence.
    for (HWND owned : platform::ownedWindows(hWnd))
        DestroyWindow(owned);

    std::vector<HWND> children;
    platform::collectChildren(hWnd, children);
    // Set on the whole tree before the first message, so handlers cannot start a second
    // destruction of any part of it.
    hWnd->destroying = true;
    for (HWND child : children)
        child->destroying = true;
    if (hWnd->widget)
        hWnd->widget->hide();

    // WM_DESTROY goes from the outside in, WM_NCDESTROY from the inside out. With children listed
    // as B, A (B inside A) the order is window, A, B, then B, A, window. No record in the tree is
    // released until both rounds are over.
    SendMessage(hWnd, WM_DESTROY, 0, 0);
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        SendMessage(*it, WM_DESTROY, 0, 0);
    for (HWND child : children)
        SendMessage(child, WM_NCDESTROY, 0, 0);
    SendMessage(hWnd, WM_NCDESTROY, 0, 0);

    // Both values are taken before the record is deleted. The guarded pointer turns null if the
    // widget is deleted in the meantime.
    QPointer<QWidget> widget = hWnd->widget;
    const bool inOwnEvent = hWnd->dispatchDepth > 0;
    for (HWND child : children)
        platform::releaseRecord(child);
    platform::releaseRecord(hWnd);
    if (widget) {
        // With one of the window's own events still on the stack, Qt would return into a deleted
        // widget, so deletion waits for the event loop. Child widgets go with their parent.
        if (inOwnEvent)
            widget->deleteLater();
        else
            delete widget.data();
    }
    return TRUE;
}

HWND GetDlgItem(HWND dialog, int id)
{
    if (!dialog)
        return nullptr;
    const auto it = dialog->children.find(id);
    return it == dialog->children.end() ? nullptr : it->second;
}

int GetDlgCtrlID(HWND hWnd) { return hWnd ? hWnd->id : 0; }

HWND GetParent(HWND hWnd)
{
    if (!hWnd || !hWnd->widget)
        return nullptr;
    // A top-level window answers with its owner. A child answers with the nearest enclosing
    // window, past any plain widgets between them.
    if (hWnd->widget->isWindow())
        return hWnd->owner;
    return WindowFromWidget(hWnd->widget->parent());
}

BOOL ShowWindow(HWND hWnd, int command)
{
    if (!hWnd || !hWnd->widget)
        return FALSE;
    // Showing and hiding go through SetWindowPos so that the window gets WM_WINDOWPOSCHANGING;
    // minimizing and restoring go straight to the widget.
    const BOOL wasVisible = !hWnd->widget->isHidden();
    switch (command) {
    case SW_HIDE:
        SetWindowPos(hWnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_HIDEWINDOW);
        break;
    case SW_MINIMIZE:
        hWnd->widget->showMinimized();
        break;
    case SW_RESTORE:
        hWnd->widget->showNormal();
        break;
    case SW_SHOWNA:
        // SetWindowPos does not look at SWP_NOACTIVATE. This attribute is what keeps the window
        // from taking the focus, so it must be set before the widget is shown.
        hWnd->widget->setAttribute(Qt::WA_ShowWithoutActivating);
        SetWindowPos(hWnd, nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
        break;
    default:
        SetWindowPos(hWnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);
        break;
    }
    return wasVisible;
}

BOOL IsWindowVisible(HWND hWnd) { return hWnd && hWnd->widget && hWnd->widget->isVisible(); }

BOOL EnableWindow(HWND hWnd, BOOL enable)
{
    if (!hWnd || !hWnd->widget)
        return FALSE;
    const BOOL wasDisabled = !hWnd->widget->isEnabled();
    hWnd->widget->setEnabled(enable != FALSE);
    return wasDisabled;
}

BOOL SetWindowPos(HWND hWnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    if (!hWnd || !hWnd->widget)
        return FALSE;
    WINDOWPOS pos{hWnd, insertAfter, x, y, cx, cy, flags};
    // The handler may change the position, size or flags, so everything below reads pos and not
    // the parameters.
    SendMessage(hWnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
    // The handler may also have destroyed the window.
    if (!platform::IsLive(hWnd) || !hWnd->widget)
        return FALSE;
    QWidget* w = hWnd->widget;
    if (!(pos.flags & SWP_NOSIZE) || !(pos.flags & SWP_NOMOVE)) {
        RECT current;
        GetWindowRect(hWnd, &current);
        // GetWindowRect gives screen coordinates but setGeometry takes the parent's. Without the
        // conversion, a child that is only resized would jump.
        if (!w->isWindow()) {
            const QPoint topLeft = w->parentWidget()->mapFromGlobal(QPoint(current.left, current.top));
            current = {topLeft.x(), topLeft.y(), topLeft.x() + w->width(), topLeft.y() + w->height()};
        }
        const int newX = (pos.flags & SWP_NOMOVE) ? current.left : pos.x;
        const int newY = (pos.flags & SWP_NOMOVE) ? current.top : pos.y;
        const int newCx = (pos.flags & SWP_NOSIZE) ? current.right - current.left : pos.cx;
        const int newCy = (pos.flags & SWP_NOSIZE) ? current.bottom - current.top : pos.cy;
        if (w->isWindow()) {
            // Window rectangles include the frame; the widget's size is the client's.
            const QRect frame = w->frameGeometry();
            // An 800 by 600 widget in an 810 by 630 frame loses 10 and 30: a request for 410 by
            // 330 makes it 400 by 300. A request smaller than the frame gives 0.
            const QSize client(std::max(0, newCx - (frame.width() - w->width())),
                               std::max(0, newCy - (frame.height() - w->height())));
            // Without a sizing frame the size is fixed, so the user cannot drag it either.
            if (!(hWnd->style & WS_THICKFRAME))
                w->setFixedSize(client);
            else
                w->resize(client);
            w->move(newX, newY);
        } else {
            w->setGeometry(newX, newY, std::max(0, newCx), std::max(0, newCy));
        }
    }
    if (pos.flags & SWP_SHOWWINDOW)
        w->show();
    if (pos.flags & SWP_HIDEWINDOW)
        w->hide();
    return TRUE;
}

BOOL MoveWindow(HWND hWnd, int x, int y, int width, int height, BOOL repaint)
{
    const BOOL moved = SetWindowPos(hWnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    if (moved && repaint && hWnd->widget)
        hWnd->widget->update();
    return moved;
}

BOOL GetWindowRect(HWND hWnd, RECT* rect)
{
    if (hWnd && hWnd == GetDesktopWindow())
        return platform::DesktopRect(rect);
    if (!hWnd || !hWnd->widget || !rect)
        return FALSE;
    QWidget* w = hWnd->widget;
    // A top-level window counts with its frame, a child without. Right and bottom are exclusive,
    // unlike QRect's own: left 10 and width 100 give 110, where right() would give 109.
    const QRect r = w->isWindow() ? w->frameGeometry() : QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
    *rect = {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    return TRUE;
}

BOOL GetClientRect(HWND hWnd, RECT* rect)
{
    if (!hWnd || !hWnd->widget || !rect)
        return FALSE;
    QWidget* client = hWnd->widget;
    // A scrolling control's client area is what its frame and scroll bars leave.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(client))
        client = area->viewport();
    *rect = {0, 0, client->width(), client->height()};
    return TRUE;
}

BOOL InvalidateRect(HWND hWnd, const RECT* rect, BOOL)
{
    if (!hWnd || !hWnd->widget)
        return FALSE;
    // The corners become a size: 10, 20, 110, 50 is 100 wide and 30 high. update() only schedules
    // the painting, so repeated calls can merge into one.
    if (rect)
        hWnd->widget->update(QRect(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top));
    else
        hWnd->widget->update();
    return TRUE;
}

BOOL SetWindowText(HWND hWnd, const std::string& text)
{
    if (!hWnd || !hWnd->widget)
        return FALSE;
    QWidget* w = hWnd->widget;
    // Each byte is one Latin-1 character, and GetWindowText turns it back into the same byte.
    const QString value = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
    // Tested before the control types, so a label or edit that is a window of its own gets a
    // title.
    if (w->isWindow()) {
        w->setWindowTitle(value);
    } else if (auto* label = qobject_cast<QLabel*>(w)) {
        if (label->text() != value)
            label->setText(value);
    } else if (auto* lineEdit = qobject_cast<QLineEdit*>(w)) {
        // Setting equal text again would still move the cursor and drop the selection and undo
        // history.
        if (lineEdit->text() != value)
            lineEdit->setText(value);
    } else if (auto* textEdit = qobject_cast<QPlainTextEdit*>(w)) {
        if (textEdit->toPlainText() != value)
            textEdit->setPlainText(value);
    } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        button->setText(value);
    } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
        if (combo->isEditable())
            combo->setEditText(value);
    } else {
        w->setWindowTitle(value);
    }
    return TRUE;
}

std::string GetWindowText(HWND hWnd)
{
    if (!hWnd || !hWnd->widget)
        return {};
    QWidget* w = hWnd->widget;
    QString value;
    if (w->isWindow())
        value = w->windowTitle();
    else if (auto* label = qobject_cast<QLabel*>(w))
        value = label->text();
    else if (auto* lineEdit = qobject_cast<QLineEdit*>(w))
        value = lineEdit->text();
    else if (auto* textEdit = qobject_cast<QPlainTextEdit*>(w))
        value = textEdit->toPlainText();
    else if (auto* button = qobject_cast<QAbstractButton*>(w))
        value = button->text();
    else if (auto* combo = qobject_cast<QComboBox*>(w))
        value = combo->currentText();
    else
        value = w->windowTitle();
    const QByteArray bytes = value.toLatin1();
    return {bytes.constData(), static_cast<size_t>(bytes.size())};
}

UINT_PTR SetTimer(HWND hWnd, UINT_PTR id, UINT elapseMs)
{
    if (!platform::IsLive(hWnd))
        return 0;
    // A timer already running under this id is stopped first; overwriting its entry would lose the
    // toolkit's id needed to stop it.
    KillTimer(hWnd, id);
    hWnd->timers[id] = MessageBridge::instance().startTimer(hWnd, id, elapseMs);
    return id;
}

BOOL KillTimer(HWND hWnd, UINT_PTR id)
{
    if (!platform::IsLive(hWnd))
        return FALSE;
    const auto it = hWnd->timers.find(id);
    if (it == hWnd->timers.end())
        return FALSE;
    MessageBridge::instance().stopTimer(it->second);
    hWnd->timers.erase(it);
    return TRUE;
}

HWND GetFocus() { return WindowFromWidget(QApplication::focusWidget()); }

HWND GetActiveWindow() { return WindowFromWidget(QApplication::activeWindow()); }

HWND SetFocus(HWND hWnd)
{
    HWND previous = GetFocus();
    if (hWnd && hWnd->widget)
        hWnd->widget->setFocus(Qt::OtherFocusReason);
    return previous;
}

// Exact lookup, unlike GetFocus: a grabbing widget without its own record gives null, not its
// parent's handle.
HWND GetCapture() { return platform::WindowFromWidgetExact(QWidget::mouseGrabber()); }

HWND SetCapture(HWND hWnd)
{
    HWND previous = GetCapture();
    if (hWnd && hWnd->widget)
        hWnd->widget->grabMouse();
    return previous;
}

BOOL ReleaseCapture()
{
    if (QWidget* grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
    return TRUE;
}

BOOL SetForegroundWindow(HWND hWnd)
{
    if (!hWnd || !hWnd->widget)
        return FALSE;
    // This is a request that the window system may decline, so TRUE means it was made.
    hWnd->widget->activateWindow();
    return TRUE;
}

BOOL GetCursorPos(POINT* point)
{
    const QPoint p = QCursor::pos();
    *point = {p.x(), p.y()};
    return TRUE;
}

int GetSystemMetrics(int index)
{
    switch (index) {
    case SM_CXICON:
    case SM_CYICON:
        return 32;
    default:
        return 0;
    }
}

// Blocks the calling thread; on the thread of the event loop no posted message or timer runs
// meanwhile.
void Sleep(DWORD milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

BOOL MessageBeep(UINT)
{
    // An installed answerer takes the beep in place of the toolkit, so no sound is requested from
    // Qt then.
    if (platform::Answerer* answerer = platform::Answerer::Installed())
        answerer->Beep();
    else
        QApplication::beep();
    return TRUE;
}

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init) { return init != nullptr; }
