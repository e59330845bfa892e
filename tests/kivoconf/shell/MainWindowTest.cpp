// The main window and its poll cycle, against the fake device library.
#include "../settings/PageFixture.h"
#include "FakeKivo.h"
#include "ProgramTest.h"
#include "resource.h"
#include "settings/PanelSettings.h"
#include "shell/AboutDlg.h"
#include "shell/KIVODlg.h"
#include "status/PanelStatus.h"

#include "ScriptedAnswers.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <cmath>

using kivotest::fake;

namespace {

// The main window as a test drives it: created modeless, ticks run by hand.
std::unique_ptr<CKIVODlg> openMainWindow()
{
    auto dialog = std::make_unique<CKIVODlg>();
    dialog->Create(IDD_KIVO_DIALOG);
    dialog->KillTimer(1);
    dialog->ShowWindow(SW_SHOW);
    return dialog;
}

int windowHeight(const CWnd& wnd)
{
    CRect rect;
    wnd.GetWindowRect(&rect);
    return rect.Height();
}

bool buttonsEnabled(CKIVODlg& dialog)
{
    return dialog.GetDlgItem(IDC_BTN_STATUS)->IsWindowEnabled() &&
           dialog.GetDlgItem(IDC_BTN_SETTINGS)->IsWindowEnabled() &&
           dialog.GetDlgItem(IDC_BTN_MINIMIZE)->IsWindowEnabled();
}

void click(CKIVODlg& dialog, int id) { QTest::mouseClick(dialog.GetDlgItem(id)->Widget(), Qt::LeftButton); }

// A window's rectangle in the client coordinates of another.
QRect rectInClientOf(const CWnd& wnd, const CWnd& client)
{
    CRect rect;
    wnd.GetWindowRect(&rect);
    client.ScreenToClient(&rect);
    return {rect.left, rect.top, rect.Width(), rect.Height()};
}

// A control's rectangle in the main window's picture.
QRect rectIn(const CKIVODlg& dialog, const QWidget* control)
{
    return {control->mapTo(dialog.Widget(), QPoint(0, 0)), control->size()};
}

// The first and last rows of a picture's area that hold text.
std::pair<int, int> inkRows(const QImage& image, const QRect& area)
{
    int first = -1;
    int last = -1;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (qGray(image.pixel(x, y)) < 128) {
                if (first < 0)
                    first = y;
                last = y;
                break;
            }
        }
    }
    return {first, last};
}

QLabel* labelWithText(const CKIVODlg& dialog, const QString& text)
{
    for (QLabel* label : dialog.Widget()->findChildren<QLabel*>()) {
        if (label->text() == text)
            return label;
    }
    return nullptr;
}

} // namespace

class MainWindowTest : public kivotest::ProgramTest {
    Q_OBJECT

private slots:
    void titleNamesConnectionAndMode_data()
    {
        QTest::addColumn<int>("connState");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("no module") << 0 << 255 << "Kivo disconnected" << false;
        QTest::newRow("automotive") << 1 << 1 << "Kivo Connected v1.2 Mode:Automotive" << true;
        QTest::newRow("dumb, loading") << 2 << 0 << "Kivo Connected v1.2 Mode:Dumb (Loading params ...)" << true;
        QTest::newRow("saving") << 3 << 1 << "Kivo Connected v1.2 Mode:Automotive (Saving params ...)" << true;
        QTest::newRow("restarting") << 4 << 1 << "Kivo Connected v1.2 Mode:Automotive (Restarting ...)" << true;
        QTest::newRow("other state") << 9 << 1 << "Kivo Connected v1.2 Mode:Automotive" << true;
        QTest::newRow("mode not yet known") << 1 << 255 << "Kivo Connected v1.2Mode:wait ..." << true;
        QTest::newRow("unknown mode") << 1 << 7 << "Kivo Connected v1.2 Mode:Unknown(7)" << true;
    }

