// Message map definitions: BEGIN_MESSAGE_MAP(Class, Base) ... END_MESSAGE_MAP()
// with ON_xxx entries that turn a message's wParam / lParam into the
// arguments of a named handler.
#pragma once

#include "Wnd.h"

namespace afxmsg {

// Finds the class a handler belongs to. The general form has no body, so a handler that is not a
// member function fails to compile.
template <typename> struct MemberOf;
template <typename C, typename R, typename... A> struct MemberOf<R (C::*)(A...)> {
    using Class = C;
};
// A const member function has a type of its own and needs its own match. So would a noexcept one,
// which neither form accepts.
template <typename C, typename R, typename... A> struct MemberOf<R (C::*)(A...) const> {
    using Class = C;
};

// The cast is not checked at run time, so an entry may only be used on objects of its map's class.
// For a handler inherited from a base, the class found is the base that declares it, which the
// cast handles equally well.
template <auto F> auto* Self(CCmdTarget* target) { return static_cast<typename MemberOf<decltype(F)>::Class*>(target); }

// Like the adapters below, it has the one signature that a map entry can store; the handler is a
// template argument, so each handler gets an adapter of its own. This one drops both parameters
// and serves commands, controls and WM_PAINT.
template <auto F> LRESULT Void(CCmdTarget* t, WPARAM, LPARAM)
{
    (Self<F>(t)->*F)();
    return 0;
}
template <auto F> LRESULT Message(CCmdTarget* t, WPARAM wp, LPARAM lp) { return (Self<F>(t)->*F)(wp, lp); }
template <auto F> LRESULT Timer(CCmdTarget* t, WPARAM wp, LPARAM)
{
    (Self<F>(t)->*F)(static_cast<UINT_PTR>(wp));
    return 0;
}
template <auto F> LRESULT SysCommand(CCmdTarget* t, WPARAM wp, LPARAM lp)
{
    (Self<F>(t)->*F)(static_cast<UINT>(wp), lp);
    return 0;
}
// Takes apart what the message bridge packs: the MK_ flags from wParam and the point from lParam,
// where x = 10, y = 20 arrives as 0x0014000A.
template <auto F> LRESULT Mouse(CCmdTarget* t, WPARAM wp, LPARAM lp)
{
    (Self<F>(t)->*F)(static_cast<UINT>(wp), CPoint(lp));
    return 0;
}
// wParam is a pointer to a CDC object, not a device handle. In the bridge's paint it lives on the
// sender's stack, so a handler must not keep it.
template <auto F> LRESULT EraseBkgnd(CCmdTarget* t, WPARAM wp, LPARAM)
{
    return (Self<F>(t)->*F)(reinterpret_cast<CDC*>(wp));
}
template <auto F> LRESULT QueryDragIcon(CCmdTarget* t, WPARAM, LPARAM)
{
    return reinterpret_cast<LRESULT>((Self<F>(t)->*F)());
}
template <auto F> LRESULT Focus(CCmdTarget* t, WPARAM wp, LPARAM)
{
    (Self<F>(t)->*F)(CWnd::FromHandle(reinterpret_cast<HWND>(wp)));
    return 0;
}
// The handler gets the sender's own structure, so what it changes there reaches the sender.
template <auto F> LRESULT WindowPos(CCmdTarget* t, WPARAM, LPARAM lp)
{
    (Self<F>(t)->*F)(reinterpret_cast<WINDOWPOS*>(lp));
    return 0;
}
// The position has only 16 bits: wParam 0x00320005 gives code 5 and position 50, and a position
// above 65535 loses its upper part.
template <auto F> LRESULT Scroll(CCmdTarget* t, WPARAM wp, LPARAM lp)
{
    (Self<F>(t)->*F)(LOWORD(wp), HIWORD(wp), CWnd::FromHandle(reinterpret_cast<HWND>(lp)));
    return 0;
}
// The handler answers through the second argument; one that never writes to it answers 0.
template <auto F> LRESULT Notify(CCmdTarget* t, WPARAM, LPARAM lp)
{
    LRESULT result = 0;
    (Self<F>(t)->*F)(reinterpret_cast<NMHDR*>(lp), &result);
    return result;
}
// The control is itself the target, so lParam is dropped. The returned brush becomes the answer,
// and a null one makes the bridge leave the label's font and colour alone.
template <auto F> LRESULT CtlColorReflect(CCmdTarget* t, WPARAM wp, LPARAM)
{
    return reinterpret_cast<LRESULT>((Self<F>(t)->*F)(reinterpret_cast<CDC*>(wp), CTLCOLOR_STATIC));
}
// lParam holds the hit-test code in its low half and the mouse message that caused the request in
// its high half.
template <auto F> LRESULT SetCursor(CCmdTarget* t, WPARAM wp, LPARAM lp)
{
    return (Self<F>(t)->*F)(CWnd::FromHandle(reinterpret_cast<HWND>(wp)), LOWORD(lp), HIWORD(lp));
}
template <auto F> LRESULT SettingChange(CCmdTarget* t, WPARAM wp, LPARAM lp)
{
    (Self<F>(t)->*F)(static_cast<UINT>(wp), reinterpret_cast<const char*>(lp));
    return 0;
}
template <auto F> LRESULT NcHitTest(CCmdTarget* t, WPARAM, LPARAM lp) { return (Self<F>(t)->*F)(CPoint(lp)); }

} // namespace afxmsg

