#include "ChartView.h"

#include "ChartSource.h"
#include "Crosshair.h"
#include "EventMarks.h"
#include "ReadingText.h"
#include "StateBand.h"
#include "TimeTicker.h"

#include <QDateTime>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRubberBand>
#include <QStyleOptionFocusRect>
#include <QStylePainter>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <qcustomplot.h>

#include <chrono>
#include <cmath>
#include <limits>

namespace kivo {
namespace {

constexpr int kMarkHeight = 12;
constexpr int kBandHeight = 26;
constexpr int kBandRect = 3;
// One wheel notch zooms in by this factor.
constexpr double kWheelZoom = 0.8;

// The rect each series is drawn in: 0 voltages, 1 current and power, 2 temperature.
int rectOf(ChartSeries series)
{
    const int s = static_cast<int>(series);
    return s < 3 ? 0 : s < 6 ? 1 : 2;
}

QString unitOf(ChartSeries series)
{
    switch (rectOf(series)) {
    case 0:
        return QStringLiteral("V");
    case 1:
        return series == ChartSeries::POut ? QStringLiteral("W") : QStringLiteral("A");
    default:
        return QStringLiteral("°C");
    }
}

int64_t nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// As many decimals as the module measures, as kivoconf's main window shows.
QString number(double value) { return QString::fromStdString(FormatReading(value)); }

} // namespace

ChartView::ChartView(QWidget* parent) : QWidget(parent)
{
    build();
    applyPalette();
    view_.setExtent(nowMs(), nowMs());
    reload();
}

ChartView::~ChartView() = default;

QColor ChartView::seriesColor(ChartSeries series, bool dark)
{
    // Three clearly different hues in each chart, brighter on dark.
    static const QColor light[kChartSeriesCount] = {{0, 90, 200},  {220, 120, 0}, {0, 150, 60}, {130, 40, 170},
                                                    {0, 140, 150}, {200, 30, 30}, {170, 80, 20}};
    static const QColor darkColors[kChartSeriesCount] = {{90, 160, 255},  {255, 170, 60}, {80, 220, 120},
                                                         {200, 130, 255}, {60, 210, 220}, {255, 100, 100},
                                                         {240, 150, 80}};
    const auto i = static_cast<size_t>(series);
    return dark ? darkColors[i] : light[i];
}

void ChartView::build()
{
    auto* layout = new QVBoxLayout(this);
    // Room for the focus frame around the charts.
    layout->setContentsMargins(2, 2, 2, 2);
    plot_ = new QCustomPlot(this);
    layout->addWidget(plot_);
    plot_->setAutoAddPlottableToLegend(false);
    // One-pixel solid lines drawn as polylines: a wider or dashed pen makes
    // the toolkit stroke every segment, seconds for a day of dense columns.
    plot_->setPlottingHint(QCP::phFastPolylines, true);
    plot_->plotLayout()->clear();
    plot_->plotLayout()->setRowSpacing(2);
    plot_->layer(QStringLiteral("overlay"))->setMode(QCPLayer::lmBuffered);

    auto* margins = new QCPMarginGroup(plot_);
    QSharedPointer<TimeTicker> ticker(new TimeTicker);
    const QString labels[] = {QStringLiteral("V"), QStringLiteral("A"), QStringLiteral("°C"), QString()};
    const double stretch[] = {3.0, 2.6, 1.6, 0.01};
    for (int i = 0; i < 4; ++i) {
        auto* rect = new QCPAxisRect(plot_);
        rects_[static_cast<size_t>(i)] = rect;
        plot_->plotLayout()->addElement(i, 0, rect);
        plot_->plotLayout()->setRowStretchFactor(i, stretch[i]);
        rect->setMarginGroup(QCP::msLeft | QCP::msRight, margins);
        rect->axis(QCPAxis::atBottom)->setTicker(ticker);
        rect->axis(QCPAxis::atBottom)->setTickLabels(i == kBandRect);
        rect->axis(QCPAxis::atLeft)->setLabel(labels[i]);
        rect->axis(QCPAxis::atRight)->setVisible(i == 1);
        rect->axis(QCPAxis::atRight)->setLabel(QStringLiteral("W"));
        if (i == kBandRect) {
            rect->axis(QCPAxis::atLeft)->setVisible(false);
            rect->axis(QCPAxis::atBottom)->grid()->setVisible(false);
            rect->setMinimumSize(0, kMarkHeight + kBandHeight);
            rect->setMaximumSize(QWIDGETSIZE_MAX, kMarkHeight + kBandHeight);
            rect->setAutoMargins(QCP::msLeft | QCP::msRight | QCP::msBottom);
            rect->setMargins(QMargins(0, 0, 0, 0));
            continue;
        }
        rect->setAutoMargins(QCP::msLeft | QCP::msRight | QCP::msTop);
        rect->setMargins(QMargins(0, 0, 0, 0));
        auto* legend = new QCPLegend;
        rect->insetLayout()->addElement(legend, Qt::AlignTop | Qt::AlignLeft);
        legend->setLayer(QStringLiteral("legend"));
        legend->setFillOrder(QCPLayoutGrid::foColumnsFirst);
        legend->setIconSize(14, 8);
    }
    // The first series of each chart (VIn, IIn) is drawn last, on top.
    for (int s = kChartSeriesCount - 1; s >= 0; --s) {
        const auto series = static_cast<ChartSeries>(s);
        QCPAxisRect* rect = rects_[static_cast<size_t>(rectOf(series))];
        QCPAxis* valueAxis = rect->axis(series == ChartSeries::POut ? QCPAxis::atRight : QCPAxis::atLeft);
        QCPGraph* graph = plot_->addGraph(rect->axis(QCPAxis::atBottom), valueAxis);
        graph->setName(QString::fromLatin1(chartSeriesName(series)));
        // Crisp: a one-column spike keeps its full colour instead of two half-tones.
        graph->setAntialiased(false);
        graphs_[static_cast<size_t>(s)] = graph;
    }
    for (QCPGraph* graph : graphs_)
        graph->addToLegend(qobject_cast<QCPLegend*>(graph->keyAxis()->axisRect()->insetLayout()->elementAt(0)));
    band_ = new StateBand(rects_[kBandRect], kMarkHeight);
    marks_ = new EventMarks(rects_[kBandRect], kMarkHeight);
    crosshair_ = new Crosshair(rects_[0], rects_[kBandRect]);
    band_->setColumns(&columns_);

    rubber_ = new QRubberBand(QRubberBand::Rectangle, plot_);
    plot_->setMouseTracking(true);
    plot_->setFocusPolicy(Qt::StrongFocus);
    setFocusProxy(plot_);
    plot_->installEventFilter(this);
    plot_->setAccessibleName(tr("History charts"));
    plot_->setAccessibleDescription(helpText());
}

QString ChartView::helpText()
{
    return tr(
        "Wheel: zoom. Drag: pan. Right or Shift drag: zoom to a span. "
        "Double click or Home: back to the range. Keys: Left, Right, +, -, End.");
}

void ChartView::applyPalette()
{
    const QPalette pal = palette();
    const bool dark = pal.color(QPalette::Base).lightness() < 128;
    const QColor text = pal.color(QPalette::Text);
    QColor grid = text;
    grid.setAlpha(50);
    plot_->setBackground(pal.brush(QPalette::Base));
    for (QCPAxisRect* rect : rects_) {
        for (QCPAxis* axis : rect->axes()) {
            axis->setBasePen(QPen(text));
            axis->setTickPen(QPen(text));
            axis->setSubTickPen(QPen(text));
            axis->setTickLabelColor(text);
            axis->setLabelColor(text);
            axis->grid()->setPen(QPen(grid, 0, Qt::DotLine));
            axis->grid()->setZeroLinePen(Qt::NoPen);
        }
        if (rect->insetLayout()->elementCount() > 0) {
            auto* legend = qobject_cast<QCPLegend*>(rect->insetLayout()->elementAt(0));
            QColor fill = pal.color(QPalette::Base);
            fill.setAlpha(210);
            legend->setBrush(fill);
            legend->setTextColor(text);
            legend->setBorderPen(QPen(grid));
        }
    }
    for (int s = 0; s < kChartSeriesCount; ++s)
        graphs_[static_cast<size_t>(s)]->setPen(QPen(seriesColor(static_cast<ChartSeries>(s), dark), 1));
}

void ChartView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange) {
        applyPalette();
        plot_->replot();
    }
    QWidget::changeEvent(event);
}

