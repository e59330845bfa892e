#include "Crosshair.h"

namespace kivo {

Crosshair::Crosshair(QCPAxisRect* top, QCPAxisRect* bottom)
    : QCPLayerable(top->parentPlot(), QStringLiteral("overlay")), top_(top), bottom_(bottom)
{
}

void Crosshair::place(double x, const QColor& color)
{
    x_ = x;
    color_ = color;
    layer()->replot();
}

void Crosshair::applyDefaultAntialiasingHint(QCPPainter* painter) const { painter->setAntialiasing(false); }

void Crosshair::draw(QCPPainter* painter)
{
    if (x_ < top_->rect().left() || x_ > top_->rect().right())
        return;
    painter->setPen(QPen(color_, 1, Qt::DashLine));
    painter->drawLine(QPointF(x_, top_->rect().top()), QPointF(x_, bottom_->rect().bottom()));
}

} // namespace kivo
