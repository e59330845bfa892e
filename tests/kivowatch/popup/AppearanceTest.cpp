// The appearance dialog as the tray menu's "Skin" command runs it: what it
// opens with, and what OK and Cancel apply to the popup and store.
#include "PopupTestBase.h"

#include <QPushButton>
#include <QTest>

#include <functional>

namespace {

// Skin i is named "Skin i" and docks at a width of 100 + 10 * i, so the
// popup's width tells which skin it shows.
void WriteSkins(SkinFolder& folder, int count)
{
    for (int i = 0; i < count; ++i) {
        QStringList lines = SkinLines(QStringLiteral("Skin %1").arg(i));
        // Each skin names a bitmap file of its own, since a shared one would give every skin the
        // same width. Skin 3, for example, points to docked3.bmp, which is written 130 pixels
        // wide.
        lines[1] = QStringLiteral("Docked=docked%1.bmp").arg(i);
        folder.writeSkin(i, lines);
        folder.writeBitmap(QStringLiteral("docked%1.bmp").arg(i), QSize(100 + 10 * i, 80), Qt::darkGreen);
    }
}

using Action = std::function<void(CDialog&)>;

// Nothing is touched when this is called: it returns a function that works the controls once a
// dialog is open. The arguments are captured by value because the test table keeps that function
// long after the call has ended. A skin of -1 leaves the combo box without a selection.
Action Choose(int skin, bool onTop, int position, int button)
{
    return [=](CDialog& dialog) {
        Control<QComboBox>(dialog, IDC_SKIN_COMBO)->setCurrentIndex(skin);
        Control<QCheckBox>(dialog, IDC_ALWAYS_ON_TOP)->setChecked(onTop);
        Control<QSlider>(dialog, IDC_TRANSPARENCY)->setValue(position);
        // The click has to come last, as the button ends the dialog with whatever the controls
        // hold by then.
        QTest::mouseClick(Control<QPushButton>(dialog, button), Qt::LeftButton);
    };
}

} // namespace

// Lets a QVariant hold an Action, which addColumn and QFETCH need to carry it from the table to
// the test. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(Action)

class AppearanceTest : public QObject, public PopupTestBase {
    Q_OBJECT

private slots:
    // Qt Test calls this before every data row, so rows don't build on each other's settings or
    // skins.
    void init() { reset(); }

    void theDialogOpensWithTheSkinsAndThePopupsSettings_data()
    {
        QTest::addColumn<int>("skins");
        QTest::addColumn<int>("storedSkin");
        QTest::addColumn<int>("transparency");
        QTest::addColumn<int>("onTop");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<int>("selected");
        QTest::addColumn<int>("position");
        const QStringList four{"Skin 0", "Skin 1", "Skin 2", "Skin 3"};
        QTest::newRow("four skins, the stored one selected") << 4 << 2 << 40 << 1 << four << 2 << 40;
        // Two skins have the indexes 0 and 1, so a stored 3 matches neither and index 0 is
        // expected.
        QTest::newRow("a stored skin beyond the list: the first") << 2 << 3 << 40 << 1 << four.mid(0, 2) << 0 << 40;
        QTest::newRow("no skins: nothing selected") << 0 << 0 << 40 << 1 << QStringList{} << -1 << 40;
        QTest::newRow("a stored transparency of 0 opens at 50") << 1 << 0 << 0 << 1 << four.mid(0, 1) << 0 << 50;
        QTest::newRow("not always on top") << 1 << 0 << 100 << 0 << four.mid(0, 1) << 0 << 100;
    }
    void theDialogOpensWithTheSkinsAndThePopupsSettings()
    {
        QFETCH(int, skins);
        QFETCH(int, storedSkin);
        QFETCH(int, transparency);
        QFETCH(int, onTop);
        QFETCH(QStringList, names);
        QFETCH(int, selected);
        QFETCH(int, position);
        WriteSkins(folder(), skins);
        // Skins and settings are put in place before the popup exists, so that it can start from
        // them.
        store("Skin", storedSkin);
        store("Transparency", transparency);
        store("AlwaysOnTop", onTop);
        CPopupDialog popup;
        QVERIFY(popup.Create(IDD_POPUP));

        const OfferedAppearance seen = AppearanceOffered(popup);
        QCOMPARE(seen.names, names);
        QCOMPARE(seen.selected, selected);
        QCOMPARE(seen.position, position);
        QCOMPARE(seen.checked, onTop != 0);
    }

