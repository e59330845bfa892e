// The settings page's transfers against the fake library: the state box
// in every direction, the progress bar while a transfer runs, the sync
// button's reload command and the two confirmed restarts.
#include "PageFixture.h"
#include "RealMessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

using kivotest::fake;
using kivotest::TransferKind;
using namespace pagetest;

namespace {

// The cast gives null if the control is not backed by a QProgressBar.
QProgressBar* progressBar(CPanelSettings& page) { return qobject_cast<QProgressBar*>(page.m_progress.Widget()); }

// Positions the bar takes, and the state text at each, while `run` runs;
// and the positions it was painted with.
class ProgressWatch : public QObject {
public:
    // Records only from its construction on, so a test sets the bar's starting position first. The
    // page must outlive the watch, which keeps a reference to it.
    explicit ProgressWatch(CPanelSettings& page) : m_page(page)
    {
        QObject::connect(progressBar(page), &QProgressBar::valueChanged, this, [this](int value) {
            // Runs inside the change of value, so the text noted next is the one on screen at that
            // moment and not the one set afterwards.
            positions << value;
            texts << Text(m_page, IDC_STATIC_STATE);
        });
        progressBar(page)->installEventFilter(this);
    }
    QList<int> positions;
    // Runs parallel to positions: entry i is the text seen when the bar took position i of that
    // list.
    QStringList texts;
    // Kept apart from positions because a new value only requests a repaint. If the transfer does
    // not let the bar paint, the value changes but the user sees nothing.
    QList<int> painted;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted << static_cast<QProgressBar*>(watched)->value();
        // False passes the event on, so the bar still paints itself.
        return false;
    }

private:
    CPanelSettings& m_page;
};

} // namespace

