// The window of one notification-area icon on X11: a small top-level window
// that the tray embeds (XEmbed). It draws the icon at the size the tray gives
// it and turns the pointer's movement and clicks into the icon's callback
// messages. Around the image the tray shows through: with a tray that offers
// a visual with alpha, the window has that visual and clear pixels; with any
// other, the window takes its parent's background (ParentRelative) and
// paints the icon over what the server drew there.
#pragma once

#include "NotificationArea.h"

#include <QIcon>
#include <QPixmap>
#include <QWidget>

namespace platform {

class XEmbedIconWindow : public QWidget {
public:
    XEmbedIconWindow(const NotifyIconTarget& target, bool alphaVisual);

    NotifyIconTarget& Target() { return m_target; }
    void SetIcon(const QIcon& icon);
    const QIcon& Icon() const { return m_icon; }
    bool HasAlphaVisual() const { return m_alphaVisual; }
    // The tray's background may have changed (embedded, moved, resized).
    void BackgroundChanged();

protected:
    // The tray lays its icons out after embedding them: what shows behind
    // the window may change with every exposure of it.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    // Posts the message of the left or right button's event; other buttons have none.
    void PostButton(const QMouseEvent* event, UINT left, UINT right);
    // What the server shows behind the window: its parent's background.
    QPixmap GrabParentBackground();

    NotifyIconTarget m_target;
    QIcon m_icon;
    bool m_alphaVisual;
    QPixmap m_background; // null until grabbed, and after a change
};

} // namespace platform