    void titleNamesConnectionAndMode()
    {
        QFETCH(int, connState);
        QFETCH(int, mode);
        QFETCH(QString, title);
        QFETCH(bool, enabled);
        fake().connectModule(static_cast<unsigned char>(mode));
        fake().connection.set(static_cast<unsigned char>(connState));
        auto dialog = openMainWindow();
        dialog->PollOnce();
        QCOMPARE(QString::fromStdString(dialog->GetWindowText()), title);
        QCOMPARE(buttonsEnabled(*dialog), enabled);
    }

    void versionIsReadOnlyWhenStateOrModeChanges()
    {
        fake().connectModule();
        auto dialog = openMainWindow();
        fake().calls.clear();
        dialog->PollOnce();
        dialog->PollOnce();
        QCOMPARE(fake().calls.count("getKIVOVerMinor"), 1);
        QCOMPARE(fake().calls.count("getKIVOVerMajor"), 1);
        QVERIFY(fake().calls.first("getKIVOVerMinor") < fake().calls.first("getKIVOVerMajor"));

        fake().connection.set(2);
        dialog->PollOnce();
        QVERIFY(dialog->GetWindowText().ends_with(" (Loading params ...)"));
        fake().connection.set(1);
        dialog->PollOnce();
        QCOMPARE(dialog->GetWindowText(), std::string("Kivo Connected v1.2 Mode:Automotive"));
        fake().mode = 0;
        fake().versionMinor = 3;
        dialog->PollOnce();
        QCOMPARE(dialog->GetWindowText(), std::string("Kivo Connected v1.3 Mode:Dumb"));
        QCOMPARE(fake().calls.count("getKIVOVerMinor"), 4);
    }

    void oneTickReadsEveryValueInOrder()
    {
        fake().connectModule();
        auto dialog = openMainWindow();
        dialog->PollOnce();
        fake().calls.clear();
        dialog->PollOnce();
        const auto& calls = fake().calls.all();
        const std::vector<std::string> expectedStart{"isKIVOConnected()", "getKIVOMode()", "getKIVOVIn()",
                                                     "getKIVOIIn()",      "getKIVOVOut()", "getKIVOIOut()",
                                                     "getKIVOTemperature()", "getKIVOVIgnition()",
                                                     "getKIVOPOut()",     "getKIVOVThump()", "getKIVOTimer(0)"};
        QCOMPARE(std::vector<std::string>(calls.begin(), calls.begin() + 11), expectedStart);
        QCOMPARE(calls.size(), size_t(54));
        QCOMPARE(fake().calls.first("getKIVODbgByte"), fake().calls.first("getKIVODbgByte(30)"));
        QCOMPARE(fake().calls.last("getKIVODbgByte"), fake().calls.last("getKIVODbgByte(0)"));
        QVERIFY(fake().calls.first("getKIVOStateMachine") > fake().calls.last("getKIVODbgByte"));
        QCOMPARE(calls.back(), std::string("getKIVOOutputFlags()"));

        fake().connection.set(0);
        dialog->PollOnce();
        fake().calls.clear();
        dialog->PollOnce();
        QCOMPARE(fake().calls.count("getKIVOStateMachine"), 0);
        QCOMPARE(fake().calls.count("getKIVOMode"), 1);
        QCOMPARE(fake().calls.count("getKIVOInputFlags"), 1);
    }

    void readingsAreShownAsTheModuleGivesThem_data()
    {
        QTest::addColumn<double>("temperature");
        QTest::addColumn<double>("vIn");
        QTest::addColumn<QString>("temperatureText");
        QTest::addColumn<QString>("vInText");
        QTest::newRow("just below no reading") << 999.999 << 12.0 << "999.999" << "12.000";
        QTest::newRow("no valid temperature") << 1000.0 << -1.5 << "---" << "-1.500";
        QTest::newRow("far above") << 5000.0 << 0.0005 << "---" << "0.001";
        QTest::newRow("not a number is printed") << std::nan("") << 99.9996 << "nan" << "100.000";
    }