void ChartView::paintEvent(QPaintEvent* /*event*/)
{
    if (!plot_->hasFocus())
        return;
    // The keys move the charts only while they have the focus: show it.
    QStylePainter painter(this);
    QStyleOptionFocusRect option;
    option.initFrom(this);
    option.backgroundColor = palette().color(QPalette::Base);
    painter.drawPrimitive(QStyle::PE_FrameFocusRect, option);
}

void ChartView::setSource(ChartSource* source)
{
    source_ = source;
    columns_ = ChartColumns{};
}

void ChartView::sourceChanged()
{
    if (!source_)
        return;
    const bool following = view_.following();
    if (const auto extent = source_->extent())
        view_.setExtent(extent->fromMs, extent->toMs);
    else
        view_.setExtent(nowMs(), nowMs());
    if (following)
        scheduleReload();
}

void ChartView::choose(RangePreset preset)
{
    const auto extent = source_ ? source_->extent() : std::nullopt;
    if (extent)
        view_.setExtent(extent->fromMs, extent->toMs);
    else
        view_.setExtent(nowMs(), nowMs());
    view_.choose(preset);
    reload();
}

void ChartView::showSpan(int64_t fromMs, int64_t toMs)
{
    view_.show(fromMs, toMs);
    reload();
}

int ChartView::chartWidth() const
{
    const int laidOut = rects_[0]->width();
    return laidOut > 10 ? laidOut : std::max(100, plot_->width() - 110);
}

