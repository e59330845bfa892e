// The time axis's labels: every tick step is whole in the unit its labels
// show, so no label drops a fraction of its time.
#include "TimeTicker.h"

#include <QTest>

#include <cmath>

class TimeTickerTest : public QObject {
    Q_OBJECT
private slots:
    void stepsAreWholeInTheLabelsUnit_data()
    {
        QTest::addColumn<double>("spanSeconds");
        for (double span : {10.0, 12.5, 20.0, 25.0, 50.0, 600.0, 750.0, 1200.0, 1500.0, 3600.0, 86400.0,
                            7 * 86400.0, 30 * 86400.0})
            QTest::addRow("%g s", span) << span;
    }

    void stepsAreWholeInTheLabelsUnit()
    {
        QFETCH(double, spanSeconds);
        kivo::TimeTicker ticker;
        const double from = 1'780'000'003.0; // not on a round second's minute
        QVector<double> ticks;
        QVector<QString> labels;
        ticker.generate(QCPRange(from, from + spanSeconds), QLocale::c(), QLatin1Char('g'), 6, ticks, nullptr, &labels);
        QVERIFY(ticks.size() >= 2);
        const double step = ticks[1] - ticks[0];
        const QString format = ticker.dateTimeFormat();
        const double unit = format.contains(QLatin1String("ss")) ? 1 : format.contains(QLatin1String("mm")) ? 60 : 86400;
        QVERIFY2(std::fmod(step, unit) == 0, qPrintable(QStringLiteral("step %1 s under %2").arg(step).arg(format)));
        QCOMPARE(QSet<QString>(labels.begin(), labels.end()).size(), labels.size());
    }
};

QTEST_MAIN(TimeTickerTest)
#include "TimeTickerTest.moc"
