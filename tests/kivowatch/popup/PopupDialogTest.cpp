// The popup window, offscreen: construction from the stored settings,
// placement, skins, opacity and fade, dragging, painting and keys.
#include "PopupTestBase.h"
#include "popup/DataFiles.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QPaintEvent>
#include <QWidget>

#include <functional>

using kivotest::fake;

namespace {

// Construction reads the stored settings, so a test must store what it needs before calling this.
// The caller owns the popup, which lives until the test function's pointer goes out of scope.
std::unique_ptr<CPopupDialog> ShownPopup()
{
    auto popup = std::make_unique<CPopupDialog>();
    popup->Create(IDD_POPUP, nullptr);
    popup->ShowWindow(SW_SHOW);
    return popup;
}

// grab() makes the widget paint itself into a pixmap before it returns. Tests therefore also call
// this just to force one paint, and the picture doesn't carry the window's opacity.
QImage Painted(const CPopupDialog& popup) { return popup.Widget()->grab().toImage(); }

// The picture behind the text, as painted in the middle of the bubble.
QColor Background(const CPopupDialog& popup) { return Painted(popup).pixelColor(75, 70); }

// The match is exact, so blended edge pixels of a glyph don't count; one pixel of the pure colour
// is enough.
bool Shows(const QImage& painted, QRgb colour)
{
    for (int y = 0; y < painted.height(); ++y) {
        for (int x = 0; x < painted.width(); ++x) {
            if (painted.pixel(x, y) == colour)
                return true;
        }
    }
    return false;
}

// The two bubble pictures have different flat colours, which lets a test read the docked state
// from a painted pixel.
QColor BubbleColour(bool docked) { return docked ? kDockedColour : kFloatingColour; }

// Whether the painted text runs left from its points. Every point of
// SkinLines lies at x = y - 1, so right-aligned text there ends left of that
// diagonal; left-aligned text, the built-in look's too, crosses it. A few
// pixels of slack allow for an italic overhang.
bool RightAligned(const QImage& painted)
{
    // The bottom-right pixel stands for the background, so this works for a flat picture with no
    // text in that corner. Colour key pixels are let through as well, because a grabbed picture
    // still contains them.
    const QRgb background = painted.pixel(painted.width() - 1, painted.height() - 1);
    const QRgb colourKey = qRgb(255, 0, 255);
    for (int y = 0; y < painted.height(); ++y) {
        // With points at x = y - 1, row 20 has its point at x 19 and the scan starts at x 24,
        // leaving 20 to 23 as the slack. Rows with y + 4 at or beyond the width are not scanned.
        for (int x = y + 4; x < painted.width(); ++x) {
            const QRgb pixel = painted.pixel(x, y);
            if (pixel != background && pixel != colourKey)
                return false;
        }
    }
    return true;
}

// What a window paints. Updates arrive in their own time; asking for one
// pixel more and waiting for it shows what else was pending.
class PaintedRegion : public QObject {
public:
    // The filter sees each event before the window does. The window is held by reference and must
    // outlive this object, so declare it after the popup.
    explicit PaintedRegion(QWidget& window) : m_window(window) { window.installEventFilter(this); }
    // The pixel asked for: the middle, inside any skin's outline.
    QRegion pixel() const { return QRegion(m_window.rect().center().x(), m_window.rect().center().y(), 1, 1); }
    // Everything painted from here to that pixel's paint.
    QRegion awaitPixel()
    {
        // Paints from before this call are dropped, but updates that are still pending are not
        // lost: they arrive while waiting below.
        m_painted = QRegion();
        // Qt merges this request with updates already pending. With nothing else pending the
        // result equals pixel(); a larger region means something else had asked to be painted.
        m_window.update(pixel());
        if (!QTest::qWaitFor([this] { return m_painted.intersects(pixel()); }))
            qWarning("the window was not painted");
        return m_painted;
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Regions are added up because the pending updates may come in several paint events before
        // the one that covers the pixel.
        if (event->type() == QEvent::Paint)
            m_painted += static_cast<QPaintEvent*>(event)->region();
        // Returning false passes the event on, so the window still paints normally.
        return false;
    }

private:
    QWidget& m_window;
    QRegion m_painted;
};

// Each message is one fade step, handled before the next is sent. No event loop runs in between,
// so the real timer can't slip in extra steps and tests can count exactly.
void Tick(CPopupDialog& popup, int times = 1)
{
    for (int i = 0; i < times; ++i)
        popup.SendMessage(WM_TIMER, 1);
}

// The bottom-right corner a popup of this size docks at.
QPoint Corner(QSize size) { return PopupTestBase::workArea().bottomRight() - QPoint(size.width() - 1, size.height() - 1); }

// The point is relative to the window's own top-left corner. Negative values are packed as 16-bit
// words, -80 as 0xFFB0 for instance, and the receiver has to read them back as signed.
void Mouse(CPopupDialog& popup, UINT message, QPoint at)
{
    popup.SendMessage(message, 0, MAKELPARAM(static_cast<UINT>(at.x()), static_cast<UINT>(at.y())));
}

} // namespace

