// The hover line across all charts at the pointer's moment, on a layer of
// its own so moving it repaints nothing else.
#ifndef KIVO_CROSSHAIR_H
#define KIVO_CROSSHAIR_H

#include <QColor>
#include <qcustomplot.h>

namespace kivo {

class Crosshair : public QCPLayerable {
public:
    // From the top of `top` to the bottom of `bottom`.
    Crosshair(QCPAxisRect* top, QCPAxisRect* bottom);

    // A negative x hides it.
    void place(double x, const QColor& color);

protected:
    void applyDefaultAntialiasingHint(QCPPainter* painter) const override;
    void draw(QCPPainter* painter) override;

private:
    QCPAxisRect* top_;
    QCPAxisRect* bottom_;
    double x_ = -1;
    QColor color_;
};

} // namespace kivo

#endif
