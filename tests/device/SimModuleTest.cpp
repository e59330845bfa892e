// The simulated module as a model: one scripted drive through the state
// machine in each mode, with the timers and flags the status page labels
// promise, the endless default drive, and the power stage's physics; and the
// firmware's side of saving, with several programs at once.
#include "sim/SimModule.h"

#include "protocol/Protocol.h"

#include <QtTest>

#include <set>

using kivo::LiveBlock;
using kivo::Sequencer;
using kivo::SimModule;
using kivo::SimOptions;

namespace {

// Drives SimModule directly, without USB or a real clock: time moves only through advanceTo(), so
// a test can stop at an exact millisecond. The drive and computerDraw rows replay one scripted
// drive on a fresh module and inspect the LiveBlock at a chosen moment. The other live tests
// mostly use the steady option, under which only what the test changes can move. The protocol
// tests send request frames through handle() and check the reply payload, whose first byte is the
// status. These constants are bits of the live block's output flags, apart from kModePin, an input
// flag.
constexpr uint VinGood = 1u << 0;
constexpr uint IgnGood = 1u << 1;
constexpr uint MobAlive = 1u << 2;
constexpr uint IgnRised = 1u << 6;
constexpr uint IgnFalled = 1u << 7;
constexpr uint EnOut = 1u << 8;
constexpr uint Thump = 1u << 9;
constexpr uint NoPowerSwitch = 1u << 11;
// The same bit number as NoPowerSwitch, but read from inputFlags, not outputFlags.
constexpr uint kModePin = 1u << 11;
// Length of one round of the default drive; defaultDriveRepeats() samples one round and then looks
// 30 s into the next.
constexpr int kDriveCycleMs = 95'000;

namespace protocol = kivo::protocol;
using Bytes = std::vector<uint8_t>;

// The module's reply payload to one request.
Bytes ask(SimModule& module, uint8_t type, Bytes payload = {}) {
    // A missing reply becomes the single byte 0xEE, so callers compare a payload and do not have
    // to unpack an empty optional.
    const std::optional<kivo::Frame> reply = module.handle(kivo::Frame{type, std::move(payload)});
    return reply ? reply->payload : Bytes{0xee};
}

// Takes its bytes by value and appends the four of the number: an index byte in front gives a
// payload of five.
Bytes withInt(Bytes bytes, int32_t value) {
    protocol::putInt32(bytes, value);
    return bytes;
}

// A WriteParameter payload within a save of its own.
Bytes written(int index, int32_t value, uint8_t token) {
    // Six bytes in order: index, four bytes of value, token. Without the last byte the write would
    // go to the shared staged set.
    Bytes payload = withInt({uint8_t(index)}, value);
    payload.push_back(token);
    return payload;
}

// Reads a parameter back to see what a commit left in force. A good reply is the status byte and
// four bytes of value; another length gives -1, which no test here expects as a value.
int32_t stored(SimModule& module, int index) {
    const Bytes reply = ask(module, protocol::kReadParameter, {uint8_t(index)});
    return reply.size() == 5 ? protocol::getInt32(reply.data() + 1) : -1;
}

SimModule steadyModule() {
    SimOptions options;
    options.steady = true;
    return SimModule(options);
}

// Ignition on at 3 s and off at 20 s, the input dips below its threshold
// from 45 s to 46 s; the load draws 2 A.
LiveBlock scriptedDriveAt(bool dumb, int ms) {
    // A new module is run from time zero for each call, so the rows do not depend on each other or
    // on their order.
    SimOptions options;
    options.dumb = dumb;
    SimModule module(options);
    module.setSourceVoltage(13.0);
    module.setIgnition(false);
    module.setLoad(2.0);
    // Must stay sorted by time, because the loop stops at the first event later than the moment
    // asked for.
    const std::pair<int, void (*)(SimModule&)> events[] = {
        {3000, [](SimModule& m) { m.setIgnition(true); }},
        {20000, [](SimModule& m) { m.setIgnition(false); }},
        {45000, [](SimModule& m) { m.setSourceVoltage(5.0); }},
        {46000, [](SimModule& m) { m.setSourceVoltage(13.0); }},
    };
    for (const auto& [at, change] : events) {
        if (at > ms) break;
        // The clock is brought up to the event before the change, so the timers count from there.
        // For 4700 ms the module runs to 3000, gets its ignition, and then runs the remaining 1700
        // ms.
        module.advanceTo(at);
        change(module);
    }
    module.advanceTo(ms);
    return module.live();
}

void addDriveColumns() {
    QTest::addColumn<bool>("dumb");
    QTest::addColumn<int>("at");
    QTest::addColumn<int>("state");
    // All bits in flagsOn must be set and all in flagsOff clear; a bit named in neither is not
    // checked.
    QTest::addColumn<uint>("flagsOn");
    QTest::addColumn<uint>("flagsOff");
    // Index into the live block's timers; the value must lie from low to high, both included. Some
    // timers count milliseconds and others whole seconds.
    QTest::addColumn<int>("timer");
    QTest::addColumn<int>("low");
    QTest::addColumn<int>("high");
}

}  // namespace

