// CStaticLink: a static text that behaves as a hyperlink: underlined, blue,
// purple once opened, a hand cursor, and a click that opens its target with
// the shell.
#pragma once

#include "Font.h"
#include "Static.h"

#include <string>

class CStaticLink : public CStatic {
    DECLARE_DYNAMIC(CStaticLink)
    DECLARE_MESSAGE_MAP()
public:
    static constexpr COLORREF kUnvisited = RGB(0, 0, 255);
    static constexpr COLORREF kVisited = RGB(128, 0, 128);

    // What a click opens; when empty, the control's own text.
    std::string m_strTarget;
    COLORREF m_crText = kUnvisited;
    // The control's font, underlined; made the first time the control is coloured.
    CFont m_fontUnderline;

protected:
    LRESULT OnNcHitTest(CPoint point);
    HBRUSH CtlColor(CDC* pDC, UINT nCtlColor);
    void OnLButtonDown(UINT nFlags, CPoint point);
    BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);

private:
    // Tries the target, then the window text, then the string resource with
    // the control's id; true when one of them opened.
    bool OpenTarget();
    bool Open(const std::string& target) const;

    // The system's hand cursor, loaded on first use and shared by all links.
    static HCURSOR g_hCursorLink;
};
