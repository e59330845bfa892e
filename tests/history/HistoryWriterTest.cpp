// The history writer on a driven clock: samples rolled into tiers, pruning,
// clock steps, gaps, a full disk and a second writer, as the reader and any
// SQLite tool see the file.
#include "HistoryFixture.h"
#include "HistoryReader.h"
#include "HistoryWriter.h"

#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <functional>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace kivo;
using namespace kivo::test;

namespace {

struct Phase {
    QByteArray boot;    // the writer is opened anew when the boot changes or reopen is set
    int64_t wallMs = 0; // both clocks at the phase's first sample
    int64_t monoMs = 0;
    bool reopen = false;
};

} // namespace

Q_DECLARE_METATYPE(Phase)

class HistoryWriterTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> folder_;
    QString path_;

    std::unique_ptr<HistoryWriter> openWriter(const std::string& boot = "boot-a", const Retention& keep = {})
    {
        std::string error;
        auto writer = HistoryWriter::open(path_.toStdString(), keep, error, boot);
        if (!writer)
            qWarning("%s", error.c_str());
        return writer;
    }

    std::optional<HistoryReader> openReader()
    {
        std::string error;
        auto reader = HistoryReader::open(path_.toStdString(), error);
        if (!reader)
            qWarning("%s", error.c_str());
        return reader;
    }

    // Samples every intervalMs for durationMs, committing every 10 s and
    // maintaining every minute as kivod does.
    static void record(HistoryWriter& writer, DrivenClock& clock, int64_t durationMs, int64_t intervalMs,
                       const std::function<double(int64_t)>& vin = [](int64_t) { return 12.0; })
    {
        for (int64_t t = 0; t < durationMs; t += intervalMs) {
            writer.addSample(sampleAt(clock.now, vin(t / intervalMs)));
            clock.advance(intervalMs);
            if ((t + intervalMs) % (10 * kSecond) == 0)
                QVERIFY(writer.commit());
            if ((t + intervalMs) % kMinute == 0)
                writer.maintain(clock.now);
        }
    }

