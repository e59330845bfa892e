// Scenario files: what the parser refuses (whole, with FILE:LINE and what
// was expected), how a scenario plays (ramps, events, loop, scaling), and
// that every shipped scenario does to the module what its name promises.
#include "protocol/Protocol.h"
#include "sim/Scenario.h"
#include "sim/ScenarioPlayer.h"
#include "sim/SimModule.h"

#include <QtTest>

#include <atomic>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using kivo::Scenario;
using kivo::ScenarioPlayer;
using kivo::ScenarioStep;
using kivo::SimInputs;
using kivo::SimModule;
using kivo::SimOptions;

namespace {

// KIVO_SCENARIO_DIR must be a string literal, as it is joined to the rest at compile time. A file
// that fails to load gives a warning with the parser's words and an empty result, which the caller
// has to check.
std::optional<Scenario> shipped(const QString& name) {
    std::string error;
    std::optional<Scenario> scenario =
        Scenario::load(QStringLiteral(KIVO_SCENARIO_DIR "/%1.scenario").arg(name).toStdString(), error);
    if (!scenario) qWarning("%s", error.c_str());
    return scenario;
}

// What was seen over a whole run. The flags stay set once seen and states keeps no order, so how a
// run ended has to be read from last.
struct Played {
    QSet<int> states;
    bool overTemperature = false;
    bool unplugged = false;
    bool lostReply = false;  // none while plugged in and running: the link failed
    kivo::LiveBlock last;
};

// Plays a module for the given seconds, reading it every 100 ms as a link would.
Played play(SimModule& module, int seconds) {
    // Time is counted from 0, so the module should be a new one. Both ends are read: 20 seconds
    // make 201 readings. A state that comes and goes between two readings is missed.
    Played seen;
    for (int ms = 0; ms <= seconds * 1000; ms += 100) {
        module.advanceTo(ms);
        seen.last = module.live();
        seen.states.insert(seen.last.state);
        // Bit 2 of this debug byte marks the over-temperature condition.
        seen.overTemperature = seen.overTemperature || (seen.last.debug[13] & 2);
        // live() above is read without a frame; this request goes the way a link's would, so a
        // missing reply shows the link's condition.
        const std::optional<kivo::Frame> reply = module.handle(kivo::Frame{kivo::protocol::kReadParameter, {1}});
        seen.unplugged = seen.unplugged || !module.plugged();
        // An unplugged module owes no reply, so silence counts as lost only while it is plugged
        // in.
        seen.lostReply = seen.lostReply || (!reply && module.plugged());
    }
    return seen;
}

}  // namespace

