// The settings page's parameter table: rows, description, the editor it
// opens, the unsynced marker, and the reload on entering the page.
#include "PageFixture.h"

#include "shell/KIVODlg.h"

#include <QFile>
#include <QTemporaryDir>

using kivotest::fake;
using namespace pagetest;

namespace {

// Ends the next editor with Cancel, noting the parameter name it shows.
void noteEditorName(QStringList& opened)
{
    // The list is captured by reference and must outlive the queued handler. If no editor opens,
    // the handler does not run and the list stays empty, which is how the tests see that nothing
    // was opened.
    ScriptedAnswers::PushModalHandler([&opened](CDialog& dialog) {
        // Read while the dialog is still open. The shown name ends in a colon, hence "P3:" in the
        // expected lists.
        opened << Text(dialog, IDC_STATIC_NAME);
        dialog.EndDialog(IDCANCEL);
    });
}

// The first click matters: it selects the row and gives the grid the focus, and the page opens the
// editor only with both.
void doubleClickRow(CPanelSettings& page, int row)
{
    // As the window system sends it: a click, then the double click.
    QTest::mouseClick(GridViewport(page), Qt::LeftButton, {}, RowPoint(page, row));
    QTest::mouseDClick(GridViewport(page), Qt::LeftButton, {}, RowPoint(page, row));
    // The grid posts the double click to the page, so the editor opens only when the queue is
    // processed here.
    QCoreApplication::processEvents();
}

// The main window, shown, without its poll timer: the test runs each tick.
std::unique_ptr<CKIVODlg> makeMainWindow()
{
    auto main = std::make_unique<CKIVODlg>();
    main->Create(IDD_KIVO_DIALOG);
    // Comes after Create, because there is no window to stop a timer on before that. A timer left
    // running would add ticks of its own, and the marker's on and off states could no longer be
    // predicted.
    main->KillTimer(1);
    main->ShowWindow(SW_SHOW);
    main->Widget()->activateWindow();
    if (!QTest::qWaitForWindowActive(main->Widget()))
        qWarning("the main window did not become active");
    return main;
}

} // namespace

