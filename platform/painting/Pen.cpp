/*
 * Keeps a QPen from a successful create until its delete; a second create in between fails.
 */
#include "Pen.h"

#include "Dc.h"

BOOL CPen::CreatePen(int style, int width, COLORREF color)
{
    if (m_pen || style != PS_SOLID)
        return FALSE;
    QPen pen(platform::ToQColor(color));
    pen.setWidth(width);
    // Qt's default square cap would lengthen a wide line by half its width at each end.
    pen.setCapStyle(Qt::FlatCap);
    m_pen = pen;
    return TRUE;
}

BOOL CPen::DeleteObject()
{
    if (!m_pen)
        return FALSE;
    m_pen.reset();
    return TRUE;
}

const QPen& CPen::QtPen() const
{
    // The pen a context starts with: black, one pixel.
    static const QPen fallback(Qt::black, 0);
    return m_pen ? *m_pen : fallback;
}