class ScenarioTest : public QObject {
    Q_OBJECT

private slots:
    // Each row pairs a text with the whole message expected. The t in front is the name that
    // refused() passes to the parser in place of a file.
    void refused_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("error");
        QTest::newRow("empty") << QByteArray("") << QByteArray("t:1: expected at least one step");
        QTest::newRow("comments only") << QByteArray("# nothing\n\n") << QByteArray("t:2: expected at least one step");
        QTest::newRow("no at") << QByteArray("vin 12\n") << QByteArray("t:1: expected 'at TIME COMMAND'");
        QTest::newRow("no command") << QByteArray("at 3\n") << QByteArray("t:1: expected 'at TIME COMMAND'");
        QTest::newRow("bad time") << QByteArray("at soon vin 12") << QByteArray("t:1: expected a time in seconds after 'at'");
        QTest::newRow("negative time") << QByteArray("at -1 vin 12") << QByteArray("t:1: expected a time in seconds after 'at'");
        QTest::newRow("time back") << QByteArray("at 2 vin 12\n# fine\nat 1 vin 13\n")
                                   << QByteArray("t:3: expected a time not before the step above");
        QTest::newRow("ignition word") << QByteArray("at 1 ignition maybe")
                                       << QByteArray("t:1: expected on or off after ignition");
        QTest::newRow("vin too high") << QByteArray("at 1 vin 41") << QByteArray("t:1: expected volts from 0 to 40 after vin");
        // 0x10 is 16 and would be in range, so it is the notation that is refused. The C library's
        // number readers would take it.
        QTest::newRow("vin hex") << QByteArray("at 1 vin 0x10") << QByteArray("t:1: expected volts from 0 to 40 after vin");
        QTest::newRow("load missing") << QByteArray("at 1 load") << QByteArray("t:1: expected amperes from 0 to 40 after load");
        // One degree below the lowest allowed value.
        QTest::newRow("ambient too cold") << QByteArray("at 1 ambient -41")
                                          << QByteArray("t:1: expected degrees Celsius from -40 to 85 after ambient");
        QTest::newRow("ramp without time") << QByteArray("at 1 vin 12 over")
                                           << QByteArray("t:1: expected nothing or 'over SECONDS' after the value");
        QTest::newRow("ramp word") << QByteArray("at 1 vin 12 during 3")
                                   << QByteArray("t:1: expected nothing or 'over SECONDS' after the value");
        QTest::newRow("event argument") << QByteArray("at 1 unplug now") << QByteArray("t:1: expected nothing after unplug");
        QTest::newRow("unknown command") << QByteArray("at 1 jump")
                                         << QByteArray("t:1: expected ignition, vin, load, ambient, shutdown, unplug, "
                                                       "plug, fail-next-transfer or loop");
        QTest::newRow("after loop") << QByteArray("at 5 loop\n\nat 6 plug\n") << QByteArray("t:3: expected nothing after loop");
        QTest::newRow("loop too soon") << QByteArray("at 0.5 loop") << QByteArray("t:1: expected a loop time of at least 1 s");
        QTest::newRow("control byte") << QByteArray("at 1 vin 12\x01") << QByteArray("t:1: expected printable text");
        // The text before the dashes has 13 characters, making 213 in all. The limit covers the
        // comment as well, not just the step.
        QTest::newRow("long line") << QByteArray("at 1 vin 12 #" + QByteArray(200, '-'))
                                   << QByteArray("t:1: expected a line of at most 200 characters");
        // Half a second past the limit of 7 * 86400 = 604800 seconds; largestTime checks that the
        // limit itself is accepted.
        QTest::newRow("time past a week") << QByteArray("at 604800.5 vin 12")
                                          << QByteArray("t:1: expected a time in seconds after 'at'");
        // Bytes outside ASCII are refused in the step itself but accepted in a comment, see
        // commentsInAnyLanguage. Control bytes are refused in both, as the next row shows.
        QTest::newRow("non-ASCII in a step") << QByteArray("at 1 vin 12\xc2\xb0 # volts")
                                             << QByteArray("t:1: expected printable text");
        QTest::newRow("control byte in a comment") << QByteArray("at 1 vin 12 # \x07")
                                                   << QByteArray("t:1: expected printable text");
        // A missing value, one out of range and a ramp get the same message, since shutdown takes
        // a single plain number.
        const QByteArray shutdown = "t:1: expected seconds from 0 to 3600 after shutdown";
        QTest::newRow("shutdown missing") << QByteArray("at 1 shutdown") << shutdown;
        QTest::newRow("shutdown too long") << QByteArray("at 1 shutdown 3600.5") << shutdown;
        QTest::newRow("shutdown negative") << QByteArray("at 1 shutdown -1") << shutdown;
        QTest::newRow("shutdown ramped") << QByteArray("at 1 shutdown 20 over 5") << shutdown;
        QTest::newRow("fail what") << QByteArray("at 1 fail-next-transfer restart")
                                   << QByteArray("t:1: expected nothing, save, load or any after fail-next-transfer");
        QTest::newRow("fail two words") << QByteArray("at 1 fail-next-transfer save load")
                                        << QByteArray("t:1: expected nothing, save, load or any after fail-next-transfer");
        // The C library reads nan, inf and infinity as numbers, and a NaN is neither below a lower
        // limit nor above an upper one. A range check written as two such comparisons would let it
        // through, so the rows try it for times, values and ramps.
        const QByteArray volts = "t:1: expected volts from 0 to 40 after vin";
        const QByteArray seconds = "t:1: expected a time in seconds after 'at'";
        QTest::newRow("nan time") << QByteArray("at nan vin 12") << seconds;
        QTest::newRow("infinite time") << QByteArray("at inf vin 12") << seconds;
        QTest::newRow("nan volts") << QByteArray("at 1 vin nan") << volts;
        QTest::newRow("negative nan volts") << QByteArray("at 1 vin -nan") << volts;
        QTest::newRow("infinite volts") << QByteArray("at 1 vin infinity") << volts;
        QTest::newRow("nan amperes") << QByteArray("at 1 load NAN") << QByteArray("t:1: expected amperes from 0 to 40 after load");
        QTest::newRow("nan ambient") << QByteArray("at 1 ambient nan")
                                     << QByteArray("t:1: expected degrees Celsius from -40 to 85 after ambient");
        QTest::newRow("nan ramp") << QByteArray("at 1 vin 12 over nan")
                                  << QByteArray("t:1: expected nothing or 'over SECONDS' after the value");
        QTest::newRow("infinite ramp") << QByteArray("at 1 vin 12 over inf")
                                       << QByteArray("t:1: expected nothing or 'over SECONDS' after the value");
    }
    void refused() {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, error);
        std::string said;
        // The parser has to refuse the text as a whole, even when good steps come before the bad
        // line.
        QVERIFY(!Scenario::parse(text.toStdString(), "t", said));
        QCOMPARE(QByteArray::fromStdString(said), error);
    }

    void readsEveryForm() {
        std::string error;
        // The text mixes the forms allowed: line ends with and without a carriage return, a
        // leading tab, several spaces, a time with and without s, and a comment after a step.
        const std::optional<Scenario> scenario = Scenario::parse(
            "# header\r\nat 0 ignition on\r\n\tat 1.5s   vin 13.5 over 2  # ramp\nat 1.5 ambient -10\nat 3 loop\n", "t",
            error);
        QVERIFY2(scenario, error.c_str());
        // The loop counts as a step; the header line does not.
        QCOMPARE(scenario->steps().size(), std::size_t(4));
        const ScenarioStep& ramp = scenario->steps()[1];
        // Times are kept in whole milliseconds, so 1.5s becomes 1500 and over 2 becomes 2000.
        QCOMPARE(ramp.atMs, 1500);
        QCOMPARE(ramp.kind, ScenarioStep::Kind::SourceVolts);
        QCOMPARE(ramp.value, 13.5);
        QCOMPARE(ramp.rampMs, 2000);
        QCOMPARE(scenario->steps()[2].value, -10.0);
    }

    void commentsInAnyLanguage() {
        std::string error;
        // The literals are broken up after some hex escapes because an escape takes in all hex
        // digits that follow: without the break, the b and e of "ber" would become part of the
        // escape before them. The same holds for the 20 and the C.
        const std::optional<Scenario> scenario = Scenario::parse(
            "# Fahrt \xc3\xbc" "ber den Pass, \xe2\x88\x92" "20 \xc2\xb0" "C\nat 0 ambient -20  # \xe5\x86\xb7\n", "t", error);
        QVERIFY2(scenario, error.c_str());
        QCOMPARE(scenario->steps().size(), std::size_t(1));
    }

    void largestTime() {
        std::string error;
        // The limit is inclusive: the longest time is accepted and gives 604,800,000 ms.
        const std::optional<Scenario> scenario = Scenario::parse("at 604800s vin 12\n", "t", error);
        QVERIFY2(scenario, error.c_str());
        QCOMPARE(scenario->steps()[0].atMs, int64_t(Scenario::kMaxSeconds * 1000));
        QCOMPARE(Scenario::kMaxSeconds, 604800.0);  // as the man page says: a week
    }

    void failNextTransferForms_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<int>("kind");
        // With no word after it, the command means the same as any.
        QTest::newRow("bare") << QByteArray("at 1 fail-next-transfer") << int(kivo::TransferKind::Any);
        QTest::newRow("save") << QByteArray("at 1 fail-next-transfer save") << int(kivo::TransferKind::Save);
        QTest::newRow("load") << QByteArray("at 1 fail-next-transfer load") << int(kivo::TransferKind::Load);
        QTest::newRow("any") << QByteArray("at 1 fail-next-transfer any") << int(kivo::TransferKind::Any);
    }
    void failNextTransferForms() {
        QFETCH(QByteArray, line);
        QFETCH(int, kind);
        std::string error;
        const std::optional<Scenario> scenario = Scenario::parse(line.toStdString(), "t", error);
        QVERIFY2(scenario, error.c_str());
        // A step has one number for its value, so the kind of transfer and the way it fails are
        // packed into it; decode() unpacks them, and gives nothing for a value it can't read.
        const std::optional<kivo::TransferFault> fault = kivo::TransferFault::decode(scenario->steps()[0].value);
        QVERIFY(fault);
        QCOMPARE(int(fault->kind), kind);
        QVERIFY(fault->linkLost);  // a scenario's failure is the link's, as on a bad cable
    }

    // Opening a FIFO waits for a writer unless told not to: the load must
    // come back at once. If it does not, a writer is opened to free it.
    void loadTakesOnlyAFile_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("error");
        QTest::newRow("folder") << "folder" << QByteArray(": is a folder, not a scenario file");
        QTest::newRow("fifo") << "fifo" << QByteArray(": is not a regular file");
        QTest::newRow("missing") << "missing" << QByteArray(": cannot be read: No such file or directory");
    }
    // The load runs on a thread of its own, so that a load stuck on the FIFO can't hold up the
    // whole test. The main thread waits for it up to two seconds.
    void loadTakesOnlyAFile() {
        QFETCH(QString, kind);
        QFETCH(QByteArray, error);
        QTemporaryDir folder;
        const QByteArray path = QFile::encodeName(folder.filePath("x.scenario"));
        if (kind == "folder") QVERIFY(QDir().mkdir(folder.filePath("x.scenario")));
        if (kind == "fifo") QCOMPARE(::mkfifo(path.constData(), 0600), 0);
        std::string said;
        // Set by the loading thread and polled by this one, hence atomic. The plain string said is
        // read only after the join.
        std::atomic<bool> done = false;
        std::thread loading([&] {
            QVERIFY(!Scenario::load(path.toStdString(), said));
            done = true;
        });
        QElapsedTimer clock;
        clock.start();
        while (!done && clock.elapsed() < 2000) QTest::qSleep(5);
        // Taken before the FIFO is opened below, since that frees a stuck load, which would then
        // set done as well.
        const bool returned = done;
        // Opening the writing end lets a waiting reader go on, and closing it gives that reader
        // the end of the file. With O_NONBLOCK the open fails instead of waiting if there is no
        // reader.
        if (!returned) ::close(::open(path.constData(), O_WRONLY | O_NONBLOCK));
        // The thread uses path, said and done by reference, so it must end before they are read or
        // go out of scope. A thread destroyed without a join would also end the program.
        loading.join();
        QVERIFY2(returned, "Scenario::load waited on the FIFO");
        // These errors concern the file as a whole and carry its path without a line number.
        QCOMPARE(QByteArray::fromStdString(said), path + error);
    }

    void plays() {
        std::string error;
        const std::optional<Scenario> scenario =
            Scenario::parse("at 0 vin 10\nat 1 vin 14 over 4\nat 2 unplug\nat 3 plug\nat 10 loop\n", "t", error);
        QVERIFY(scenario);
        SimInputs inputs;
        // The 2.0 scales the source volts, so the 10 and 14 of the scenario are played as 20 and
        // 28.
        ScenarioPlayer player(*scenario, inputs, 2.0, 1.0);  // a 24 V vehicle
        std::vector<ScenarioStep::Kind> events;
        // Plays on to the given time, leaves the kinds of the steps handed back in events and
        // returns the volts. The player goes on from where the last call stopped, so the calls
        // below must keep their order, with rising times.
        const auto at = [&](int ms) {
            std::vector<ScenarioStep> steps;
            player.playTo(ms, inputs, steps);
            events.clear();
            for (const ScenarioStep& step : steps) events.push_back(step.kind);
            return inputs.sourceVolts;
        };
        QCOMPARE(at(500), 20.0);
        // The ramp runs from 1 s to 5 s, so at 3 s it has covered half of the way from 20 to 28.
        QCOMPARE(at(3000), 24.0);  // halfway up the ramp
        // The plug step at exactly 3 s is included. The start of the ramp at 1 s is not among the
        // events: volts go into the inputs, not into the list.
        QCOMPARE(events, (std::vector{ScenarioStep::Kind::Unplug, ScenarioStep::Kind::Plug}));
        // The ramp ended at 5 s and its last value holds until the loop.
        QCOMPARE(at(9000), 28.0);
        QVERIFY(events.empty());
        QCOMPARE(at(10'500), 20.0);  // played again from the start
        // 12.5 s is 2.5 s into the second round and 1.5 s into the ramp: 20 + 8 * 1.5 / 4 = 23.
        QCOMPARE(at(12'500), 20.0 + 8.0 * 1.5 / 4.0);
        // In the second round the unplug falls at 12 s and the plug at 13 s, which is still to
        // come.
        QCOMPARE(events, (std::vector{ScenarioStep::Kind::Unplug}));
    }

    // The computer shuts down as long as the scenario says: the module's
    // shut-down pulse ends at 25.7 s and its hard-off timer runs out at
    // 40.7 s, so a computer slower than 15 s still runs then.
    void computerShutDownTime_data() {
        QTest::addColumn<QByteArray>("step");
        QTest::addColumn<bool>("running");
        // An empty step leaves the computer's own shut-down time in place.
        QTest::newRow("8 s unless set") << QByteArray() << false;
        QTest::newRow("14 s") << QByteArray("at 0 shutdown 14\n") << false;
        // Counted from the end of the pulse, 14 s ends at 39.7 s and 16 s at 41.7 s, one on each
        // side of the reading at 40.5 s.
        QTest::newRow("16 s") << QByteArray("at 0 shutdown 16\n") << true;
        QTest::newRow("25 s") << QByteArray("at 0 shutdown 25\n") << true;
    }
    void computerShutDownTime() {
        QFETCH(QByteArray, step);
        QFETCH(bool, running);
        std::string error;
        SimOptions options;
        // The extra step is put before the ignition steps because times may not go back. The load
        // of 3 A gives a current that can be told from that of a computer already off.
        options.scenario = Scenario::parse(
            ("at 0 vin 12.6\nat 0 load 3.0\n" + step + "at 1 ignition on\nat 20 ignition off\n").toStdString(), "t",
            error);
        QVERIFY2(options.scenario, error.c_str());
        SimModule module(options);
        // Just before the hard-off timer runs out: the module is still waiting, and the output
        // current tells whether the computer is.
        module.advanceTo(40'500);
        QCOMPARE(module.live().state, int(kivo::Sequencer::kHardOffWait));
        QCOMPARE(module.live().ioutMa > 1000, running);
        // Past 40.7 s the timer has cut the output, so the module is idle without current even if
        // the computer was still shutting down.
        module.advanceTo(41'000);
        QCOMPARE(module.live().state, int(kivo::Sequencer::kIdle));
        QCOMPARE(module.live().ioutMa, 0);
    }

    // Each part loads a scenario, checks it and plays it on a new module. The check comes first
    // because an empty result would leave the module without a scenario to play.
    void shippedScenarios() {
        SimOptions options;
        options.scenario = shipped("cold-crank");
        QVERIFY(options.scenario);
        SimModule cold(options);
        Played seen = play(cold, 30);
        // The supply must fall low enough to be noticed, and the module must still be running at
        // the end, in the cold.
        QVERIFY(seen.states.contains(kivo::Sequencer::kLowVin));
        QCOMPARE(seen.last.state, int(kivo::Sequencer::kRunning));
        QVERIFY(seen.last.temperatureMilliC < 0);

        options.scenario = shipped("flat-battery");
        QVERIFY(options.scenario);
        SimModule flat(options);
        seen = play(flat, 200);
        // Running has to be seen as well, or a module that never started would pass with the same
        // final state and no output.
        QVERIFY(seen.states.contains(kivo::Sequencer::kRunning));
        QCOMPARE(seen.last.state, int(kivo::Sequencer::kLowVin));
        QCOMPARE(seen.last.voutMv, 0);

        options.scenario = shipped("over-temperature");
        QVERIFY(options.scenario);
        SimModule hot(options);
        seen = play(hot, 500);
        QVERIFY(seen.overTemperature);
        // Output at the end alone would prove little; together with the flag above it shows that
        // the module came back.
        QVERIFY(seen.last.voutMv > 0);  // back on once cooled down

        options.scenario = shipped("flaky-link");
        QVERIFY(options.scenario);
        SimModule flaky(options);
        seen = play(flaky, 20);
        QVERIFY(seen.unplugged);
        // The two faults are told apart: the module was unplugged at some time, and at another it
        // was plugged in but gave no reply.
        QVERIFY(seen.lostReply);
        QVERIFY(flaky.plugged());
        QCOMPARE(seen.last.state, int(kivo::Sequencer::kRunning));

        // This one is loaded but not played, so the check covers its syntax alone.
        QVERIFY(shipped("drive"));
    }
};

QTEST_GUILESS_MAIN(ScenarioTest)
#include "ScenarioTest.moc"