// Each test sets up the fake library, builds the page alone with MakePage or inside the main
// window with makeMainWindow, acts as a user would, and compares the table, the marker and the
// calls the library received. The parameters come before the window, because the number of rows is
// fixed when the page is created.
class PanelSettingsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { ScriptedAnswers::Enable(); }
    void init()
    {
        ResetDevice();
    }

    void rows_data()
    {
        QTest::addColumn<std::vector<int>>("atCreation");
        QTest::addColumn<std::vector<int>>("atRefill");
        QTest::addColumn<QStringList>("rows");
        // The item data is the library's index, not the row number. After a gap the two differ,
        // and whatever acts on a row has to use the item data.
        QTest::newRow("index 2 missing: row 2 holds index 3")
            << std::vector<int>{0, 1, 3} << std::vector<int>{0, 1, 3}
            << QStringList{"0:P0,V0,U0", "1:P1,V1,U1", "3:P3,V3,U3"};
        // Three rows are refilled from two parameters. Rows 0 and 1 become indices 0 and 2, and
        // row 2 is not touched, so index 2 shows up twice.
        QTest::newRow("fewer at refill: surplus rows keep their texts")
            << std::vector<int>{0, 1, 2} << std::vector<int>{0, 2}
            << QStringList{"0:P0,V0,U0", "2:P2,V2,U2", "2:P2,V2,U2"};
        // The two rows take the first two indices, 3 and 4. Index 5 has no row left to go to.
        QTest::newRow("more at refill: rows stay as many as at creation")
            << std::vector<int>{4, 5} << std::vector<int>{3, 4, 5} << QStringList{"3:P3,V3,U3", "4:P4,V4,U4"};
        QTest::newRow("none at creation: no rows ever")
            << std::vector<int>{} << std::vector<int>{0, 1} << QStringList{};
    }
    void rows()
    {
        QFETCH(std::vector<int>, atCreation);
        QFETCH(std::vector<int>, atRefill);
        QFETCH(QStringList, rows);
        SetParameters(atCreation);
        auto page = MakePage();
        // Replaces the whole parameter set behind the page's back. The table learns of it only
        // through the RefreshTable call that follows.
        SetParameters(atRefill);
        page->RefreshTable();
        QCOMPARE(Rows(*page), rows);
    }

    void descriptionFollowsTheSelectedRow()
    {
        SetParameters({0, 1, 3});
        auto page = MakePage();
        ClickRow(*page, 2);
        // Row 2 holds index 3, so a lookup by row number would fail here.
        QCOMPARE(Text(*page, IDC_EDIT_DESCRIPTION), QString("D3"));
        // A record the library cannot deliver leaves the box as it was.
        fake().parameters[1].unreadable = true;
        ClickRow(*page, 1);
        QCOMPARE(Text(*page, IDC_EDIT_DESCRIPTION), QString("D3"));
        // Up from row 1 gives row 0, which shows that the selection did move to row 1 although its
        // description could not be read.
        QTest::keyClick(page->m_pGrid->Widget(), Qt::Key_Up);
        // ClickRow processes the queue itself. After a bare key press the test has to do it, or
        // the page has not yet heard of the new selection.
        QCoreApplication::processEvents();
        QCOMPARE(Text(*page, IDC_EDIT_DESCRIPTION), QString("D0"));
    }

    void editorOpensForTheSelectedRow_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QStringList>("opened");
        QTest::newRow("double click on row 2") << "double click" << QStringList{"P3:"};
        QTest::newRow("Enter on the grid") << "enter" << QStringList{"P3:"};
        QTest::newRow("no row selected") << "no selection" << QStringList{};
        QTest::newRow("grid without the focus") << "no focus" << QStringList{};
    }
    void editorOpensForTheSelectedRow()
    {
        QFETCH(QString, how);
        QFETCH(QStringList, opened);
        SetParameters({0, 1, 3});
        auto page = MakePage();
        QStringList editors;
        // Queued for the cases that expect no editor too, so that one that opens by mistake is
        // noted and closed.
        noteEditorName(editors);

        if (how == "double click") {
            doubleClickRow(*page, 2);
        } else if (how == "enter") {
            ClickRow(*page, 2);
            // The queue is not processed afterwards, so the editor has to open during the key
            // press itself.
            QTest::keyClick(page->m_pGrid->Widget(), Qt::Key_Return);
        } else {
            ClickRow(*page, 2);
            // Each case takes away one condition and leaves the other: without a selection the
            // grid keeps the focus, and without the focus row 2 stays selected.
            if (how == "no selection")
                page->m_pGrid->SetItemState(2, 0, LVIS_SELECTED);
            else
                page->GetDlgItem(IDC_BTN_SYNC)->SetFocus();
            // What the grid posts after a double click.
            page->PostMessage(WM_LBUTTONDBLCLK, MAKEWPARAM(2, 0xFFFF), MAKELPARAM(2, 0));
            // The page receives the message here and has to ignore it. A real double click would
            // not do for this, since it would select the row and take the focus back.
            QCoreApplication::processEvents();
        }
        QCOMPARE(editors, opened);
    }

    void editMarksTheTable_data()
    {
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("unsynced");
        QTest::newRow("accepted") << "accepted" << "42" << true;
        QTest::newRow("cancelled") << "cancelled" << "V3" << false;
        // The library takes the new value but cannot deliver the record again. The row then keeps
        // its old text, and the edit does not count as unsynced.
        QTest::newRow("value cannot be read back") << "unreadable" << "V3" << false;
    }
    void editMarksTheTable()
    {
        QFETCH(QString, outcome);
        QFETCH(QString, value);
        QFETCH(bool, unsynced);
        SetParameters({0, 1, 3});
        auto page = MakePage();
        ClickRow(*page, 2);
        if (outcome == "cancelled") {
            ScriptedAnswers::PushModalHandler([](CDialog& dialog) { dialog.EndDialog(IDCANCEL); });
        } else {
            // Stands in for the library's check of a new value. It stores the text first and then
            // makes the record unreadable if the case asks for it, so the write succeeds and only
            // the read that follows fails.
            fake().acceptValue = [&outcome](int index, const std::string& text) {
                fake().parameters[index].value = text;
                fake().parameters[index].unreadable = outcome == "unreadable";
                return true;
            };
            EnterInEditor("42");
        }
        page->OpenEditor();

        QCOMPARE(Rows(*page), (QStringList{"0:P0,V0,U0", "1:P1,V1,U1", "3:P3," + value + ",U3"}));
        // The marker and the question must agree. A visible marker without the question would let
        // edits go unasked.
        QCOMPARE(bool(page->m_staticMarker.IsWindowVisible()), unsynced);
        QCOMPARE(AsksBeforeDiscarding(*page), unsynced);
    }

    void markerBlinksUntilATransfer_data()
    {
        QTest::addColumn<QString>("transfer");
        QTest::addColumn<int>("finalState");
        QTest::newRow("load to PC, success") << "load pc" << 100;
        // A failed transfer ends the marker as surely as a successful one.
        QTest::newRow("load to file, failure") << "load file" << 101;
        QTest::newRow("save from PC, success") << "save pc" << 100;
        QTest::newRow("save from file, failure") << "save file" << 7;
    }
    void markerBlinksUntilATransfer()
    {
        QFETCH(QString, transfer);
        QFETCH(int, finalState);
        SetParameters({0, 1});
        auto main = makeMainWindow();
        Click(*main, IDC_BTN_SETTINGS);
        CPanelSettings& page = *main->SettingsPage();
        CStatic& marker = page.m_staticMarker;
        // Leaves one unsynced edit, and the marker comes on at once, before the first tick.
        EditRow(page, 1, "7");
        QVERIFY(marker.IsWindowVisible());

        std::vector<bool> shown;
        // The marker was visible before the loop, so the first tick hides it and each later one
        // flips it again.
        for (int tick = 0; tick < 4; ++tick) {
            main->PollOnce();
            shown.push_back(marker.IsWindowVisible());
        }
        QCOMPARE(shown, (std::vector<bool>{false, true, false, true}));

        // The case name carries two choices: its first word gives the direction and its last word
        // whether the transfer goes by way of a file.
        const bool load = transfer.startsWith("load");
        const bool file = transfer.endsWith("file");
        const auto kind = load ? kivotest::TransferKind::Load : kivotest::TransferKind::Save;
        // Scripted before the transfer starts: one progress value, then the final state.
        fake().scriptTransfer(kind, {50}, static_cast<unsigned char>(finalState));
        if (load)
            page.LoadFromKivo(file);
        else
            page.SaveToKivo(file);
        shown.clear();
        // Two ticks are needed, because a marker that still blinked would be hidden after one of
        // them and shown after the other.
        for (int tick = 0; tick < 2; ++tick) {
            main->PollOnce();
            shown.push_back(marker.IsWindowVisible());
        }
        QCOMPARE(shown, (std::vector<bool>{false, false}));
        QVERIFY(!AsksBeforeDiscarding(page));
    }

    // Whatever would reload the table or end the program asks before it
    // drops edits not yet synchronised; "No" leaves everything as it was.
    void unsyncedEditsAreDroppedOnlyWhenTheUserSaysSo_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("edited");
        // 0 means that no question is expected. Otherwise it is the answer given to the one
        // question.
        QTest::addColumn<int>("answer");
        // The page shown at the end: 0 is minimized, 1 is Status and 2 is Settings.
        QTest::addColumn<int>("page");
        // Loads started by the action alone. The one made on entering the page beforehand is
        // cleared from the record.
        QTest::addColumn<int>("loads");
        QTest::addColumn<bool>("open");
        QTest::addColumn<QString>("value");
        // After an accepted edit to "7" the module still holds "V1".
        QTest::newRow("Status, nothing unsynced") << "status" << false << 0 << 1 << 0 << true << "V1";
        // Leaving the page does not reload the table, so the grid still holds "7" even though the
        // edit was given up. The reload comes with the next entry.
        QTest::newRow("Status, Yes") << "status" << true << IDYES << 1 << 0 << true << "7";
        QTest::newRow("Status, No") << "status" << true << IDNO << 2 << 0 << true << "7";
        QTest::newRow("Minimize, Yes") << "minimize" << true << IDYES << 0 << 0 << true << "7";
        QTest::newRow("Minimize, No") << "minimize" << true << IDNO << 2 << 0 << true << "7";
        QTest::newRow("export, nothing unsynced") << "export" << false << 0 << 2 << 1 << true << "V1";
        // An export first loads from the module, so the dropped edit gives way to "V1".
        QTest::newRow("export, Yes") << "export" << true << IDYES << 2 << 1 << true << "V1";
        QTest::newRow("export, No") << "export" << true << IDNO << 2 << 0 << true << "7";
        QTest::newRow("close box, nothing unsynced") << "close" << false << 0 << 2 << 0 << false << "V1";
        QTest::newRow("close box, Yes") << "close" << true << IDYES << 2 << 0 << false << "7";
        QTest::newRow("close box, No") << "close" << true << IDNO << 2 << 0 << true << "7";
        // Clicking Settings on the page already shown normally loads nothing. After the connection
        // was lost and came back, the same click does load, and so it has to ask.
        QTest::newRow("back after the module was lost, Yes") << "lost" << true << IDYES << 2 << 1 << true << "V1";
        QTest::newRow("back after the module was lost, No") << "lost" << true << IDNO << 2 << 0 << true << "7";
    }
    void unsyncedEditsAreDroppedOnlyWhenTheUserSaysSo()
    {
        QFETCH(QString, action);
        QFETCH(bool, edited);
        QFETCH(int, answer);
        QFETCH(int, page);
        QFETCH(int, loads);
        QFETCH(bool, open);
        QFETCH(QString, value);
        SetParameters({0, 1});
        fake().scriptTransfer(kivotest::TransferKind::Load, {50}, 100);
        auto main = makeMainWindow();
        main->PollOnce();
        Click(*main, IDC_BTN_SETTINGS);
        CPanelSettings& settings = *main->SettingsPage();
        if (edited) {
            EditRow(settings, 1, "7");
            QVERIFY(settings.m_staticMarker.IsWindowVisible());
            // Puts the module's stored value back, so that the grid's text tells the outcomes
            // apart: "V1" after a reload, "7" without one.
            fake().parameters[1].value = "V1";
        }
        QTemporaryDir folder;
        const QString csv = folder.filePath("settings.csv");
        // One tick sees the connection gone and the next sees it back. Losing the module must not
        // ask anything by itself, which the check between them covers.
        if (action == "lost") {
            fake().connection.set(0);
            main->PollOnce();
            QVERIFY(ScriptedAnswers::MessageBoxes().empty());
            fake().connection.set(KIVO_CONNECTED);
            main->PollOnce();
        }
        if (answer)
            ScriptedAnswers::PushMessageBoxAnswer(answer);
        // Entering the page has loaded the settings already. Without this, that load would be
        // counted with the action's.
        fake().calls.clear();

        if (action == "status" || action == "minimize") {
            Click(*main, action == "status" ? IDC_BTN_STATUS : IDC_BTN_MINIMIZE);
        } else if (action == "export") {
            // Queued for the answer No as well. In that case no file may appear, which is checked
            // at the end.
            ScriptedAnswers::PushFileDialogAnswer(csv.toStdString());
            Click(settings, IDC_BTN_EXPORT_CSV);
        } else if (action == "close") {
            // Goes through the window's close event, as the close box does, so the window can
            // still refuse.
            main->Widget()->close();
        } else {
            Click(*main, IDC_BTN_SETTINGS);
        }

        const auto& boxes = ScriptedAnswers::MessageBoxes();
        QCOMPARE(boxes.size(), size_t(answer ? 1 : 0));
        if (answer) {
            QCOMPARE(boxes[0].text, std::string("Discard the parameter changes that were not synchronised with Kivo?"));
            // The low four bits of the type hold the set of buttons. The icon and default button
            // flags lie above them.
            QCOMPARE(boxes[0].type & 0xF, UINT(MB_YESNO));
        }
        QCOMPARE(main->Page(), page);
        const int pressed = page == 0 ? IDC_BTN_MINIMIZE : page == 1 ? IDC_BTN_STATUS : IDC_BTN_SETTINGS;
        // After a No the button of the page that stayed must be the checked one, not the button
        // that was clicked.
        QCOMPARE(main->IsDlgButtonChecked(pressed), UINT(BST_CHECKED));
        QCOMPARE(fake().calls.count("startKIVOLoadingSettings(0,0)"), loads);
        QCOMPARE(bool(main->IsWindowVisible()), open);
        QCOMPARE(QString::fromStdString(settings.m_pGrid->GetItemText(1, 1)), value);
        // The file is there only if the export went through. A refused export must not leave one
        // behind.
        QCOMPARE(QFile::exists(csv), action == "export" && loads == 1);
        // Edits the user kept still blink; let go, they ask no more.
        QCOMPARE(AsksBeforeDiscarding(settings), answer == IDNO);
    }

    void enteringThePageReloadsTheTable()
    {
        SetParameters({0, 1});
        auto main = makeMainWindow();
        // Counts from the start of the test, so the expected numbers below add up. The first click
        // must make it 1, which means that creating the window loads nothing.
        const auto loads = [] { return fake().calls.count("startKIVOLoadingSettings(0,0)"); };
        // Changed after the window was built, so the new text can only reach the table by a
        // reload.
        fake().parameters[1].value = "changed";

        Click(*main, IDC_BTN_SETTINGS);
        QCOMPARE(loads(), 1);
        QCOMPARE(Rows(*main->SettingsPage()), (QStringList{"0:P0,V0,U0", "1:P1,changed,U1"}));
        // The page is already shown, so this does not count as entering it and the number stays at
        // 1.
        Click(*main, IDC_BTN_SETTINGS);
        QCOMPARE(loads(), 1);
        Click(*main, IDC_BTN_STATUS);
        Click(*main, IDC_BTN_SETTINGS);
        QCOMPARE(loads(), 2);
        // Coming back from the minimized view reloads just as coming back from Status does.
        Click(*main, IDC_BTN_MINIMIZE);
        Click(*main, IDC_BTN_SETTINGS);
        QCOMPARE(loads(), 3);
    }
};

QTEST_MAIN(PanelSettingsTest)
#include "PanelSettingsTest.moc"