    void readingsAreShownAsTheModuleGivesThem()
    {
        QFETCH(double, temperature);
        QFETCH(double, vIn);
        QFETCH(QString, temperatureText);
        QFETCH(QString, vInText);
        fake().temperature = temperature;
        fake().vIn = vIn;
        auto dialog = openMainWindow();
        dialog->PollOnce();
        QCOMPARE(QString::fromStdString(dialog->GetDlgItem(IDC_EDIT_TEMP)->GetWindowText()), temperatureText);
        QCOMPARE(QString::fromStdString(dialog->GetDlgItem(IDC_EDIT_VIN)->GetWindowText()), vInText);
    }

    void debugBytesAreDumpedByteZeroFirst()
    {
        for (int i = 0; i < 31; ++i)
            fake().debugBytes[static_cast<size_t>(i)] = static_cast<unsigned char>(i == 30 ? 0xAB : i);
        auto dialog = openMainWindow();
        dialog->PollOnce();
        const std::string dump = dialog->StatusPage()->GetDlgItem(IDC_EDIT_DEBUG)->GetWindowText();
        QCOMPARE(dump.size(), size_t(92));
        QVERIFY(dump.starts_with("00 01 02 03"));
        QVERIFY(dump.ends_with("1c 1d ab"));
    }

    void stateLineNamesKnownStatesOnly_data()
    {
        QTest::addColumn<int>("connState");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("text");
        QTest::newRow("disconnected") << 0 << 3 << "Disconnected";
        QTest::newRow("first") << 1 << 0 << "[0] S0";
        QTest::newRow("last named") << 1 << 10 << "[10] S10";
        QTest::newRow("one past") << 1 << 11 << "[11] UNKNOWN";
        QTest::newRow("negative") << 1 << -1 << "[-1] UNKNOWN";
    }

    void stateLineNamesKnownStatesOnly()
    {
        QFETCH(int, connState);
        QFETCH(int, state);
        QFETCH(QString, text);
        fake().connection.set(static_cast<unsigned char>(connState));
        fake().stateNumber = state;
        auto dialog = openMainWindow();
        dialog->PollOnce();
        QCOMPARE(QString::fromStdString(dialog->StatusPage()->GetDlgItem(IDC_STATE)->GetWindowText()), text);
    }

    void flagWordsCheckTheirBoxes()
    {
        fake().inputFlags = 0x0101;
        fake().outputFlags = 0x18000; // only the low 16 bits count
        auto dialog = openMainWindow();
        dialog->PollOnce();
        for (int bit = 0; bit < 16; ++bit) {
            QCOMPARE(dialog->StatusPage()->IsDlgButtonChecked(IDC_CHK_INPUT0 + bit), UINT(bit == 0 || bit == 8));
            QCOMPARE(dialog->StatusPage()->IsDlgButtonChecked(IDC_CHK_OUTPUT0 + bit), UINT(bit == 15));
        }
    }

    void pageButtonsSwitchPagesAndHeight_data()
    {
        QTest::addColumn<QList<int>>("clicks");
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("heightChange");
        QTest::addColumn<int>("loads");
        const int status = IDC_BTN_STATUS;
        const int settings = IDC_BTN_SETTINGS;
        const int minimize = IDC_BTN_MINIMIZE;
        QTest::newRow("status while shown") << QList<int>{status} << 1 << 0 << 0;
        QTest::newRow("minimize") << QList<int>{minimize} << 0 << -468 << 0;
        QTest::newRow("minimize while reduced") << QList<int>{minimize, minimize} << 0 << -468 << 0;
        QTest::newRow("settings from reduced") << QList<int>{minimize, settings} << 2 << 0 << 1;
        QTest::newRow("settings, then status") << QList<int>{settings, status} << 1 << 0 << 1;
        QTest::newRow("settings while shown") << QList<int>{settings, settings} << 2 << 0 << 1;
        QTest::newRow("status, settings twice") << QList<int>{settings, status, settings} << 2 << 0 << 2;
        QTest::newRow("settings, then minimize") << QList<int>{settings, minimize} << 0 << -468 << 1;
    }