// Each test scripts the progress values and the final state on the fake library, starts a transfer
// or a restart, and checks the page straight afterwards. That works because the transfer calls
// return only once the transfer has ended, with no event processing needed in between.
class TransferTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { ScriptedAnswers::Enable(); }
    void init()
    {
        ResetDevice();
        SetParameters({0, 1});
    }

    void stateBoxTellsTheOutcome_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<std::vector<unsigned char>>("progress");
        QTest::addColumn<int>("finalState");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("position");
        using Bytes = std::vector<unsigned char>;
        QTest::newRow("module to PC, success") << "load pc" << Bytes{10, 50} << 100
                                               << "startKIVOLoadingSettings(0,0)" << "SYNC SUCCESS (Kivo ===> PC)"
                                               << 100;
        // With no progress value the first state read is already the final one. The page must
        // still show the outcome and a full bar.
        QTest::newRow("module to PC, done before start returns")
            << "load pc" << Bytes{} << 100 << "startKIVOLoadingSettings(0,0)" << "SYNC SUCCESS (Kivo ===> PC)" << 100;
        // A failed load names no code, while a failed save does.
        QTest::newRow("module to PC, failure") << "load pc" << Bytes{10} << 101 << "startKIVOLoadingSettings(0,0)"
                                               << "SYNC ERROR (Kivo ===> PC)" << 0;
        QTest::newRow("module to file, success") << "button 1044" << Bytes{20} << 100
                                                 << "startKIVOLoadingSettings(1,0)"
                                                 << "SYNC SUCCESS (Kivo ===> File)" << 100;
        QTest::newRow("module to file, failure") << "button 1044" << Bytes{20} << 105
                                                 << "startKIVOLoadingSettings(1,0)" << "SYNC ERROR (Kivo ===> File)"
                                                 << 0;
        QTest::newRow("PC to module, success") << "button 1041" << Bytes{30, 60} << 100 << "startKIVOSaveSettings(0)"
                                               << "SYNC SUCCESS (PC ===> Kivo)" << 100;
        // The code is written in hexadecimal without padding: 255 appears as ff, and 7 further
        // down as plain 7.
        QTest::newRow("PC to module, failure 255") << "button 1041" << Bytes{30} << 255 << "startKIVOSaveSettings(0)"
                                                   << "SYNC ERROR ff (PC ===> Kivo)" << 0;
        QTest::newRow("file to module, success") << "button 1045" << Bytes{40} << 100 << "startKIVOSaveSettings(1)"
                                                 << "SYNC SUCCESS (File ===> Kivo)" << 100;
        QTest::newRow("file to module, failure 7") << "button 1045" << Bytes{} << 7 << "startKIVOSaveSettings(1)"
                                                   << "SYNC ERROR 7 (File ===> Kivo)" << 0;
    }
    void stateBoxTellsTheOutcome()
    {
        QFETCH(QString, how);
        QFETCH(std::vector<unsigned char>, progress);
        QFETCH(int, finalState);
        QFETCH(QString, start);
        QFETCH(QString, text);
        QFETCH(int, position);
        auto page = MakePage();
        QCOMPARE(Text(*page, IDC_STATIC_STATE), QString("---"));
        // 37 is neither 0 nor 100, so either end position must have been set by the transfer.
        page->m_progress.SetPos(37);
        EditRow(*page, 1, "7");
        QVERIFY(page->m_staticMarker.IsWindowVisible());
        // Changes the module's value after the edit. The table can show "reloaded" only if it was
        // filled again, not if the "7" was merely left or removed.
        fake().parameters[1].value = "reloaded";
        // The direction is taken from the expected start call, so the script cannot disagree with
        // the column it is checked against.
        const TransferKind kind = start.contains("Loading") ? TransferKind::Load : TransferKind::Save;
        fake().scriptTransfer(kind, progress, static_cast<unsigned char>(finalState));

        // The plain load to the PC is called directly. The other cases name a control id, and
        // "button 1044" clicks control 1044.
        if (how == "load pc")
            page->LoadFromKivo(false);
        else
            Click(*page, how.section(' ', 1).toInt());

        QCOMPARE(fake().calls.count(start.toStdString()), 1);
        QCOMPARE(Text(*page, IDC_STATIC_STATE), text);
        QCOMPARE(page->m_progress.GetPos(), position);
        // A wait cursor left on the stack would stay for the whole program, so none may remain,
        // after a failure either.
        QVERIFY(!QApplication::overrideCursor());
        // Every transfer ends with the table refilled and the edits forgotten.
        QCOMPARE(Rows(*page), (QStringList{"0:P0,V0,U0", "1:P1,reloaded,U1"}));
        QVERIFY(!page->m_staticMarker.IsWindowVisible());
        QVERIFY(!AsksBeforeDiscarding(*page));
    }

    // A sync that another program's save overtook (0x6d) fails as any save
    // does, but the user's edits stay unsynchronised: marker and all. A set
    // the module refused as contradicting names its pair in the description
    // box, since the state text is fixed.
    void failedSyncTellsWhatToDoNext_data()
    {
        QTest::addColumn<int>("finalState");
        QTest::addColumn<bool>("pair");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("unsynced");
        QTest::addColumn<QString>("description");
        // The only failure here that keeps the edits. The other codes forget them, as a successful
        // sync does.
        QTest::newRow("changed meanwhile") << int(KIVO_ERR_CHANGED) << false << "SYNC ERROR 6d (PC ===> Kivo)" << true
                                           << "";
        // An empty description means that the box must stay as it was before the sync.
        QTest::newRow("busy") << int(KIVO_ERR_BUSY) << false << "SYNC ERROR 6b (PC ===> Kivo)" << false << "";
        // The pair is given to the fake as indices 1 and 0, and the page turns them into the names
        // P1 and P0.
        QTest::newRow("refused pair") << int(KIVO_ERR_MODULE_REFUSED) << true << "SYNC ERROR 6a (PC ===> Kivo)"
                                      << false << "Kivo refused the parameter set: P1 must be below P0.";
        QTest::newRow("refused value") << int(KIVO_ERR_MODULE_REFUSED) << false << "SYNC ERROR 6a (PC ===> Kivo)"
                                       << false << "";
    }
    void failedSyncTellsWhatToDoNext()
    {
        QFETCH(int, finalState);
        QFETCH(bool, pair);
        QFETCH(QString, text);
        QFETCH(bool, unsynced);
        QFETCH(QString, description);
        auto page = MakePage();
        EditRow(*page, 1, "7");
        // Taken after the edit, because selecting the row has filled the box already.
        const QString described = Text(*page, IDC_EDIT_DESCRIPTION);
        if (pair)
            fake().refusedPair = std::pair{1, 0};
        fake().scriptTransfer(TransferKind::Save, {30}, static_cast<unsigned char>(finalState));

        Click(*page, IDC_BTN_SYNC);

        QCOMPARE(Text(*page, IDC_STATIC_STATE), text);
        QCOMPARE(page->m_bUnsynced, unsynced);
        QCOMPARE(page->m_staticMarker.IsWindowVisible(), unsynced);
        // The flag, the marker and the question are checked one by one, since they must not drift
        // apart.
        QCOMPARE(AsksBeforeDiscarding(*page), unsynced);
        QCOMPARE(Text(*page, IDC_EDIT_DESCRIPTION), description.isEmpty() ? described : description);
    }

    // The bar follows the state byte while the transfer runs, under the
    // running text, and is painted at each step, not only at the end.
    void progressFollowsTheState_data()
    {
        QTest::addColumn<bool>("load");
        QTest::addColumn<QString>("running");
        QTest::newRow("load") << true << "SYNC IN PROGRESS (Kivo ===> PC)";
        QTest::newRow("save") << false << "SYNC IN PROGRESS (PC ===> Kivo)";
    }
    void progressFollowsTheState()
    {
        QFETCH(bool, load);
        QFETCH(QString, running);
        auto page = MakePage();
        // The bar announces a value only when it changes. Starting at 100 makes the first state,
        // 0, a change that is recorded.
        page->m_progress.SetPos(100);
        fake().scriptTransfer(load ? TransferKind::Load : TransferKind::Save, {0, 25, 50, 75}, 100);
        // Created after the starting position is set, so that this 100 does not appear among the
        // recorded positions.
        ProgressWatch watch(*page);
        if (load)
            page->LoadFromKivo(false);
        else
            page->SaveToKivo(false);

        QCOMPARE(watch.positions, (QList<int>{0, 25, 50, 75, 100}));
        // Only the four running steps are compared. By the time the bar reaches 100 the text may
        // already tell the outcome.
        QCOMPARE(watch.texts.mid(0, 4), QStringList(4, running));
        for (int step : {25, 50, 75})
            QVERIFY2(watch.painted.contains(step), qPrintable(QString("position %1 never painted").arg(step)));
    }

    void syncSendsTheReloadCommand_data()
    {
        QTest::addColumn<bool>("reload");
        QTest::addColumn<int>("finalState");
        QTest::addColumn<int>("commands");
        QTest::newRow("reload checked, save succeeded") << true << 100 << 1;
        // The command does not depend on the outcome: a save that failed is followed by it too.
        QTest::newRow("reload checked, save failed") << true << 106 << 1;
        QTest::newRow("reload unchecked") << false << 100 << 0;
    }
    void syncSendsTheReloadCommand()
    {
        QFETCH(bool, reload);
        QFETCH(int, finalState);
        QFETCH(int, commands);
        auto page = MakePage();
        // The box starts out checked, so the click below unchecks it.
        QCOMPARE(page->m_checkReload.GetCheck(), BST_CHECKED);
        if (!reload)
            Click(*page, IDC_CHK_RELOAD);
        fake().scriptTransfer(TransferKind::Save, {50}, static_cast<unsigned char>(finalState));
        Click(*page, IDC_BTN_SYNC);

        QCOMPARE(fake().calls.count("setKIVOCommand1Byte(3,170)"), commands);
        // The command must follow the last reading of the save state, so it cannot reach the
        // module in the middle of a save. Without a command there is no position to compare.
        if (commands > 0)
            QVERIFY(fake().calls.first("setKIVOCommand1Byte") > fake().calls.last("getKIVOSaveSettingsState"));
    }

    void restartsAskFirst_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("restart");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("restarts");
        const QString normal = "Are you sure you want to restart device and load parameters?";
        // The scripted box records the text as it was passed, with \r\n. The real box further down
        // shows the same question with \n alone.
        const QString bootloader =
            "Are you sure you want to restart device in bootloader mode?\r\nAll unsynced parameters will be lost!";
        QTest::newRow("restart, OK") << IDC_BTN_RESTART << normal << "restartKIVO" << IDOK << 1;
        QTest::newRow("restart, Cancel") << IDC_BTN_RESTART << normal << "restartKIVO" << IDCANCEL << 0;
        // An answer of 0 scripts nothing, so the default button decides, and that one must not
        // restart the device.
        QTest::newRow("restart, Enter takes the default") << IDC_BTN_RESTART << normal << "restartKIVO" << 0 << 0;
        QTest::newRow("bootloader, OK") << IDC_BTN_BOOTLOADER << bootloader << "restartKIVOInBootloaderMode" << IDOK
                                        << 1;
        QTest::newRow("bootloader, Cancel")
            << IDC_BTN_BOOTLOADER << bootloader << "restartKIVOInBootloaderMode" << IDCANCEL << 0;
        QTest::newRow("bootloader, Enter takes the default")
            << IDC_BTN_BOOTLOADER << bootloader << "restartKIVOInBootloaderMode" << 0 << 0;
    }
    void restartsAskFirst()
    {
        QFETCH(int, button);
        QFETCH(QString, question);
        QFETCH(QString, restart);
        QFETCH(int, answer);
        QFETCH(int, restarts);
        auto page = MakePage();
        // No scripted answer: the box takes its default button.
        if (answer != 0)
            ScriptedAnswers::PushMessageBoxAnswer(answer);
        Click(*page, button);

        QCOMPARE(ScriptedAnswers::MessageBoxes().size(), size_t(1));
        const auto& box = ScriptedAnswers::MessageBoxes()[0];
        QCOMPARE(QString::fromStdString(box.text), question);
        // The low four bits give the set of buttons, here OK and Cancel. The second of them is
        // Cancel, and the next check makes it the default.
        QCOMPARE(box.type & 0xF, UINT(MB_OKCANCEL));
        QVERIFY(box.type & MB_DEFBUTTON2);
        // Calls are recorded with their argument list. The added brackets make the match exact, as
        // one restart name is the beginning of the other.
        QCOMPARE(fake().calls.count(restart.toStdString() + "()"), restarts);
        // A restart is not a transfer and leaves the state box alone, whichever answer was given.
        QCOMPARE(Text(*page, IDC_STATIC_STATE), QString("---"));
    }

    // The real box, worked as a user does: a key goes to the button that has
    // the focus, a click to the button.
    void realRestartBoxesAnswerKeysAndClicks_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("restart");
        QTest::addColumn<QString>("input");
        QTest::addColumn<int>("restarts");
        const QString normal = "Are you sure you want to restart device and load parameters?";
        const QString bootloader =
            "Are you sure you want to restart device in bootloader mode?\nAll unsynced parameters will be lost!";
        const QString restartCall = "restartKIVO";
        const QString bootloaderCall = "restartKIVOInBootloaderMode";
        // Enter gives no restart because the focus starts on Cancel. Only a deliberate click on OK
        // goes through.
        QTest::newRow("restart, Enter") << IDC_BTN_RESTART << normal << restartCall << "Enter" << 0;
        QTest::newRow("restart, Escape") << IDC_BTN_RESTART << normal << restartCall << "Escape" << 0;
        QTest::newRow("restart, OK clicked") << IDC_BTN_RESTART << normal << restartCall << "OK" << 1;
        QTest::newRow("bootloader, Enter") << IDC_BTN_BOOTLOADER << bootloader << bootloaderCall << "Enter" << 0;
        QTest::newRow("bootloader, Escape") << IDC_BTN_BOOTLOADER << bootloader << bootloaderCall << "Escape" << 0;
        QTest::newRow("bootloader, OK clicked") << IDC_BTN_BOOTLOADER << bootloader << bootloaderCall << "OK" << 1;
    }
    void realRestartBoxesAnswerKeysAndClicks()
    {
        QFETCH(int, button);
        QFETCH(QString, question);
        QFETCH(QString, restart);
        QFETCH(QString, input);
        QFETCH(int, restarts);
        auto page = MakePage();

        QString shown;
        bool ignored = false;
        // The first function opens the box and the second works it while it is open. The results
        // go into locals captured by reference and are compared after the box has closed.
        kivotest::withRealMessageBox([&] { Click(*page, button); }, [&](QMessageBox& box) {
            shown = box.text();
            // OK is clicked by its button, while the keys go to whichever widget has the focus, so
            // Enter tests which button that is.
            if (input == "OK")
                QTest::mouseClick(box.button(QMessageBox::Ok), Qt::LeftButton);
            else
                QTest::keyClick(box.focusWidget() ? box.focusWidget() : &box,
                                input == "Enter" ? Qt::Key_Return : Qt::Key_Escape);
            // A box that ignored the input is closed, so the test fails instead of waiting.
            ignored = box.isVisible();
            // Cancel is used for this, so that closing the box by force does not start a restart
            // and blur the result.
            if (ignored)
                box.done(QMessageBox::Cancel);
        });

        QCOMPARE(shown, question);
        // Checked before the number of restarts, because a box closed by force also gives 0 and
        // would pass for a proper Cancel.
        QVERIFY2(!ignored, "the box stayed open");
        QCOMPARE(fake().calls.count(restart.toStdString() + "()"), restarts);
    }
};

QTEST_MAIN(TransferTest)
#include "TransferTest.moc"
