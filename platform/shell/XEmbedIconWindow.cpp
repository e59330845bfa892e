/*
 * Draws one icon and forwards pointer events to its target. The constructor settles whether the
 * window has alpha, and painting follows from that. Without alpha, a picture of the parent's
 * background is cached: exposure, move and resize drop it through BackgroundChanged, and the next
 * paintEvent grabs a new one.
 */
#include "XEmbedIconWindow.h"

#include "WinConstants.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>

namespace platform {

namespace {

// The size trays give their icons most often; the tray decides in the end.
// Trays size an embedded window by its minimum size hint, and 1 pixel
// without one.
constexpr int kIconSide = 22;

xcb_connection_t* connection()
{
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

} // namespace

XEmbedIconWindow::XEmbedIconWindow(const NotifyIconTarget& target, bool alphaVisual)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), m_target(target), m_alphaVisual(alphaVisual)
{
    // Without tracking, Qt reports moves only while a button is held, and hovering would go
    // unnoticed.
    setMouseTracking(true);
    setMinimumSize(kIconSide, kIconSide);
    resize(kIconSide, kIconSide);
    // Chosen before the native window exists: it fixes the window's visual.
    setAttribute(Qt::WA_TranslucentBackground, alphaVisual);
    // winId() creates the native window; windowHandle() is null before that. Expose events go to
    // that QWindow, not to the widget, hence the filter.
    const auto window = static_cast<xcb_window_t>(winId());
    if (!alphaVisual)
        windowHandle()->installEventFilter(this);
    if (!alphaVisual) {
        if (xcb_connection_t* c = connection()) {
            const uint32_t parentRelative = XCB_BACK_PIXMAP_PARENT_RELATIVE;
            xcb_change_window_attributes(c, window, XCB_CW_BACK_PIXMAP, &parentRelative);
        }
    }
}

void XEmbedIconWindow::SetIcon(const QIcon& icon)
{
    m_icon = icon;
    update();
}

// A null pixmap marks the picture as stale. update() only schedules a paint, so several changes in
// a row cost one grab.
void XEmbedIconWindow::BackgroundChanged()
{
    m_background = QPixmap();
    update();
}

bool XEmbedIconWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Expose)
        BackgroundChanged();
    return QWidget::eventFilter(watched, event);
}

// Clears with exposures off: an Expose event would come back through eventFilter, drop the picture
// and start another grab. Returns a null pixmap when it can't grab, and the next paint tries
// again.
QPixmap XEmbedIconWindow::GrabParentBackground()
{
    xcb_connection_t* c = connection();
    if (!c || !isVisible() || !screen())
        return {};
    const auto window = static_cast<xcb_window_t>(winId());
    // The server paints the parent's background into the cleared window;
    // a round trip makes sure it did before the picture is taken.
    xcb_clear_area(c, 0, window, 0, 0, 0, 0);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    return screen()->grabWindow(winId());
}

void XEmbedIconWindow::paintEvent(QPaintEvent*)
{
    if (!m_alphaVisual && m_background.isNull())
        m_background = GrabParentBackground();
    QPainter painter(this);
    if (m_alphaVisual) {
        // Source mode overwrites the old pixels, alpha included; drawing transparent over them
        // would leave them in place.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(rect(), Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    } else if (!m_background.isNull()) {
        painter.drawPixmap(0, 0, m_background);
    } else {
        painter.fillRect(rect(), palette().window());
    }
    // Centres the image: in a 30 by 22 window the side is 22, so a 22-wide pixmap starts at x = 4,
    // y = 0. A smaller pixmap is centred by its own size.
    const int side = std::min(width(), height());
    const QPixmap pixmap = m_icon.pixmap(QSize(side, side));
    const QSize shown = pixmap.deviceIndependentSize().toSize();
    painter.drawPixmap((width() - shown.width()) / 2, (height() - shown.height()) / 2, pixmap);
}

void XEmbedIconWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    BackgroundChanged();
}

void XEmbedIconWindow::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    BackgroundChanged();
}

void XEmbedIconWindow::enterEvent(QEnterEvent*) { m_target.Post(WM_MOUSEMOVE); }

void XEmbedIconWindow::mouseMoveEvent(QMouseEvent*) { m_target.Post(WM_MOUSEMOVE); }

void XEmbedIconWindow::mousePressEvent(QMouseEvent* event) { PostButton(event, WM_LBUTTONDOWN, WM_RBUTTONDOWN); }

void XEmbedIconWindow::mouseReleaseEvent(QMouseEvent* event) { PostButton(event, WM_LBUTTONUP, WM_RBUTTONUP); }

// Replaces Qt's default, which would call mousePressEvent and post a button-down as well.
void XEmbedIconWindow::mouseDoubleClickEvent(QMouseEvent* event)
{
    PostButton(event, WM_LBUTTONDBLCLK, WM_RBUTTONDBLCLK);
}

void XEmbedIconWindow::PostButton(const QMouseEvent* event, UINT left, UINT right)
{
    if (event->button() == Qt::LeftButton)
        m_target.Post(left);
    else if (event->button() == Qt::RightButton)
        m_target.Post(right);
}

} // namespace platform
