// The History window on a drive kivod recorded (history_window.sh): the
// real pixels show the crank dip at its moment on the voltage chart, the
// state band's colours in the order the states came, and the cut trip,
// whose choice zooms the charts to it. Waits on what the window shows.
#include "ChartView.h"
#include "HistoryWindow.h"
#include "LiveChartSource.h"
#include "StateBand.h"

#include <QApplication>
#include <QDateTime>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTreeWidget>

using namespace kivo;

namespace {

QString env(const char* name) { return qEnvironmentVariable(name); }

bool near(QColor a, QColor b, int tolerance)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) <= tolerance;
}

} // namespace

class HistoryWindowCheck : public QObject {
    Q_OBJECT
private slots:
    void showsTheRecordedDrive();
    void keepsAShortDipInAWeek();

private:
    bool dipDrawn(HistoryWindow& window, int64_t fromMs, int64_t toMs, double volts) const;
    QImage shot(HistoryWindow& window) const { return window.screen()->grabWindow(window.winId()).toImage(); }
    QStringList bandStates(HistoryWindow& window) const;
    // Where VIn's colour is drawn within two pixels of that value, by column.
    QList<int> columnsAt(HistoryWindow& window, double volts) const;
};

QStringList HistoryWindowCheck::bandStates(HistoryWindow& window) const
{
    const QImage image = shot(window);
    const QRect band = window.chart()->stateBandRect().translated(window.chart()->mapTo(&window, QPoint(0, 0)));
    const bool dark = window.palette().color(QPalette::Base).lightness() < 128;
    QStringList seen;
    // Near the band's top edge, above the names written in it.
    const int y = band.top() + 2;
    for (int x = band.left(); x <= band.right(); ++x) {
        const QColor pixel = image.pixelColor(x, y);
        for (int32_t state = 0; state < 11; ++state) {
            if (pixel.rgb() == StateBand::stateColor(state, dark).rgb()) {
                const QString name = StateBand::stateName(state);
                if (seen.isEmpty() || seen.back() != name)
                    seen << name;
            }
        }
    }
    return seen;
}

QList<int> HistoryWindowCheck::columnsAt(HistoryWindow& window, double volts) const
{
    const QImage image = shot(window);
    const bool dark = window.palette().color(QPalette::Base).lightness() < 128;
    const QColor vin = ChartView::seriesColor(ChartSeries::VIn, dark);
    const QPoint offset = window.chart()->mapTo(&window, QPoint(0, 0));
    const TimeView& view = window.chart()->timeView();
    const int left = qRound(window.chart()->pixelOf(ChartSeries::VIn, view.fromMs(), volts).x()) + offset.x();
    const int right = qRound(window.chart()->pixelOf(ChartSeries::VIn, view.toMs(), volts).x()) + offset.x();
    const int y = qRound(window.chart()->pixelOf(ChartSeries::VIn, view.fromMs(), volts).y()) + offset.y();
    QList<int> columns;
    for (int x = left; x < right; ++x) {
        for (int dy = -2; dy <= 2; ++dy) {
            if (near(image.pixelColor(x, y + dy), vin, 90)) {
                columns << x - offset.x();
                break;
            }
        }
    }
    return columns;
}

