// The charts as drawn: output power stays visible beside the output current
// it follows, a source without power shows no trace of it, and the readout
// follows the view under a resting pointer.
#include "ChartView.h"
#include "HistoryFixture.h"
#include "LiveChartSource.h"

#include <QSignalSpy>
#include <QTest>
#include <qcustomplot.h>

#include <cmath>

using namespace kivo;
using namespace kivo::test;

namespace {

// A minute of readings with the output current rising and the power at 12 V.
void fill(LiveChartSource& source, bool withPower)
{
    for (int i = 0; i < 60; ++i) {
        ModuleSample sample = sampleAt({kJune2026Ms + i * kSecond, i * kSecond});
        sample.iin = 0.005;
        sample.iout = 0.5 + i / 60.0;
        sample.pout = withPower ? 12.0 * sample.iout : NAN;
        source.add(sample);
    }
    source.refresh();
}

QStringList legendNames(ChartView& view)
{
    QStringList names;
    for (QCPLegend* legend : view.findChildren<QCPLegend*>()) {
        for (int i = 0; i < legend->itemCount(); ++i) {
            if (auto* item = qobject_cast<QCPPlottableLegendItem*>(legend->item(i)))
                names << item->plottable()->name();
        }
    }
    return names;
}

} // namespace

class ChartViewTest : public QObject {
    Q_OBJECT
private slots:
    void powerLiesApartFromCurrent()
    {
        LiveChartSource source;
        fill(source, true);
        ChartView view;
        view.resize(900, 600);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.setSource(&source);
        view.choose(RangePreset::TenMinutes);
        const int64_t last = kJune2026Ms + 59 * kSecond;
        const double iout = 0.5 + 59 / 60.0;
        const QPointF current = view.pixelOf(ChartSeries::IOut, last, iout);
        const QPointF power = view.pixelOf(ChartSeries::POut, last, 12.0 * iout);
        QVERIFY2(std::abs(current.y() - power.y()) > 10, qPrintable(QString::number(current.y() - power.y())));
        QVERIFY(legendNames(view).contains(QStringLiteral("POut")));
    }

    void noPowerNoTrace()
    {
        LiveChartSource withPower;
        fill(withPower, true);
        LiveChartSource without;
        fill(without, false);
        ChartView view;
        view.resize(900, 600);
        view.setSource(&withPower);
        view.choose(RangePreset::TenMinutes);
        view.setSource(&without);
        view.choose(RangePreset::TenMinutes);
        QVERIFY(!legendNames(view).contains(QStringLiteral("POut")));
        QVERIFY(legendNames(view).contains(QStringLiteral("IOut")));
        const QList<QCPAxisRect*> rects = view.findChildren<QCPAxisRect*>();
        QVERIFY(!rects.isEmpty());
        for (QCPAxisRect* rect : rects)
            QVERIFY(!rect->axis(QCPAxis::atRight)->visible());
    }

    void readoutFollowsTheView()
    {
        LiveChartSource source;
        fill(source, true);
        ChartView view;
        view.resize(900, 600);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.setSource(&source);
        view.choose(RangePreset::TenMinutes);
        view.showSpan(kJune2026Ms, kJune2026Ms + kMinute);
        auto* plot = view.findChild<QCustomPlot*>();
        QVERIFY(plot);
        QSignalSpy readouts(&view, &ChartView::readout);
        QTest::mouseMove(plot, QPoint(plot->width() / 4, 60));
        QTRY_VERIFY(!readouts.isEmpty() && !readouts.last().at(0).toString().isEmpty());
        const QString before = readouts.last().at(0).toString();
        QVERIFY2(before.contains(QStringLiteral("IIn 0.005 A")), qPrintable(before));
        // Zoomed in, the pointer rests over another moment.
        QTest::keyClick(plot, Qt::Key_Plus);
        QTRY_VERIFY(readouts.last().at(0).toString() != before);
    }
};

QTEST_MAIN(ChartViewTest)
#include "ChartViewTest.moc"
