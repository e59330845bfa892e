#include "XEmbedIconWindow.h"

#include "WinConstants.h"

#include <QMouseEvent>
#include <QPainter>

namespace platform {

namespace {

// The size trays give their icons most often; the tray decides in the end.
// Trays size an embedded window by its minimum size hint, and 1 pixel
// without one.
constexpr int kIconSide = 22;

} // namespace

XEmbedIconWindow::XEmbedIconWindow(const NotifyIconTarget& target)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), m_target(target)
{
    setMouseTracking(true);
    setMinimumSize(kIconSide, kIconSide);
    resize(kIconSide, kIconSide);
}

void XEmbedIconWindow::SetIcon(const QIcon& icon)
{
    m_icon = icon;
    update();
}

void XEmbedIconWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    const int side = std::min(width(), height());
    const QPixmap pixmap = m_icon.pixmap(QSize(side, side));
    const QSize shown = pixmap.deviceIndependentSize().toSize();
    painter.drawPixmap((width() - shown.width()) / 2, (height() - shown.height()) / 2, pixmap);
}

void XEmbedIconWindow::enterEvent(QEnterEvent*) { m_target.Post(WM_MOUSEMOVE); }

void XEmbedIconWindow::mouseMoveEvent(QMouseEvent*) { m_target.Post(WM_MOUSEMOVE); }

void XEmbedIconWindow::mousePressEvent(QMouseEvent* event) { PostButton(event, WM_LBUTTONDOWN, WM_RBUTTONDOWN); }

void XEmbedIconWindow::mouseReleaseEvent(QMouseEvent* event) { PostButton(event, WM_LBUTTONUP, WM_RBUTTONUP); }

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
