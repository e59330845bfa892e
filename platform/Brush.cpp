/*
 * Holds one solid colour; creating another fails until DeleteObject has released the first.
 */
#include "Brush.h"

BOOL CBrush::CreateSolidBrush(COLORREF color)
{
    if (m_hasColor)
        return FALSE;
    m_color = color;
    m_hasColor = true;
    return TRUE;
}

BOOL CBrush::DeleteObject()
{
    if (!m_hasColor)
        return FALSE;
    m_hasColor = false;
    return TRUE;
}