// Opens a function and an array that END_MESSAGE_MAP closes, so the two must be paired with
// nothing but entries between them. Each ON_ macro ends in its own comma.
#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                        \
    const MessageMap* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
    const MessageMap* theClass::GetThisMessageMap()                                   \
    {                                                                                 \
        using ThisClass [[maybe_unused]] = theClass;                                  \
        using TheBaseClass = baseClass;                                               \
        static const MessageMapEntry entries[] = {
// The entry with a null handler marks the end of the table. The map keeps the address of the
// base's function, not its result, so a base map is built when asked for and the order of static
// initialisation does not matter.
#define END_MESSAGE_MAP()                                                   \
    {                                                                       \
        0, 0, 0, 0, nullptr                                                 \
    }                                                                       \
    }                                                                       \
    ;                                                                       \
    static const MessageMap map{&TheBaseClass::GetThisMessageMap, entries}; \
    return &map;                                                            \
    }

// The id fills both ends of a range: 100 matches from 100 to 100.
#define ON_COMMAND(id, fn) {WM_COMMAND, 0, UINT(id), UINT(id), &afxmsg::Void<&ThisClass::fn>},
#define ON_CONTROL(code, id, fn) {WM_COMMAND, UINT(code), UINT(id), UINT(id), &afxmsg::Void<&ThisClass::fn>},
#define ON_BN_CLICKED(id, fn) ON_CONTROL(BN_CLICKED, id, fn)
#define ON_MESSAGE(msg, fn) {UINT(msg), 0, 0, 0, &afxmsg::Message<&ThisClass::fn>},
// The number is known only at run time, so the message field stays 0 and the entry keeps the
// variable's address. The variable must live as long as the map.
#define ON_REGISTERED_MESSAGE(var, fn) {0, 0, 0, 0, &afxmsg::Message<&ThisClass::fn>, &var},
// The added base keeps a notification reflected to the control itself apart from one sent by its
// children. Codes can be negative, so the cast makes -2 into 0xFFFFFFFE.
#define ON_NOTIFY_REFLECT(code, fn) {WM_REFLECT_BASE + WM_NOTIFY, UINT(code), 0, 0, &afxmsg::Notify<&ThisClass::fn>},
#define ON_WM_CTLCOLOR_REFLECT() \
    {WM_REFLECT_BASE + WM_CTLCOLORSTATIC, 0, 0, 0, &afxmsg::CtlColorReflect<&ThisClass::CtlColor>},

