#include "EventMarks.h"

#include <QPalette>

#include <cmath>

namespace kivo {

EventMarks::EventMarks(QCPAxisRect* rect, int height)
    : QCPLayerable(rect->parentPlot(), QStringLiteral("main")), rect_(rect), height_(height)
{
}

bool EventMarks::marked(EventKind kind)
{
    switch (kind) {
    case EventKind::ModuleGone:
    case EventKind::ModuleBack:
    case EventKind::Mode:
    case EventKind::Flag:
    case EventKind::Restart:
    case EventKind::LowBattery:
    case EventKind::Hot:
    case EventKind::LowVin:
        return true;
    default:
        return false;
    }
}

QColor EventMarks::kindColor(EventKind kind, bool dark)
{
    switch (kind) {
    case EventKind::ModuleGone:
    case EventKind::ModuleBack:
        return dark ? QColor(200, 200, 200) : QColor(70, 70, 70);
    case EventKind::Mode:
        return dark ? QColor(110, 170, 255) : QColor(30, 90, 200);
    case EventKind::Flag:
    case EventKind::Restart:
        return dark ? QColor(255, 170, 60) : QColor(200, 110, 0);
    default: // the alerts
        return dark ? QColor(255, 90, 90) : QColor(200, 0, 0);
    }
}

void EventMarks::setEvents(const std::vector<StoredEvent>& events)
{
    events_.clear();
    for (const StoredEvent& e : events) {
        if (marked(e.event.kind))
            events_.push_back(e);
    }
}

double EventMarks::xOf(const StoredEvent& event) const
{
    return rect_->axis(QCPAxis::atBottom)->coordToPixel(static_cast<double>(event.event.sample.at.wallMs) / 1000.0);
}

std::optional<StoredEvent> EventMarks::eventNear(double x, double tolerance) const
{
    std::optional<StoredEvent> best;
    double bestDistance = tolerance;
    for (const StoredEvent& e : events_) {
        const double distance = std::abs(xOf(e) - x);
        if (distance <= bestDistance) {
            bestDistance = distance;
            best = e;
        }
    }
    return best;
}

void EventMarks::applyDefaultAntialiasingHint(QCPPainter* painter) const { painter->setAntialiasing(true); }

QRect EventMarks::clipRect() const { return rect_->rect(); }

void EventMarks::draw(QCPPainter* painter)
{
    const bool dark = rect_->parentPlot()->palette().color(QPalette::Base).lightness() < 128;
    const double top = rect_->rect().top() + 1;
    const double size = height_ - 2;
    painter->setPen(Qt::NoPen);
    for (const StoredEvent& e : events_) {
        const double x = xOf(e);
        painter->setBrush(kindColor(e.event.kind, dark));
        // A downward triangle pointing at its moment.
        const QPointF points[3] = {{x - size / 2, top}, {x + size / 2, top}, {x, top + size}};
        painter->drawPolygon(points, 3);
    }
}

} // namespace kivo
