/*
 * Ties window records to CWnd objects and runs their messages through message maps. AfxWndProc
 * finds the object in the record, notes the message in g_currentMessage and calls WindowProc,
 * which tries OnWndMsg and falls back to DefWindowProc. Notifications and static colour requests
 * are first offered to the sending control's own object, and reach the parent's map only if the
 * control leaves them. Base handlers end in Default, which replays g_currentMessage, so they
 * belong inside the dispatch of their message. Much of the rest forwards to the platform functions
 * with m_hWnd.
 */
#include "Wnd.h"

#include "DataExchange.h"
#include "Font.h"
#include "Menu.h"
#include "MessageBox.h"
#include "MessageBridge.h"
#include "MessageMap.h"
#include "Resources.h"
#include "WinApi.h"
#include "WinApp.h"
#include "WindowRecord.h"

#include <QDateTime>
#include <QIcon>
#include <QWidget>

IMPLEMENT_DYNAMIC(CWnd, CCmdTarget)

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
END_MESSAGE_MAP()

namespace {
// One record serves every window; Default() and GetCurrentMessage() read whatever AfxWndProc
// stored here last.
MSG g_currentMessage;
}

LRESULT AfxWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // A window without an object goes straight to the default handling and leaves the
    // current-message record untouched.
    CWnd* wnd = hWnd ? hWnd->object : nullptr;
    if (!wnd)
        return DefWindowProc(hWnd, message, wParam, lParam);

    // Handlers can send further messages, which re-enter this function. Without the restore below,
    // a timer handler that sends WM_SETFONT and then calls Default() would replay WM_SETFONT
    // instead of WM_TIMER.
    const MSG saved = g_currentMessage;
    g_currentMessage = {hWnd,
                        message,
                        wParam,
                        lParam,
                        static_cast<DWORD>(QDateTime::currentMSecsSinceEpoch()),
                        platform::MessageBridge::instance().lastCursorPos()};
    const LRESULT result = wnd->WindowProc(message, wParam, lParam);
    g_currentMessage = saved;

    // The object is compared again because a handler may have changed the attachment. Both links
    // are cut before PostNcDestroy, since an override may delete the object there; wnd must not be
    // touched after that call.
    if (message == WM_NCDESTROY && hWnd->object == wnd) {
        hWnd->object = nullptr;
        wnd->m_hWnd = nullptr;
        wnd->PostNcDestroy();
    }
    return result;
}

CWnd::~CWnd()
{
    // A wrapper made by FromHandle has m_hWnd set but isn't the attached object, so deleting it
    // leaves its window alone. Liveness is tested first because the handle may outlast its window.
    // Virtual calls on this object during the destruction reach CWnd's versions, as the derived
    // part is already gone.
    if (platform::IsLive(m_hWnd) && m_hWnd->object == this)
        ::DestroyWindow(m_hWnd);
}

// Unlike FromHandle, this makes no wrapper: a live window without an object gives null.
CWnd* CWnd::FromHandlePermanent(HWND hWnd) { return platform::IsLive(hWnd) ? hWnd->object : nullptr; }

CWnd* CWnd::FromHandle(HWND hWnd)
{
    if (!platform::IsLive(hWnd))
        return nullptr;
    if (hWnd->object)
        return hWnd->object;
    // The wrapper is made once and reused, and the window's record owns it, so callers must not
    // delete it. It isn't stored in object, so the window's messages still bypass it and
    // SubclassWindow can still attach a real object.
    if (!hWnd->wrapper) {
        hWnd->wrapper = std::make_unique<CWnd>();
        hWnd->wrapper->m_hWnd = hWnd;
    }
    return hWnd->wrapper.get();
}

