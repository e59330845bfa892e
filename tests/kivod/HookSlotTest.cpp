// One hook kind's runs: once at a time, a burst folded into one more run for
// its latest event with the count of the others, failures reported once an
// episode.
#include "HookSlot.h"

#include <QTest>

using kivo::HookCall;
using kivo::HookSlot;

namespace {

// Words, in order: a name offers an event with that detail ("B+2": one that
// already stands for two more), "ok" and "fail" end the run under way. What
// happened: "NAME/MISSED" for each run started, "failure" and "recovery"
// for each report.
QStringList Play(const QString& script)
{
    HookSlot slot;
    QStringList happened;
    const auto started = [&](const std::optional<HookCall>& call) {
        if (call)
            happened << QString::fromStdString(call->event.detail) + "/" + QString::number(call->missed);
    };
    for (const QString& word : script.split(' ')) {
        if (word == "ok" || word == "fail") {
            switch (slot.judge(word == "fail")) {
            case HookSlot::Report::Failure: happened << "failure"; break;
            case HookSlot::Report::Recovery: happened << "recovery"; break;
            case HookSlot::Report::None: break;
            }
            started(slot.finished());
            continue;
        }
        const QStringList parts = word.split('+');
        HookCall call;
        call.event.detail = parts[0].toStdString();
        call.missed = parts.size() > 1 ? parts[1].toInt() : 0;
        started(slot.offer(call));
    }
    return happened;
}

} // namespace

class HookSlotTest : public QObject {
    Q_OBJECT

private slots:
    void runs_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QStringList>("happened");
        QTest::newRow("idle: at once") << "A" << QStringList{"A/0"};
        QTest::newRow("one at a time") << "A B" << QStringList{"A/0"};
        QTest::newRow("a burst: the latest once more") << "A B C D ok" << QStringList{"A/0", "D/2"};
        QTest::newRow("idle again after it") << "A B ok ok C" << QStringList{"A/0", "B/0", "C/0"};
        QTest::newRow("the count starts again") << "A B C ok D ok" << QStringList{"A/0", "C/1", "D/0"};
        QTest::newRow("folded before it came") << "A+1" << QStringList{"A/1"};
        QTest::newRow("folded ones count") << "A B+2 C+1 ok" << QStringList{"A/0", "C/4"};
        QTest::newRow("a failure once an episode")
            << "A fail B fail C fail" << QStringList{"A/0", "failure", "B/0", "C/0"};
        QTest::newRow("works again, fails again")
            << "A fail B ok C ok D fail" << QStringList{"A/0", "failure", "B/0", "recovery", "C/0", "D/0", "failure"};
        QTest::newRow("a waiting run after a failure")
            << "A B fail" << QStringList{"A/0", "failure", "B/0"};
    }

    void runs()
    {
        QFETCH(QString, script);
        QFETCH(QStringList, happened);
        QCOMPARE(Play(script), happened);
    }

    void unrunAtStop()
    {
        HookSlot slot;
        QVERIFY(slot.offer(HookCall{}));
        QCOMPARE(slot.unrun(), 0);
        QVERIFY(!slot.offer(HookCall{}));
        QVERIFY(!slot.offer(HookCall{"", {}, std::nullopt, 2}));
        QCOMPARE(slot.unrun(), 4);
    }
};

QTEST_APPLESS_MAIN(HookSlotTest)
#include "HookSlotTest.moc"
