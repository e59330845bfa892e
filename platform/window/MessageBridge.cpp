/*
 * Turns toolkit events on watched widgets into window messages, and brings posted messages and
 * timer ticks to their windows. eventFilter finds the window behind a widget, translates the event
 * and sends it, mostly through deliver or deliverPaint. While such a message runs, its frame on
 * m_frames lets the default handling call passToToolkit, which decides whether the toolkit handles
 * the event as well. Frames on m_paints likewise hold the painter of a paint in progress. Handlers
 * may destroy windows, so code checks IsLive after a send, and delayed work looks its window up by
 * serial.
 */
#include "MessageBridge.h"

#include "Cursor.h"
#include "Dc.h"
#include "Desktop.h"
#include "DialogStyle.h"
#include "Font.h"
#include "LayeredWindow.h"
#include "Menu.h"
#include "WinApi.h"
#include "WindowManagerHints.h"
#include "WindowRecord.h"
#include "Wnd.h"

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimerEvent>
#include <QWidget>

#include <functional>

namespace platform {

namespace {

const QEvent::Type kPostedMessage = static_cast<QEvent::Type>(QEvent::registerEventType());

// Carries a message through the toolkit's event queue. It holds the window's serial, not its
// handle, because the window may be destroyed before the event is delivered.
struct PostedMessage : QEvent {
    PostedMessage(std::uint64_t serial_, UINT message_, WPARAM wParam_, LPARAM lParam_)
        : QEvent(kPostedMessage), serial(serial_), message(message_), wParam(wParam_), lParam(lParam_)
    {
    }
    std::uint64_t serial;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// Builds wParam from the buttons held after the event, so a release no longer counts its own
// button: letting go of the left button with Ctrl down gives MK_CONTROL alone.
WPARAM mouseKeyState(const QMouseEvent* e)
{
    WPARAM state = 0;
    if (e->buttons() & Qt::LeftButton)
        state |= MK_LBUTTON;
    if (e->buttons() & Qt::RightButton)
        state |= MK_RBUTTON;
    if (e->modifiers() & Qt::ShiftModifier)
        state |= MK_SHIFT;
    if (e->modifiers() & Qt::ControlModifier)
        state |= MK_CONTROL;
    return state;
}

// Whatever is not the right button counts as the left one, so eventFilter has to drop the other
// buttons first. A move has no button of its own and takes the default case.
UINT mouseMessage(const QMouseEvent* e)
{
    const bool right = e->button() == Qt::RightButton;
    switch (e->type()) {
    case QEvent::MouseButtonPress:
        return right ? WM_RBUTTONDOWN : WM_LBUTTONDOWN;
    case QEvent::MouseButtonRelease:
        return right ? WM_RBUTTONUP : WM_LBUTTONUP;
    case QEvent::MouseButtonDblClick:
        return right ? WM_RBUTTONDBLCLK : WM_LBUTTONDBLCLK;
    default:
        return WM_MOUSEMOVE;
    }
}

// Sees every key press of the program before the widget it goes to.
class ApplicationKeys : public QObject {
public:
    using Handler = std::function<bool(QObject* watched, const QKeyEvent* event)>;
    ApplicationKeys(QObject* parent, Handler handler) : QObject(parent), m_handler(std::move(handler)) {}

protected:
    // Returning true keeps the key from the widget. The type test has to come before the cast, and
    // the widget test skips the native window object, through which the same press also passes.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        return event->type() == QEvent::KeyPress && watched->isWidgetType() &&
               m_handler(watched, static_cast<const QKeyEvent*>(event));
    }

private:
    Handler m_handler;
};

// True when the window's class maps painting or erasing. Otherwise eventFilter leaves the paint
// wholly to the toolkit.
bool handlesPaint(HWND hWnd)
{
    return hWnd->object &&
           (hWnd->object->FindMessageEntry(WM_PAINT, 0, 0) || hWnd->object->FindMessageEntry(WM_ERASEBKGND, 0, 0));
}

bool asksCursor(HWND hWnd) { return hWnd->object && hWnd->object->FindMessageEntry(WM_SETCURSOR, 0, 0); }

// Packs a screen point into two 16-bit halves, x in the low one. Left of or above the primary
// screen a coordinate is negative, and -1 becomes 0xFFFF, so the reader must take each half as
// signed.
LPARAM screenPoint(QPointF global)
{
    const QPoint p = global.toPoint();
    return MAKELPARAM(static_cast<UINT>(p.x()), static_cast<UINT>(p.y()));
}

// Before a static text paints, its parent chooses its font and text colour
// (WM_CTLCOLORSTATIC with a drawing context); a parent that does not handle
// the request reflects it to the control. A zero answer changes nothing.
void askStaticColours(HWND hWnd)
{
    auto* label = qobject_cast<QLabel*>(hWnd->widget.data());
    HWND parent = GetParent(hWnd);
    if (!label || !parent)
        return;
    // This context belongs to no window; it only collects the font and text colour that the
    // handler selects, which are then copied to the label. The handler may destroy the control, so
    // IsLive is checked before the label is touched again.
    CDC dc;
    if (!SendMessage(parent, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(&dc), reinterpret_cast<LPARAM>(hWnd)) ||
        !IsLive(hWnd))
        return;
    // Only real changes, since each one paints the label again.
    if (const CFont* font = dc.GetCurrentFont(); font && font->HasFont() && label->font() != font->QtFont())
        label->setFont(font->QtFont());
    const QColor text = ToQColor(dc.GetTextColor());
    if (label->palette().color(QPalette::WindowText) != text) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, text);
        label->setPalette(palette);
    }
}

} // namespace