BOOL CWnd::SubclassWindow(HWND hWnd)
{
    // Object and window pair one to one: a dead handle, a window that already has an object and an
    // object that already has a window are all refused.
    if (!platform::IsLive(hWnd) || hWnd->object || m_hWnd)
        return FALSE;
    hWnd->object = this;
    m_hWnd = hWnd;
    // Only the default procedure is replaced. A procedure someone else installed keeps the slot,
    // and this object's map is then reached only if that procedure passes messages on to
    // AfxWndProc.
    if (hWnd->proc == &::DefWindowProc)
        hWnd->proc = &AfxWndProc;
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent)
{
    return parent ? SubclassWindow(::GetDlgItem(parent->m_hWnd, static_cast<int>(id))) : FALSE;
}

BOOL CWnd::DestroyWindow() { return ::DestroyWindow(m_hWnd); }

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    if (!OnWndMsg(message, wParam, lParam, &result))
        result = DefWindowProc(message, wParam, lParam);
    return result;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::DefWindowProc(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    UINT code = 0;
    UINT id = 0;
    switch (message) {
    case WM_COMMAND:
        // The high word is the notification code and the low word the control id: 0x00010005 gives
        // code 1 and id 5.
        code = HIWORD(wParam);
        id = LOWORD(wParam);
        break;
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        // The control's own object gets the first look; when it handles the notification, the
        // parent's map isn't searched.
        if (ReflectChildNotify(header->hwndFrom, message, wParam, lParam, result))
            return TRUE;
        code = header->code;
        id = static_cast<UINT>(header->idFrom);
        break;
    }
    case WM_CTLCOLORSTATIC:
        // For this message lParam carries the handle of the control about to be painted.
        if (ReflectChildNotify(reinterpret_cast<HWND>(lParam), message, wParam, lParam, result))
            return TRUE;
        break;
    default:
        break;
    }
    // Messages other than WM_COMMAND and WM_NOTIFY are looked up with code and id 0.
    const MessageMapEntry* entry = FindMessageEntry(message, code, id);
    if (!entry)
        return FALSE;
    *result = entry->handler(this, wParam, lParam);
    return TRUE;
}

BOOL CWnd::ReflectChildNotify(HWND child, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    CWnd* control = FromHandlePermanent(child);
    // The permanent lookup keeps reflection to controls with a real object, and a window that
    // names itself as sender isn't sent its own message back.
    return control && control != this && control->OnChildNotify(message, wParam, lParam, result);
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const UINT code = message == WM_NOTIFY ? reinterpret_cast<const NMHDR*>(lParam)->code : 0;
    // The offset keeps a control's entries for reflected messages apart from its entries for the
    // same message sent by its own children. The id is 0 because the control is itself the sender.
    const MessageMapEntry* entry = FindMessageEntry(WM_REFLECT_BASE + message, code, 0);
    if (!entry)
        return FALSE;
    const LRESULT r = entry->handler(this, wParam, lParam);
    if (result)
        *result = r;
    return TRUE;
}

BOOL CWnd::UpdateData(BOOL saveAndValidate)
{
    CDataExchange dx(this, saveAndValidate);
    DoDataExchange(&dx);
    return TRUE;
}

LRESULT CWnd::Default()
{
    // Replays the message as it arrived, so arguments a handler has changed don't count. The call
    // is virtual, so a derived DefWindowProc takes part.
    return DefWindowProc(g_currentMessage.message, g_currentMessage.wParam, g_currentMessage.lParam);
}

const MSG* CWnd::GetCurrentMessage() { return &g_currentMessage; }

MSG& AfxCurrentMessage() { return g_currentMessage; }

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) const
{
    return ::SendMessage(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) const
{
    return ::PostMessage(m_hWnd, message, wParam, lParam);
}

UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapseMs, void*) { return ::SetTimer(m_hWnd, id, elapseMs); }

BOOL CWnd::KillTimer(UINT_PTR id) { return ::KillTimer(m_hWnd, id); }

BOOL CWnd::ShowWindow(int command) { return ::ShowWindow(m_hWnd, command); }

BOOL CWnd::IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }

// The widget pointer turns null by itself when the widget is deleted, so it is tested apart from
// the handle.
BOOL CWnd::IsIconic() const { return m_hWnd && m_hWnd->widget && m_hWnd->widget->isMinimized(); }

