/*
 * Creates a top-level toolkit widget, wraps it in a window record, and links that record and this
 * object to each other.
 */
#include "FrameWnd.h"

#include "WindowRecord.h"

#include <QWidget>

IMPLEMENT_DYNAMIC(CFrameWnd, CWnd)

const CRect CFrameWnd::rectDefault{0, 0, 0, 0};

BOOL CFrameWnd::Create(const char*, const char* windowName, DWORD style, const RECT& rect, CWnd* parent, const char*)
{
    // One object stands for one window, so a second call fails and leaves the first window as it
    // is.
    if (m_hWnd)
        return FALSE;
    HWND owner = parent ? parent->m_hWnd : nullptr;
    auto* widget = new QWidget(owner ? owner->widget.data() : nullptr, Qt::Window);
    if (windowName)
        widget->setWindowTitle(QString::fromLatin1(windowName));
    if (!CRect(rect).IsRectEmpty())
        widget->setGeometry(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    HWND hWnd = platform::CreateWindowRecord(widget, WindowKind::Window, style, 0, 0, owner, &AfxWndProc);
    hWnd->object = this;
    m_hWnd = hWnd;
    // Shown only now, when the record and the object already point at each other.
    if (style & WS_VISIBLE)
        widget->show();
    return TRUE;
}