class SimModuleTest : public QObject {
    Q_OBJECT

private slots:
    void drive_data() {
        addDriveColumns();
        // Automotive, default parameters: ignition debounce 200 ms, 2 s to the
        // output, 1000 ms to the start pulse of 500 ms, thump 3 s later;
        // 5 s from ignition off to the shut-down pulse, hard off 15 s later.
        QTest::newRow("auto init") << false << 500 << int(Sequencer::kInit) << 0u << EnOut << 1 << 490 << 500;
        // Timer 1 stands at 1000 although 2000 ms have passed: it stopped when the init state
        // ended.
        QTest::newRow("auto idle") << false << 2000 << int(Sequencer::kIdle) << (VinGood | NoPowerSwitch)
                                   << (EnOut | IgnGood) << 1 << 1000 << 1000;
        // 100 ms after the ignition came on, within the 200 ms debounce: timer 9 is counting and
        // IgnGood is still clear.
        QTest::newRow("auto ignition debounce") << false << 3100 << int(Sequencer::kIdle) << 0u << IgnGood << 9 << 80 << 100;
        // The ignition counts as good from 3200 ms, so 1.5 s have passed and timer 2 shows 1 whole
        // second.
        QTest::newRow("auto ignition wait") << false << 4700 << int(Sequencer::kIgnWait) << (IgnGood | IgnRised) << EnOut
                                            << 2 << 1 << 1;
        // The output came on at 3200 + 2000 = 5200 ms, so timer 0 is near 500 at 5700.
        QTest::newRow("auto output on") << false << 5700 << int(Sequencer::kOutOn) << EnOut << (IgnRised | MobAlive) << 0
                                        << 470 << 500;
        // The start pulse begins at 5200 + 1000 = 6200 ms, which puts timer 4 near 200.
        // NoPowerSwitch is clear while the pulse is held.
        QTest::newRow("auto start pulse") << false << 6400 << int(Sequencer::kMobOn) << EnOut << NoPowerSwitch << 4
                                          << 170 << 200;
        QTest::newRow("auto running") << false << 8000 << int(Sequencer::kRunning) << (EnOut | MobAlive | NoPowerSwitch)
                                      << Thump << 3 << 1 << 1;
        QTest::newRow("auto thump") << false << 10000 << int(Sequencer::kRunning) << (EnOut | Thump) << 0u << 3 << 3 << 3;
        // Ignition off at 20000 ms plus the debounce gives 20200, so 1.3 s show as 1 on timer 5.
        QTest::newRow("auto ignition off") << false << 21500 << int(Sequencer::kIgnOffWait)
                                           << (EnOut | IgnFalled | MobAlive) << (Thump | IgnGood) << 5 << 1 << 1;
        // The stop pulse starts 5 s after the debounced ignition off, at 25200 ms, and is 200 ms
        // old here.
        QTest::newRow("auto stop pulse") << false << 25400 << int(Sequencer::kMobOff) << EnOut << NoPowerSwitch << 4
                                         << 170 << 200;
        // MobAlive is already clear, although computerDraw_data() expects the full 2 A at this
        // same moment.
        QTest::newRow("auto hard-off wait") << false << 30000 << int(Sequencer::kHardOffWait) << EnOut << MobAlive << 6
                                            << 4 << 4;
        QTest::newRow("auto hard off") << false << 41000 << int(Sequencer::kIdle) << VinGood << (EnOut | IgnFalled) << 6
                                       << 15 << 15;
        // The input has been low for 300 ms: timer 8 is counting, but VinGood and the state have
        // not yet changed. The next row finds LOW_VIN at 900 ms.
        QTest::newRow("auto input dip counting") << false << 45300 << int(Sequencer::kIdle) << VinGood << 0u << 8 << 270
                                                 << 300;
        QTest::newRow("auto low input") << false << 45900 << int(Sequencer::kLowVin) << 0u << (VinGood | EnOut) << 8
                                        << 0 << 0;
        QTest::newRow("auto input back") << false << 47000 << int(Sequencer::kIdle) << VinGood << EnOut << 8 << 0 << 0;

        // Dumb: the output follows the input alone; the ignition only shows.
        QTest::newRow("dumb init") << true << 500 << int(Sequencer::kInit) << 0u << EnOut << 1 << 490 << 500;
        QTest::newRow("dumb on") << true << 2000 << int(Sequencer::kDumbOn) << (EnOut | VinGood) << (Thump | MobAlive)
                                 << 3 << 0 << 1;
        // The output follows the end of init at about 1 s, so the thump is on by 4.5 s. The rise
        // flag, set at 3200 ms, has not yet run its 2 s.
        QTest::newRow("dumb thump") << true << 4500 << int(Sequencer::kDumbOn)
                                    << (EnOut | Thump | IgnGood | IgnRised | NoPowerSwitch) << MobAlive << 3 << 3 << 3;
        // Edge flags clear after IGN_ON_DELAY and IGN_OFF_DELAY; the thump
        // goes off with the ignition and its timer stopped at THUMP_DELAY.
        QTest::newRow("dumb rise cleared") << true << 6000 << int(Sequencer::kDumbOn) << (EnOut | Thump | IgnGood)
                                           << IgnRised << 3 << 3 << 3;
        QTest::newRow("dumb ignition off") << true << 21000 << int(Sequencer::kDumbOn) << (EnOut | IgnFalled)
                                           << (IgnGood | Thump) << 3 << 3 << 3;
        // The fall flag is set at 20200 ms and cleared 5 s later, at 25200, so it is gone by
        // 26000.
        QTest::newRow("dumb fall cleared") << true << 26000 << int(Sequencer::kDumbOn) << EnOut << (IgnFalled | Thump)
                                           << 3 << 3 << 3;
        QTest::newRow("dumb low input") << true << 45900 << int(Sequencer::kLowVin) << 0u << (EnOut | Thump) << 3 << 0
                                        << 60;
        // Timer 3 stood at 3 before the dip and reads 0 here: after a low input the wait for the
        // thump starts over.
        QTest::newRow("dumb input back") << true << 47000 << int(Sequencer::kDumbOn) << (EnOut | VinGood) << Thump << 3
                                         << 0 << 0;
    }
    void drive() {
        QFETCH(bool, dumb);
        QFETCH(int, at);
        QFETCH(int, state);
        QFETCH(uint, flagsOn);
        QFETCH(uint, flagsOff);
        QFETCH(int, timer);
        QFETCH(int, low);
        QFETCH(int, high);
        const LiveBlock live = scriptedDriveAt(dumb, at);
        QCOMPARE(live.state, state);
        QCOMPARE(live.outputFlags & flagsOn, flagsOn);
        QCOMPARE(live.outputFlags & flagsOff, 0u);
        QVERIFY2(live.timers[timer] >= low && live.timers[timer] <= high, QByteArray::number(live.timers[timer]));
        // The mode reads 255 until init is over, then 0 for dumb and 1 for automotive. The mode
        // pin checked next shows the choice during init too.
        QCOMPARE(int(live.mode), state == Sequencer::kInit ? 255 : dumb ? 0 : 1);
        QCOMPARE(bool(live.inputFlags & kModePin), !dumb);
        // The measured voltages must agree with the flags in both directions, in each row of the
        // drive.
        QCOMPARE(live.voutMv > 0, bool(live.outputFlags & EnOut));
        QCOMPARE(live.vthumpMv > 0, bool(live.outputFlags & Thump));
    }