BOOL CWnd::EnableWindow(BOOL enable) { return ::EnableWindow(m_hWnd, enable); }

BOOL CWnd::IsWindowEnabled() const { return m_hWnd && m_hWnd->widget && m_hWnd->widget->isEnabled(); }

void CWnd::MoveWindow(int x, int y, int width, int height, BOOL repaint)
{
    ::MoveWindow(m_hWnd, x, y, width, height, repaint);
}

// Turns edges into a size: left 10 and right 110 give width 100.
void CWnd::MoveWindow(const RECT* rect, BOOL repaint)
{
    ::MoveWindow(m_hWnd, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, repaint);
}

BOOL CWnd::SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    return ::SetWindowPos(m_hWnd, insertAfter ? insertAfter->m_hWnd : nullptr, x, y, cx, cy, flags);
}

void CWnd::GetWindowRect(RECT* rect) const { ::GetWindowRect(m_hWnd, rect); }

void CWnd::GetClientRect(RECT* rect) const { ::GetClientRect(m_hWnd, rect); }

// The window and its widget must both exist here and in ClientToScreen.
void CWnd::ScreenToClient(POINT* point) const
{
    const QPoint p = m_hWnd->widget->mapFromGlobal(QPoint(point->x, point->y));
    *point = {p.x(), p.y()};
}

// Converts the two corners separately: with the client area's origin at (100, 50), the rectangle
// 110, 70, 150, 90 becomes 10, 20, 50, 40.
void CWnd::ScreenToClient(RECT* rect) const
{
    POINT topLeft{rect->left, rect->top};
    POINT bottomRight{rect->right, rect->bottom};
    ScreenToClient(&topLeft);
    ScreenToClient(&bottomRight);
    *rect = {topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
}

void CWnd::ClientToScreen(POINT* point) const
{
    const QPoint p = m_hWnd->widget->mapToGlobal(QPoint(point->x, point->y));
    *point = {p.x(), p.y()};
}

void CWnd::ClientToScreen(RECT* rect) const
{
    POINT topLeft{rect->left, rect->top};
    POINT bottomRight{rect->right, rect->bottom};
    ClientToScreen(&topLeft);
    ClientToScreen(&bottomRight);
    *rect = {topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
}

void CWnd::Invalidate(BOOL erase) { ::InvalidateRect(m_hWnd, nullptr, erase); }

void CWnd::UpdateWindow()
{
    // repaint() paints before it returns, whereas update() would only queue the painting.
    if (m_hWnd && m_hWnd->widget)
        m_hWnd->widget->repaint();
}

void CWnd::SetWindowText(const std::string& text) { ::SetWindowText(m_hWnd, text); }

std::string CWnd::GetWindowText() const { return ::GetWindowText(m_hWnd); }

CWnd* CWnd::GetDlgItem(int id) const { return FromHandle(::GetDlgItem(m_hWnd, id)); }

int CWnd::GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }

CWnd* CWnd::GetParent() const { return FromHandle(::GetParent(m_hWnd)); }

CWnd* CWnd::GetOwner() const { return GetParent(); }

CWnd* CWnd::GetTopLevelParent() const
{
    HWND top = m_hWnd;
    // Climbs until a window has no parent; a window without one is its own top level.
    for (HWND up = ::GetParent(top); up; up = ::GetParent(top))
        top = up;
    return FromHandle(top);
}

CWnd* CWnd::SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }

CWnd* CWnd::GetFocus() { return FromHandle(::GetFocus()); }

CWnd* CWnd::SetCapture() { return FromHandle(::SetCapture(m_hWnd)); }

CWnd* CWnd::GetCapture() { return FromHandle(::GetCapture()); }

BOOL CWnd::SetForegroundWindow() { return ::SetForegroundWindow(m_hWnd); }

DWORD CWnd::GetStyle() const { return static_cast<DWORD>(::GetWindowLong(m_hWnd, GWL_STYLE)); }