    void pageButtonsSwitchPagesAndHeight()
    {
        QFETCH(QList<int>, clicks);
        QFETCH(int, page);
        QFETCH(int, heightChange);
        QFETCH(int, loads);
        fake().connectModule();
        auto dialog = openMainWindow();
        dialog->PollOnce();
        const int fullHeight = windowHeight(*dialog);
        CRect before;
        dialog->GetWindowRect(&before);
        fake().calls.clear();
        for (int id : clicks)
            click(*dialog, id);
        QCOMPARE(dialog->Page(), page);
        QCOMPARE(fake().calls.count("startKIVOLoadingSettings(0,0)"), loads);
        QCOMPARE(windowHeight(*dialog) - fullHeight, heightChange);
        CRect after;
        dialog->GetWindowRect(&after);
        QCOMPARE(after.TopLeft(), before.TopLeft());
        QCOMPARE(dialog->StatusPage()->IsWindowVisible(), BOOL(page == 1));
        QCOMPARE(dialog->SettingsPage()->IsWindowVisible(), BOOL(page == 2));
        const int pressed = page == 0 ? IDC_BTN_MINIMIZE : page == 1 ? IDC_BTN_STATUS : IDC_BTN_SETTINGS;
        for (int id : {IDC_BTN_STATUS, IDC_BTN_SETTINGS, IDC_BTN_MINIMIZE})
            QCOMPARE(dialog->IsDlgButtonChecked(id), UINT(id == pressed));
    }