void ChartView::placeAxes()
{
    const double from = static_cast<double>(view_.fromMs()) / 1000.0;
    const double to = static_cast<double>(view_.toMs()) / 1000.0;
    for (QCPAxisRect* rect : rects_)
        rect->axis(QCPAxis::atBottom)->setRange(from, to);
}

void ChartView::scheduleReload()
{
    if (reloadQueued_)
        return;
    reloadQueued_ = true;
    QMetaObject::invokeMethod(this, &ChartView::reload, Qt::QueuedConnection);
}

void ChartView::reload()
{
    reloadQueued_ = false;
    placeAxes();
    columns_ = source_ ? source_->chart(view_.fromMs(), view_.toMs(), chartWidth()) : ChartColumns{};
    const int width = columns_.width;
    for (int s = 0; s < kChartSeriesCount; ++s) {
        const ChartColumns::Series& series = columns_.series[static_cast<size_t>(s)];
        QVector<QCPGraphData> points;
        points.reserve(width * 4);
        for (int c = 0; c < width; ++c) {
            const auto i = static_cast<size_t>(c);
            if (std::isnan(series.min[i]))
                continue;
            const double key = static_cast<double>(columns_.columnStartMs(c) + columns_.columnStartMs(c + 1)) / 2000.0;
            if (series.breakBefore[i] && !points.isEmpty())
                points.append(QCPGraphData(key - 1e-6, std::numeric_limits<double>::quiet_NaN()));
            // First, lowest, highest, last: the column's whole span stays drawn.
            for (double value : {series.first[i], series.min[i], series.max[i], series.last[i]}) {
                if (!std::isnan(value) &&
                    (points.isEmpty() || points.back().key != key || points.back().value != value))
                    points.append(QCPGraphData(key, value));
            }
        }
        graphs_[static_cast<size_t>(s)]->data()->set(points, true);
    }
    marks_->setEvents(source_ ? source_->events(view_.fromMs(), view_.toMs()) : std::vector<StoredEvent>{});
    fitValueAxes();
    plot_->replot();
    // The readout names what is now under the cross-hair.
    if (hoverX_ >= 0)
        hover(hoverX_);
    emit viewChanged();
}