DWORD CWnd::GetExStyle() const { return static_cast<DWORD>(::GetWindowLong(m_hWnd, GWL_EXSTYLE)); }

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT)
{
    const DWORD style = GetStyle();
    // Removal comes first, so a bit named in both masks ends up set: style 6 with remove 2 and add
    // 1 gives 5. FALSE below means that nothing changed.
    const DWORD updated = (style & ~remove) | add;
    if (updated == style)
        return FALSE;
    ::SetWindowLong(m_hWnd, GWL_STYLE, updated);
    return TRUE;
}

BOOL CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT)
{
    const DWORD style = GetExStyle();
    const DWORD updated = (style & ~remove) | add;
    if (updated == style)
        return FALSE;
    ::SetWindowLong(m_hWnd, GWL_EXSTYLE, updated);
    return TRUE;
}

CFont* CWnd::GetFont() const
{
    // The nearest font on the way up wins. The climb stops at the first widget that is a window,
    // after checking its own font, so a dialog doesn't pick up the font of the window that owns
    // it.
    for (HWND h = m_hWnd; h; h = ::GetParent(h)) {
        if (h->font)
            return h->font;
        if (h->widget && h->widget->isWindow())
            break;
    }
    return nullptr;
}

void CWnd::SetFont(CFont* font, BOOL)
{
    if (!m_hWnd || !m_hWnd->widget)
        return;
    // The record keeps the pointer, not a copy, and GetFont hands it out again; the font object
    // must therefore outlive its use by this window.
    m_hWnd->font = font;
    if (font)
        m_hWnd->widget->setFont(font->QtFont());
}

HICON CWnd::SetIcon(HICON icon, BOOL)
{
    if (!m_hWnd || !m_hWnd->widget)
        return nullptr;
    if (icon)
        m_hWnd->widget->setWindowIcon(icon->icon);
    return icon;
}

CMenu* CWnd::GetSystemMenu(BOOL)
{
    if (!m_hWnd)
        return nullptr;
    // Built on the first request and then kept by the window's record, so changes a caller makes
    // to the menu are still there at the next call.
    if (!m_hWnd->systemMenu)
        m_hWnd->systemMenu = CMenu::MakeSystemMenu();
    return m_hWnd->systemMenu.get();
}

int CWnd::MessageBox(const std::string& text, const std::string& caption, UINT type)
{
    return ::AfxMessageBoxFor(this, text, caption, type);
}

void CWnd::CheckDlgButton(int id, UINT check) { ::SendMessage(::GetDlgItem(m_hWnd, id), BM_SETCHECK, check, 0); }

UINT CWnd::IsDlgButtonChecked(int id) const
{
    return static_cast<UINT>(::SendMessage(::GetDlgItem(m_hWnd, id), BM_GETCHECK, 0, 0));
}

QWidget* CWnd::Widget() const { return m_hWnd ? m_hWnd->widget.data() : nullptr; }

// These handlers ignore their parameters because Default() takes the raw ones from the
// current-message record. A derived handler that calls its base with altered values therefore
// doesn't change the outcome.
void CWnd::OnTimer(UINT_PTR) { Default(); }
void CWnd::OnSysCommand(UINT, LPARAM) { Default(); }
void CWnd::OnPaint() { Default(); }
// The default handling's result is passed on, as it tells the sender whether the background was
// erased.
BOOL CWnd::OnEraseBkgnd(CDC*) { return static_cast<BOOL>(Default()); }
void CWnd::OnSetFocus(CWnd*) { Default(); }
void CWnd::OnKillFocus(CWnd*) { Default(); }
void CWnd::OnMouseMove(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnLButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnRButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnWindowPosChanging(WINDOWPOS*) { Default(); }
void CWnd::OnHScroll(UINT, UINT, CWnd*) { Default(); }
void CWnd::OnVScroll(UINT, UINT, CWnd*) { Default(); }

CWnd* AfxGetMainWnd()
{
    CWinApp* app = AfxGetApp();
    // Null before the program object exists, and also until the program has set its main window.
    return app ? app->m_pMainWnd : nullptr;
}