// Made on first use and never deleted, so no destructor runs at exit after the toolkit has gone.
// The constructor uses qApp, so the QApplication must exist before the first call.
MessageBridge& MessageBridge::instance()
{
    static MessageBridge* bridge = new MessageBridge;
    return *bridge;
}

MessageBridge::MessageBridge()
{
    // One look on every desktop, so layouts measured here hold everywhere.
    QApplication::setStyle(new DialogStyle);
    // Menus and message boxes in the desktop's usual sans face, not the
    // toolkit's fallback.
    QFont menuFont(QStringLiteral("Liberation Sans"));
    // A size in pixels, unlike one in points, does not change with the screen's resolution
    // setting.
    menuFont.setPixelSize(12);
    QApplication::setFont(menuFont);
    AnnounceWorkAreaChanges(this);
    PaintSource::Install(this);
    // Alt+Space opens the system menu before a focused button takes the space.
    // A filter of its own: this object already filters every window, and as
    // the program's filter too it would hand each window's events over twice.
    qApp->installEventFilter(new ApplicationKeys(this, [this](QObject* watched, const QKeyEvent* e) {
        // The modifiers must be exactly Alt: Ctrl+Alt+Space goes on to the widget.
        if (e->key() != Qt::Key_Space || e->modifiers() != Qt::AltModifier)
            return false;
        // The key goes to the focused control, so the search climbs from there to the window that
        // owns the system menu.
        HWND top = TopLevelWindow(WindowFromWidget(watched));
        if (!top || top->kind != WindowKind::Dialog || !(top->style & WS_SYSMENU))
            return false;
        showSystemMenu(top, top->widget->mapToGlobal(QPoint(0, 0)));
        return true;
    }));
}

void MessageBridge::watch(QWidget* widget) { widget->installEventFilter(this); }

// Returns the toolkit's timer id, which stopTimer expects, not the window's own id. Two windows
// can both use id 1, since each start gets a separate toolkit id that maps back to its window and
// id.
int MessageBridge::startTimer(HWND hWnd, UINT_PTR id, UINT elapseMs)
{
    const int toolkitId = QObject::startTimer(static_cast<int>(elapseMs), Qt::PreciseTimer);
    m_timers[toolkitId] = {hWnd->serial, id};
    return toolkitId;
}

void MessageBridge::stopTimer(int toolkitTimerId)
{
    killTimer(toolkitTimerId);
    m_timers.erase(toolkitTimerId);
}

// Returns before the message is handled; customEvent sends it later from the event loop. The
// toolkit takes ownership of the event, so it must come from new.
void MessageBridge::post(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    QCoreApplication::postEvent(this, new PostedMessage(hWnd->serial, message, wParam, lParam));
}

void MessageBridge::timerEvent(QTimerEvent* event)
{
    const auto it = m_timers.find(event->timerId());
    if (it == m_timers.end())
        return;
    // The id is read before the handler runs, so a handler may stop its own timer and erase this
    // entry. Ticks for a destroyed window are dropped.
    if (HWND hWnd = FindLive(it->second.serial))
        SendMessage(hWnd, WM_TIMER, it->second.id, 0);
}

