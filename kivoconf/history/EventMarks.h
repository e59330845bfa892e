// The row of event markers above the state band: module gone and back,
// alerts, mode changes and faults, each a small coloured mark at its time.
#ifndef KIVO_EVENTMARKS_H
#define KIVO_EVENTMARKS_H

#include "HistoryReader.h"

#include <QColor>
#include <qcustomplot.h>

#include <optional>
#include <vector>

namespace kivo {

class EventMarks : public QCPLayerable {
public:
    // Marks are drawn in the top `height` pixels of rect.
    EventMarks(QCPAxisRect* rect, int height);

    // Keeps only the kinds a mark is drawn for.
    void setEvents(const std::vector<StoredEvent>& events);
    const std::vector<StoredEvent>& events() const { return events_; }
    // The event whose mark is nearest to plot pixel x, within tolerance.
    std::optional<StoredEvent> eventNear(double x, double tolerance) const;

    static bool marked(EventKind kind);
    static QColor kindColor(EventKind kind, bool dark);

protected:
    void applyDefaultAntialiasingHint(QCPPainter* painter) const override;
    void draw(QCPPainter* painter) override;
    QRect clipRect() const override;

private:
    double xOf(const StoredEvent& event) const;

    QCPAxisRect* rect_;
    int height_;
    std::vector<StoredEvent> events_;
};

} // namespace kivo

#endif
