// Checks the parts of the fake whose behaviour later tests lean on without
// seeing it: polled queues and the playing of transfer scripts.
#include "FakeKivo.h"
#include "kivo/kivolib.h"

#include <QTest>

#include <vector>

using kivotest::fake;
using kivotest::TransferKind;
using Bytes = std::vector<unsigned char>;

namespace {

// What one polling loop collected: the state read at each running poll, and the state read after
// the loop ended.
struct TransferSeen {
    Bytes progress;
    unsigned char finalState;
};

// Starts a transfer and polls it the way the programs' transfer loops do.
TransferSeen runTransfer(TransferKind kind)
{
    const bool load = kind == TransferKind::Load;
    if (load)
        startKIVOLoadingSettings(false, 0);
    else
        startKIVOSaveSettings(false);
    const unsigned char running = load ? KIVO_LOADING : KIVO_SAVING;
    auto state = load ? getKIVOLoadingSettingsState : getKIVOSaveSettingsState;
    TransferSeen seen;
    // One state read for each running poll keeps the two queues in step. The poll that ends the
    // loop already takes the connection's steady value.
    while (isKIVOConnected() == running)
        seen.progress.push_back(state());
    seen.finalState = state();
    return seen;
}

} // namespace

class FakeKivoTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and each data row, so no queue, script or log
    // entry carries over.
    void init() { fake().reset(); }

    void polledByteHandsOutQueueThenSteady()
    {
        fake().connection.script({3, 3, 3}, 1);
        // Values in a braced list are evaluated from left to right, so the five reads happen in
        // the order written.
        const Bytes seen{isKIVOConnected(), isKIVOConnected(), isKIVOConnected(), isKIVOConnected(),
                         isKIVOConnected()};
        QCOMPARE(seen, (Bytes{3, 3, 3, 1, 1}));
        QCOMPARE(fake().connection.pending(), std::size_t{0});
    }

    void polledByteSetDropsQueue()
    {
        fake().connection.script({2, 2}, 1);
        // Replaces the steady value while two queued reads are still waiting; neither may show up
        // afterwards.
        fake().connection.set(4);
        QCOMPARE(isKIVOConnected(), (unsigned char)4);
        QCOMPARE(fake().connection.pending(), std::size_t{0});
    }

    void transferPlaysScriptInStep_data()
    {
        QTest::addColumn<bool>("load");
        QTest::addColumn<Bytes>("progress");
        QTest::addColumn<int>("finalState");
        QTest::addColumn<int>("prior");

        QTest::newRow("load with progress") << true << Bytes{10, 50, 90} << 100 << 1;
        QTest::newRow("save failing") << false << Bytes{10, 50, 90} << 255 << 1;
        // Without progress values no running state is queued, so the loop body never runs and the
        // first state read gives 100.
        QTest::newRow("finished before start returns") << false << Bytes{} << 100 << 1;
        // The connection was 0 before the start, so it must read 0 again afterwards, not 1.
        QTest::newRow("prior state comes back") << true << Bytes{5} << 101 << 0;
    }

    void transferPlaysScriptInStep()
    {
        QFETCH(bool, load);
        QFETCH(Bytes, progress);
        QFETCH(int, finalState);
        QFETCH(int, prior);
        const TransferKind kind = load ? TransferKind::Load : TransferKind::Save;
        // Must precede the start, which takes the connection's steady value at that moment as the
        // one to return to.
        fake().connection.set(static_cast<unsigned char>(prior));
        fake().scriptTransfer(kind, progress, static_cast<unsigned char>(finalState));

        const TransferSeen seen = runTransfer(kind);

        QCOMPARE(seen.progress, progress);
        QCOMPARE(int(seen.finalState), finalState);
        QCOMPARE(int(isKIVOConnected()), prior);
        // One poll for each progress value, one that ends the loop and one in the check above:
        // {10, 50, 90} makes 3 + 2 = 5.
        QCOMPARE(fake().calls.count("isKIVOConnected"), int(progress.size()) + 2);
    }

    void scriptPlaysAgainOnEachStart()
    {
        fake().connection.set(KIVO_CONNECTED);
        fake().scriptTransfer(TransferKind::Load, {20, 60}, KIVO_TRANSFER_OK);

        runTransfer(TransferKind::Load);
        // The first run emptied both queues, so these values can only come from the script being
        // played again.
        const TransferSeen second = runTransfer(TransferKind::Load);

        QCOMPARE(second.progress, (Bytes{20, 60}));
        QCOMPARE(int(second.finalState), KIVO_TRANSFER_OK);
    }

    void startWithoutScriptChangesNothing()
    {
        fake().connection.script({KIVO_SAVING}, KIVO_CONNECTED);
        fake().saveState.set(7);
        // Arms the other kind only, which shows that a save start does not play a load script.
        fake().scriptTransfer(TransferKind::Load, {10}, KIVO_TRANSFER_OK);

        startKIVOSaveSettings(true);

        QCOMPARE(int(isKIVOConnected()), int(KIVO_SAVING));
        QCOMPARE(int(isKIVOConnected()), int(KIVO_CONNECTED));
        QCOMPARE(int(getKIVOSaveSettingsState()), 7);
        QCOMPARE(int(getKIVOLoadingSettingsState()), 0);
    }

    void callsAfterCloseCountUntilNextOpen()
    {
        kivoOpenDeviceHandler(400);
        isKIVOConnected();
        kivoCloseDeviceHandler();
        getKIVOMode();
        kivoCloseDeviceHandler();
        kivoOpenDeviceHandler(400);
        getKIVOMode();

        // The two are getKIVOMode() after the first close and the second close itself; the last
        // getKIVOMode() follows an open.
        QCOMPARE(fake().calls.callsAfterClose(), 2);
    }
};

// Runs without an application object, which these tests do not need.
QTEST_APPLESS_MAIN(FakeKivoTest)
#include "FakeKivoTest.moc"
