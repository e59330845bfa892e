// The recorder against the simulated module: every shipped scenario (one
// for each way a trip ends, and the others), played at full speed on a
// driven clock and polled every 250 ms of the module's time as kivod polls
// the library, gives exactly these trip rows, events and samples.
#include "Recorder.h"

#include "HistoryReader.h"
#include "HistoryWriter.h"
#include "RecordingSink.h"
#include "sim/Scenario.h"
#include "sim/SimModule.h"

#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstdio>

using kivo::Recorder;

namespace {

constexpr int64_t kPollMs = 250;
constexpr int64_t kWallAtStartMs = 1'765'000'000'000;
// The simulated module's own VIN_OFF and TEMP_LIMIT.
const kivo::ModuleLimits kLimits{6.5, 95.0};

// What the library would give kivod at this moment.
kivo::ModuleSample Read(const kivo::SimModule& module, int64_t ms)
{
    kivo::ModuleSample s;
    s.at = {kWallAtStartMs + ms, ms};
    if (!module.plugged())
        return s;
    s.connection = module.restarting() ? 4 : 1;
    const kivo::LiveBlock live = module.live();
    s.mode = live.mode;
    s.state = live.state;
    s.inputFlags = live.inputFlags;
    s.outputFlags = live.outputFlags;
    s.vin = live.vinMv / 1000.0;
    s.iin = live.iinMa / 1000.0;
    s.vout = live.voutMv / 1000.0;
    s.iout = live.ioutMa / 1000.0;
    s.pout = live.poutMw / 1000.0;
    s.vign = live.vignMv / 1000.0;
    s.vthump = live.vthumpMv / 1000.0;
    s.temperature = live.temperatureMilliC / 1000.0;
    return s;
}

QString Number(double value, int decimals) { return std::isnan(value) ? "-" : QString::number(value, 'f', decimals); }

// "START-END ENDING crank V, average V, Wh, peak A, peak °C".
QStringList TripRows(const RecordingSink& sink)
{
    QStringList rows;
    for (const auto& [id, t] : sink.trips) {
        rows << QString("%1-%2 %3 %4 ms, crank %5 V, average %6 V, %7 Wh, peak %8 A, %9 C")
                    .arg(t.start.monoMs)
                    .arg(t.end.monoMs)
                    .arg(kivo::tripEndName(t.ending))
                    .arg(t.durationMs)
                    .arg(Number(t.crankMinVin, 2), Number(t.averageVin, 2), Number(t.energyWh, 4),
                         Number(t.peakIout, 2), Number(t.peakTemperature, 1));
    }
    return rows;
}

// Hands every record to the database and, as given, to a list.
struct BothSinks : kivo::RecordSink {
    kivo::HistoryWriter& writer;
    RecordingSink& list;
    BothSinks(kivo::HistoryWriter& w, RecordingSink& l) : writer(w), list(l) {}
    void addSample(const kivo::ModuleSample& s) override { writer.addSample(s), list.addSample(s); }
    void addEvent(const kivo::Event& e) override { writer.addEvent(e), list.addEvent(e); }
    void updateTrip(kivo::Trip& t) override { writer.updateTrip(t), list.updateTrip(t); }
};

// Plays the scenario for the given seconds, polling the recorder; with a
// writer, commits every 10 s as kivod does.
void Play(const QString& name, int seconds, kivo::RecordSink& sink, kivo::HistoryWriter* writer = nullptr)
{
    std::string error;
    kivo::SimOptions options;
    options.scenario =
        kivo::Scenario::load(QStringLiteral(KIVO_SCENARIO_DIR "/%1.scenario").arg(name).toStdString(), error);
    QVERIFY2(options.scenario, error.c_str());
    kivo::SimModule module(options);
    Recorder recorder(kivo::RecorderSettings{}, sink);
    for (int64_t ms = 0; ms <= seconds * 1000; ms += kPollMs) {
        module.advanceTo(ms);
        recorder.poll(Read(module, ms), kLimits);
        if (writer && ms % 10'000 == 0)
            QVERIFY2(writer->commit(), writer->lastError().c_str());
    }
    recorder.stop({kWallAtStartMs + seconds * 1000 + 100, seconds * 1000 + 100});
    if (writer)
        QVERIFY2(writer->commit(), writer->lastError().c_str());
}

QString EventText(const kivo::Event& e)
{
    return QString("%1 %2@%3/%4 %5 V %6")
        .arg(kivo::eventKindName(e.kind), QString::fromStdString(e.detail))
        .arg(e.sample.at.monoMs)
        .arg(e.sample.at.wallMs)
        .arg(e.sample.vin, 0, 'f', 3)
        .arg(e.sample.state);
}

} // namespace

class RecorderContractTest : public QObject {
    Q_OBJECT

private slots:
    void endings_data()
    {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<int>("samples");
        QTest::addColumn<QStringList>("trips");
        QTest::addColumn<QStringList>("events");
        QTest::newRow("clean") << "drive" << 94 << 97
            << QStringList{"5250-82750 clean 77500 ms, crank 7.57 V, average 14.17 V, 0.6763 Wh, peak 3.60 A, 34.7 C"}
            << QStringList{"module-back@0",
                           "state INIT -> IDLE@1000",
                           "ignition-on@5250",
                           "state IDLE -> IGN_WAIT@5250",
                           "trip-start ignition on@5250",
                           "state IGN_WAIT -> OUT_ON@7250",
                           "state OUT_ON -> MOB_ON@8250",
                           "state MOB_ON -> RUNNING@8750",
                           "ignition-off@62250",
                           "state RUNNING -> IGN_OFF_WAIT@62250",
                           "state IGN_OFF_WAIT -> MOB_OFF@67250",
                           "state MOB_OFF -> HARD_OFF_WAIT@67750",
                           "state HARD_OFF_WAIT -> IDLE@82750",
                           "trip-end clean@82750"};
        QTest::newRow("cut") << "slow-shutdown" << 60 << 63
            << QStringList{"2250-50750 cut 48500 ms, crank 7.78 V, average 14.17 V, 0.4508 Wh, peak 3.00 A, 33.0 C"}
            << QStringList{"module-back@0",
                           "state INIT -> IDLE@1000",
                           "ignition-on@2250",
                           "state IDLE -> IGN_WAIT@2250",
                           "trip-start ignition on@2250",
                           "state IGN_WAIT -> OUT_ON@4250",
                           "state OUT_ON -> MOB_ON@5250",
                           "state MOB_ON -> RUNNING@5750",
                           "ignition-off@30250",
                           "state RUNNING -> IGN_OFF_WAIT@30250",
                           "state IGN_OFF_WAIT -> MOB_OFF@35250",
                           "state MOB_OFF -> HARD_OFF_WAIT@35750",
                           "state HARD_OFF_WAIT -> IDLE@50750",
                           "trip-end cut@50750"};
        QTest::newRow("ignition-back") << "stop-and-go" << 90 << 95
            << QStringList{"2250-33250 ignition-back 31000 ms, crank 7.78 V, average 14.17 V, 0.2772 Wh, peak 3.00 A, 30.8 C",
                           "33250-80750 clean 47500 ms, crank 7.92 V, average 13.95 V, 0.4092 Wh, peak 3.00 A, 34.8 C"}
            << QStringList{"module-back@0",
                           "state INIT -> IDLE@1000",
                           "ignition-on@2250",
                           "state IDLE -> IGN_WAIT@2250",
                           "trip-start ignition on@2250",
                           "state IGN_WAIT -> OUT_ON@4250",
                           "state OUT_ON -> MOB_ON@5250",
                           "state MOB_ON -> RUNNING@5750",
                           "ignition-off@30250",
                           "state RUNNING -> IGN_OFF_WAIT@30250",
                           "ignition-on@33250",
                           "state IGN_OFF_WAIT -> RUNNING@33250",
                           "trip-end ignition-back@33250",
                           "trip-start ignition back@33250",
                           "ignition-off@60250",
                           "state RUNNING -> IGN_OFF_WAIT@60250",
                           "state IGN_OFF_WAIT -> MOB_OFF@65250",
                           "state MOB_OFF -> HARD_OFF_WAIT@65750",
                           "state HARD_OFF_WAIT -> IDLE@80750",
                           "trip-end clean@80750"};
        QTest::newRow("module-gone") << "unplugged-trip" << 70 << 68
            << QStringList{"2250-19750 module-gone 17500 ms, crank 7.78 V, average 14.18 V, 0.1424 Wh, peak 3.00 A, 28.5 C",
                           "25000-60750 clean 35750 ms, crank - V, average 14.16 V, 0.2918 Wh, peak 3.00 A, 33.3 C"}
            << QStringList{"module-back@0",
                           "state INIT -> IDLE@1000",
                           "ignition-on@2250",
                           "state IDLE -> IGN_WAIT@2250",
                           "trip-start ignition on@2250",
                           "state IGN_WAIT -> OUT_ON@4250",
                           "state OUT_ON -> MOB_ON@5250",
                           "state MOB_ON -> RUNNING@5750",
                           "module-gone@19750",
                           "trip-end module-gone@19750",
                           "module-back@25000",
                           "trip-start found in a trip@25000",
                           "ignition-off@40250",
                           "state RUNNING -> IGN_OFF_WAIT@40250",
                           "state IGN_OFF_WAIT -> MOB_OFF@45250",
                           "state MOB_OFF -> HARD_OFF_WAIT@45750",
                           "state HARD_OFF_WAIT -> IDLE@60750",
                           "trip-end clean@60750"};
        QTest::newRow("open") << "long-drive" << 60 << 63
            << QStringList{"2250-60000 open 57750 ms, crank 7.78 V, average 14.17 V, 0.5711 Wh, peak 3.60 A, 34.1 C"}
            << QStringList{"module-back@0",
                           "state INIT -> IDLE@1000",
                           "ignition-on@2250",
                           "state IDLE -> IGN_WAIT@2250",
                           "trip-start ignition on@2250",
                           "state IGN_WAIT -> OUT_ON@4250",
                           "state OUT_ON -> MOB_ON@5250",
                           "state MOB_ON -> RUNNING@5750"};

        QTest::newRow("LOW_VIN in the crank") << "cold-crank" << 74 << 80
            << QStringList{"4250-60750 clean 56500 ms, crank 5.17 V, average 14.37 V, 0.4546 Wh, peak 3.20 A, -6.9 C"}
            << QStringList{"module-back@0",
                           "state INIT -> IDLE@1000",
                           "ignition-on@4250",
                           "state IDLE -> IGN_WAIT@4250",
                           "trip-start ignition on@4250",
                           "low-battery VIn 6.32 V, VIN_OFF 6.50 V@5250",
                           "state IGN_WAIT -> LOW_VIN@5750",
                           "low-vin output off at VIn 5.22 V@5750",
                           "state LOW_VIN -> IGN_WAIT@8250",
                           "state IGN_WAIT -> OUT_ON@10250",
                           "state OUT_ON -> MOB_ON@11250",
                           "state MOB_ON -> RUNNING@11750",
                           "ignition-off@40250",
                           "state RUNNING -> IGN_OFF_WAIT@40250",
                           "state IGN_OFF_WAIT -> MOB_OFF@45250",
                           "state MOB_OFF -> HARD_OFF_WAIT@45750",
                           "state HARD_OFF_WAIT -> IDLE@60750",
                           "trip-end clean@60750"};
        QTest::newRow("over-temperature cut") << "over-temperature" << 699 << 704
            << QStringList{"1000-107750 cut 106750 ms, crank 14.14 V, average 14.12 V, 3.2135 Wh, peak 10.50 A, 95.0 C",
                           "120750-699000 open 578250 ms, crank - V, average 14.20 V, 0.4819 Wh, peak 0.25 A, 85.0 C"}
            << QStringList{"module-back@0",
                           "ignition-on@250",
                           "state INIT -> IGN_WAIT@1000",
                           "trip-start ignition on@1000",
                           "state IGN_WAIT -> OUT_ON@3000",
                           "state OUT_ON -> MOB_ON@4000",
                           "state MOB_ON -> RUNNING@4500",
                           "hot 90.0 \u00b0C, TEMP_LIMIT 95 \u00b0C@81000",
                           "flag Protection ok off@107750",
                           "flag nProtection fault off@107750",
                           "trip-end cut@107750",
                           "flag Protection ok on@120750",
                           "flag nProtection fault on@120750",
                           "trip-start output on@120750"};
        QTest::newRow("flat battery: LOW_VIN cut") << "flat-battery" << 200 << 210
            << QStringList{"1000-129000 cut 128000 ms, crank 12.23 V, average 10.72 V, 1.2448 Wh, peak 3.00 A, 36.7 C"}
            << QStringList{"module-back@0",
                           "ignition-on@250",
                           "state INIT -> IGN_WAIT@1000",
                           "trip-start ignition on@1000",
                           "state IGN_WAIT -> OUT_ON@3000",
                           "state OUT_ON -> MOB_ON@4000",
                           "state MOB_ON -> RUNNING@4500",
                           "low-battery VIn 6.98 V, VIN_OFF 6.50 V@124750",
                           "state RUNNING -> LOW_VIN@129000",
                           "low-vin output off at VIn 6.41 V@129000",
                           "trip-end cut@129000"};
        QTest::newRow("a flaky link") << "flaky-link" << 19 << 18
            << QStringList{"1000-3750 module-gone 2750 ms, crank 14.08 V, average - V, 0.0005 Wh, peak 0.25 A, 25.1 C",
                           "5000-8750 module-gone 3750 ms, crank - V, average 14.08 V, 0.0375 Wh, peak 3.00 A, 26.3 C",
                           "9500-14750 module-gone 5250 ms, crank - V, average 14.08 V, 0.0524 Wh, peak 3.00 A, 27.7 C",
                           "17000-19000 open 2000 ms, crank - V, average 14.07 V, 0.0200 Wh, peak 3.00 A, 28.6 C"}
            << QStringList{"module-back@0",
                           "ignition-on@250",
                           "state INIT -> IGN_WAIT@1000",
                           "trip-start ignition on@1000",
                           "state IGN_WAIT -> OUT_ON@3000",
                           "module-gone@3750",
                           "trip-end module-gone@3750",
                           "module-back@5000",
                           "trip-start found in a trip@5000",
                           "module-gone@8750",
                           "trip-end module-gone@8750",
                           "module-back@9500",
                           "trip-start found in a trip@9500",
                           "module-gone@14750",
                           "trip-end module-gone@14750",
                           "module-back@17000",
                           "trip-start found in a trip@17000"};
    }
    void endings()
    {
        QFETCH(QString, scenario);
        QFETCH(int, seconds);
        QFETCH(int, samples);
        QFETCH(QStringList, trips);
        QFETCH(QStringList, events);
        RecordingSink sink;
        Play(scenario, seconds, sink);
        if (qEnvironmentVariableIsSet("KIVO_SHOW_RECORDS")) {
            for (const QString& row : TripRows(sink))
                std::printf("trip %s\n", qPrintable(row));
            for (const QString& event : sink.eventTexts())
                std::printf("event %s\n", qPrintable(event));
            std::printf("samples %zu\n", sink.samples.size());
        }
        QCOMPARE(TripRows(sink), trips);
        QCOMPARE(sink.eventTexts(), events << QString("recorder-stop@%1").arg(seconds * 1000 + 100));
        // A sample a second while the module was there, and one at each new
        // crank low between them.
        QCOMPARE(int(sink.samples.size()), samples);
        int64_t lastOnGrid = sink.samples.empty() ? 0 : sink.samples.front().at.monoMs;
        for (std::size_t i = 1; i < sink.samples.size(); ++i) {
            const kivo::ModuleSample& sample = sink.samples[i];
            // Lower than every sample of its trip's crank window before it.
            const bool crankLow = std::any_of(sink.trips.begin(), sink.trips.end(), [&](const auto& stored) {
                const kivo::Trip& trip = stored.second;
                if (sample.at.monoMs < trip.start.monoMs || sample.at.monoMs > trip.start.monoMs + 10'000)
                    return false;
                return std::none_of(sink.samples.begin(), sink.samples.begin() + i, [&](const kivo::ModuleSample& s) {
                    return s.at.monoMs >= trip.start.monoMs && s.vin <= sample.vin;
                });
            });
            const bool onGrid = sample.at.monoMs - lastOnGrid >= 1000;
            QVERIFY(onGrid || crankLow);
            if (onGrid)
                lastOnGrid = sample.at.monoMs;
        }
    }

    // The same through the history database: what kivoctl reads back is
    // what the recorder handed over, trip rows, events and samples.
    void endingsThroughTheDatabase_data() { endings_data(); }
    void endingsThroughTheDatabase()
    {
        QFETCH(QString, scenario);
        QFETCH(int, seconds);
        QFETCH(int, samples);
        QTemporaryDir folder;
        const std::string path = folder.filePath("history.db").toStdString();
        std::string error;
        std::unique_ptr<kivo::HistoryWriter> writer = kivo::HistoryWriter::open(path, kivo::Retention{}, error);
        QVERIFY2(writer, error.c_str());
        RecordingSink given;
        BothSinks both(*writer, given);
        Play(scenario, seconds, both, writer.get());
        writer.reset();

        std::optional<kivo::HistoryReader> reader = kivo::HistoryReader::open(path, error);
        QVERIFY2(reader, error.c_str());
        const int64_t from = kWallAtStartMs - 1000;
        const int64_t to = kWallAtStartMs + (seconds + 1) * 1000;
        RecordingSink read;
        for (kivo::Trip trip : reader->trips(from, to))
            read.updateTrip(trip);
        QCOMPARE(TripRows(read), TripRows(given));
        QStringList storedEvents, givenEvents;
        for (const kivo::StoredEvent& stored : reader->events(from, to))
            storedEvents << EventText(stored.event);
        for (const kivo::Event& event : given.events)
            givenEvents << EventText(event);
        QCOMPARE(storedEvents, givenEvents);
        QCOMPARE(int(reader->history(from, to, kivo::HistoryStep::Raw).size()), samples);
    }
};

QTEST_GUILESS_MAIN(RecorderContractTest)
#include "RecorderContractTest.moc"
