/*
 * Hands the base drawing context a window's handle, null without a window.
 */
#include "PaintDC.h"

#include "Wnd.h"

CPaintDC::CPaintDC(CWnd* wnd) : CDC(wnd ? wnd->m_hWnd : nullptr) {}
