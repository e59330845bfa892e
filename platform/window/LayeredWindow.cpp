#include "LayeredWindow.h"

#include "Dc.h"
#include "WindowRecord.h"

#include <QBackingStore>
#include <QBitmap>
#include <QGuiApplication>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>

#include <xcb/xcb.h>

namespace {

// Non-empty, so the toolkit keeps it as a mask, yet it covers no pixel.
const QRegion kNothing(-2, -2, 1, 1);

// Shape and opacity changes made from a timer reach the X server only when
// something flushes the connection.
void flushDisplay()
{
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    // Offscreen the interface may exist without a connection.
    if (xcb_connection_t* connection = x11 ? x11->connection() : nullptr)
        xcb_flush(connection);
}

void applyShape(HWND hWnd)
{
    QWidget* w = hWnd->widget;
    if (hWnd->layered.alpha == 0)
        w->setMask(kNothing);
    else if (hWnd->layered.hasColourKey && !hWnd->layered.keyShape.isEmpty())
        w->setMask(hWnd->layered.keyShape);
    else
        w->clearMask();
}

} // namespace

BOOL SetLayeredWindowAttributes(HWND hWnd, COLORREF key, BYTE alpha, DWORD flags)
{
    if (!platform::IsLive(hWnd) || !hWnd->widget || !(hWnd->exStyle & WS_EX_LAYERED))
        return FALSE;
    LayeredState& state = hWnd->layered;
    if (flags & LWA_COLORKEY) {
        const bool newKey = !state.hasColourKey || state.colourKey != key;
        state.hasColourKey = true;
        state.colourKey = key;
        // Its paints cover the whole window, so the toolkit need not clear
        // it first, and the window's buffer keeps what was drawn.
        hWnd->widget->setAttribute(Qt::WA_OpaquePaintEvent);
        if (newKey) {
            // Cut the shape before the window is first seen, not after its first paint.
            QImage discard(hWnd->widget->size(), QImage::Format_RGB32);
            hWnd->widget->render(&discard, QPoint(), QRegion(), QWidget::IgnoreMask);
        }
    }
    // A window at alpha 0 is cut to nothing and the toolkit skips its
    // paints; it shows the current picture, not the last one, when it comes back.
    const bool returning = (flags & LWA_ALPHA) && state.alpha == 0 && alpha != 0;
    if (flags & LWA_ALPHA) {
        state.alpha = alpha;
        hWnd->widget->setWindowOpacity(alpha / 255.0);
    }
    applyShape(hWnd);
    if (returning && hWnd->widget->isVisible())
        hWnd->widget->repaint();
    flushDisplay();
    return TRUE;
}

namespace platform {

bool HasColourKey(HWND hWnd) { return hWnd->layered.hasColourKey; }

QImage KeyedCanvas(HWND hWnd)
{
    QImage canvas(hWnd->widget->size(), QImage::Format_RGB32);
    canvas.fill(hWnd->widget->palette().color(QPalette::Window));
    return canvas;
}

void FinishKeyedPaint(HWND hWnd, const QImage& canvas)
{
    QWidget* w = hWnd->widget;
    // The toolkit spreads a picture clipped to a shape over threads of its
    // own, which a paint every second keeps waking; the window's buffer
    // keeps the picture, so an unchanged one is not drawn again. A paint
    // into something else (a grab) always draws.
    {
        QPainter painter(w);
        QBackingStore* store = w->backingStore();
        const bool intoWindow =
            store && painter.paintEngine() && painter.paintEngine()->paintDevice() == store->paintDevice();
        if (!intoWindow || canvas != hWnd->layered.shownCanvas) {
            painter.drawImage(0, 0, canvas);
            if (intoWindow)
                hWnd->layered.shownCanvas = canvas;
        }
    }
    // In the bitmap the key's pixels come out clear, so the region leaves them
    // out. Most paints only change the texts: the region is made again only
    // when the key's pixels moved, as making it is the costly part of a paint.
    const QRgb key = ToQColor(hWnd->layered.colourKey).rgb();
    QImage keyMask = canvas.createMaskFromColor(key, Qt::MaskInColor);
    if (keyMask == hWnd->layered.keyMask)
        return;
    const QRegion shape(QBitmap::fromImage(keyMask));
    hWnd->layered.keyMask = std::move(keyMask);
    if (shape == hWnd->layered.keyShape)
        return;
    // This paint was clipped to the old shape: what the new one takes in
    // (a docked bubble's tail) has not been drawn, so it is drawn next.
    const QRegion takenIn = hWnd->layered.keyShape.isEmpty() ? QRegion() : shape - hWnd->layered.keyShape;
    hWnd->layered.keyShape = shape;
    applyShape(hWnd);
    if (!takenIn.isEmpty()) {
        hWnd->layered.shownCanvas = QImage();
        w->update(takenIn);
    }
    flushDisplay();
}

} // namespace platform