    // The computer draws its load only from the start pulse to the end of
    // its shut-down; in standby a little, without power nothing.
    void computerDraw_data() {
        QTest::addColumn<int>("at");
        QTest::addColumn<double>("amps");
        QTest::newRow("parked, output off") << 2000 << 0.0;
        QTest::newRow("output on, before the start pulse") << 5700 << 0.25;
        QTest::newRow("start pulse held") << 6400 << 0.25;
        QTest::newRow("running") << 8000 << 2.0;
        QTest::newRow("shutting down after the stop pulse") << 30000 << 2.0;
        // Still before the hard off, which the drive rows find done at 41 s, so the output is on
        // and the computer draws its standby current.
        QTest::newRow("shut down, standby") << 36000 << 0.25;
        QTest::newRow("hard off") << 41000 << 0.0;
    }
    void computerDraw() {
        QFETCH(int, at);
        QFETCH(double, amps);
        const LiveBlock live = scriptedDriveAt(false, at);
        QVERIFY2(qAbs(live.ioutMa / 1000.0 - amps) < 0.001, QByteArray::number(live.ioutMa));
    }

    // Two screenshots of a steady module match: nothing it reports moves.
    // An injected failure strikes the tenth parameter exchange of the
    // transfer it names; a program's reads while finding the module (Hello
    // to its first ReadLive) are no transfer. Lost: no reply; else refused.
    void transferFault_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("linkLost");
        // With the kind Any a write fails, since transferFault() runs its save before its load.
        QTest::addColumn<int>("failsOn");  // the exchange type that fails, 0 for none
        using kivo::TransferKind;
        const int read = kivo::protocol::kReadParameter;
        const int write = kivo::protocol::kWriteParameter;
        QTest::newRow("any, refused") << int(TransferKind::Any) << false << write;
        QTest::newRow("any, lost") << int(TransferKind::Any) << true << write;
        QTest::newRow("save, lost") << int(TransferKind::Save) << true << write;
        QTest::newRow("load, refused") << int(TransferKind::Load) << false << read;
    }
    void transferFault() {
        QFETCH(int, kind);
        QFETCH(bool, linkLost);
        QFETCH(int, failsOn);
        SimOptions options;
        options.steady = true;
        SimModule module(options);
        // Armed before the program says Hello, so the reads that find the module must neither set
        // the failure off nor count towards it.
        module.failNextTransfer({kivo::TransferKind(kind), linkLost});
        // The same Peer goes with each exchange, so the module sees one program going from finding
        // it to its transfers.
        SimModule::Peer peer;
        const auto exchange = [&](uint8_t type, std::vector<uint8_t> payload = {}) {
            return module.handle(kivo::Frame{type, std::move(payload)}, peer);
        };
        // Finding the module: every parameter read, twice over, no failure.
        QVERIFY(exchange(kivo::protocol::kHello));
        // More reads than the failure needs: if these were counted, it would strike inside this
        // loop.
        for (int i = 0; i < 2 * SimModule::kGoodExchangesBeforeFailure + 2; ++i) {
            const std::optional<kivo::Frame> reply = exchange(kivo::protocol::kReadParameter, {1});
            QVERIFY(reply && reply->payload[0] == kivo::protocol::kOk);
        }
        // The first ReadLive ends the finding phase; parameter exchanges from here on belong to a
        // transfer.
        QVERIFY(exchange(kivo::protocol::kReadLive));
        // A save's writes, then a load's reads: the named one fails at its tenth.
        int failedOn = 0;
        for (const uint8_t type : {kivo::protocol::kWriteParameter, kivo::protocol::kReadParameter}) {
            // Runs one exchange past the good ones, so the last pass is the one that may fail.
            for (int i = 0; i <= SimModule::kGoodExchangesBeforeFailure; ++i) {
                std::vector<uint8_t> payload{1};
                if (type == kivo::protocol::kWriteParameter) kivo::protocol::putInt32(payload, 12000);
                const std::optional<kivo::Frame> reply = exchange(type, payload);
                // No reply is tested first, so the status byte is read only when there is a
                // payload.
                const bool failed = !reply || reply->payload[0] != kivo::protocol::kOk;
                if (!failed) continue;
                // Still 0 only if nothing failed before: an armed failure strikes once, and the
                // transfer after it goes through whole.
                QCOMPARE(failedOn, 0);
                QCOMPARE(i, SimModule::kGoodExchangesBeforeFailure);
                QCOMPARE(!reply, linkLost);
                failedOn = type;
            }
        }
        QCOMPARE(failedOn, failsOn);
    }

    void steadyStaysStill() {
        SimOptions options;
        options.steady = true;
        SimModule module(options);
        module.advanceTo(1000);
        // Comparing the encoded bytes covers each field the block sends, with no list of fields to
        // keep up to date.
        const std::vector<uint8_t> before = module.live().encode();
        module.advanceTo(120'000);
        QCOMPARE(module.live().encode(), before);
    }

    void debugRatioByte() {
        SimOptions options;
        options.steady = true;
        const LiveBlock live = SimModule(options).live();
        // The ratio of output to input voltage in 128ths, cut down to a whole number: 12000 mV
        // from 13800 mV gives 111.3, so 111.
        QCOMPARE(int(live.debug[2]), int(double(live.voutMv) / live.vinMv * 128.0));
    }

    void defaultDriveRepeats() {
        SimModule module(SimOptions{});
        std::set<int> states;
        int lowestInputMv = 100'000;
        double steepestDegrees = 0.0;
        int lastMilliC = module.live().temperatureMilliC;
        for (int ms = 0; ms < kDriveCycleMs; ms += 100) {
            module.advanceTo(ms);
            states.insert(module.live().state);
            // The first 3 s are left out, so a low reading at power-up cannot pass for the crank
            // dip.
            if (ms > 3000) lowestInputMv = std::min(lowestInputMv, module.live().vinMv);
            steepestDegrees = std::max(steepestDegrees, qAbs(module.live().temperatureMilliC - lastMilliC) / 1000.0);
            lastMilliC = module.live().temperatureMilliC;
        }
        // The sets must match exactly, so LOW_VIN may not appear: the crank dip goes below 8000 mV
        // without shutting the module down.
        const std::set<int> sequence{Sequencer::kInit,    Sequencer::kIdle,       Sequencer::kIgnWait,
                                     Sequencer::kOutOn,   Sequencer::kMobOn,      Sequencer::kRunning,
                                     Sequencer::kIgnOffWait, Sequencer::kMobOff, Sequencer::kHardOffWait};
        QCOMPARE(states, sequence);
        QVERIFY(lowestInputMv < 8000);  // the crank dip
        // The limit applies to one step of 100 ms, so 0.2 degrees means 2 degrees per second.
        QVERIFY2(steepestDegrees < 0.2, QByteArray::number(steepestDegrees));  // the temperature follows smoothly
        QCOMPARE(module.live().state, int(Sequencer::kIdle));
        // 30 s into the second round the module must be running again, which shows that the drive
        // starts over.
        module.advanceTo(kDriveCycleMs + 30'000);
        QCOMPARE(module.live().state, int(Sequencer::kRunning));
    }

    void powerStage_data() {
        QTest::addColumn<double>("load");
        QTest::addColumn<double>("iout");
        QTest::addColumn<double>("vout");
        QTest::addColumn<bool>("protectionOk");
        QTest::newRow("light load") << 0.5 << 0.5 << 12.0 << true;
        QTest::newRow("usual load") << 4.0 << 4.0 << 11.98 << true;
        QTest::newRow("at the limit") << 10.8 << 10.8 << 11.96 << true;
        // The load acts as a resistance: 21.6 A at 12 V is 0.556 ohm, and the limit of 10.8 A
        // through it leaves 6.0 V.
        QTest::newRow("over the limit") << 21.6 << 10.8 << 6.0 << false;
    }
    void powerStage() {
        QFETCH(double, load);
        QFETCH(double, iout);
        QFETCH(double, vout);
        QFETCH(bool, protectionOk);
        SimOptions options;
        options.steady = true;
        options.loadAmps = load;
        const LiveBlock live = SimModule(options).live();
        QVERIFY(qAbs(live.ioutMa / 1000.0 - iout) < 0.002);
        QVERIFY2(qAbs(live.voutMv / 1000.0 - vout) < 0.03, QByteArray::number(live.voutMv));
        QCOMPARE(bool(live.inputFlags & 1u), protectionOk);
        // Millivolts times milliamps are microwatts; dividing by 1000 gives milliwatts, the unit
        // of poutMw. The upper bound makes sure that the stage has losses.
        const double efficiency = double(live.poutMw) / (double(live.vinMv) * live.iinMa / 1000.0);
        QVERIFY2(efficiency > 0.5 && efficiency < 0.99, QByteArray::number(efficiency));
    }

    void temperatureFollowsLosses() {
        SimOptions options;
        options.steady = true;
        options.loadAmps = 1.0;
        SimModule module(options);
        const int cool = module.live().temperatureMilliC;
        module.setLoad(9.0);
        // Times are absolute. After 20 s at 9 A the module must still be warming, since the
        // reading at 300 s has to be higher.
        module.advanceTo(20'000);
        const int warming = module.live().temperatureMilliC;
        module.advanceTo(300'000);
        const int hot = module.live().temperatureMilliC;
        QVERIFY(cool > 25'000);
        QVERIFY(warming > cool && hot > warming);
        module.setLoad(1.0);
        module.advanceTo(600'000);
        // 300 s after the load fell back, the temperature must be within 0.2 degrees of where it
        // began.
        QVERIFY(qAbs(module.live().temperatureMilliC - cool) < 200);
    }

    // A set whose VIN_OFF is not below VIN_ON makes the module flip between
    // LOW_VIN and IGN_WAIT: its commit is refused with the pair named, over
    // a save of its own (token) and over the shared staged set alike.
    void contradictingSetRefused_data() {
        QTest::addColumn<bool>("token");
        QTest::addColumn<int>("vinOn");
        QTest::addColumn<int>("vinOff");
        QTest::addColumn<bool>("refused");
        QTest::newRow("off above on") << true << 10500 << 20000 << true;
        QTest::newRow("off equal to on") << true << 12000 << 12000 << true;
        // One millivolt below is enough; the row before shows that equal values are not.
        QTest::newRow("off just below on") << true << 12000 << 11999 << false;
        QTest::newRow("shared set, off above on") << false << 10500 << 20000 << true;
        // VIN_OFF at 20000 is above the stored VIN_ON of 10500, yet it is accepted, because the
        // commit compares the staged pair.
        QTest::newRow("shared set, both raised") << false << 25000 << 20000 << false;
    }
    void contradictingSetRefused() {
        QFETCH(bool, token);
        QFETCH(int, vinOn);
        QFETCH(int, vinOff);
        QFETCH(bool, refused);
        SimModule module = steadyModule();
        // Stays empty for the shared set and holds the token for a save of its own, so the same
        // code builds both kinds of payload.
        Bytes suffix;
        if (token) {
            const Bytes begun = ask(module, protocol::kBeginSave);
            QCOMPARE(begun.size(), std::size_t(2));
            QCOMPARE(begun[0], uint8_t(protocol::kOk));
            suffix = {begun[1]};
        }
        auto write = [&](int index, int32_t value) {
            Bytes payload = withInt({uint8_t(index)}, value);
            payload.insert(payload.end(), suffix.begin(), suffix.end());
            return ask(module, protocol::kWriteParameter, payload);
        };
        // Each write is accepted on its own, even when the two contradict each other; only the
        // commit judges the pair.
        QCOMPARE(write(kivo::kVinOn, vinOn), Bytes{protocol::kOk});
        QCOMPARE(write(kivo::kVinOff, vinOff), Bytes{protocol::kOk});
        const Bytes committed = ask(module, protocol::kCommitParameters, suffix);
        if (refused) {
            // The refusal carries the two parameter indexes behind the status, VIN_OFF first. The
            // reads that follow must find the defaults, so nothing of the set went in.
            QCOMPARE(committed, (Bytes{protocol::kRefused, uint8_t(kivo::kVinOff), uint8_t(kivo::kVinOn)}));
            QCOMPARE(stored(module, kivo::kVinOff), 6500);
            QCOMPARE(stored(module, kivo::kVinOn), 10500);
        } else {
            // Only the status is compared, since a successful commit also returns the new
            // revision.
            QCOMPARE(committed.front(), uint8_t(protocol::kOk));
            QCOMPARE(stored(module, kivo::kVinOff), vinOff);
        }
    }

    // Two programs save at once, each from the revision it read: the first
    // commit wins, the second is told the set changed meanwhile instead of
    // reverting the first; named again with the new revision it goes in.
    void saveNamesTheRevisionItIsBasedOn() {
        SimModule module = steadyModule();
        const Bytes read = ask(module, protocol::kReadRevision);
        QCOMPARE(read.size(), std::size_t(5));
        // Drops the status byte; the four bytes left are sent back unchanged in BeginSave.
        const Bytes revision(read.begin() + 1, read.end());
        const Bytes first = ask(module, protocol::kBeginSave, revision);
        const Bytes second = ask(module, protocol::kBeginSave, revision);
        QCOMPARE(first.size(), std::size_t(2));
        QCOMPARE(second.size(), std::size_t(2));
        // Both saves are open at once, and the tokens keep their staged writes apart.
        QVERIFY(first[1] != second[1]);
        QCOMPARE(ask(module, protocol::kWriteParameter, written(kivo::kVoutSet, 13700, first[1])),
                 Bytes{protocol::kOk});
        // The second program changes a different parameter, so its later refusal rests on the
        // revision and not on a clash over one value.
        QCOMPARE(ask(module, protocol::kWriteParameter, written(kivo::kTempLimit, 85, second[1])),
                 Bytes{protocol::kOk});
        const Bytes won = ask(module, protocol::kCommitParameters, {first[1]});
        QCOMPARE(won.size(), std::size_t(5));
        QCOMPARE(ask(module, protocol::kCommitParameters, {second[1]}), Bytes{protocol::kChanged});
        QCOMPARE(stored(module, kivo::kVoutSet), 13700);
        QCOMPARE(stored(module, kivo::kTempLimit), 95);

        // The old revision is now turned down at the start of a save, before anything is written.
        QCOMPARE(ask(module, protocol::kBeginSave, revision), Bytes{protocol::kChanged});
        // The winning commit's reply already holds the new revision, so no further ReadRevision is
        // needed.
        const Bytes again = ask(module, protocol::kBeginSave, Bytes(won.begin() + 1, won.end()));
        QCOMPARE(again.front(), uint8_t(protocol::kOk));
        QCOMPARE(ask(module, protocol::kWriteParameter, written(kivo::kTempLimit, 85, again[1])),
                 Bytes{protocol::kOk});
        QCOMPARE(ask(module, protocol::kCommitParameters, {again[1]}).front(), uint8_t(protocol::kOk));
        // Both changes are in force, the first not undone by the second.
        QCOMPARE(stored(module, kivo::kVoutSet), 13700);
        QCOMPARE(stored(module, kivo::kTempLimit), 85);
    }

    // A restart would cut another program's save short: refused as busy
    // while the save is staged, taken once it is committed or left alone.
    void restartWaitsForAStagedSave() {
        SimModule module = steadyModule();
        const Bytes begun = ask(module, protocol::kBeginSave);
        QCOMPARE(ask(module, protocol::kRestart, {0}), Bytes{protocol::kBusy});
        // Nothing was written in this save, yet its commit succeeds and ends the wait.
        QCOMPARE(ask(module, protocol::kCommitParameters, {begun[1]}).front(), uint8_t(protocol::kOk));
        QCOMPARE(ask(module, protocol::kRestart, {0}), Bytes{protocol::kOk});
        QVERIFY(module.restarting());

        // A second module is needed because the first is already restarting.
        SimModule abandoned = steadyModule();
        QCOMPARE(ask(abandoned, protocol::kBeginSave).front(), uint8_t(protocol::kOk));
        // The save began at time zero, so this is exactly the idle limit, and by then it must no
        // longer block a restart.
        abandoned.advanceTo(SimModule::kSaveIdleMs);
        QCOMPARE(ask(abandoned, protocol::kRestart, {0}), Bytes{protocol::kOk});
    }
};

QTEST_GUILESS_MAIN(SimModuleTest)
#include "SimModuleTest.moc"
