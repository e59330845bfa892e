// The MQTT publisher's queue: in order, one at a time with the client, the
// oldest dropped and counted when full.
#include "MqttOutbox.h"

#include <QTest>

using namespace kivo;

class MqttOutboxTest : public QObject {
    Q_OBJECT

private slots:
    void script_data()
    {
        QTest::addColumn<int>("capacity");
        // "+N" pushes an event N, "t" takes ("N", "N/D" for D dropped before it,
        // "-" for nothing), "hM" hands it out as message M, "aM" acknowledges
        // message M ("ack" when that was the one held, else "no"), "r" refuses it.
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("seen");
        QTest::newRow("in order, the next after the ack") << 10 << "+1 +2 t h7 t a7 t" << "1 - ack 2";
        QTest::newRow("full: the oldest dropped and counted") << 2 << "+1 +2 +3 +4 t h1 a1 t" << "3/2 ack 4";
        QTest::newRow("the count told once") << 1 << "+1 +2 t h1 a1 +3 t" << "2/1 ack 3";
        QTest::newRow("another message's ack keeps it held") << 5 << "+1 +2 t h4 a5 t a4 t" << "1 no - ack 2";
        QTest::newRow("an ack before it is handed out") << 5 << "+1 t a1 t" << "1 no -";
        QTest::newRow("refused: the next goes") << 5 << "+1 +2 t r t" << "1 2";
        QTest::newRow("the one held is not in the bound") << 1 << "+1 t h3 +2 a3 t" << "1 ack 2";
        QTest::newRow("nothing waits") << 3 << "t a1" << "- no";
    }

    void script()
    {
        QFETCH(int, capacity);
        QFETCH(QString, script);
        QFETCH(QString, seen);
        MqttOutbox outbox(static_cast<size_t>(capacity));
        QStringList out;
        for (const QString& step : script.split(' ')) {
            const int number = step.mid(1).toInt();
            switch (step[0].toLatin1()) {
            case '+':
                outbox.push(Event{EventKind::State, {}, std::to_string(number)});
                break;
            case 't':
                if (const auto handout = outbox.take()) {
                    QString text = QString::fromStdString(std::get<Event>(handout->record).detail);
                    if (handout->droppedBefore > 0)
                        text += "/" + QString::number(handout->droppedBefore);
                    out << text;
                } else {
                    out << "-";
                }
                break;
            case 'h':
                outbox.handed(number);
                break;
            case 'a':
                out << (outbox.acknowledged(number) ? "ack" : "no");
                break;
            case 'r':
                outbox.refused();
                break;
            }
        }
        QCOMPARE(out.join(' '), seen);
    }
};

QTEST_APPLESS_MAIN(MqttOutboxTest)
#include "MqttOutboxTest.moc"