void MessageBridge::customEvent(QEvent* event)
{
    if (event->type() != kPostedMessage)
        return;
    auto* posted = static_cast<PostedMessage*>(event);
    if (HWND hWnd = FindLive(posted->serial))
        SendMessage(hWnd, posted->message, posted->wParam, posted->lParam);
}

// Only the innermost frame counts. If a WM_LBUTTONDOWN handler sends some other message, the
// default handling of that one gets false here and the mouse event is unaffected.
bool MessageBridge::passToToolkit(HWND hWnd, UINT message)
{
    if (m_frames.empty() || m_frames.back()->hwnd != hWnd || m_frames.back()->message != message)
        return false;
    m_frames.back()->passToToolkit = true;
    return true;
}

// Searches from the newest paint outwards and makes the painter on first request, so erasing and
// painting share one. Returns null when the window is not being painted. A window with a colour
// key draws on an image, which deliverPaint hands on at the end.
QPainter* MessageBridge::paintPainter(HWND hWnd)
{
    for (auto it = m_paints.rbegin(); it != m_paints.rend(); ++it) {
        if ((*it)->hwnd != hWnd)
            continue;
        if ((*it)->painter)
            return (*it)->painter.get();
        if (HasColourKey(hWnd)) {
            (*it)->canvas = KeyedCanvas(hWnd);
            (*it)->painter = std::make_unique<QPainter>(&(*it)->canvas);
        } else {
            (*it)->painter = std::make_unique<QPainter>(hWnd->widget.data());
        }
        return (*it)->painter.get();
    }
    return nullptr;
}

std::optional<QFont> MessageBridge::windowFont(HWND hWnd) const
{
    if (!hWnd->widget)
        return std::nullopt;
    return hWnd->widget->font();
}

// Returns true when the event is used up, false when the default handling asked for the toolkit to
// go on with it. The frame lives on this call's stack, so it must be popped before returning.
bool MessageBridge::deliver(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    ToolkitEventFrame frame{hWnd, message};
    m_frames.push_back(&frame);
    ++hWnd->dispatchDepth;
    SendMessage(hWnd, message, wParam, lParam);
    // A handler that destroyed the window leaves no count to lower.
    if (IsLive(hWnd))
        --hWnd->dispatchDepth;
    m_frames.pop_back();
    return !frame.passToToolkit;
}

bool MessageBridge::deliverPaint(HWND hWnd)
{
    PaintFrame paint{hWnd, nullptr, {}};
    m_paints.push_back(&paint);
    {
        // The toolkit has filled the background already; a handler may paint over it.
        CDC dc(hWnd);
        // Pushed by hand because the answer for erasing is discarded; the result of WM_PAINT alone
        // decides whether the toolkit paints too.
        ToolkitEventFrame frame{hWnd, WM_ERASEBKGND};
        m_frames.push_back(&frame);
        SendMessage(hWnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(&dc), 0);
        m_frames.pop_back();
    }
    const bool eaten = deliver(hWnd, WM_PAINT, 0, 0);
    m_paints.pop_back();
    if (!paint.canvas.isNull() && IsLive(hWnd) && hWnd->widget) {
        // The painter must finish with the image before the image is used.
        paint.painter->end();
        FinishKeyedPaint(hWnd, paint.canvas);
    }
    return eaten;
}

