// The time axis's ticks: steps that are whole in the unit the labels show
// (no 2.5 s step under labels without tenths), and a label format that fits
// the step and the span.
#ifndef KIVO_TIMETICKER_H
#define KIVO_TIMETICKER_H

#include <qcustomplot.h>

namespace kivo {

class TimeTicker : public QCPAxisTickerDateTime {
protected:
    double getTickStep(const QCPRange& range) override;
};

} // namespace kivo

#endif