class PopupDialogTest : public QObject, public PopupTestBase {
    Q_OBJECT

private slots:
    // Qt Test runs init before each data row as well as each plain test, so settings stored by one
    // row don't reach the next.
    void init() { reset(); }

    // An invalid QVariant means the setting is not stored at all, which is a different case from a
    // stored 0. "resting" is the value the appearance settings offer, "opacity" what the window
    // really shows.
    void constructionReadsTheStoredSettings_data()
    {
        QTest::addColumn<QVariant>("transparency");
        QTest::addColumn<QVariant>("alwaysOnTop");
        QTest::addColumn<int>("resting");
        QTest::addColumn<bool>("onTop");
        QTest::addColumn<int>("opacity");
        QTest::newRow("nothing stored") << QVariant() << QVariant() << 50 << true << 50;
        QTest::newRow("transparency 70") << QVariant(70) << QVariant(1) << 70 << true << 70;
        // Zero is not clamped like other low values: it gives the default 50, while 5 and -20 give
        // 10.
        QTest::newRow("a stored 0 reads as 50") << QVariant(0) << QVariant() << 50 << true << 50;
        QTest::newRow("5 is raised to 10") << QVariant(5) << QVariant() << 10 << true << 10;
        QTest::newRow("250 is lowered to 100") << QVariant(250) << QVariant() << 100 << true << 100;
        QTest::newRow("-20 is raised to 10") << QVariant(-20) << QVariant() << 10 << true << 10;
        // The transparency of 70 is kept and still offered, although the window itself rests at
        // alpha 0.
        QTest::newRow("not on top rests invisible") << QVariant(70) << QVariant(0) << 70 << false << 0;
    }
    void constructionReadsTheStoredSettings()
    {
        QFETCH(QVariant, transparency);
        QFETCH(QVariant, alwaysOnTop);
        QFETCH(int, resting);
        QFETCH(bool, onTop);
        QFETCH(int, opacity);
        if (transparency.isValid())
            store("Transparency", transparency.toInt());
        if (alwaysOnTop.isValid())
            store("AlwaysOnTop", alwaysOnTop.toInt());
        const auto popup = ShownPopup();
        // Integer division cuts the fraction off: 70 gives 17850 / 100 = 178 and 50 gives 127.
        QCOMPARE(Alpha(*popup), opacity * 255 / 100);
        QVERIFY(popup->GetExStyle() & WS_EX_LAYERED);
        QVERIFY(!(popup->GetExStyle() & WS_EX_APPWINDOW));
        QCOMPARE(popup->GetWindowText(), std::string("Kivo"));
        const OfferedAppearance offered = AppearanceOffered(*popup);
        QCOMPARE(offered.position, resting);
        QCOMPARE(offered.checked, onTop);
    }

    void placementAtCreation_data()
    {
        QTest::addColumn<QVariant>("x");
        QTest::addColumn<QVariant>("y");
        QTest::addColumn<QPoint>("topLeft");
        QTest::addColumn<bool>("docked");
        const QPoint corner = Corner(kBubbleSize);
        QTest::newRow("no stored position: docked") << QVariant() << QVariant() << corner << true;
        // An X of -1 means "no position", so the stored Y of 100 is ignored too. Other negative
        // values are real positions, as the row with -40 shows.
        QTest::newRow("X of -1: docked") << QVariant(-1) << QVariant(100) << corner << true;
        QTest::newRow("a stored position") << QVariant(100) << QVariant(80) << QPoint(100, 80) << false;
        // The docked state follows from the clamped place: a position far outside lands exactly in
        // the corner and so gets the docked picture.
        QTest::newRow("off screen, clamped into the corner") << QVariant(5000) << QVariant(5000) << corner << true;
        QTest::newRow("above and left of the screen") << QVariant(-40) << QVariant(-30) << QPoint(0, 0) << false;
    }
    void placementAtCreation()
    {
        QFETCH(QVariant, x);
        QFETCH(QVariant, y);
        QFETCH(QPoint, topLeft);
        QFETCH(bool, docked);
        if (x.isValid()) {
            store("X", x.toInt());
            store("Y", y.toInt());
        }
        const auto popup = ShownPopup();
        QCOMPARE(WindowRect(*popup), QRect(topLeft, kBubbleSize));
        QCOMPARE(Background(*popup), BubbleColour(docked));
        // Creation stores no position.
        QCOMPARE(stored("X"), x);
        QCOMPARE(stored("Y"), y);
    }

