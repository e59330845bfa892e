/*
 * Paints an etched frame with the title set into its top line. The title is kept as the window
 * title, so a change of it triggers a repaint.
 */
#include "GroupBox.h"

#include <QEvent>
#include <QPainter>

namespace platform {

GroupBox::GroupBox(const QString& title, QWidget* parent) : QWidget(parent)
{
    setWindowTitle(title);
    // Clicks inside the frame go to whatever lies beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void GroupBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QFontMetrics metrics = fontMetrics();
    const QString title = windowTitle();
    const int top = metrics.height() / 2;
    // The two spare pixels at right and bottom take drawRect's extra pixel and the highlight's
    // shift by one.
    const QRect frame(0, top, width() - 2, height() - top - 2);
    // An etched line: a shadow line with a highlight below and right of it.
    painter.setPen(QColor(255, 255, 255));
    painter.drawRect(frame.translated(1, 1));
    painter.setPen(QColor(160, 160, 160));
    painter.drawRect(frame);
    if (title.isEmpty())
        return;
    const int left = metrics.averageCharWidth() + 2;
    const QRect textRect(left, 0, metrics.horizontalAdvance(title) + 4, metrics.height());
    // Covers the frame line behind the title, so it must follow both drawRect calls.
    painter.fillRect(textRect, palette().color(QPalette::Window));
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    painter.drawText(textRect, Qt::AlignCenter | Qt::TextSingleLine, title);
}

void GroupBox::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::WindowTitleChange)
        update();
    QWidget::changeEvent(event);
}

} // namespace platform
