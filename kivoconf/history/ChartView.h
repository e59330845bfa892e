// The History window's charts on one shared time axis: voltages, current
// and power, temperature, the event marks and the state band. It reads its
// source for the visible range at its own pixel width, and turns the
// pointer and the keys into moves of its TimeView: wheel zoom, drag pan,
// a rectangle dragged with the right button (or Shift) zooms to it, a
// double click goes back to the preset.
#ifndef KIVO_CHARTVIEW_H
#define KIVO_CHARTVIEW_H

#include "ChartColumns.h"
#include "TimeView.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <optional>

class QCPAxisRect;
class QCPGraph;
class QCustomPlot;
class QRubberBand;

namespace kivo {

class ChartSource;
class Crosshair;
class EventMarks;
class StateBand;

class ChartView : public QWidget {
    Q_OBJECT
public:
    explicit ChartView(QWidget* parent = nullptr);
    ~ChartView() override;

    // Reads that source from now on (nullptr: none); choose() then shows it.
    void setSource(ChartSource* source);
    // The source's data changed: follows it when at the right edge.
    void sourceChanged();
    void choose(RangePreset preset);
    void showSpan(int64_t fromMs, int64_t toMs);
    const TimeView& timeView() const { return view_; }
    const ChartColumns& columns() const { return columns_; }

    // Where a reading of that series at that time is drawn, in this
    // widget's pixels; where the state band is.
    QPointF pixelOf(ChartSeries series, int64_t wallMs, double value) const;
    QRect stateBandRect() const;
    // The charts as a picture, for the PNG export.
    QPixmap picture();

    static QColor seriesColor(ChartSeries series, bool dark);
    // How the pointer and the keys move the charts, in one line.
    static QString helpText();

signals:
    // The visible range moved (any cause).
    void viewChanged();
    // The values at the pointer's moment and the event under it; empty when
    // the pointer left the charts.
    void readout(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void build();
    void applyPalette();
    // Reads the visible range again and draws it; queued, so a burst of
    // wheel steps reads once.
    void scheduleReload();
    void reload();
    // Moves the axes to the view without reading (while a drag runs).
    void placeAxes();
    void fitValueAxes();
    int chartWidth() const;
    double fractionAt(double x) const;
    void hover(double x);
    int nearestColumnWithData(int column) const;
    void leave();
    bool mouse(QEvent* event);
    bool key(QKeyEvent* event);

    ChartSource* source_ = nullptr;
    TimeView view_;
    ChartColumns columns_;
    QCustomPlot* plot_ = nullptr;
    std::array<QCPAxisRect*, 4> rects_{}; // volts, amps and watts, temperature, band
    std::array<QCPGraph*, kChartSeriesCount> graphs_{};
    StateBand* band_ = nullptr;
    EventMarks* marks_ = nullptr;
    Crosshair* crosshair_ = nullptr;
    QRubberBand* rubber_ = nullptr;
    bool reloadQueued_ = false;
    double hoverX_ = -1; // where the cross-hair is; negative while the pointer is away
    // A drag in progress: where it started and the view then.
    enum class Drag { None, Pan, Zoom } drag_ = Drag::None;
    QPoint dragStart_;
    TimeView dragView_;
};

} // namespace kivo

#endif
