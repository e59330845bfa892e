/*
 * Carries out GDI-style drawing calls with a QPainter. The context holds the colours, modes, font,
 * pen and position itself; text and lines take their colours and pen from there at each draw,
 * while the font is handed to the painter when it is selected. Drawing calls get the painter
 * through Painter(), and without one they draw nothing, though the state can still be set. A
 * context with a bitmap selected serves as the source of another context's BitBlt.
 */
#include "Dc.h"

#include "Brush.h"
#include "Font.h"
#include "PaintSource.h"
#include "Pen.h"
#include "Resources.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QPalette>

using platform::ToQColor;

HGDIOBJ GetStockObject(int object)
{
    // The address of this static serves as the handle, so it stays valid and is the same on each
    // call.
    static const int nullBrush = NULL_BRUSH;
    return object == NULL_BRUSH ? &nullBrush : nullptr;
}

CDC::CDC(HWND paintWindow) : m_paintWindow(paintWindow) {}

CDC::CDC(QPainter* painter) : m_painter(painter) {}

CDC::~CDC() = default;

QPainter* CDC::Painter()
{
    // The painter is fetched on first need and then kept; a failed fetch is tried again on the
    // next call. ApplyFont must follow the fetch, because a font selected earlier had no painter
    // to go to.
    if (!m_painter && m_paintWindow && platform::PaintSource::Installed()) {
        m_painter = platform::PaintSource::Installed()->paintPainter(m_paintWindow);
        if (m_painter)
            ApplyFont();
    }
    return m_painter;
}

int CDC::SaveDC()
{
    m_saved.push_back({m_textColor, m_bkColor, m_bkMode, m_textAlign, m_font, m_pen, m_position});
    if (QPainter* p = Painter())
        p->save();
    // The returned level is the depth of the stack, counted from 1, and is what RestoreDC takes.
    return static_cast<int>(m_saved.size());
}

BOOL CDC::RestoreDC(int saved)
{
    // A negative level counts back from the newest: with three states saved, -1 becomes 3 and -3
    // becomes 1, while -4 becomes 0 and is refused.
    if (saved < 0)
        saved = static_cast<int>(m_saved.size()) + 1 + saved;
    if (saved < 1 || saved > static_cast<int>(m_saved.size()))
        return FALSE;
    // Unwinds down to and including the given level: with three states saved, RestoreDC(2) drops
    // the third and the second and keeps the first. The painter's own stack, which also holds font
    // and clip, is popped in step.
    while (static_cast<int>(m_saved.size()) >= saved) {
        const State s = m_saved.back();
        m_saved.pop_back();
        m_textColor = s.textColor;
        m_bkColor = s.bkColor;
        m_bkMode = s.bkMode;
        m_textAlign = s.textAlign;
        m_font = s.font;
        m_pen = s.pen;
        m_position = s.position;
        if (QPainter* p = Painter())
            p->restore();
    }
    return TRUE;
}

COLORREF CDC::SetTextColor(COLORREF color) { return std::exchange(m_textColor, color); }

COLORREF CDC::SetBkColor(COLORREF color) { return std::exchange(m_bkColor, color); }

int CDC::SetBkMode(int mode) { return std::exchange(m_bkMode, mode); }

UINT CDC::SetTextAlign(UINT align) { return std::exchange(m_textAlign, align); }

CFont* CDC::SelectObject(CFont* font)
{
    CFont* previous = m_font;
    m_font = font;
    ApplyFont();
    return previous;
}

// Puts the selected font on the painter, or the window's font when none is usable, so selecting
// null returns to the window's font. It reads m_painter directly, so selecting a font does not
// fetch a painter.
void CDC::ApplyFont()
{
    if (!m_painter)
        return;
    if (m_font && m_font->HasFont()) {
        m_painter->setFont(m_font->QtFont());
        return;
    }
    platform::PaintSource* source = platform::PaintSource::Installed();
    if (!m_paintWindow || !source)
        return;
    if (const std::optional<QFont> font = source->windowFont(m_paintWindow))
        m_painter->setFont(*font);
}

