#include "StateBand.h"

#include "protocol/ModuleState.h"

#include <QPalette>

#include <cmath>

namespace kivo {

StateBand::StateBand(QCPAxisRect* rect, int topMargin)
    : QCPLayerable(rect->parentPlot(), QStringLiteral("main")), rect_(rect), topMargin_(topMargin)
{
}

QRect StateBand::bandRect() const
{
    const QRect r = rect_->rect();
    return {r.left(), r.top() + topMargin_, r.width(), std::max(1, r.height() - topMargin_)};
}

QColor StateBand::stateColor(int32_t state, bool dark)
{
    // Neighbouring states get hues far apart, so a change shows at once.
    static constexpr int kHues[ModuleState::kStateCount] = {0, 210, 45, 160, 280, 120, 30, 320, 0, 350, 190};
    if (state < 0 || state >= ModuleState::kStateCount)
        return dark ? QColor(110, 110, 110) : QColor(170, 170, 170);
    if (state == ModuleState::kInit || state == ModuleState::kHardOffWait)
        return state == ModuleState::kInit ? (dark ? QColor(90, 90, 90) : QColor(200, 200, 200))
                                           : (dark ? QColor(150, 60, 60) : QColor(235, 140, 140));
    return QColor::fromHsv(kHues[state], dark ? 150 : 110, dark ? 170 : 235);
}

QString StateBand::stateName(int32_t state)
{
    if (state >= 0 && state < ModuleState::kStateCount)
        return QString::fromLatin1(ModuleState::kNames[state]);
    return QString::number(state);
}

void StateBand::applyDefaultAntialiasingHint(QCPPainter* painter) const { painter->setAntialiasing(false); }

QRect StateBand::clipRect() const { return rect_->rect(); }

void StateBand::draw(QCPPainter* painter)
{
    if (!columns_ || !columns_->hasStates || columns_->width <= 0)
        return;
    const ChartColumns& c = *columns_;
    const QRect band = bandRect();
    const bool dark = rect_->parentPlot()->palette().color(QPalette::Base).lightness() < 128;
    QCPAxis* x = rect_->axis(QCPAxis::atBottom);
    const auto pixel = [&](int column) {
        return x->coordToPixel(static_cast<double>(c.columnStartMs(column)) / 1000.0);
    };
    const auto& breaks = c[ChartSeries::VIn].breakBefore;

    struct Run {
        int32_t state;
        double from, to;
    };
    std::vector<Run> runs;
    bool open = false; // the last run goes on into columns without rows
    for (int i = 0; i < c.width; ++i) {
        const uint32_t first = c.stateStart[static_cast<size_t>(i)];
        const uint32_t last = c.stateStart[static_cast<size_t>(i) + 1];
        if (first == last)
            continue;
        const double left = pixel(i);
        const double right = pixel(i + 1);
        if (open && !breaks[static_cast<size_t>(i)])
            runs.back().to = left;
        open = false;
        const auto count = static_cast<double>(last - first);
        for (uint32_t s = first; s < last; ++s) {
            const int32_t state = c.states[s];
            // Several states in one column share it left to right, in order.
            const double from = left + (right - left) * (s - first) / count;
            const double to = left + (right - left) * (s - first + 1) / count;
            if (!runs.empty() && runs.back().state == state && runs.back().to >= from - 0.5)
                runs.back().to = to;
            else
                runs.push_back({state, from, to});
        }
        open = true;
    }

    painter->setPen(Qt::NoPen);
    for (const Run& run : runs) {
        painter->setBrush(stateColor(run.state, dark));
        painter->drawRect(QRectF(run.from, band.top(), std::max(1.0, run.to - run.from), band.height()));
    }
    const QFontMetrics metrics(painter->font());
    for (const Run& run : runs) {
        const QString name = stateName(run.state);
        if (metrics.horizontalAdvance(name) + 6 <= run.to - run.from) {
            painter->setPen(dark ? QColor(240, 240, 240) : QColor(20, 20, 20));
            painter->drawText(QRectF(run.from, band.top(), run.to - run.from, band.height()), Qt::AlignCenter, name);
        }
    }
}

} // namespace kivo