// Always uses up the key. Escape goes to the top-level window, so it cancels the whole dialog even
// from a dialog nested in it, while Enter stays with the dialog that got the key.
bool MessageBridge::handleDialogKey(HWND dialog, int key)
{
    if (key == Qt::Key_Escape) {
        HWND top = TopLevelWindow(dialog);
        SendMessage(top, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        return true;
    }
    // Enter presses the focused push button, or else the dialog's default button.
    int id = dialog->defaultButtonId;
    LPARAM control = 0;
    // Takes a direct child that is a plain push button; check boxes, radio buttons and checkable
    // push buttons leave Enter to the default button. With default id 1 and the focus on push
    // button 1005, the command carries 1005 and that button's handle, otherwise 1 and no handle.
    if (HWND focus = GetFocus(); focus && focus->kind == WindowKind::Button && GetParent(focus) == dialog &&
                                 qobject_cast<QPushButton*>(focus->widget.data()) &&
                                 !qobject_cast<QPushButton*>(focus->widget.data())->isCheckable()) {
        id = focus->id;
        control = reinterpret_cast<LPARAM>(focus);
    }
    SendMessage(dialog, WM_COMMAND, MAKEWPARAM(static_cast<UINT>(id), BN_CLICKED), control);
    return true;
}

void MessageBridge::showSystemMenu(HWND hWnd, QPoint globalPos)
{
    CWnd* wnd = CWnd::FromHandle(hWnd);
    CMenu* menu = wnd->GetSystemMenu(FALSE);
    // Only a minimised or maximised window has a size to go back to.
    const bool restorable = hWnd->widget->isMinimized() || hWnd->widget->isMaximized();
    menu->EnableMenuItem(SC_RESTORE, MF_BYCOMMAND | (restorable ? MF_ENABLED : MF_GRAYED));
    // Track returns the choice instead of sending it, so it can go out as WM_SYSCOMMAND. The
    // window may have been destroyed while the menu was open.
    const UINT command = menu->Track(globalPos.x(), globalPos.y());
    if (command != 0 && IsLive(hWnd))
        SendMessage(hWnd, WM_SYSCOMMAND, command, 0);
}

// Returning true keeps the event from the widget. Widgets without a window, and windows being
// destroyed, are left to the toolkit.
bool MessageBridge::eventFilter(QObject* watched, QEvent* event)
{
    HWND hWnd = WindowFromWidgetExact(watched);
    if (!hWnd || hWnd->destroying)
        return false;

    switch (event->type()) {
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: {
        auto* e = static_cast<QMouseEvent*>(event);
        const QPoint global = e->globalPosition().toPoint();
        // Stored before the button test, so a middle click updates the position too.
        m_lastCursorPos = {global.x(), global.y()};
        if (e->button() != Qt::NoButton && e->button() != Qt::LeftButton && e->button() != Qt::RightButton)
            return false;
        if (e->type() == QEvent::MouseMove && asksCursor(hWnd))
            AskCursor(hWnd, screenPoint(e->globalPosition()), WM_MOUSEMOVE);
        const QPoint p = e->position().toPoint();
        return deliver(hWnd, mouseMessage(e), mouseKeyState(e),
                       MAKELPARAM(static_cast<UINT>(p.x()), static_cast<UINT>(p.y())));
    }
    case QEvent::FocusIn:
        // The toolkit has to track the focus itself, so the result is ignored and the event goes
        // on.
        deliver(hWnd, WM_SETFOCUS, 0, 0);
        return false;
    case QEvent::FocusOut:
        deliver(hWnd, WM_KILLFOCUS, 0, 0);
        return false;
    case QEvent::WinIdChange:
    case QEvent::Show:
        // When the native window is made, and before each map: a window
        // manager drops the states of a window that was withdrawn.
        if (hWnd->widget->isWindow())
            UpdateTaskbarEntry(hWnd);
        return false;
    case QEvent::Enter:
        // Without mouse tracking a widget gets no moves until a button is held, so the cursor is
        // also chosen on entry.
        if (asksCursor(hWnd))
            AskCursor(hWnd, screenPoint(static_cast<QEnterEvent*>(event)->globalPosition()), WM_MOUSEMOVE);
        return false;
    case QEvent::Paint:
        if (hWnd->kind == WindowKind::Static)
            askStaticColours(hWnd);
        return handlesPaint(hWnd) && deliverPaint(hWnd);
    case QEvent::KeyPress: {
        auto* e = static_cast<QKeyEvent*>(event);
        // The dialog sees a key here when it has the focus itself or when the focused control left
        // the key unaccepted.
        if (hWnd->kind == WindowKind::Dialog && e->modifiers() == Qt::NoModifier &&
            (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Escape))
            return handleDialogKey(hWnd, e->key());
        return false;
    }
    case QEvent::ContextMenu:
        if (hWnd->kind == WindowKind::Dialog && (hWnd->style & WS_SYSMENU) && hWnd->widget->isWindow()) {
            showSystemMenu(hWnd, static_cast<QContextMenuEvent*>(event)->globalPos());
            return true;
        }
        return false;
    case QEvent::Close:
        // The close box is the system menu's Close; the window decides. The
        // toolkit has nothing to add, so this is an ordinary message.
        event->ignore();
        SendMessage(hWnd, WM_SYSCOMMAND, SC_CLOSE, 0);
        return true;
    default:
        return false;
    }
}

} // namespace platform