void CDC::FillSolidRect(const RECT* rect, COLORREF color)
{
    // The colour stays set as the background, so opaque text drawn later gets it too, even if
    // there was no painter to fill with.
    m_bkColor = color;
    if (QPainter* p = Painter())
        p->fillRect(QRect(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top), ToQColor(color));
}

BOOL CDC::TextOut(int x, int y, const std::string& text)
{
    QPainter* p = Painter();
    if (!p)
        return FALSE;
    const QString s = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
    const QFontMetrics metrics(p->font());
    const int width = metrics.horizontalAdvance(s);
    int left = x;
    // TA_CENTER contains the bit of TA_RIGHT, so it is compared whole and tested first. At x =
    // 100, a text 50 wide starts at 75 when centred and at 50 when right-aligned.
    if ((m_textAlign & TA_CENTER) == TA_CENTER)
        left = x - width / 2;
    else if (m_textAlign & TA_RIGHT)
        left = x - width;
    if (m_bkMode == OPAQUE)
        p->fillRect(QRect(left, y, width, metrics.height()), ToQColor(m_bkColor));
    p->setPen(ToQColor(m_textColor));
    // The caller's y is the top of the text, but the painter wants the baseline.
    p->drawText(left, y + metrics.ascent(), s);
    return TRUE;
}

CSize CDC::GetTextExtent(const std::string& text)
{
    // Measures with the painter's font, else the selected one, else Qt's default, so a size is
    // returned even without a painter.
    QFont font;
    if (QPainter* p = Painter())
        font = p->font();
    else if (m_font && m_font->HasFont())
        font = m_font->QtFont();
    const SIZE size = platform::TextExtent(font, text);
    return {size.cx, size.cy};
}

BOOL CDC::DrawIcon(int x, int y, HICON icon)
{
    QPainter* p = Painter();
    if (!p || !icon)
        return FALSE;
    const int size = 32;
    p->drawPixmap(x, y, icon->icon.pixmap(size, size));
    return TRUE;
}

CPen* CDC::SelectObject(CPen* pen) { return std::exchange(m_pen, pen); }

CPoint CDC::MoveTo(int x, int y) { return std::exchange(m_position, CPoint(x, y)); }

BOOL CDC::LineTo(int x, int y)
{
    const CPoint from = m_position;
    // The position moves even when nothing can be drawn, so a chain of LineTo calls stays
    // connected.
    m_position = CPoint(x, y);
    QPainter* p = Painter();
    if (!p)
        return FALSE;
    // The end point itself is not drawn: the line stops one step short of it.
    const int stepX = (x > from.x) - (x < from.x);
    const int stepY = (y > from.y) - (y < from.y);
    if (stepX == 0 && stepY == 0)
        return TRUE;
    static const CPen startingPen;
    p->save();
    p->setPen(m_pen ? m_pen->QtPen() : startingPen.QtPen());
    // From (0, 0) to (10, 0) this draws up to (9, 0); a following LineTo starts at (10, 0).
    p->drawLine(from.x, from.y, x - stepX, y - stepY);
    p->restore();
    return TRUE;
}

void CDC::FillRect(const RECT* rect, CBrush* brush)
{
    QPainter* p = Painter();
    if (p && brush)
        p->fillRect(QRect(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top),
                    ToQColor(brush->Color()));
}

void CDC::FrameRect(const RECT* rect, CBrush* brush)
{
    QPainter* p = Painter();
    const CRect r(*rect);
    if (!p || !brush || r.IsRectEmpty())
        return;
    const QColor color = ToQColor(brush->Color());
    p->fillRect(QRect(r.left, r.top, r.Width(), 1), color);
    // Right and bottom lie just outside the rectangle, so the last row is bottom - 1 and the last
    // column right - 1.
    p->fillRect(QRect(r.left, r.bottom - 1, r.Width(), 1), color);
    p->fillRect(QRect(r.left, r.top, 1, r.Height()), color);
    p->fillRect(QRect(r.right - 1, r.top, 1, r.Height()), color);
}

void CDC::DrawFocusRect(const RECT* rect)
{
    QPainter* p = Painter();
    const CRect r(*rect);
    if (!p || r.IsRectEmpty())
        return;
    p->save();
    // White combined by XOR inverts what lies below, so drawing the same rectangle again removes
    // it.
    p->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    QPen dots(Qt::white, 0);
    dots.setDashPattern({1.0, 1.0});
    p->setPen(dots);
    p->setBrush(Qt::NoBrush);
    // An outline drawn by drawRect is one pixel larger than its rectangle each way, hence the - 1.
    p->drawRect(QRect(r.left, r.top, r.Width() - 1, r.Height() - 1));
    p->restore();
}

