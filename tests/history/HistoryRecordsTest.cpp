// The words for event kinds and trip endings: the database, kivoctl and the
// hooks all go by them, so each must name one value and come back to it.
#include "HistoryRecords.h"

#include <QSet>
#include <QTest>

using namespace kivo;

class HistoryRecordsTest : public QObject {
    Q_OBJECT

private slots:
    void eventKindsRoundTrip()
    {
        QSet<QString> seen;
        for (int k = 0; k <= static_cast<int>(EventKind::RecorderStop); ++k) {
            const auto kind = static_cast<EventKind>(k);
            const QString name = eventKindName(kind);
            QVERIFY2(!name.isEmpty() && !seen.contains(name), qPrintable(name));
            seen.insert(name);
            QCOMPARE(eventKindFromName(name.toStdString()), std::optional(kind));
        }
        QCOMPARE(eventKindFromName("Module-Back"), std::nullopt);
        QCOMPARE(eventKindFromName(""), std::nullopt);
    }

    void tripEndsRoundTrip()
    {
        QSet<QString> seen;
        for (int e = 0; e <= static_cast<int>(TripEnd::ModuleGone); ++e) {
            const auto end = static_cast<TripEnd>(e);
            const QString name = tripEndName(end);
            QVERIFY2(!name.isEmpty() && !seen.contains(name), qPrintable(name));
            seen.insert(name);
            QCOMPARE(tripEndFromName(name.toStdString()), std::optional(end));
        }
        QCOMPARE(tripEndFromName("cut "), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(HistoryRecordsTest)
#include "HistoryRecordsTest.moc"