void ChartView::fitValueAxes()
{
    // The legends name only the series there are (a log has no POut).
    for (QCPAxisRect* rect : rects_) {
        if (rect->insetLayout()->elementCount() > 0)
            qobject_cast<QCPLegend*>(rect->insetLayout()->elementAt(0))->clearItems();
    }
    for (int s = 0; s < kChartSeriesCount; ++s) {
        QCPGraph* graph = graphs_[static_cast<size_t>(s)];
        if (!graph->data()->isEmpty())
            graph->addToLegend(qobject_cast<QCPLegend*>(graph->keyAxis()->axisRect()->insetLayout()->elementAt(0)));
    }
    QCPAxis* watts = graphs_[static_cast<size_t>(ChartSeries::POut)]->valueAxis();
    watts->setVisible(!graphs_[static_cast<size_t>(ChartSeries::POut)]->data()->isEmpty());
    for (int s = 0; s < kChartSeriesCount; ++s) {
        QCPGraph* graph = graphs_[static_cast<size_t>(s)];
        QCPAxis* axis = graph->valueAxis();
        // Each axis fits all the graphs drawn against it.
        double low = std::numeric_limits<double>::infinity();
        double high = -low;
        for (QCPGraph* other : graphs_) {
            if (other->valueAxis() != axis)
                continue;
            bool found = false;
            const QCPRange range = other->getValueRange(found);
            if (found) {
                low = std::min(low, range.lower);
                high = std::max(high, range.upper);
            }
        }
        if (!std::isfinite(low))
            continue;
        const double pad = std::max(0.05, (high - low) * 0.08);
        // Power follows the output current, so fitted alike its line would
        // hide under IOut's: it keeps to the chart's lower half.
        const double headroom = axis == watts ? high - low + 2 * pad : 0;
        axis->setRange(low - pad, high + pad + headroom);
    }
}

QPointF ChartView::pixelOf(ChartSeries series, int64_t wallMs, double value) const
{
    const QCPGraph* graph = graphs_[static_cast<size_t>(series)];
    const QPointF p(graph->keyAxis()->coordToPixel(static_cast<double>(wallMs) / 1000.0),
                    graph->valueAxis()->coordToPixel(value));
    return plot_->mapTo(this, p.toPoint());
}

QRect ChartView::stateBandRect() const
{
    const QRect band = band_->bandRect();
    return band.translated(plot_->mapTo(this, QPoint(0, 0)));
}

QPixmap ChartView::picture()
{
    crosshair_->place(-1, Qt::transparent);
    return plot_->toPixmap();
}

double ChartView::fractionAt(double x) const
{
    const QRect r = rects_[0]->rect();
    return (x - r.left()) / std::max(1, r.width());
}

void ChartView::hover(double x)
{
    const QRect r = rects_[0]->rect();
    if (x < r.left() || x > r.right() || columns_.width == 0) {
        leave();
        return;
    }
    const int64_t at = view_.timeAt(x - r.left(), r.width());
    QStringList parts{QDateTime::fromMSecsSinceEpoch(at).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))};
    const int column = nearestColumnWithData(columns_.columnAt(at));
    if (column >= 0) {
        const auto i = static_cast<size_t>(column);
        for (int s = 0; s < kChartSeriesCount; ++s) {
            const auto series = static_cast<ChartSeries>(s);
            const ChartColumns::Series& values = columns_[series];
            if (std::isnan(values.min[i]))
                continue;
            const QString value = values.min[i] == values.max[i]
                                      ? number(values.min[i])
                                      : number(values.min[i]) + QStringLiteral("…") + number(values.max[i]);
            parts
                << QStringLiteral("%1 %2 %3").arg(QString::fromLatin1(chartSeriesName(series)), value, unitOf(series));
        }
        QStringList states;
        for (uint32_t s = columns_.stateStart[i]; s < columns_.stateStart[i + 1]; ++s)
            states << StateBand::stateName(columns_.states[s]);
        if (!states.isEmpty())
            parts << states.join(QStringLiteral(", "));
    }
    if (const auto event = marks_->eventNear(x, 5)) {
        QString words = QString::fromLatin1(eventKindName(event->event.kind));
        if (!event->event.detail.empty())
            words += QStringLiteral(": ") + QString::fromStdString(event->event.detail);
        parts << tr("event %1 at %2")
                     .arg(words, QDateTime::fromMSecsSinceEpoch(event->event.sample.at.wallMs)
                                     .toString(QStringLiteral("HH:mm:ss.zzz")));
    }
    hoverX_ = x;
    crosshair_->place(x, palette().color(QPalette::Text));
    emit readout(parts.join(QStringLiteral("   ")));
}

int ChartView::nearestColumnWithData(int column) const
{
    if (column < 0)
        return -1;
    const auto hasData = [this](int c) {
        if (c < 0 || c >= columns_.width)
            return false;
        for (const ChartColumns::Series& series : columns_.series) {
            if (!std::isnan(series.min[static_cast<size_t>(c)]))
                return true;
        }
        return false;
    };
    // Sparse rows leave most columns empty when zoomed in: the reading a
    // few pixels away is the one under the pointer.
    constexpr int kReach = 12;
    for (int d = 0; d <= kReach; ++d) {
        if (hasData(column - d))
            return column - d;
        if (hasData(column + d))
            return column + d;
    }
    return -1;
}