private slots:
    void init()
    {
        folder_ = std::make_unique<QTemporaryDir>();
        path_ = folder_->filePath("state/kivo/history.db");
    }

    void samplesRoundTrip()
    {
        auto writer = openWriter();
        QVERIFY(writer);
        DrivenClock clock;
        ModuleSample first = sampleAt(clock.now, 12.345);
        first.temperature = NAN;
        writer->addSample(first);
        clock.advance(kSecond);
        writer->addSample(sampleAt(clock.now, 11.5, 9));
        QVERIFY(writer->commit());
        QCOMPARE(writer->lastError(), std::string());

        auto reader = openReader();
        QVERIFY(reader);
        const auto rows = reader->history(kJune2026Ms, kJune2026Ms + kMinute, HistoryStep::Raw);
        QCOMPARE(rows.size(), size_t(2));
        QCOMPARE(rows[0].wallMs, kJune2026Ms);
        QCOMPARE(rows[0].vin.min, 12.345);
        QCOMPARE(rows[0].vin.max, 12.345);
        QVERIFY(std::isnan(rows[0].temperature.avg));
        QCOMPARE(rows[0].inputFlags, uint16_t(0x0101));
        QCOMPARE(rows[1].state, 9);
        QCOMPARE(rows[1].temperature.avg, 35.5);
        QCOMPARE(rows[1].iout.avg, 1.25);
        QVERIFY(!rows[1].gapBefore);
        QCOMPARE(queryValue(path_, "PRAGMA application_id"), int64_t(0x4B49564F));
        QCOMPARE(queryValue(path_, "SELECT count(*) FROM boots WHERE boot_id = 'boot-a'"), int64_t(1));
    }

    void tiersRollUp_data()
    {
        QTest::addColumn<int64_t>("intervalMs");
        QTest::newRow("every second") << kSecond;
        QTest::newRow("every 5 s") << 5 * kSecond;
    }

    void tiersRollUp()
    {
        QFETCH(int64_t, intervalMs);
        const int64_t perMinute = kMinute / intervalMs;
        auto writer = openWriter();
        QVERIFY(writer);
        DrivenClock clock;
        // VIn climbs by 10 mV a sample within each minute.
        record(*writer, clock, 2 * kHour + 30 * kMinute, intervalMs,
               [perMinute](int64_t i) { return 12.0 + 0.01 * static_cast<double>(i % perMinute); });
        writer->maintain(clock.now);
        QCOMPARE(writer->lastError(), std::string());

        const int64_t lastVin = 12000 + 10 * (perMinute - 1);
        const int64_t averageVin = 12000 + 5 * (perMinute - 1);
        // All 150 minutes are over; of the hours, the first two.
        QCOMPARE(queryValue(path_, "SELECT count(*) FROM minutes"), int64_t(150));
        QCOMPARE(queryValue(path_, "SELECT min(count) FROM minutes"), perMinute);
        QCOMPARE(queryValue(path_, "SELECT max(count) FROM minutes"), perMinute);
        QCOMPARE(queryValue(path_, "SELECT min(vin_mv_min) FROM minutes"), int64_t(12000));
        QCOMPARE(queryValue(path_, "SELECT max(vin_mv_max) FROM minutes"), lastVin);
        QCOMPARE(queryValue(path_, "SELECT min(vin_mv_avg) = max(vin_mv_avg) FROM minutes"), int64_t(1));
        QCOMPARE(queryValue(path_, "SELECT vin_mv_avg FROM minutes LIMIT 1"), averageVin);
        QCOMPARE(queryValue(path_, "SELECT count(*) FROM minutes WHERE wall_ms % 60000 != 0"), int64_t(0));
        QCOMPARE(queryValue(path_, "SELECT count(*) FROM hours"), int64_t(2));
        QCOMPARE(queryValue(path_, "SELECT sum(count) FROM hours"), 2 * 60 * perMinute);
        QCOMPARE(queryValue(path_, "SELECT max(vin_mv_avg) FROM hours"), averageVin);
        QCOMPARE(queryValue(path_, "SELECT max(temp_mc_max) FROM hours"), int64_t(35500));

        auto reader = openReader();
        QVERIFY(reader);
        const int64_t end = clock.now.wallMs;
        QCOMPARE(reader->history(kJune2026Ms, end, HistoryStep::Raw).size(), size_t(150 * perMinute));
        QCOMPARE(reader->history(kJune2026Ms, end, HistoryStep::Minute).size(), size_t(150));
        // The half hour not rolled up yet comes from the minutes.
        const auto hours = reader->history(kJune2026Ms, end, HistoryStep::Hour);
        QCOMPARE(hours.size(), size_t(3));
        QCOMPARE(hours[2].wallMs, kJune2026Ms + 2 * kHour);
        QCOMPARE(hours[2].vin.min, 12.0);
        QCOMPARE(hours[2].vin.avg, static_cast<double>(averageVin) / 1000.0);
        QCOMPARE(hours[2].vin.max, static_cast<double>(lastVin) / 1000.0);
        for (const auto& row : hours)
            QVERIFY(!row.gapBefore);
        QCOMPARE(reader->chooseStep(kJune2026Ms, end), HistoryStep::Raw);
    }

    void partMinuteFromRawSamples()
    {
        auto writer = openWriter();
        QVERIFY(writer);
        DrivenClock clock;
        record(*writer, clock, 90 * kSecond, kSecond, [](int64_t i) { return i < 60 ? 12.0 : 13.0; });
        QVERIFY(writer->commit());
        auto reader = openReader();
        QVERIFY(reader);
        const auto minutes = reader->history(kJune2026Ms, kJune2026Ms + kHour, HistoryStep::Minute);
        QCOMPARE(minutes.size(), size_t(2));
        QCOMPARE(minutes[0].vin.max, 12.0);
        QCOMPARE(minutes[1].vin.min, 13.0);
    }

    void backlogRolledUpInBoundedSteps()
    {
        auto writer = openWriter();
        QVERIFY(writer);
        DrivenClock clock;
        for (int i = 0; i < 25000; ++i) {
            writer->addSample(sampleAt(clock.now));
            clock.advance(kSecond);
        }
        QVERIFY(writer->commit());
        // A call takes 10,000 samples: 166 whole minutes, the 167th waits for the rest of its samples.
        writer->maintain(clock.now);
        QCOMPARE(queryValue(path_, "SELECT count(*) FROM minutes"), int64_t(166));
        QCOMPARE(queryValue(path_, "SELECT value FROM meta WHERE key = 'minute_cursor'"), int64_t(166 * 60));
        writer->maintain(clock.now);
        writer->maintain(clock.now);
        // All but the minute still going on.
        QCOMPARE(queryValue(path_, "SELECT count(*) FROM minutes"), int64_t(416));
        QCOMPARE(queryValue(path_, "SELECT sum(count) FROM minutes"), int64_t(416 * 60));
        QCOMPARE(queryValue(path_, "SELECT count(*) FROM hours"), int64_t(6));
    }

    void pruning_data()
    {
        QTest::addColumn<QByteArray>("table");
        QTest::addColumn<QByteArray>("column");
        QTest::addColumn<int64_t>("keepMs");
        QTest::addColumn<int64_t>("slackMs"); // how far the oldest row kept may lie from the limit
        QTest::newRow("raw") << QByteArray("samples") << QByteArray("wall_ms") << 10 * kMinute << kMinute;
        QTest::newRow("minutes") << QByteArray("minutes") << QByteArray("wall_ms") << kHour << kMinute;
        QTest::newRow("hours") << QByteArray("hours") << QByteArray("wall_ms") << 3 * kHour << kHour;
        QTest::newRow("events with the hours") << QByteArray("events") << QByteArray("wall_ms") << 3 * kHour << 20 * kMinute;
        QTest::newRow("trips with the hours") << QByteArray("trips") << QByteArray("end_wall_ms") << 3 * kHour << kHour;
        QTest::newRow("gaps with the hours") << QByteArray("gaps") << QByteArray("to_wall_ms") << 3 * kHour << kHour;
    }

    void pruning()
    {
        QFETCH(QByteArray, table);
        QFETCH(QByteArray, column);
        QFETCH(int64_t, keepMs);
        QFETCH(int64_t, slackMs);
        auto writer = openWriter("boot-a", Retention{10 * kMinute, kHour, 3 * kHour});
        QVERIFY(writer);
        DrivenClock clock;
        // Ten hours: an event every 20 minutes, a trip and a short absence of the module every hour.
        for (int block = 0; block < 30; ++block) {
            writer->addEvent(eventAt(EventKind::State, clock.now, "IDLE -> IGN_WAIT"));
            if (block % 3 == 0) {
                Trip trip;
                trip.start = clock.now;
                trip.end = clock.now;
                writer->updateTrip(trip);
                record(*writer, clock, 10 * kMinute, 10 * kSecond);
                trip.end = clock.now;
                trip.ending = TripEnd::Clean;
                writer->updateTrip(trip);
                writer->addEvent(eventAt(EventKind::ModuleGone, clock.now));
                clock.advance(kMinute);
                writer->addEvent(eventAt(EventKind::ModuleBack, clock.now));
                record(*writer, clock, 9 * kMinute, 10 * kSecond);
            } else {
                record(*writer, clock, 20 * kMinute, 10 * kSecond);
            }
        }
        writer->maintain(clock.now);
        QCOMPARE(writer->lastError(), std::string());
        const QByteArray oldest = "SELECT min(" + column + ") FROM " + table;
        const int64_t kept = queryValue(path_, oldest.constData());
        QVERIFY2(kept >= clock.now.wallMs - keepMs, qPrintable(QString::number(clock.now.wallMs - kept)));
        QVERIFY2(kept <= clock.now.wallMs - keepMs + slackMs, qPrintable(QString::number(clock.now.wallMs - kept)));
    }

    void chooseStep_data()
    {
        QTest::addColumn<int64_t>("startMs");    // into the first minute the recording starts
        QTest::addColumn<int64_t>("recordedMs"); // kept: raw 10 min, minutes 1 h, hours 3 h
        QTest::addColumn<int64_t>("sinceMs");    // how far back the range starts
        QTest::addColumn<HistoryStep>("step");
        QTest::newRow("raw still holds the start") << int64_t(0) << 5 * kHour << 5 * kMinute << HistoryStep::Raw;
        QTest::newRow("minutes hold it") << int64_t(0) << 5 * kHour << 30 * kMinute << HistoryStep::Minute;
        QTest::newRow("hours hold it") << int64_t(0) << 5 * kHour << 2 * kHour << HistoryStep::Hour;
        QTest::newRow("older than anything kept") << int64_t(0) << 5 * kHour << 10 * kHour << HistoryStep::Hour;
        QTest::newRow("a young database") << int64_t(0) << 5 * kMinute << 24 * kHour << HistoryStep::Raw;
        // The first minute row's time is its minute's start, before the first sample.
        QTest::newRow("a young database begun mid-minute") << 40 * kSecond << 5 * kMinute << 10 * kMinute
                                                            << HistoryStep::Raw;
        QTest::newRow("older than the raw samples kept") << int64_t(0) << 50 * kMinute << 24 * kHour << HistoryStep::Minute;
        QTest::newRow("older than the raw samples kept, mid-minute")
            << 40 * kSecond << 50 * kMinute << 24 * kHour << HistoryStep::Minute;
    }

    void chooseStep()
    {
        QFETCH(int64_t, startMs);
        QFETCH(int64_t, recordedMs);
        QFETCH(int64_t, sinceMs);
        QFETCH(HistoryStep, step);
        auto writer = openWriter("boot-a", Retention{10 * kMinute, kHour, 3 * kHour});
        QVERIFY(writer);
        DrivenClock clock;
        clock.advance(startMs);
        record(*writer, clock, recordedMs, 10 * kSecond);
        writer->maintain(clock.now);
        auto reader = openReader();
        QVERIFY(reader);
        QCOMPARE(reader->chooseStep(clock.now.wallMs - sinceMs, clock.now.wallMs), step);
        QVERIFY(!reader->history(clock.now.wallMs - sinceMs, clock.now.wallMs, step).empty());
    }

    void futureClockDoesNotHoldPruningUp()
    {
        auto writer = openWriter("boot-a", Retention{10 * kMinute, kHour, 3 * kHour});
        QVERIFY(writer);
        DrivenClock clock;
        clock.step(365 * 24 * kHour); // a real-time clock a year ahead, until NTP sets it back
        record(*writer, clock, 10 * kMinute, 10 * kSecond);
        clock.step(-365 * 24 * kHour);
        record(*writer, clock, 2 * kHour, 10 * kSecond);
        // The rows from the year ahead go; they do not keep the older ones behind them.
        QVERIFY(queryValue(path_, "SELECT count(*) FROM samples") <= 11 * 6);
        QCOMPARE(queryValue(path_, "SELECT count(*) FROM samples WHERE wall_ms > 1790000000000"), int64_t(0));
    }

    void clockSteps_data()
    {
        QTest::addColumn<QList<Phase>>("phases");
        QTest::addColumn<QList<int64_t>>("firstWalls"); // each phase's first sample as stored in the end
        const int64_t y1970 = 0;
        QTest::newRow("boot at 1970, then NTP")
            << QList<Phase>{{"a", y1970 + 30 * kSecond, 30 * kSecond}, {"a", kJune2026Ms + 90 * kSecond, 90 * kSecond}}
            << QList<int64_t>{kJune2026Ms + 30 * kSecond, kJune2026Ms + 90 * kSecond};
        QTest::newRow("kivod restarted after the step")
            << QList<Phase>{{"a", y1970 + 30 * kSecond, 30 * kSecond}, {"a", kJune2026Ms + 90 * kSecond, 90 * kSecond, true}}
            << QList<int64_t>{kJune2026Ms + 30 * kSecond, kJune2026Ms + 90 * kSecond};
        QTest::newRow("backward step stays")
            << QList<Phase>{{"a", kJune2026Ms + kHour, 30 * kSecond}, {"a", kJune2026Ms, 90 * kSecond}}
            << QList<int64_t>{kJune2026Ms + kHour, kJune2026Ms};
        QTest::newRow("forward step of a sane clock stays")
            << QList<Phase>{{"a", kJune2026Ms, 30 * kSecond}, {"a", kJune2026Ms + kHour, 90 * kSecond}}
            << QList<int64_t>{kJune2026Ms, kJune2026Ms + kHour};
        QTest::newRow("boot behind the last boot, then NTP")
            << QList<Phase>{{"a", kJune2026Ms + kHour, 30 * kSecond},
                            {"b", kJune2026Ms, 30 * kSecond},
                            {"b", kJune2026Ms + 2 * kHour, 90 * kSecond}}
            << QList<int64_t>{kJune2026Ms + kHour, kJune2026Ms + 2 * kHour - kMinute, kJune2026Ms + 2 * kHour};
        QTest::newRow("a step in a later boot leaves the earlier one")
            << QList<Phase>{{"a", y1970 + 30 * kSecond, 30 * kSecond},
                            {"b", y1970 + 30 * kSecond, 30 * kSecond},
                            {"b", kJune2026Ms + 90 * kSecond, 90 * kSecond}}
            << QList<int64_t>{y1970 + 30 * kSecond, kJune2026Ms + 30 * kSecond, kJune2026Ms + 90 * kSecond};
    }

    void clockSteps()
    {
        QFETCH(QList<Phase>, phases);
        QFETCH(QList<int64_t>, firstWalls);
        std::unique_ptr<HistoryWriter> writer;
        QByteArray boot;
        constexpr int kPerPhase = 20;
        for (const Phase& phase : phases) {
            if (phase.boot != boot || phase.reopen) {
                writer.reset();
                writer = openWriter(phase.boot.toStdString());
                QVERIFY(writer);
                boot = phase.boot;
            }
            DrivenClock clock{{phase.wallMs, phase.monoMs}};
            for (int i = 0; i < kPerPhase; ++i) {
                writer->addSample(sampleAt(clock.now));
                clock.advance(kSecond);
            }
            // No maintain(): a boot left in 1970 is far beyond any retention and would be pruned.
            QVERIFY(writer->commit());
        }
        SqliteConnection db = inspect(path_);
        SqliteStatement rows = db.prepare("SELECT wall_ms FROM samples ORDER BY id");
        QList<int64_t> walls;
        while (rows.step() == SQLITE_ROW)
            walls.append(rows.integer(0));
        QCOMPARE(walls.size(), phases.size() * kPerPhase);
        for (int p = 0; p < phases.size(); ++p) {
            QCOMPARE(walls[p * kPerPhase], firstWalls[p]);
            // Within a phase the samples keep their order and spacing.
            for (int i = 1; i < kPerPhase; ++i)
                QCOMPARE(walls[p * kPerPhase + i] - walls[p * kPerPhase + i - 1], kSecond);
        }
    }

    void clockStepMovesEventsAndTrips()
    {
        auto writer = openWriter();
        QVERIFY(writer);
        DrivenClock clock{{20 * kSecond, 20 * kSecond}}; // no real-time clock: 1970
        writer->addEvent(eventAt(EventKind::RecorderStart, clock.now));
        Trip trip; // as the recorder holds it
        trip.start = clock.now;
        trip.end = clock.now;
        writer->updateTrip(trip);
        for (int i = 0; i < 30; ++i) {
            writer->addSample(sampleAt(clock.now));
            clock.advance(kSecond);
        }
        QVERIFY(writer->commit());
        writer->maintain(clock.now);
        const Trip held = trip;
        clock.step(kJune2026Ms);
        writer->addEvent(eventAt(EventKind::ClockStep, clock.now, "+1780272000.0 s"));
        writer->addSample(sampleAt(clock.now));
        trip.end = clock.now;
        trip.durationMs = clock.now.monoMs - trip.start.monoMs;
        writer->updateTrip(trip);
        QVERIFY(writer->commit());

        // The recorder's copy follows the stored trip, and nothing is left in 1970.
        QCOMPARE(trip.id, held.id);
        QCOMPARE(trip.start.wallMs, kJune2026Ms + 20 * kSecond);
        QCOMPARE(trip.start.monoMs, held.start.monoMs);
        QCOMPARE(queryValue(path_, "SELECT count(*) FROM samples WHERE wall_ms < 1577836800000"), int64_t(0));
        QCOMPARE(queryValue(path_, "SELECT count(*) FROM events WHERE wall_ms < 1577836800000"), int64_t(0));
        QCOMPARE(queryValue(path_, "SELECT count(*) FROM minutes WHERE wall_ms < 1577836800000"), int64_t(0));

        auto reader = openReader();
        QVERIFY(reader);
        const auto trips = reader->trips(kJune2026Ms, kJune2026Ms + kHour);
        QCOMPARE(trips.size(), size_t(1));
        QCOMPARE(trips[0].start.wallMs, kJune2026Ms + 20 * kSecond);
        QCOMPARE(trips[0].end.wallMs, clock.now.wallMs);
        QCOMPARE(trips[0].durationMs, 30 * kSecond);
        const auto events = reader->events(kJune2026Ms, kJune2026Ms + kHour);
        QCOMPARE(events.size(), size_t(2));
        QCOMPARE(events[0].event.kind, EventKind::RecorderStart);
        QCOMPARE(events[0].event.sample.at.wallMs, kJune2026Ms + 20 * kSecond);
        QCOMPARE(reader->history(kJune2026Ms, kJune2026Ms + kHour, HistoryStep::Raw).size(), size_t(31));
    }

    void gaps_data()
    {
        QTest::addColumn<QString>("between"); // what happens after the first 20 samples
        QTest::addColumn<int64_t>("awayMs");
        QTest::addColumn<QString>("reason");  // the gap stored, or none
        QTest::addColumn<int>("minuteGap");   // the minute row with gapBefore, or -1
        QTest::newRow("nothing") << "" << int64_t(0) << "" << -1;
        QTest::newRow("module gone and back") << "module" << 5 * kMinute << "module-gone" << 1;
        QTest::newRow("module gone within a minute") << "module" << 5 * kSecond << "module-gone" << -1;
        QTest::newRow("kivod stopped and started") << "stop" << 5 * kMinute << "stopped" << 1;
        QTest::newRow("kivod killed") << "kill" << 5 * kMinute << "interrupted" << 1;
        QTest::newRow("a module gone over kivod's restart") << "module stop" << 5 * kMinute << "module-gone" << 1;
    }

    void gaps()
    {
        QFETCH(QString, between);
        QFETCH(int64_t, awayMs);
        QFETCH(QString, reason);
        QFETCH(int, minuteGap);
        auto writer = openWriter();
        QVERIFY(writer);
        DrivenClock clock;
        clock.advance(30 * kSecond);
        for (int i = 0; i < 20; ++i) {
            writer->addSample(sampleAt(clock.now));
            clock.advance(kSecond);
        }
        if (between.contains("module"))
            writer->addEvent(eventAt(EventKind::ModuleGone, clock.now));
        if (between.contains("stop"))
            writer->addEvent(eventAt(EventKind::RecorderStop, clock.now));
        QVERIFY(writer->commit());
        clock.advance(awayMs);
        if (between.contains("stop") || between.contains("kill")) {
            writer.reset();
            writer = openWriter();
            QVERIFY(writer);
            writer->addEvent(eventAt(EventKind::RecorderStart, clock.now));
        }
        if (between.contains("module"))
            writer->addEvent(eventAt(EventKind::ModuleBack, clock.now));
        record(*writer, clock, 90 * kSecond, kSecond);
        writer->maintain(clock.now);

        auto reader = openReader();
        QVERIFY(reader);
        const auto raw = reader->history(kJune2026Ms, clock.now.wallMs, HistoryStep::Raw);
        QCOMPARE(raw.size(), size_t(110));
        for (size_t i = 0; i < raw.size(); ++i)
            QCOMPARE(raw[i].gapBefore, !reason.isEmpty() && i == 20);
        // A minute row marks only a gap that reaches past the previous minute's end.
        const auto minutes = reader->history(kJune2026Ms, clock.now.wallMs, HistoryStep::Minute);
        for (size_t i = 0; i < minutes.size(); ++i)
            QCOMPARE(minutes[i].gapBefore, int(i) == minuteGap);
        const QByteArray stored = "SELECT count(*) FROM gaps WHERE to_wall_ms IS NOT NULL AND reason = '" +
                                  reason.toUtf8() + "'";
        QCOMPARE(queryValue(path_, "SELECT count(*) FROM gaps"), int64_t(reason.isEmpty() ? 0 : 1));
        QCOMPARE(queryValue(path_, stored.constData()), int64_t(reason.isEmpty() ? 0 : 1));
    }

    void fullDisk()
    {
        auto writer = openWriter();
        QVERIFY(writer);
        DrivenClock clock;
        record(*writer, clock, 10 * kSecond, kSecond);
        // A disk with no room left: no file may grow beyond what it holds now.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        struct stat wal {};
        QCOMPARE(::stat((path_ + "-wal").toLocal8Bit().constData(), &wal), 0);
        rlimit full = saved;
        full.rlim_cur = static_cast<rlim_t>(wal.st_size);
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &full), 0);
        auto restore = qScopeGuard([&saved] { setrlimit(RLIMIT_FSIZE, &saved); });
        for (int batch = 0; batch < 3; ++batch) {
            for (int i = 0; i < 200; ++i) {
                writer->addSample(sampleAt(clock.now));
                clock.advance(kSecond);
            }
            // maintain() commits first; what it says of the batch is not lost behind its own failure.
            if (batch < 2)
                QVERIFY(!writer->commit());
            else
                writer->maintain(clock.now);
            // Each failed batch is dropped, not carried into the next.
            QVERIFY2(QString::fromStdString(writer->lastError()).contains("200 samples and 0 events dropped"),
                     writer->lastError().c_str());
        }
        restore.dismiss();
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &saved), 0);
        record(*writer, clock, 10 * kSecond, kSecond);
        QCOMPARE(writer->lastError(), std::string());

        auto reader = openReader();
        QVERIFY(reader);
        const auto rows = reader->history(kJune2026Ms, clock.now.wallMs, HistoryStep::Raw);
        QCOMPARE(rows.size(), size_t(20));
        QVERIFY(!rows[9].gapBefore);
        QVERIFY(rows[10].gapBefore);
        QCOMPARE(rows[10].wallMs - rows[9].wallMs, 601 * kSecond);
        QCOMPARE(queryValue(path_, "SELECT count(*) FROM gaps WHERE reason = 'not-written'"), int64_t(1));
        SqliteConnection db = inspect(path_);
        SqliteStatement check = db.prepare("PRAGMA integrity_check");
        QCOMPARE(check.step(), SQLITE_ROW);
        QCOMPARE(check.text(0), std::string("ok"));
    }

    void secondWriterRefused()
    {
        auto first = openWriter();
        QVERIFY(first);
        std::string error;
        QVERIFY(!HistoryWriter::open(path_.toStdString(), {}, error, "boot-a"));
        QVERIFY2(QString::fromStdString(error).endsWith("another kivod is already recording into it"), error.c_str());
        QVERIFY(error.find('\n') == std::string::npos);
        // Nor through a link to the same file.
        const QString link = path_ + ".link";
        QVERIFY(QFile::link(path_, link));
        QVERIFY(!HistoryWriter::open(link.toStdString(), {}, error, "boot-a"));
        QVERIFY2(QString::fromStdString(error).endsWith("another kivod is already recording into it"), error.c_str());
        // The first writes on undisturbed; once it is gone another may start.
        DrivenClock clock;
        record(*first, clock, 10 * kSecond, kSecond);
        first.reset();
        QVERIFY(openWriter());
    }

    void readerWhileWriterWrites()
    {
        auto writer = openWriter();
        QVERIFY(writer);
        DrivenClock clock;
        record(*writer, clock, 10 * kSecond, kSecond);
        auto reader = openReader();
        QVERIFY(reader);
        QCOMPARE(reader->history(0, clock.now.wallMs + kHour, HistoryStep::Raw).size(), size_t(10));
        // Uncommitted samples are not seen; committed ones are, by the same reader.
        writer->addSample(sampleAt(clock.now));
        QCOMPARE(reader->history(0, clock.now.wallMs + kHour, HistoryStep::Raw).size(), size_t(10));
        QVERIFY(writer->commit());
        QCOMPARE(reader->history(0, clock.now.wallMs + kHour, HistoryStep::Raw).size(), size_t(11));
        // The write-ahead log stays after kivod ends, so that a reader needs no write access.
        writer.reset();
        QVERIFY(QFile::exists(path_ + "-wal"));
        QCOMPARE(reader->history(0, clock.now.wallMs + kHour, HistoryStep::Raw).size(), size_t(11));
        QVERIFY(openReader());
    }

    void readerSaysWhenAQueryFails()
    {
        {
            auto writer = openWriter();
            QVERIFY(writer);
            DrivenClock clock;
            record(*writer, clock, 10 * kSecond, kSecond);
        }
        // The samples' page goes bad; the rest of the file stays readable.
        // (Closing put everything into the file; the log would hide the damage.)
        QVERIFY(QFile::remove(path_ + "-wal") && QFile::remove(path_ + "-shm"));
        const int64_t page = queryValue(path_, "SELECT rootpage FROM sqlite_master WHERE name = 'samples'");
        QVERIFY(page > 1);
        QFile file(path_);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.seek((page - 1) * 4096));
        file.write(QByteArray(4096, '\xff'));
        file.close();

        auto reader = openReader();
        QVERIFY(reader);
        QVERIFY(reader->history(0, INT64_MAX, HistoryStep::Raw).empty());
        QVERIFY2(QString::fromStdString(reader->lastError()).startsWith(path_ + ": cannot read: "),
                 reader->lastError().c_str());
        QVERIFY(reader->events(0, INT64_MAX).empty());
        QCOMPARE(reader->lastError(), std::string());
    }

    void openTripResumed()
    {
        DrivenClock clock;
        Trip trip;
        {
            auto writer = openWriter();
            QVERIFY(writer);
            QVERIFY(!writer->openTrip());
            trip.start = clock.now;
            trip.crankMinVin = 10.25;
            writer->updateTrip(trip);
            QCOMPARE(trip.id, int64_t(1));
            clock.advance(kMinute);
            trip.end = clock.now;
            trip.durationMs = kMinute;
            trip.energyWh = 0.125;
            writer->updateTrip(trip);
            QVERIFY(writer->commit());
        }
        // Another boot's open trip does not go on.
        QVERIFY(!openWriter("boot-b")->openTripThisBoot());
        auto writer = openWriter();
        QVERIFY(writer);
        const auto open = writer->openTrip();
        QVERIFY(open);
        QVERIFY(writer->openTripThisBoot());
        QCOMPARE(open->id, trip.id);
        QCOMPARE(open->start.wallMs, trip.start.wallMs);
        QCOMPARE(open->end.monoMs, trip.end.monoMs);
        QCOMPARE(open->crankMinVin, 10.25);
        QVERIFY(std::isnan(open->averageVin));
        QCOMPARE(open->energyWh, 0.125);
        Trip resumed = *open;
        resumed.ending = TripEnd::Cut;
        writer->updateTrip(resumed);
        Trip next;
        next.start = clock.now;
        writer->updateTrip(next);
        QCOMPARE(next.id, int64_t(2));
        QVERIFY(writer->commit());
        auto reader = openReader();
        QVERIFY(reader);
        const auto trips = reader->trips(0, clock.now.wallMs + 1);
        QCOMPARE(trips.size(), size_t(2));
        QCOMPARE(trips[0].ending, TripEnd::Cut);
        QCOMPARE(trips[1].ending, TripEnd::Open);
    }

    void eventsAfterId()
    {
        auto writer = openWriter();
        QVERIFY(writer);
        DrivenClock clock;
        writer->addEvent(eventAt(EventKind::RecorderStart, clock.now));
        clock.advance(kSecond);
        writer->addEvent(eventAt(EventKind::State, clock.now, "IDLE -> IGN_WAIT"));
        QVERIFY(writer->commit());
        auto reader = openReader();
        QVERIFY(reader);
        auto seen = reader->events(0, INT64_MAX);
        QCOMPARE(seen.size(), size_t(2));
        QCOMPARE(seen[1].event.detail, std::string("IDLE -> IGN_WAIT"));
        QCOMPARE(seen[1].event.sample.vin, 12.0);
        clock.advance(kSecond);
        writer->addEvent(eventAt(EventKind::IgnitionOn, clock.now));
        QVERIFY(writer->commit());
        const auto next = reader->events(0, INT64_MAX, seen.back().id);
        QCOMPARE(next.size(), size_t(1));
        QCOMPARE(next[0].event.kind, EventKind::IgnitionOn);
        QVERIFY(next[0].id > seen.back().id);
        QCOMPARE(reader->events(0, INT64_MAX, next[0].id).size(), size_t(0));
    }
};

QTEST_GUILESS_MAIN(HistoryWriterTest)
#include "HistoryWriterTest.moc"