// The ON_WM_ macros fix the handler's name, so a class without a member of that name does not
// compile.
#define ON_WM_TIMER() {WM_TIMER, 0, 0, 0, &afxmsg::Timer<&ThisClass::OnTimer>},
#define ON_WM_SYSCOMMAND() {WM_SYSCOMMAND, 0, 0, 0, &afxmsg::SysCommand<&ThisClass::OnSysCommand>},
// The entry's presence matters as well: the bridge looks for it, or for WM_ERASEBKGND, before it
// sends paint messages at all.
#define ON_WM_PAINT() {WM_PAINT, 0, 0, 0, &afxmsg::Void<&ThisClass::OnPaint>},
#define ON_WM_ERASEBKGND() {WM_ERASEBKGND, 0, 0, 0, &afxmsg::EraseBkgnd<&ThisClass::OnEraseBkgnd>},
#define ON_WM_QUERYDRAGICON() {WM_QUERYDRAGICON, 0, 0, 0, &afxmsg::QueryDragIcon<&ThisClass::OnQueryDragIcon>},
#define ON_WM_SETFOCUS() {WM_SETFOCUS, 0, 0, 0, &afxmsg::Focus<&ThisClass::OnSetFocus>},
#define ON_WM_KILLFOCUS() {WM_KILLFOCUS, 0, 0, 0, &afxmsg::Focus<&ThisClass::OnKillFocus>},
#define ON_WM_WINDOWPOSCHANGING() {WM_WINDOWPOSCHANGING, 0, 0, 0, &afxmsg::WindowPos<&ThisClass::OnWindowPosChanging>},
#define ON_WM_HSCROLL() {WM_HSCROLL, 0, 0, 0, &afxmsg::Scroll<&ThisClass::OnHScroll>},
#define ON_WM_VSCROLL() {WM_VSCROLL, 0, 0, 0, &afxmsg::Scroll<&ThisClass::OnVScroll>},
#define ON_WM_SETTINGCHANGE() {WM_SETTINGCHANGE, 0, 0, 0, &afxmsg::SettingChange<&ThisClass::OnSettingChange>},
// The bridge asks for a cursor only where it finds this entry.
#define ON_WM_SETCURSOR() {WM_SETCURSOR, 0, 0, 0, &afxmsg::SetCursor<&ThisClass::OnSetCursor>},
#define ON_WM_NCHITTEST() {WM_NCHITTEST, 0, 0, 0, &afxmsg::NcHitTest<&ThisClass::OnNcHitTest>},
#define ON_WM_MOUSEMOVE() {WM_MOUSEMOVE, 0, 0, 0, &afxmsg::Mouse<&ThisClass::OnMouseMove>},
#define ON_WM_LBUTTONDOWN() {WM_LBUTTONDOWN, 0, 0, 0, &afxmsg::Mouse<&ThisClass::OnLButtonDown>},
#define ON_WM_LBUTTONUP() {WM_LBUTTONUP, 0, 0, 0, &afxmsg::Mouse<&ThisClass::OnLButtonUp>},
#define ON_WM_LBUTTONDBLCLK() {WM_LBUTTONDBLCLK, 0, 0, 0, &afxmsg::Mouse<&ThisClass::OnLButtonDblClk>},
#define ON_WM_RBUTTONDOWN() {WM_RBUTTONDOWN, 0, 0, 0, &afxmsg::Mouse<&ThisClass::OnRButtonDown>},
#define ON_WM_RBUTTONUP() {WM_RBUTTONUP, 0, 0, 0, &afxmsg::Mouse<&ThisClass::OnRButtonUp>},
// A mouse message to a handler of any name, so that buttons can share one.
#define ON_MOUSE_MESSAGE(msg, fn) {UINT(msg), 0, 0, 0, &afxmsg::Mouse<&ThisClass::fn>},