    // "prepare" changes the folder after construction and before LoadSkin, so each row tests that
    // one call. A failed load must keep both the stored skin number and the look that was there
    // before.
    void loadSkin_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<std::function<void(SkinFolder&)>>("prepare");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QVariant>("storedSkin");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("rightAligned");
        using Prepare = std::function<void(SkinFolder&)>;
        // The size the popup takes when its background picture can't be read.
        const QSize fallback(150, 40);
        const QVariant before(7); // "Skin" as stored before the call
        // Index -1 succeeds but does not write the setting: the 7 stays.
        QTest::newRow("the built-in look") << -1 << Prepare([](SkinFolder&) {}) << true << before << kBubbleSize << false;
        QTest::newRow("the built-in look without bubble1.bmp")
            << -1 << Prepare([](SkinFolder& f) { f.remove("bubble1.bmp"); }) << true << before << fallback << false;
        QTest::newRow("a readable skin") << 2 << Prepare([](SkinFolder& f) {
            f.writeSkin(2, SkinLines());
            f.writeBitmap("docked.bmp", QSize(200, 100), Qt::darkGreen);
        }) << true << QVariant(2) << QSize(200, 100) << true;
        QTest::newRow("a picture larger than the screen") << 2 << Prepare([](SkinFolder& f) {
            f.writeSkin(2, SkinLines());
            f.writeBitmap("docked.bmp", QSize(4000, 3000), Qt::darkGreen);
        }) << true << QVariant(2) << QGuiApplication::primaryScreen()->availableGeometry().size() << true;
        // An unreadable picture does not fail the skin. Its number is stored and its right-aligned
        // text is used, just at the fallback size.
        QTest::newRow("a skin whose docked bitmap is missing")
            << 2 << Prepare([](SkinFolder& f) { f.writeSkin(2, SkinLines()); }) << true << QVariant(2) << fallback << true;
        QTest::newRow("a skin whose docked bitmap is no BMP") << 2 << Prepare([](SkinFolder& f) {
            f.writeSkin(2, SkinLines());
            f.write("docked.bmp", "not a picture");
        }) << true << QVariant(2) << fallback << true;
        QTest::newRow("a missing skin") << 2 << Prepare([](SkinFolder&) {}) << false << before << kBubbleSize << false;
        QTest::newRow("a skin of 23 lines") << 2 << Prepare([](SkinFolder& f) {
            f.writeSkin(2, SkinLines().mid(0, 23));
            f.writeBitmap("docked.bmp", QSize(200, 100), Qt::darkGreen);
        }) << false << before << kBubbleSize << false;
        // The sixth line has two colour parts instead of three. No docked.bmp is written here, so
        // had the skin been accepted the popup would have the fallback size and not the bubble's.
        QTest::newRow("a skin with a short colour line") << 2 << Prepare([](SkinFolder& f) {
            QStringList lines = SkinLines();
            lines[5] = "LabelColour=1|2";
            f.writeSkin(2, lines);
        }) << false << before << kBubbleSize << false;
    }
    void loadSkin()
    {
        QFETCH(int, index);
        QFETCH(std::function<void(SkinFolder&)>, prepare);
        QFETCH(bool, result);
        QFETCH(QVariant, storedSkin);
        QFETCH(QSize, size);
        QFETCH(bool, rightAligned);
        // With -1 the constructor starts from the built-in look. The 7 is stored only afterwards,
        // as a marker: it shows whether LoadSkin writes the setting, and the constructor never
        // tries to load a skin 7.
        store("Skin", -1);
        CPopupDialog popup;
        store("Skin", 7);
        prepare(folder());
        QCOMPARE(popup.LoadSkin(index), result);
        QCOMPARE(stored("Skin"), storedSkin);
        // The window made now shows what was loaded.
        QVERIFY(popup.Create(IDD_POPUP, nullptr));
        QCOMPARE(WindowRect(popup).size(), size);
        // The window was created but not shown; grab() paints it all the same.
        QCOMPARE(RightAligned(Painted(popup)), rightAligned);
    }

    void picturesAndSkinsFromTheInstalledFolder_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<std::function<void(SkinFolder& current, SkinFolder& installed)>>("prepare");
        QTest::addColumn<QSize>("size");
        using Prepare = std::function<void(SkinFolder&, SkinFolder&)>;
        // The bubble is removed from the current folder so that the search has to go on to the
        // installed one. The size of 120 x 60 tells that picture from the usual bubble.
        QTest::newRow("the built-in bubble") << -1 << Prepare([](SkinFolder& current, SkinFolder& installed) {
            current.remove("bubble1.bmp");
            installed.writeBitmap("bubble1.bmp", QSize(120, 60), kDockedColour);
        }) << QSize(120, 60);
        QTest::newRow("a skin with its pictures") << 2 << Prepare([](SkinFolder&, SkinFolder& installed) {
            installed.writeSkin(2, SkinLines());
            installed.writeBitmap("docked.bmp", QSize(200, 100), Qt::darkGreen);
        }) << QSize(200, 100);
        // The search is made for each file separately: the skin text comes from the installed
        // folder, its picture from the current one. 200 x 100 instead of 300 x 50 shows which
        // picture was taken.
        QTest::newRow("the current folder first") << 2 << Prepare([](SkinFolder& current, SkinFolder& installed) {
            installed.writeSkin(2, SkinLines());
            installed.writeBitmap("docked.bmp", QSize(300, 50), Qt::darkGreen);
            current.writeBitmap("docked.bmp", QSize(200, 100), Qt::darkGreen);
        }) << QSize(200, 100);
    }
    void picturesAndSkinsFromTheInstalledFolder()
    {
        // Started from autostart, kivowatch runs in the home folder, which
        // holds none of its files.
        QFETCH(int, index);
        QFETCH(std::function<void(SkinFolder&, SkinFolder&)>, prepare);
        QFETCH(QSize, size);
        SkinFolder installed(SkinFolder::Place::Installed);
        prepare(folder(), installed);
        SetInstalledDataFolder(installed.path());
        CPopupDialog popup;
        // The result is kept and checked later. A failing QVERIFY returns from the function at
        // once, which would leave the installed folder set for the tests that follow.
        const bool loaded = popup.LoadSkin(index);
        SetInstalledDataFolder({});
        QVERIFY(loaded);
        // By now the installed folder is reset, so creating the window must manage with what
        // LoadSkin has already read.
        QVERIFY(popup.Create(IDD_POPUP, nullptr));
        QCOMPARE(WindowRect(popup).size(), size);
    }

    // The test stores no skin number itself; skin 0 is what construction picks up here. Tests that
    // need the built-in look although a skin 0 exists store -1.
    void theStoredSkinIsLoadedAtConstruction()
    {
        folder().writeSkin(0, SkinLines());
        folder().writeBitmap("docked.bmp", QSize(200, 100), Qt::darkGreen);
        const auto popup = ShownPopup();
        // The corner is worked out for the skin's size, so the skin has to be loaded before the
        // popup is placed.
        QCOMPARE(WindowRect(*popup), QRect(Corner(QSize(200, 100)), QSize(200, 100)));
        QVERIFY2(Shows(Painted(*popup), qRgb(10, 20, 30)), "the labels in the skin's colour");
        QCOMPARE(stored("Skin"), QVariant(0));
    }

    void placementAfterASkinChange_data()
    {
        QTest::addColumn<QVariant>("storedX");
        QTest::addColumn<QPoint>("topLeft");
        const QSize skin(200, 100);
        QTest::newRow("docked: flush in the corner at the new size") << QVariant() << Corner(skin);
        QTest::newRow("floating: the top-left corner stays") << QVariant(100) << QPoint(100, 80);
        // right() + 1 is the first column outside the work area. If that were 1000, the popup
        // would start at x 840, a skin 200 wide would stick out by 40, and the clamp would move it
        // to 800.
        QTest::newRow("floating near the right edge: clamped")
            << QVariant(workArea().right() + 1 - 160) << QPoint(workArea().right() + 1 - 200, 80);
    }
    void placementAfterASkinChange()
    {
        QFETCH(QVariant, storedX);
        QFETCH(QPoint, topLeft);
        if (storedX.isValid()) {
            store("X", storedX.toInt());
            store("Y", 80);
        }
        folder().writeSkin(0, SkinLines());
        folder().writeBitmap("docked.bmp", QSize(200, 100), Qt::darkGreen);
        // The files of skin 0 are already there, so -1 is needed for the popup to start with the
        // bubble and change its size in LoadSkin.
        store("Skin", -1);
        const auto popup = ShownPopup();
        QVERIFY(popup->LoadSkin(0));
        QCOMPARE(WindowRect(*popup), QRect(topLeft, QSize(200, 100)));
        // Unlike creation, a skin change on an existing window stores the resulting place, for a
        // docked popup as well.
        QCOMPARE(stored("X"), QVariant(topLeft.x()));
        QCOMPARE(stored("Y"), QVariant(topLeft.y()));
    }

    // The test can't change the real work area. It moves the window instead, to where it would
    // stand relative to the new one, and then sends the notification.
    void aWorkAreaChangeReplacesThePopup_data()
    {
        QTest::addColumn<QVariant>("storedTopLeft");
        QTest::addColumn<QPoint>("placedAt");
        QTest::addColumn<UINT>("change");
        QTest::addColumn<QPoint>("topLeft");
        QTest::addColumn<bool>("docked");
        // Where the window stood when the work area changed under it.
        const QPoint corner = Corner(kBubbleSize);
        const QPoint floating(100, 80);
        QTest::newRow("docked, a panel came: into the new corner")
            << QVariant() << corner + QPoint(0, 30) << SPI_SETWORKAREA << corner << true;
        // The window stands 40 left of and 30 above the corner here and still has to go back into
        // it. The docked state is therefore remembered, not worked out from the present position.
        QTest::newRow("docked, a panel went: into the new corner")
            << QVariant() << corner - QPoint(40, 30) << SPI_SETWORKAREA << corner << true;
        // Only x lies outside. It comes back by 60 to the corner's column while y stays 80, so the
        // popup touches the right edge without being docked.
        QTest::newRow("floating, now partly outside: clamped")
            << QVariant(floating) << QPoint(corner.x() + 60, 80) << SPI_SETWORKAREA << QPoint(corner.x(), 80) << false;
        QTest::newRow("floating inside: stays") << QVariant(floating) << floating << SPI_SETWORKAREA << floating << false;
        QTest::newRow("another setting: nothing moves")
            << QVariant() << corner - QPoint(40, 30) << UINT(0) << corner - QPoint(40, 30) << true;
    }
    void aWorkAreaChangeReplacesThePopup()
    {
        QFETCH(QVariant, storedTopLeft);
        QFETCH(QPoint, placedAt);
        QFETCH(UINT, change);
        QFETCH(QPoint, topLeft);
        QFETCH(bool, docked);
        if (storedTopLeft.isValid()) {
            store("X", storedTopLeft.toPoint().x());
            store("Y", storedTopLeft.toPoint().y());
        }
        const auto popup = ShownPopup();
        // Moving the window this way leaves the docked state as it was, which the last row relies
        // on: away from the corner, it still shows the docked picture.
        popup->MoveWindow(placedAt.x(), placedAt.y(), kBubbleSize.width(), kBubbleSize.height());
        // The message's first parameter names the setting that changed; anything but
        // SPI_SETWORKAREA must leave the window alone.
        popup->SendMessage(WM_SETTINGCHANGE, change);
        QCOMPARE(WindowRect(*popup).topLeft(), topLeft);
        QCOMPARE(Background(*popup), BubbleColour(docked));
        // Only a drag stores a position.
        QCOMPARE(stored("X"), storedTopLeft.isValid() ? QVariant(storedTopLeft.toPoint().x()) : QVariant());
    }

    // The fraction is dropped, not rounded: 50 % is 127.5 and becomes 127, 33 % is 84.15 and
    // becomes 84.
    void opacityBecomesAlpha_data()
    {
        QTest::addColumn<int>("percent");
        QTest::addColumn<int>("alpha");
        QTest::newRow("100") << 100 << 255;
        QTest::newRow("50") << 50 << 127;
        QTest::newRow("33") << 33 << 84;
        QTest::newRow("10") << 10 << 25;
        QTest::newRow("0") << 0 << 0;
    }
    void opacityBecomesAlpha()
    {
        QFETCH(int, percent);
        QFETCH(int, alpha);
        const auto popup = ShownPopup();
        popup->ApplyOpacity(percent);
        QCOMPARE(Alpha(*popup), alpha);
    }

    void alwaysOnTopSetsTheOpacityAtOnce_data()
    {
        QTest::addColumn<bool>("on");
        QTest::addColumn<int>("opacity");
        QTest::newRow("on: rests at the transparency") << true << 60;
        QTest::newRow("off: invisible at once") << false << 0;
    }
    void alwaysOnTopSetsTheOpacityAtOnce()
    {
        QFETCH(bool, on);
        QFETCH(int, opacity);
        store("Transparency", 60);
        // The opposite value is stored first so that the call below really changes the setting.
        store("AlwaysOnTop", on ? 0 : 1);
        const auto popup = ShownPopup();
        popup->SetAlwaysOnTop(on);
        // No tick is sent before this check, so the new opacity can't come from a fade: 153 when
        // switched on, 0 when switched off.
        QCOMPARE(Alpha(*popup), opacity * 255 / 100);
        QCOMPARE(stored("AlwaysOnTop"), QVariant(on ? 1 : 0));
    }

    // The fade as the window shows it: from the resting 50 % up, fully
    // opaque past 100 % until the turn at the peak, then down again.
    void showPopupStartsAndTurnsTheFade()
    {
        store("Transparency", 50);
        const auto popup = ShownPopup();
        QVERIFY(!FadeTimerRuns());
        QCOMPARE(Alpha(*popup), 127);

        popup->ShowPopup();
        QVERIFY(FadeTimerRuns());
        Tick(*popup);
        QCOMPARE(Alpha(*popup), 51 * 255 / 100);
        Tick(*popup, 59);
        // After 60 ticks the fade stands at 110. Alpha stops at 255 because everything above 100 %
        // is shown as fully opaque.
        QCOMPARE(Alpha(*popup), 255);

        // While rising, another ShowPopup changes nothing: the window stays
        // opaque through the turn (tick 101) until tick 152.
        popup->ShowPopup();
        // That makes 151 ticks: up from 50 to the peak of 150 in 100, one for the turn, and 50
        // down to 100, the last step that is still opaque.
        Tick(*popup, 91);
        QCOMPARE(Alpha(*popup), 255);
        Tick(*popup);
        QCOMPARE(Alpha(*popup), 99 * 255 / 100);
        Tick(*popup, 30);
        // From 99, 30 ticks down give 69, which is alpha 175.
        QCOMPARE(Alpha(*popup), 69 * 255 / 100);

        // While falling, ShowPopup turns it round where it is, on the same timer.
        popup->ShowPopup();
        QVERIFY(FadeTimerRuns());
        Tick(*popup);
        QCOMPARE(Alpha(*popup), 70 * 255 / 100);

        // Up to the peak, the turn, and down to the resting 50 %; one more
        // tick finds it at rest and stops the timer.
        Tick(*popup, 80 + 1 + 100);
        QCOMPARE(Alpha(*popup), 127);
        QVERIFY(FadeTimerRuns());
        Tick(*popup);
        QVERIFY(!FadeTimerRuns());
        QCOMPARE(Alpha(*popup), 127);
    }

    void theFadeRunsOnItsTimer()
    {
        // Not on top: in from invisible to opaque, then out to invisible.
        store("AlwaysOnTop", 0);
        // Here the real timer drives the fade, with the event loop run by the QTRY macros.
        const auto popup = ShownPopup();
        QCOMPARE(Alpha(*popup), 0);
        popup->ShowPopup();
        // Polling can't easily miss full opacity: it lasts from tick 100 over the peak at 150 back
        // down to 100 at tick 201.
        QTRY_COMPARE_WITH_TIMEOUT(Alpha(*popup), 255, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!FadeTimerRuns(), 5000);
        QCOMPARE(Alpha(*popup), 0);
    }

    void draggingMovesDocksAndStoresOnRelease_data()
    {
        QTest::addColumn<UINT>("down");
        QTest::addColumn<UINT>("up");
        QTest::newRow("left button") << WM_LBUTTONDOWN << WM_LBUTTONUP;
        QTest::newRow("right button") << WM_RBUTTONDOWN << WM_RBUTTONUP;
    }
    void draggingMovesDocksAndStoresOnRelease()
    {
        QFETCH(UINT, down);
        QFETCH(UINT, up);
        const auto popup = ShownPopup();
        const QPoint corner = Corner(kBubbleSize);
        // Mouse points are relative to the window, which moves along. The window shifts by the
        // distance from the anchor, so anchor + move shifts it by exactly that move, counted from
        // where the previous step left it.
        const QPoint anchor(20, 30);
        Mouse(*popup, down, anchor);
        QVERIFY(CWnd::GetCapture() == popup.get());

        struct Step {
            QPoint move;
            QPoint topLeft;
            bool docked;
        };
        // The second step ends one pixel above the corner and is not yet docked; the third covers
        // that pixel. Distance cut off by the clamp is not owed later: after the move by -5000 the
        // popup is at (0, 0), and the next step takes it straight to (200, 100).
        const Step steps[] = {
            {{-100, -50}, corner + QPoint(-100, -50), false},
            {{100, 49}, corner + QPoint(0, -1), false},
            {{0, 1}, corner, true},                  // into the corner: docked at this step
            {{300, 300}, corner, true},              // past the right and bottom edges
            {{-5000, -5000}, QPoint(0, 0), false},   // past the left and top edges
            {{200, 100}, QPoint(200, 100), false},
        };
        for (const Step& step : steps) {
            Mouse(*popup, WM_MOUSEMOVE, anchor + step.move);
            QCOMPARE(WindowRect(*popup).topLeft(), step.topLeft);
            QCOMPARE(Background(*popup), BubbleColour(step.docked));
            // While the button is down, no position may be written.
            QVERIFY(!stored("X").isValid());
        }
        // Releasing at the anchor adds no movement, so the stored place is that of the last step.
        Mouse(*popup, up, anchor);
        QVERIFY(!CWnd::GetCapture());
        QCOMPARE(stored("X"), QVariant(200));
        QCOMPARE(stored("Y"), QVariant(100));

        // Without the capture, movement only fades the popup in.
        Mouse(*popup, WM_MOUSEMOVE, anchor + QPoint(50, 50));
        QCOMPARE(WindowRect(*popup).topLeft(), QPoint(200, 100));
        QVERIFY(FadeTimerRuns());
    }

    void aDragFollowsThePointerStepByStep()
    {
        // Each pointer event moves the window once, by what the pointer moved.
        const auto popup = ShownPopup();
        const QPoint corner = WindowRect(*popup).topLeft();
        QTest::mousePress(popup->Widget(), Qt::LeftButton, {}, QPoint(20, 30));
        // This goes through Qt's own mouse events rather than messages. If one event were handled
        // twice, the window would have moved by 200 and 100 instead of 100 and 50.
        QTest::mouseMove(popup->Widget(), QPoint(20 - 100, 30 - 50));
        QCOMPARE(WindowRect(*popup).topLeft(), corner - QPoint(100, 50));
        QTest::mouseRelease(popup->Widget(), Qt::LeftButton, {}, QPoint(20, 30));
        QCOMPARE(stored("X"), QVariant(corner.x() - 100));
    }

    void theBackgroundIsThePictureOfThePlacement()
    {
        const auto popup = ShownPopup();
        QCOMPARE(Background(*popup), kDockedColour);
        Mouse(*popup, WM_LBUTTONDOWN, {20, 20});
        // From the anchor (20, 20) this moves the window by (-20, -20), and the point (40, 40)
        // below moves it by (20, 20), exactly back into the corner.
        Mouse(*popup, WM_MOUSEMOVE, {0, 0});
        QCOMPARE(Background(*popup), kFloatingColour);
        // The window moved with the pointer, so the way back is another step from the anchor.
        Mouse(*popup, WM_MOUSEMOVE, {40, 40});
        Mouse(*popup, WM_LBUTTONUP, {20, 20});
        QCOMPARE(Background(*popup), kDockedColour);
    }

    void theColourKeyShapesTheWindow()
    {
        const auto popup = ShownPopup();
        // The picture is not used; the call makes sure the popup has painted before its mask is
        // read.
        Painted(*popup);
        const QRegion shape = popup->Widget()->mask();
        QVERIFY(shape.contains(QPoint(75, 70)));
        QVERIFY(!shape.contains(QPoint(5, 5))); // the bubble's magenta corner
        QVERIFY(shape.contains(QPoint(15, 5)));

        // Alpha 0 cuts everything away, yet the window stays shown.
        popup->ApplyOpacity(0);
        QVERIFY(!popup->Widget()->mask().contains(QPoint(75, 70)));
        QVERIFY(popup->IsWindowVisible());
        // 1 % is alpha 2, so not zero, and the full shape must come back exactly as it was.
        popup->ApplyOpacity(1);
        QCOMPARE(popup->Widget()->mask(), shape);
    }

    void onePaintReadsTheShownValues_data()
    {
        QTest::addColumn<int>("connection");
        QTest::addColumn<bool>("valuesHidden");
        QTest::addColumn<QStringList>("calls");
        const QStringList readings{"getKIVOVIn()", "getKIVOIIn()", "getKIVOVIgnition()", "getKIVOVOut()",
                                   "getKIVOIOut()", "getKIVOPOut()", "getKIVOTemperature()"};
        // The mode is asked for only when a module is connected, but the other readings are taken
        // either way.
        QTest::newRow("not connected: no mode") << 0 << false << QStringList{"isKIVOConnected()"} + readings;
        QTest::newRow("connected") << 1 << false << QStringList{"isKIVOConnected()", "getKIVOMode()"} + readings;
        QTest::newRow("every value at (0, 0): no call") << 1 << true << QStringList{};
    }
    void onePaintReadsTheShownValues()
    {
        QFETCH(int, connection);
        QFETCH(bool, valuesHidden);
        QFETCH(QStringList, calls);
        if (valuesHidden) {
            QStringList lines = SkinLines();
            for (int line = 10; line <= 24; line += 2)
                lines[line - 1] = "Value=0|0";
            folder().writeSkin(0, lines);
        }
        fake().connection.set(static_cast<unsigned char>(connection));
        store("Skin", valuesHidden ? 0 : -1);
        const auto popup = ShownPopup();
        // Showing the popup may already have read values. Clearing here leaves just the calls of
        // the one paint that follows, compared in order and number.
        fake().calls.clear();
        Painted(*popup);
        QStringList made;
        for (const std::string& call : fake().calls.all())
            made << QString::fromStdString(call);
        QCOMPARE(made, calls);
    }

    void aRefreshPaintsOnlyWhatChanged_data()
    {
        QTest::addColumn<double>("vIn");
        QTest::addColumn<int>("connection");
        QTest::addColumn<bool>("painted");
        QTest::newRow("steady") << 13.8 << 1 << false;
        // Voltages are shown with two decimals, so 13.801 and 13.8 both read 13.80V and there is
        // nothing to repaint.
        QTest::newRow("below the shown precision") << 13.801 << 1 << false;
        QTest::newRow("input voltage moved") << 14.1 << 1 << true;
        QTest::newRow("module gone") << 13.8 << 0 << true;
    }

    void aRefreshPaintsOnlyWhatChanged()
    {
        QFETCH(double, vIn);
        QFETCH(int, connection);
        QFETCH(bool, painted);
        fake().connection.set(1);
        fake().mode = 1;
        fake().vIn = 13.8;
        // The popup must rest visible, because an invisible one paints nothing and every row would
        // look steady.
        store("AlwaysOnTop", 1);
        store("Skin", -1);
        const auto popup = ShownPopup();
        PaintedRegion paints(*popup->Widget());
        // This also takes in the paint caused by showing the window, which would otherwise be
        // counted as the refresh's.
        paints.awaitPixel(); // the first paint is done

        fake().vIn = vIn;
        fake().connection.set(static_cast<unsigned char>(connection));
        popup->RefreshValues();
        // If the refresh asked for nothing, the region is just the one requested pixel; any
        // changed text makes it larger.
        QCOMPARE(paints.awaitPixel() != paints.pixel(), painted);
    }

    void aPopupComingBackFromInvisiblePaintsTheCurrentValuesAtOnce()
    {
        store("AlwaysOnTop", 0);
        store("Skin", -1);
        const auto popup = ShownPopup();
        // Lets events left over from showing the window run before the calls are cleared.
        QTest::qWait(50);
        fake().calls.clear();
        // Resting invisible, nothing is painted; the first visible fade step
        // paints before it returns, not at the next watch tick.
        popup->ShowPopup();
        Tick(*popup);
        // The first step goes from 0 to 1 %, and 255 / 100 cuts to 2. No event loop has run since,
        // so the single read below must come from a paint made within the tick.
        QCOMPARE(Alpha(*popup), 2);
        QCOMPARE(fake().calls.count("getKIVOVIn"), 1);
    }

    void theBuiltInTextStaysInsideThePopup()
    {
        fake().connection.set(1);
        fake().mode = 1;
        fake().vIn = fake().vOut = fake().vIgnition = 88.88;
        fake().iIn = fake().iOut = 88.88;
        fake().pOut = 888.88;
        fake().temperature = 88.8;
        store("Skin", -1);
        const auto popup = ShownPopup();
        const QImage image = Painted(*popup);
        // Both limits start beyond the opposite edge, so the first text pixel found sets them.
        int left = image.width();
        int right = -1;
        int textRows = 0;
        for (int y = 0; y < image.height(); ++y) {
            bool text = false;
            for (int x = 0; x < image.width(); ++x) {
                // Light pixels count as text. The magenta of the corners has a grey value of 127
                // and stays below the limit.
                if (qGray(image.pixel(x, y)) > 160) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    text = true;
                }
            }
            textRows += text;
        }
        // Without this check an empty popup would pass the right-hand test, since right would
        // still be -1.
        QVERIFY2(textRows > 60, "the labels and values are drawn");
        // Every label begins at x 10, and the longest value ends well inside.
        QVERIFY(left >= 10 && left <= 12);
        QVERIFY(right < 140);
    }

    // Dialogs usually close on these keys. Return is the main key and Enter the one on the number
    // pad, and Qt reports them as different keys.
    void enterAndEscapeLeaveThePopupShown_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Enter") << int(Qt::Key_Enter);
        QTest::newRow("Escape") << int(Qt::Key_Escape);
    }
    void enterAndEscapeLeaveThePopupShown()
    {
        QFETCH(int, key);
        const auto popup = ShownPopup();
        QTest::keyClick(popup->Widget(), static_cast<Qt::Key>(key));
        QVERIFY(popup->IsWindowVisible());
        // Visible and still with a handle: the key has neither hidden nor destroyed the window.
        QVERIFY(popup->m_hWnd);
    }
};

// Creates the QApplication that widgets need, unlike the guiless main of the logic tests.
QTEST_MAIN(PopupDialogTest)
#include "PopupDialogTest.moc"