    // The width identifies the skin shown. Transparency is the setting the popup keeps, while
    // opacity is what its window has once the command returns; they differ only in the row that is
    // not on top, with 70 kept and 0 seen.
    void whatTheDialogAppliesAndStores_data()
    {
        QTest::addColumn<int>("skins");
        QTest::addColumn<Action>("action");
        QTest::addColumn<int>("width");
        QTest::addColumn<QVariantList>("stored"); // Skin, Transparency, AlwaysOnTop
        QTest::addColumn<bool>("onTop");
        QTest::addColumn<int>("transparency");
        QTest::addColumn<int>("opacity");
        QTest::addColumn<bool>("fades");
        // An invalid QVariant stands for a setting the command must leave unwritten.
        const QVariant none;
        // The popup starts with skin 2 (when there is one), on top at 40 %.
        QTest::newRow("OK without changes stores everything again")
            << 4 << Choose(2, true, 40, IDOK) << 120 << QVariantList{2, 40, 1} << true << 40 << 40 << false;
        QTest::newRow("another skin")
            << 4 << Choose(3, true, 40, IDOK) << 130 << QVariantList{3, 40, 1} << true << 40 << 40 << false;
        QTest::newRow("the trackbar's left end rests at 10 %")
            << 4 << Choose(2, true, 0, IDOK) << 120 << QVariantList{2, 10, 1} << true << 10 << 10 << false;
        QTest::newRow("not on top: fades in once, then rests invisible")
            << 4 << Choose(1, false, 70, IDOK) << 110 << QVariantList{1, 70, 0} << false << 70 << 0 << true;
        QTest::newRow("Cancel after changing everything")
            << 4 << Choose(0, false, 90, IDCANCEL) << 120 << QVariantList{none, none, none} << true << 40 << 40 << false;
        QTest::newRow("no skins: the built-in look, Skin not stored")
            << 0 << Choose(-1, true, 40, IDOK) << kBubbleSize.width() << QVariantList{none, 40, 1} << true << 40 << 40
            << false;
        // The skin file is cut to 23 lines while the dialog is already open, so skin 3 can still
        // be chosen but no longer loads on OK.
        QTest::newRow("an unreadable skin: the built-in look, Skin not stored")
            << 4 << Action([this](CDialog& dialog) {
                   folder().writeSkin(3, SkinLines().mid(0, 23));
                   Choose(3, true, 40, IDOK)(dialog);
               })
            << kBubbleSize.width() << QVariantList{none, 40, 1} << true << 40 << 40 << false;
    }
    void whatTheDialogAppliesAndStores()
    {
        QFETCH(int, skins);
        QFETCH(Action, action);
        QFETCH(int, width);
        QFETCH(QVariantList, stored);
        QFETCH(bool, onTop);
        QFETCH(int, transparency);
        QFETCH(int, opacity);
        QFETCH(bool, fades);
        WriteSkins(folder(), skins);
        store("Skin", 2);
        store("Transparency", 40);
        store("AlwaysOnTop", 1);
        CPopupDialog popup;
        QVERIFY(popup.Create(IDD_POPUP));
        popup.ShowWindow(SW_SHOW);
        // From here on, every value found was stored by the command.
        settings().clear();

        // The handler is queued first because the command runs the dialog modally and returns only
        // after it has closed.
        ScriptedAnswers::PushModalHandler(action);
        RunSkinCommand(popup, nullptr);
        QCOMPARE(WindowRect(popup).width(), width);
        // The qualification is needed because the fetched column named stored hides the inherited
        // function.
        QCOMPARE((QVariantList{PopupTestBase::stored("Skin"), PopupTestBase::stored("Transparency"),
                               PopupTestBase::stored("AlwaysOnTop")}),
                 stored);
        QCOMPARE(FadeTimerRuns(), fades);
        // Opacity in percent becomes an alpha of 0 to 255 with the fraction dropped: 40 gives 102,
        // and 10 gives 25.
        QCOMPARE(Alpha(popup), opacity * 255 / 100);
        // What the popup now holds, as the dialog shows it when opened again.
        const OfferedAppearance now = AppearanceOffered(popup);
        QCOMPARE(now.checked, onTop);
        QCOMPARE(now.position, transparency);
    }
};

QTEST_MAIN(AppearanceTest)
#include "AppearanceTest.moc"
