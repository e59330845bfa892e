// The History window's range arithmetic: presets, zoom about a point, pan,
// and following the newest data only while the right edge is at it.
#include "TimeView.h"

#include <QTest>

using kivo::RangePreset;
using kivo::TimeView;

namespace {

constexpr int64_t kMinute = 60 * 1000;
constexpr int64_t kDay = 24 * 60 * kMinute;
// Ten days of data ending at a fixed moment.
constexpr int64_t kOldest = 1'780'000'000'000;
constexpr int64_t kNewest = kOldest + 10 * kDay;

TimeView atPreset(RangePreset preset)
{
    TimeView view;
    view.setExtent(kOldest, kNewest);
    view.choose(preset);
    return view;
}

} // namespace

class TimeViewTest : public QObject {
    Q_OBJECT
private slots:
    void presetsEndAtTheNewestData_data()
    {
        QTest::addColumn<RangePreset>("preset");
        QTest::addColumn<qint64>("span");
        QTest::newRow("10 min") << RangePreset::TenMinutes << qint64(10 * kMinute);
        QTest::newRow("24 h") << RangePreset::Day << qint64(kDay);
        QTest::newRow("30 d, longer than the data") << RangePreset::Month << qint64(30 * kDay);
        QTest::newRow("all") << RangePreset::All << qint64(10 * kDay + 1);
    }
    void presetsEndAtTheNewestData()
    {
        QFETCH(RangePreset, preset);
        QFETCH(qint64, span);
        const TimeView view = atPreset(preset);
        QCOMPARE(view.toMs(), kNewest + 1);
        QCOMPARE(view.spanMs(), span);
        QVERIFY(view.following());
    }

    // A wheel step leaves the moment under the pointer under the pointer.
    void zoomKeepsTheAnchor_data()
    {
        QTest::addColumn<double>("factor");
        QTest::addColumn<double>("fraction");
        QTest::addColumn<qint64>("span");
        QTest::newRow("in at the middle") << 0.5 << 0.5 << qint64(12 * 60 * kMinute);
        QTest::newRow("in near the left") << 0.8 << 0.1 << qint64(std::llround(0.8 * kDay));
        QTest::newRow("in at the right edge") << 0.5 << 1.0 << qint64(12 * 60 * kMinute);
        QTest::newRow("to the narrowest span") << 1e-9 << 0.25 << qint64(TimeView::kMinSpanMs);
    }
    void zoomKeepsTheAnchor()
    {
        QFETCH(double, factor);
        QFETCH(double, fraction);
        QFETCH(qint64, span);
        TimeView view = atPreset(RangePreset::Day);
        view.pan(-2 * kDay);
        const int64_t anchor = view.timeAt(fraction * 1000, 1000);
        view.zoom(factor, fraction);
        QCOMPARE(view.spanMs(), span);
        QVERIFY(qAbs(view.timeAt(fraction * 1000, 1000) - anchor) <= 1);
    }

    // Out past the newest data the view stops at it, and follows again.
    void panStopsAtTheNewestData_data()
    {
        QTest::addColumn<qint64>("delta");
        QTest::addColumn<qint64>("to");
        QTest::addColumn<bool>("following");
        QTest::newRow("back") << qint64(-kDay) << qint64(kNewest + 1 - kDay) << false;
        QTest::newRow("back and forth") << qint64(0) << qint64(kNewest + 1) << true;
        QTest::newRow("far back: a tenth stays in view") << qint64(-100 * kDay) << qint64(kOldest + kDay / 10) << false;
    }
    void panStopsAtTheNewestData()
    {
        QFETCH(qint64, delta);
        QFETCH(qint64, to);
        QFETCH(bool, following);
        TimeView view = atPreset(RangePreset::Day);
        if (delta == 0) {
            view.pan(-kDay);
            view.pan(3 * kDay);
        } else {
            view.pan(delta);
        }
        QCOMPARE(view.toMs(), to);
        QCOMPARE(view.spanMs(), kDay);
        QCOMPARE(view.following(), following);
    }

    // New data moves a following view along and leaves a view in the past alone.
    void newDataMovesOnlyAFollowingView_data()
    {
        QTest::addColumn<RangePreset>("preset");
        QTest::addColumn<qint64>("pan");
        QTest::addColumn<qint64>("from");
        QTest::addColumn<qint64>("to");
        const int64_t later = kNewest + kMinute;
        QTest::newRow("following") << RangePreset::Hour << qint64(0) << qint64(later + 1 - 60 * kMinute) << qint64(later + 1);
        QTest::newRow("all grows") << RangePreset::All << qint64(0) << qint64(kOldest) << qint64(later + 1);
        QTest::newRow("in the past") << RangePreset::Hour << qint64(-kDay) << qint64(kNewest + 1 - kDay - 60 * kMinute)
                                     << qint64(kNewest + 1 - kDay);
    }
    void newDataMovesOnlyAFollowingView()
    {
        QFETCH(RangePreset, preset);
        QFETCH(qint64, pan);
        QFETCH(qint64, from);
        QFETCH(qint64, to);
        TimeView view = atPreset(preset);
        if (pan != 0)
            view.pan(pan);
        view.setExtent(kOldest, kNewest + kMinute);
        QCOMPARE(view.fromMs(), from);
        QCOMPARE(view.toMs(), to);
    }

    void resetGoesBackToThePreset()
    {
        TimeView view = atPreset(RangePreset::Week);
        view.zoom(0.01, 0.3);
        view.show(kOldest, kOldest + kDay);
        QVERIFY(!view.following());
        view.reset();
        QCOMPARE(view.spanMs(), 7 * kDay);
        QCOMPARE(view.toMs(), kNewest + 1);
        QVERIFY(view.following());
    }
};

QTEST_APPLESS_MAIN(TimeViewTest)
#include "TimeViewTest.moc"
