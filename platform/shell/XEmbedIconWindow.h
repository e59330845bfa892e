// The window of one notification-area icon on X11: a small top-level window
// that the tray embeds (XEmbed). It draws the icon at the size the tray gives
// it and turns the pointer's movement and clicks into the icon's callback
// messages.
#pragma once

#include "NotificationArea.h"

#include <QIcon>
#include <QWidget>

namespace platform {

class XEmbedIconWindow : public QWidget {
public:
    explicit XEmbedIconWindow(const NotifyIconTarget& target);

    NotifyIconTarget& Target() { return m_target; }
    void SetIcon(const QIcon& icon);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    // Posts the message of the left or right button's event; other buttons have none.
    void PostButton(const QMouseEvent* event, UINT left, UINT right);

    NotifyIconTarget m_target;
    QIcon m_icon;
};

} // namespace platform
