// kivod's page for Prometheus: its counters from what the loop tells it,
// the live part from the last poll, and a page promtool takes.
#include "DaemonMetrics.h"

#include <QProcess>
#include <QTest>

#include <cmath>

using namespace kivo;

namespace {

struct TripRow {
    TripEnd ending;
    double energyWh;
    double crankMinVin;
};

Trip trip(const TripRow& row)
{
    Trip trip;
    trip.ending = row.ending;
    trip.energyWh = row.energyWh;
    trip.crankMinVin = row.crankMinVin;
    return trip;
}

Event eventOf(EventKind kind)
{
    Event event;
    event.kind = kind;
    return event;
}

QStringList lines(const std::string& text) { return QString::fromStdString(text).split('\n'); }

// promtool's complaints about a page; empty when it takes it.
QByteArray promtoolComplaints(const std::string& page)
{
    QProcess promtool;
    promtool.start("promtool", {"check", "metrics"});
    if (!promtool.waitForStarted())
        return "promtool is missing (Debian package prometheus)";
    promtool.write(QByteArray::fromStdString(page));
    promtool.closeWriteChannel();
    if (!promtool.waitForFinished(30'000))
        return "promtool did not finish";
    const QByteArray said = promtool.readAll() + promtool.readAllStandardError();
    return promtool.exitCode() == 0 ? said : "exit " + QByteArray::number(promtool.exitCode()) + ": " + said;
}

} // namespace

Q_DECLARE_METATYPE(QList<EventKind>)
Q_DECLARE_METATYPE(QList<TripRow>)

class DaemonMetricsTest : public QObject {
    Q_OBJECT

private slots:
    // Every kind and ending has its series from the start, so rate() sees
    // the first event; nothing says a crank was measured before one was.
    void startsAtZero()
    {
        const DaemonMetrics metrics("9.9");
        const QStringList page = lines(metrics.text());
        for (const char* kind : {"module-back", "module-gone", "state", "mode", "flag", "ignition-on", "ignition-off",
                                 "transfer", "restart", "low-battery", "hot", "low-vin", "trip-start", "trip-end",
                                 "clock-step", "recorder-start", "recorder-stop"})
            QVERIFY2(page.contains(QString("kivo_events_total{kind=\"%1\"} 0").arg(kind)), kind);
        for (const char* end : {"clean", "cut", "ignition-back", "module-gone"})
            QVERIFY2(page.contains(QString("kivo_trips_total{end=\"%1\"} 0").arg(end)), end);
        QVERIFY(!page.filter("end=\"open\"").size());
        QVERIFY(page.contains("kivo_energy_delivered_wh_total 0"));
        QVERIFY(page.filter("kivo_last_trip_crank_volts").isEmpty());
        QVERIFY(page.contains("kivo_connected{backend=\"none\"} 0"));
        QVERIFY(page.contains("kivo_recorder_info{version=\"9.9\"} 1"));
        const QByteArray complaints = promtoolComplaints(metrics.text());
        QVERIFY2(complaints.isEmpty(), complaints.constData());
    }

    void counts_data()
    {
        QTest::addColumn<QList<EventKind>>("events");
        QTest::addColumn<QList<TripRow>>("trips");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QString>("absent"); // no line starts with it
        QTest::newRow("events by kind")
            << QList<EventKind>{EventKind::State, EventKind::Hot, EventKind::State, EventKind::State}
            << QList<TripRow>{}
            << QStringList{"kivo_events_total{kind=\"state\"} 3", "kivo_events_total{kind=\"hot\"} 1",
                           "kivo_events_total{kind=\"low-battery\"} 0"}
            << "kivo_last_trip_crank_volts";
        QTest::newRow("trips by ending, their energy summed")
            << QList<EventKind>{}
            << QList<TripRow>{{TripEnd::Clean, 1.5, NAN}, {TripEnd::Cut, 0.25, NAN}, {TripEnd::Clean, 2.0, NAN}}
            << QStringList{"kivo_trips_total{end=\"clean\"} 2", "kivo_trips_total{end=\"cut\"} 1",
                           "kivo_trips_total{end=\"module-gone\"} 0", "kivo_energy_delivered_wh_total 3.75"}
            << "kivo_last_trip_crank_volts";
        QTest::newRow("crank of the last trip that measured one")
            << QList<EventKind>{}
            << QList<TripRow>{{TripEnd::Clean, 0.0, 10.25}, {TripEnd::Clean, 0.0, 9.875}, {TripEnd::Clean, 0.0, NAN}}
            << QStringList{"kivo_last_trip_crank_volts 9.875"} << "";
        QTest::newRow("energy never goes down")
            << QList<EventKind>{}
            << QList<TripRow>{{TripEnd::Clean, 1.0, NAN}, {TripEnd::ModuleGone, NAN, NAN},
                              {TripEnd::IgnitionBack, -0.5, NAN}}
            << QStringList{"kivo_energy_delivered_wh_total 1", "kivo_trips_total{end=\"module-gone\"} 1",
                           "kivo_trips_total{end=\"ignition-back\"} 1"}
            << "";
    }

    void counts()
    {
        QFETCH(QList<EventKind>, events);
        QFETCH(QList<TripRow>, trips);
        QFETCH(QStringList, present);
        QFETCH(QString, absent);
        DaemonMetrics metrics("9.9");
        for (EventKind kind : events)
            metrics.recorded(eventOf(kind));
        for (const TripRow& row : trips)
            metrics.tripEnded(trip(row));
        const QStringList page = lines(metrics.text());
        for (const QString& line : present)
            QVERIFY2(page.contains(line), qPrintable(line + " not in:\n" + page.join('\n')));
        if (!absent.isEmpty())
            QVERIFY(page.filter(QRegularExpression("^" + QRegularExpression::escape(absent))).isEmpty());
        const QByteArray complaints = promtoolComplaints(metrics.text());
        QVERIFY2(complaints.isEmpty(), complaints.constData());
    }

    // The live part is the last poll's, as kivoctl metrics words it.
    void livePartFromLastPoll()
    {
        DaemonMetrics metrics("9.9");
        ModuleStatus status;
        status.connState = 1;
        status.backend = "usb";
        status.readings[LiveValues::VIn] = 12.5;
        metrics.polled(status, ModuleSample{});
        status.readings[LiveValues::VIn] = 13.25;
        metrics.polled(status, ModuleSample{});
        const QStringList page = lines(metrics.text());
        QVERIFY(page.contains("kivo_connected{backend=\"usb\"} 1"));
        QVERIFY(page.contains("kivo_input_volts{backend=\"usb\"} 13.25"));
        const QByteArray complaints = promtoolComplaints(metrics.text());
        QVERIFY2(complaints.isEmpty(), complaints.constData());
    }

    // Another program on the port: kivod records on and its status line
    // says why there are no metrics.
    void addressInUse()
    {
        std::string error;
        const std::unique_ptr<MetricsServer> other =
            MetricsServer::start(HostPort{"127.0.0.1", 0, false}, [] { return std::string(); }, error);
        QVERIFY(other);
        DaemonMetrics metrics("9.9");
        metrics.serve("127.0.0.1:" + std::to_string(other->port()));
        QCOMPARE(metrics.statusText(), std::string("no metrics (Address already in use)"));
    }
};

QTEST_GUILESS_MAIN(DaemonMetricsTest)
#include "DaemonMetricsTest.moc"
