// The band under the charts that shows the state machine's state by colour
// and name, drawn from a chart's columns into its axis rect. Columns with
// no rows carry the state on unless a gap ends it.
#ifndef KIVO_STATEBAND_H
#define KIVO_STATEBAND_H

#include "ChartColumns.h"

#include <QColor>
#include <qcustomplot.h>

namespace kivo {

class StateBand : public QCPLayerable {
public:
    StateBand(QCPAxisRect* rect, int topMargin);

    void setColumns(const ChartColumns* columns) { columns_ = columns; }
    // Where states are drawn, in plot pixels.
    QRect bandRect() const;

    // A state's colour: its own hue, lighter on a dark background.
    static QColor stateColor(int32_t state, bool dark);
    // "RUNNING", or the number for one not known.
    static QString stateName(int32_t state);

protected:
    void applyDefaultAntialiasingHint(QCPPainter* painter) const override;
    void draw(QCPPainter* painter) override;
    QRect clipRect() const override;

private:
    QCPAxisRect* rect_;
    int topMargin_;
    const ChartColumns* columns_ = nullptr;
};

} // namespace kivo

#endif