    void disconnectionLeavesTheSettingsPage_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("pageAfter");
        QTest::newRow("on the status page") << IDC_BTN_STATUS << 1;
        QTest::newRow("on the settings page") << IDC_BTN_SETTINGS << 1;
        QTest::newRow("reduced") << IDC_BTN_MINIMIZE << 0;
    }

    void disconnectionLeavesTheSettingsPage()
    {
        QFETCH(int, button);
        QFETCH(int, pageAfter);
        fake().connectModule();
        auto dialog = openMainWindow();
        dialog->PollOnce();
        click(*dialog, button);
        const int height = windowHeight(*dialog);
        fake().connection.set(0);
        dialog->PollOnce();
        QCOMPARE(dialog->Page(), pageAfter);
        QCOMPARE(windowHeight(*dialog), height);
        QCOMPARE(dialog->GetWindowText(), std::string("Kivo disconnected"));
        QVERIFY(!buttonsEnabled(*dialog));
    }

    void unsyncedMarkerBlinksWhileEditsAreUnsynced()
    {
        fake().connectModule();
        pagetest::SetParameters({0, 1});
        auto dialog = openMainWindow();
        dialog->PollOnce();
        click(*dialog, IDC_BTN_SETTINGS);
        CPanelSettings& page = *dialog->SettingsPage();
        CStatic& marker = page.m_staticMarker;
        pagetest::EditRow(page, 1, "7");
        std::vector<bool> shown;
        for (int tick = 0; tick < 4; ++tick) {
            dialog->PollOnce();
            shown.push_back(marker.IsWindowVisible());
        }
        QCOMPARE(shown, (std::vector<bool>{false, true, false, true}));
        // The table reloaded, nothing is unsynced: the marker blinks no more.
        page.RefreshTable();
        dialog->PollOnce();
        QVERIFY(!marker.IsWindowVisible());
    }

    void escapeEndsTheProgramAndEnterDoesNothing()
    {
        CKIVODlg dialog;
        bool stillOpenAfterEnter = false;
        ScriptedAnswers::PushModalHandler([&](CDialog& d) {
            QTest::keyClick(d.Widget(), Qt::Key_Return);
            stillOpenAfterEnter = d.IsWindowVisible();
            QTest::keyClick(d.Widget(), Qt::Key_Escape);
        });
        QCOMPARE(dialog.DoModal(), INT_PTR(IDCANCEL));
        QVERIFY(stillOpenAfterEnter);
        QCOMPARE(fake().calls.count("kivoOpenDeviceHandler(400)"), 1);
        QCOMPARE(fake().calls.count("kivoCloseDeviceHandler"), 1);
        QCOMPARE(fake().calls.callsAfterClose(), 0);
    }

    // The page fills the inside of the panel frame: the frame's rectangle
    // (11, 122)-(563, 585), one pixel in on the left, two on the right and at
    // the bottom, and below half the height of its title font (13) plus two.
    void pagesFillTheInsideOfThePanelFrame()
    {
        auto dialog = openMainWindow();
        for (CDialog* page : {static_cast<CDialog*>(dialog->StatusPage()),
                              static_cast<CDialog*>(dialog->SettingsPage())}) {
            // (12, 130)-(561, 583) as RECT edges.
            QCOMPARE(rectInClientOf(*page, *dialog), QRect(12, 130, 549, 453));
        }
    }

    // The grid is placed on the settings page before the page is fitted
    // into the window, so it keeps the place the page's template size gives.
    void gridStandsLeftOnTheSettingsPageWithItsColumns()
    {
        fake().connectModule();
        auto dialog = openMainWindow();
        CGridList& grid = *dialog->SettingsPage()->m_pGrid;
        // From (11, 8) to right 319 and bottom 338, as RECT edges.
        QCOMPARE(rectInClientOf(grid, *dialog->SettingsPage()), QRect(11, 8, 308, 330));
        QCOMPARE((std::vector<int>{grid.GetColumnWidth(0), grid.GetColumnWidth(1), grid.GetColumnWidth(2)}),
                 (std::vector<int>{178, 61, 69}));
    }

    void labelsLineUpWithTheTextOfTheirFields_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("field");
        // Descenders ("g", brackets) leave the top line; the bottom line is the baseline.
        QTest::addColumn<bool>("byBaseline");
        QTest::newRow("VIn: beside its reading") << "VIn:" << IDC_EDIT_VIN << true;
        QTest::newRow("unit beside the temperature") << QString("[%1C]").arg(QChar(0xB0)) << IDC_EDIT_TEMP << false;
        QTest::newRow("Log interval: beside its list") << "Log interval:" << IDC_CB_INTERVAL << false;
        QTest::newRow("sec beside the interval list") << "sec" << IDC_CB_INTERVAL << true;
    }
    void labelsLineUpWithTheTextOfTheirFields()
    {
        QFETCH(QString, label);
        QFETCH(int, field);
        QFETCH(bool, byBaseline);
        fake().connectModule();
        fake().vIn = 12.0;
        fake().temperature = 25.0;
        auto dialog = openMainWindow();
        dialog->PollOnce();
        const QImage shot = dialog->Widget()->grab().toImage();

        const QLabel* labelWidget = labelWithText(*dialog, label);
        QVERIFY(labelWidget);
        CWnd* fieldWnd = dialog->GetDlgItem(field);
        if (!fieldWnd)
            fieldWnd = dialog->StatusPage()->GetDlgItem(field);
        // Inside the field's frame, left of a list's arrow.
        const int arrow = field == IDC_CB_INTERVAL ? 20 : 0;
        const QRect text = rectIn(*dialog, fieldWnd->Widget()).adjusted(4, 3, -4 - arrow, -3);
        const auto labelInk = inkRows(shot, rectIn(*dialog, labelWidget));
        const auto fieldInk = inkRows(shot, text);
        QVERIFY(labelInk.first >= 0 && fieldInk.first >= 0);
        const int offset = byBaseline ? labelInk.second - fieldInk.second : labelInk.first - fieldInk.first;
        QVERIFY2(std::abs(offset) <= 1, qPrintable(QString("the label's text is %1 px off").arg(offset)));
    }

    void dialogsOpenCentredOverTheMainWindow_data()
    {
        QTest::addColumn<QPoint>("mainAt");
        QTest::addColumn<bool>("mainShown");
        QTest::addColumn<QString>("where");
        QTest::newRow("main window on screen") << QPoint(100, 0) << true << "centred";
        QTest::newRow("main window by the right edge") << QPoint(500, 0) << true << "against the right edge";
        QTest::newRow("main window hidden") << QPoint(100, 0) << false << "mid-screen";
    }
    void dialogsOpenCentredOverTheMainWindow()
    {
        QFETCH(QPoint, mainAt);
        QFETCH(bool, mainShown);
        QFETCH(QString, where);
        auto dialog = openMainWindow();
        // The about box, given no owner, belongs to the program's main window.
        CWinApp app("kivoconf-test");
        app.m_pMainWnd = dialog.get();
        dialog->SetWindowPos(nullptr, mainAt.x(), mainAt.y(), 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        if (!mainShown)
            dialog->ShowWindow(SW_HIDE);
        CRect main;
        dialog->GetWindowRect(&main);
        CRect about;
        ScriptedAnswers::PushModalHandler([&about](CDialog& box) {
            box.GetWindowRect(&about);
            box.EndDialog(IDOK);
        });
        dialog->SendMessage(WM_SYSCOMMAND, IDM_ABOUTBOX, 0);

        QVERIFY(about.Width() > 0 && about.Width() < main.Width());
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        const QPoint centre((about.left + about.right) / 2, (about.top + about.bottom) / 2);
        const QPoint mainCentre((main.left + main.right) / 2, (main.top + main.bottom) / 2);
        if (where == "centred") {
            QVERIFY((centre - mainCentre).manhattanLength() <= 2);
        } else if (where == "against the right edge") {
            QCOMPARE(about.right, screen.left() + screen.width());
            QVERIFY(std::abs(centre.y() - mainCentre.y()) <= 1);
        } else {
            // Its frame, unknown before it shows, may shift it by a few pixels.
            QVERIFY((centre - screen.center()).manhattanLength() <= 8);
        }
    }

    void systemMenuOpensTheAboutBox()
    {
        auto dialog = openMainWindow();
        CMenu* menu = dialog->GetSystemMenu(FALSE);
        const int last = menu->GetMenuItemCount() - 1;
        QCOMPARE(menu->GetMenuItemID(last), UINT(IDM_ABOUTBOX));
        QCOMPARE(menu->GetMenuString(last), std::string("&About Kivo..."));
        QCOMPARE(menu->GetMenuItemID(last - 1), UINT(0));

        // The box names the back end: a simulated module never passes for a real one.
        fake().backend = "sim";
        std::string caption;
        std::string backend;
        ScriptedAnswers::PushModalHandler([&](CDialog& about) {
            caption = about.GetWindowText();
            backend = about.GetDlgItem(IDC_ABOUT_BACKEND)->GetWindowText();
            about.EndDialog(IDOK);
        });
        dialog->SendMessage(WM_SYSCOMMAND, IDM_ABOUTBOX | 0x3, 0);
        QCOMPARE(caption, std::string("About Kivo"));
        QCOMPARE(backend, std::string("Back end: sim (simulated in the program)"));
    }

    // The History window opens beside the main window, from its menu or
    // with Ctrl+H, and only once however often it is asked for.
    void historyOpensOnce_data()
    {
        QTest::addColumn<bool>("fromMenu");
        QTest::newRow("window menu") << true;
        QTest::newRow("Ctrl+H") << false;
    }
    void historyOpensOnce()
    {
        QFETCH(bool, fromMenu);
        auto dialog = openMainWindow();
        CMenu* menu = dialog->GetSystemMenu(FALSE);
        const int history = menu->GetMenuItemCount() - 3;
        QCOMPARE(menu->GetMenuItemID(history), UINT(IDM_HISTORY));
        QCOMPARE(menu->GetMenuString(history), std::string("&History..."));
        const auto windows = [] {
            int n = 0;
            for (const QWidget* w : QApplication::topLevelWidgets())
                n += w->isVisible() && w->windowTitle() == "Kivo History";
            return n;
        };
        dialog->Widget()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(dialog->Widget()));
        for (int i = 0; i < 2; ++i) {
            if (fromMenu)
                dialog->SendMessage(WM_SYSCOMMAND, IDM_HISTORY, 0);
            else
                QTest::keyClick(dialog->Widget(), Qt::Key_H, Qt::ControlModifier);
            QCOMPARE(windows(), 1);
        }
        dialog->DestroyWindow();
        QCOMPARE(windows(), 0);
    }
};

QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