void HistoryWindowCheck::showsTheRecordedDrive()
{
    const QStringList states = env("KIVO_STATES").split(' ', Qt::SkipEmptyParts);
    const qint64 tripStart = env("KIVO_TRIP_START_MS").toLongLong();
    QVERIFY(!states.isEmpty() && tripStart > 0);

    HistoryWindow window({QStringLiteral("kivo-e2e"), QStringLiteral("history"), nullptr, env("KIVO_HISTORY_DB")});
    window.resize(1100, 760);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(window.sourceText().contains(QStringLiteral("kivod history")));

    // The whole recording: every state shows, in order.
    for (QPushButton* button : window.findChildren<QPushButton*>()) {
        if (button->text() == QStringLiteral("All"))
            QTest::mouseClick(button, Qt::LeftButton);
    }
    QTRY_COMPARE_WITH_TIMEOUT(bandStates(window), states, 20000);
    window.screen()->grabWindow(window.winId()).save(env("KIVO_SHOTS") + QStringLiteral("/history-all.png"));

    // The cut trip is in the list, marked; choosing it shows it.
    QTreeWidget* trips = window.tripList();
    QTRY_VERIFY(trips->topLevelItemCount() > 0);
    QTreeWidgetItem* cut = nullptr;
    for (int i = 0; i < trips->topLevelItemCount(); ++i) {
        if (trips->topLevelItem(i)->text(4) == QStringLiteral("cut"))
            cut = trips->topLevelItem(i);
    }
    QVERIFY(cut);
    QVERIFY(cut->font(4).bold());
    trips->setFocus();
    trips->setCurrentItem(cut);
    QVERIFY(window.chart()->timeView().fromMs() < tripStart && window.chart()->timeView().toMs() > tripStart);
    QVERIFY(window.chart()->timeView().spanMs() < 60 * 1000);

    window.screen()->grabWindow(window.winId()).save(env("KIVO_SHOTS") + QStringLiteral("/history-cut-trip.png"));

    // The starter pulls VIn to 7.8 V one second of the module's time (0.1 s
    // here) after the ignition came on, for 0.8 s (0.08 s).
    QVERIFY(dipDrawn(window, tripStart + 100, tripStart + 180, 7.8));
}

// A 50 ms dip among a week of readings stays drawn in the 7-day view, at its
// moment and on the voltage axis (kivoconf's own readings as the source).
void HistoryWindowCheck::keepsAShortDipInAWeek()
{
    constexpr int64_t kWeek = 7 * 24 * 3600 * 1000LL;
    const int64_t end = QDateTime::currentMSecsSinceEpoch();
    const int64_t dip = end - kWeek / 3;
    LiveChartSource live;
    ModuleSample sample;
    sample.connection = 1;
    sample.state = 5;
    sample.vin = 13.8;
    sample.vign = 13.8;
    sample.vout = 12.0;
    // A reading every 4 s (the buffer holds six hours of polls), every
    // 250 ms for a while around the dip, and the dip between two of those:
    // neither the first nor the last reading of its pixel column.
    const auto add = [&](int64_t t, double vin) {
        sample.at = {t, t};
        sample.vin = vin;
        live.add(sample);
    };
    for (int64_t t = end - kWeek; t <= end; t += t >= dip - 2000 && t < dip + 2000 ? 250 : 4000) {
        add(t, 13.8);
        if (t == dip)
            add(dip + 100, 6.5);
    }
    HistoryWindow window({QStringLiteral("kivo-e2e"), QStringLiteral("history"), &live,
                          QStringLiteral("/nonexistent/history.db")});
    window.resize(1100, 760);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(window.sourceText().contains(QStringLiteral("kivoconf readings")));
    for (QPushButton* button : window.findChildren<QPushButton*>()) {
        if (button->text() == QStringLiteral("7 d"))
            QTest::mouseClick(button, Qt::LeftButton);
    }
    QCOMPARE(window.chart()->timeView().spanMs(), kWeek);
    QTRY_VERIFY_WITH_TIMEOUT(dipDrawn(window, dip + 100, dip + 100, 6.5), 20000);
}

bool HistoryWindowCheck::dipDrawn(HistoryWindow& window, int64_t fromMs, int64_t toMs, double volts) const
{
    // Within three pixels of its moment, and nowhere else at that voltage.
    const auto xOf = [&](int64_t ms) { return window.chart()->pixelOf(ChartSeries::VIn, ms, volts).x(); };
    const double from = xOf(fromMs) - 3;
    const double to = xOf(toMs) + 3;
    const QList<int> columns = columnsAt(window, volts);
    if (columns.isEmpty())
        return false;
    for (int x : columns) {
        if (x < from || x > to) {
            qWarning("VIn at %.1f V at x %d, not within %.0f..%.0f", volts, x, from, to);
            return false;
        }
    }
    return true;
}

QTEST_MAIN(HistoryWindowCheck)
#include "HistoryWindowCheck.moc"
