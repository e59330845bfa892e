/*
 * Makes a static control look and act like a hyperlink. The colour request picks the underlined
 * font and the current link colour, and a click tries to open the target. A successful click
 * changes the colour and invalidates the control, so the next colour request shows it as visited.
 */
#include "StaticLink.h"

#include "Cursor.h"
#include "Dc.h"
#include "MessageMap.h"
#include "Resources.h"
#include "ShellApi.h"
#include "WinApi.h"

IMPLEMENT_DYNAMIC(CStaticLink, CStatic)

BEGIN_MESSAGE_MAP(CStaticLink, CStatic)
    ON_WM_NCHITTEST()
    ON_WM_CTLCOLOR_REFLECT()
    ON_WM_LBUTTONDOWN()
    ON_WM_SETCURSOR()
END_MESSAGE_MAP()

HCURSOR CStaticLink::g_hCursorLink = nullptr;

LRESULT CStaticLink::OnNcHitTest(CPoint)
{
    // The whole control takes the mouse, not only its text.
    return HTCLIENT;
}

HBRUSH CStaticLink::CtlColor(CDC* pDC, UINT)
{
    // Only text statics are drawn as links.
    const DWORD type = GetStyle() & 0xFF;
    if (type != SS_LEFT && type != SS_CENTER && type != SS_RIGHT)
        return nullptr;

    // Built once from the control's font at that moment and then reused, so a font set later is
    // not picked up.
    if (!m_fontUnderline.HasFont()) {
        if (const CFont* font = GetFont()) {
            LOGFONT logFont;
            font->GetLogFont(&logFont);
            logFont.lfUnderline = TRUE;
            m_fontUnderline.CreateFontIndirect(&logFont);
        }
    }
    pDC->SelectObject(&m_fontUnderline);
    pDC->SetTextColor(m_crText);
    pDC->SetBkMode(TRANSPARENT);
    return GetStockObject(NULL_BRUSH);
}

void CStaticLink::OnLButtonDown(UINT, CPoint)
{
    if (!OpenTarget()) {
        MessageBeep(0);
        return;
    }
    m_crText = kVisited;
    Invalidate(TRUE);
}

// Each attempt stores its candidate in m_strTarget, so the one that opened is tried first on the
// next click. If all fail, the last candidate stays there.
bool CStaticLink::OpenTarget()
{
    if (!m_strTarget.empty() && Open(m_strTarget))
        return true;
    m_strTarget = GetWindowText();
    if (!m_strTarget.empty() && Open(m_strTarget))
        return true;
    std::string resource;
    if (LoadString(static_cast<UINT>(GetDlgCtrlID()), resource))
        m_strTarget = resource;
    return !m_strTarget.empty() && Open(m_strTarget);
}

bool CStaticLink::Open(const std::string& target) const
{
    // ShellExecute reports success by a value above 32; smaller ones are error codes.
    return ShellExecute(nullptr, "open", target.c_str(), nullptr, nullptr, SW_SHOWNORMAL) > 32;
}

BOOL CStaticLink::OnSetCursor(CWnd*, UINT, UINT)
{
    if (!g_hCursorLink)
        g_hCursorLink = LoadCursor(nullptr, IDC_HAND);
    // FALSE leaves the cursor unset by this handler when no hand cursor could be loaded.
    if (!g_hCursorLink)
        return FALSE;
    SetCursor(g_hCursorLink);
    return TRUE;
}