int CDC::IntersectClipRect(int left, int top, int right, int bottom)
{
    QPainter* p = Painter();
    if (!p)
        return 0;
    // The clip can only shrink here; going back to a state saved earlier widens it again.
    p->setClipRect(QRect(left, top, right - left, bottom - top), Qt::IntersectClip);
    return p->clipRegion().isEmpty() ? NULLREGION : SIMPLEREGION;
}

int CDC::IntersectClipRect(const RECT* rect)
{
    return IntersectClipRect(rect->left, rect->top, rect->right, rect->bottom);
}

int CDC::DrawText(const std::string& text, RECT* rect, UINT format)
{
    QPainter* p = Painter();
    if (!p || !rect)
        return 0;
    QString s = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
    // With a symbol font, character 0xD6 is drawn as U+221A, the square root sign, instead of its
    // Latin-1 letter.
    if (m_font && m_font->IsSymbolFont())
        s.replace(QChar(0xD6), QChar(0x221A));
    const QRect box(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
    const QFontMetrics metrics(p->font());
    if (format & DT_END_ELLIPSIS)
        s = metrics.elidedText(s, Qt::ElideRight, box.width());

    int flags = Qt::AlignLeft;
    if (format & DT_CENTER)
        flags = Qt::AlignHCenter;
    else if (format & DT_RIGHT)
        flags = Qt::AlignRight;
    // DT_VCENTER counts only together with DT_SINGLELINE; text of several lines starts at the top.
    if (format & DT_SINGLELINE)
        flags |= Qt::TextSingleLine | ((format & DT_VCENTER) ? Qt::AlignVCenter : Qt::AlignTop);
    else
        flags |= Qt::AlignTop;

    p->save();
    if (!(format & DT_NOCLIP))
        p->setClipRect(box, Qt::IntersectClip);
    // These are the bounds of the laid-out text, not of the box: the opaque background covers just
    // them, and their height is the result.
    const QRect inked = p->boundingRect(box, flags, s);
    if (m_bkMode == OPAQUE)
        p->fillRect(inked, ToQColor(m_bkColor));
    p->setPen(ToQColor(m_textColor));
    p->drawText(box, flags, s);
    p->restore();
    return inked.height();
}

COLORREF GetSysColor(int index)
{
    const QPalette palette = QApplication::palette();
    QColor color;
    switch (index) {
    case COLOR_HIGHLIGHT:
        color = palette.color(QPalette::Active, QPalette::Highlight);
        break;
    case COLOR_HIGHLIGHTTEXT:
        color = palette.color(QPalette::Active, QPalette::HighlightedText);
        break;
    default:
        // An index not handled above gives 0, which is black.
        return 0;
    }
    return RGB(color.red(), color.green(), color.blue());
}

BOOL CDC::CreateCompatibleDC(CDC*) { return TRUE; }

BOOL CDC::DeleteDC()
{
    // Only lets go of the bitmap; its owner still has to call DeleteObject.
    m_bitmap = nullptr;
    return TRUE;
}

HBITMAP CDC::SelectObject(HBITMAP bitmap) { return std::exchange(m_bitmap, bitmap); }

BOOL CDC::BitBlt(int x, int y, int width, int height, CDC* source, int xSource, int ySource, DWORD rop)
{
    QPainter* p = Painter();
    if (!p || !source || !source->m_bitmap || rop != SRCCOPY)
        return FALSE;
    const QImage& image = source->m_bitmap->image;
    const QRect wanted(xSource, ySource, width, height);
    const QRect available = wanted.intersected(image.rect());
    if (available.isEmpty())
        return TRUE;
    // The part of the request outside the image is left undrawn and the rest keeps its place: with
    // xSource = -2 and width 5, image columns 0 to 2 land at x + 2.
    p->drawImage(available.topLeft() - wanted.topLeft() + QPoint(x, y), image, available);
    return TRUE;
}