void ChartView::leave()
{
    hoverX_ = -1;
    crosshair_->place(-1, Qt::transparent);
    emit readout(QString());
}

bool ChartView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != plot_)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
        return mouse(event);
    case QEvent::Leave:
        leave();
        return false;
    case QEvent::KeyPress:
        return key(static_cast<QKeyEvent*>(event));
    case QEvent::FocusIn:
    case QEvent::FocusOut:
        update();
        return false;
    case QEvent::Resize:
        scheduleReload();
        return false;
    default:
        return false;
    }
}

bool ChartView::mouse(QEvent* event)
{
    const QRect r = rects_[0]->rect();
    if (event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        const double steps = wheel->angleDelta().y() / 120.0;
        if (steps != 0) {
            view_.zoom(std::pow(kWheelZoom, steps), fractionAt(wheel->position().x()));
            scheduleReload();
        }
        return true;
    }
    auto* m = static_cast<QMouseEvent*>(event);
    const QPoint pos = m->position().toPoint();
    switch (event->type()) {
    case QEvent::MouseButtonDblClick:
        view_.reset();
        reload();
        return true;
    case QEvent::MouseButtonPress:
        dragStart_ = pos;
        dragView_ = view_;
        if (m->button() == Qt::RightButton || (m->button() == Qt::LeftButton && (m->modifiers() & Qt::ShiftModifier))) {
            drag_ = Drag::Zoom;
            rubber_->setGeometry(QRect(QPoint(pos.x(), r.top()), QPoint(pos.x(), rects_[kBandRect]->rect().bottom())));
            rubber_->show();
        } else if (m->button() == Qt::LeftButton) {
            drag_ = Drag::Pan;
        }
        return true;
    case QEvent::MouseMove:
        if (drag_ == Drag::Pan) {
            view_ = dragView_;
            view_.pan(-static_cast<int64_t>(std::llround(
                (pos.x() - dragStart_.x()) * static_cast<double>(view_.spanMs()) / std::max(1, r.width()))));
            // The axes move with the pointer; the range is read on release.
            placeAxes();
            plot_->replot(QCustomPlot::rpQueuedReplot);
        } else if (drag_ == Drag::Zoom) {
            rubber_->setGeometry(QRect(QPoint(std::min(pos.x(), dragStart_.x()), r.top()),
                                       QPoint(std::max(pos.x(), dragStart_.x()), rects_[kBandRect]->rect().bottom())));
        }
        hover(pos.x());
        return true;
    case QEvent::MouseButtonRelease: {
        const Drag drag = std::exchange(drag_, Drag::None);
        if (drag == Drag::Zoom) {
            rubber_->hide();
            if (std::abs(pos.x() - dragStart_.x()) > 3) {
                view_.show(view_.timeAt(std::min(pos.x(), dragStart_.x()) - r.left(), r.width()),
                           view_.timeAt(std::max(pos.x(), dragStart_.x()) - r.left(), r.width()));
                reload();
            }
        } else if (drag == Drag::Pan && pos != dragStart_) {
            reload();
        }
        return true;
    }
    default:
        return false;
    }
}

bool ChartView::key(QKeyEvent* event)
{
    const int64_t step = std::max<int64_t>(1, view_.spanMs() / 10);
    switch (event->key()) {
    case Qt::Key_Left:
        view_.pan(-step);
        break;
    case Qt::Key_Right:
        view_.pan(step);
        break;
    case Qt::Key_PageUp:
        view_.pan(-view_.spanMs());
        break;
    case Qt::Key_PageDown:
        view_.pan(view_.spanMs());
        break;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        view_.zoom(0.5, view_.following() ? 1.0 : 0.5);
        break;
    case Qt::Key_Minus:
        view_.zoom(2.0, view_.following() ? 1.0 : 0.5);
        break;
    case Qt::Key_Home:
        view_.reset();
        break;
    case Qt::Key_End:
        view_.pan(std::numeric_limits<int32_t>::max() * int64_t{1000});
        break;
    default:
        return false;
    }
    scheduleReload();
    return true;
}

} // namespace kivo
