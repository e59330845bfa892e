// The popup's arithmetic and texts, without a window: the docked corner,
// keeping the popup on screen, the docked test, the fade, and the value
// texts as read from the device library.
#include "FakeKivo.h"
#include "popup/PopupFade.h"
#include "popup/PopupPlacement.h"
#include "popup/PopupValues.h"

#include <QTest>

#include <functional>

using kivotest::fake;

// Qt Test keeps data columns in QVariants, so each type used with addColumn and QFETCH has to be
// declared as a metatype.
Q_DECLARE_METATYPE(CRect)
Q_DECLARE_METATYPE(CPoint)
Q_DECLARE_METATYPE(std::function<void()>)

char* toString(const CRect& r)
{
    // QCOMPARE finds this overload by the argument's type and prints its text when a comparison
    // fails. Qt Test frees the returned string, so it must come from QTest::toString and not be a
    // literal.
    return QTest::toString(QStringLiteral("(%1, %2, %3, %4)").arg(r.left).arg(r.top).arg(r.right).arg(r.bottom));
}
char* toString(const CPoint& p) { return QTest::toString(QStringLiteral("(%1, %2)").arg(p.x).arg(p.y)); }

namespace {

const CSize kPopup(150, 136);
// A screen of 1280 x 1024 whose work area leaves a panel of 24 pixels at
// the top and one of 40 at the bottom.
const CRect kDesktop(0, 0, 1280, 1024);
// Right and bottom lie just outside the area, as usual for CRect. The popup's last place inside
// therefore starts at 1280 - 150 = 1130 and 984 - 136 = 848.
const CRect kWorkArea(0, 24, 1280, 984);
const CPoint kLimit(1280, 984);

// Counts ticks until the fade rests; the opacity and direction after each
// tick are handed to `seen`.
int TicksUntilRest(int& opacity, bool& fadingIn, int floor, const std::function<void(int, bool)>& seen = {})
{
    // The final call, which finds the fade at rest and returns false, is not counted.
    int ticks = 0;
    while (StepFade(opacity, fadingIn, floor)) {
        ++ticks;
        if (seen)
            seen(opacity, fadingIn);
        // A fade that never rests would hang the test. The longest one here takes 301 ticks, so
        // 1000 is reached only by mistake and then shows up as a wrong count.
        if (ticks > 1000)
            break;
    }
    return ticks;
}

} // namespace

class PopupLogicTest : public QObject {
    Q_OBJECT

private slots:
    void init() { fake().reset(); }

    void dockedCorner_data()
    {
        QTest::addColumn<CRect>("workArea");
        QTest::addColumn<CPoint>("corner");
        QTest::newRow("the work area's bottom-right corner") << kWorkArea << CPoint(1130, 848);
        // 100 is less than the popup's width of 150, so x comes from the desktop, 1280 - 150. The
        // height is enough, so y still comes from the work area, 984 - 136.
        QTest::newRow("a work area narrower than the popup") << CRect(0, 0, 100, 984) << CPoint(1130, 848);
        // Too low for 136 pixels, so y is 1024 - 50 - 136 = 838.
        QTest::newRow("a work area lower than the popup: 50 above the desktop's bottom")
            << CRect(0, 0, 1280, 100) << CPoint(1130, 838);
        // Panels on other edges: the corner follows the work area, not the desktop.
        QTest::newRow("a panel on the right") << CRect(0, 0, 1216, 1024) << CPoint(1066, 888);
        QTest::newRow("a panel on the left") << CRect(64, 0, 1280, 1024) << CPoint(1130, 888);
        QTest::newRow("a panel at the top") << CRect(0, 32, 1280, 1024) << CPoint(1130, 888);
    }
    void dockedCorner()
    {
        QFETCH(CRect, workArea);
        QFETCH(CPoint, corner);
        QCOMPARE(DockedTopLeft(workArea, kDesktop, kPopup), corner);
    }

    // Beside a panel the limit is the work area's corner: a popup pushed
    // past the panel comes back beside it and counts as docked there.
    void clampStopsBesideAPanel_data()
    {
        QTest::addColumn<CRect>("workArea");
        QTest::addColumn<CRect>("rect");
        QTest::addColumn<CRect>("clamped");
        // The right edge of 1250 is 34 past the panel at 1216, so the popup moves left by 34, from
        // 1100 to 1066, and keeps its y.
        QTest::newRow("a panel on the right, pushed under it")
            << CRect(0, 0, 1216, 1024) << CRect(1100, 500, 1250, 636) << CRect(1066, 500, 1216, 636);
        QTest::newRow("a panel on the right, pushed off the screen")
            << CRect(0, 0, 1216, 1024) << CRect(5000, 4000, 5150, 4136) << CRect(1066, 888, 1216, 1024);
        QTest::newRow("a panel on the left stops the popup at 0, not beside the panel")
            << CRect(64, 0, 1280, 1024) << CRect(-30, 888, 120, 1024) << CRect(0, 888, 150, 1024);
        QTest::newRow("a panel at the top stops the popup at 0, not below the panel")
            << CRect(0, 32, 1280, 1024) << CRect(500, -10, 650, 126) << CRect(500, 0, 650, 136);
    }
    void clampStopsBesideAPanel()
    {
        QFETCH(CRect, workArea);
        QFETCH(CRect, rect);
        QFETCH(CRect, clamped);
        const CPoint limit(workArea.right, workArea.bottom);
        // The clamp changes the rectangle in place and returns whether it had to. Each row starts
        // outside the limits, so true is expected throughout.
        QVERIFY(ClampToLimit(rect, limit, kPopup));
        QCOMPARE(rect, clamped);
        // The docked place is where the clamp rests and counts as docked.
        const CRect docked(DockedTopLeft(workArea, kDesktop, kPopup), kPopup);
        // The second row ends exactly in the docked place and must count as docked; the other rows
        // stop elsewhere and must not.
        QCOMPARE(IsDockedAt(rect, limit, kPopup), rect == docked);
        // A copy, because the clamp writes to its argument. The docked place has to come through
        // unchanged, or a docked popup would creep with each clamp.
        CRect stays = docked;
        QVERIFY(!ClampToLimit(stays, limit, kPopup));
        QVERIFY(IsDockedAt(docked, limit, kPopup));
    }

    void clampKeepsThePopupOnScreen_data()
    {
        QTest::addColumn<CRect>("rect");
        QTest::addColumn<CRect>("clamped");
        QTest::addColumn<bool>("changed");
        QTest::newRow("inside") << CRect(100, 100, 250, 236) << CRect(100, 100, 250, 236) << false;
        // Touching the limit is still inside: right and bottom equal to 1280 and 984 need no
        // change.
        QTest::newRow("at the corner") << CRect(1130, 848, 1280, 984) << CRect(1130, 848, 1280, 984) << false;
        QTest::newRow("past the right edge") << CRect(1200, 100, 1350, 236) << CRect(1130, 100, 1280, 236) << true;
        QTest::newRow("past the bottom edge") << CRect(100, 900, 250, 1036) << CRect(100, 848, 250, 984) << true;
        QTest::newRow("past the left edge stops at 0") << CRect(-30, 100, 120, 236) << CRect(0, 100, 150, 236) << true;
        QTest::newRow("past the top edge stops at 0, above the work area")
            << CRect(100, -5, 250, 131) << CRect(100, 0, 250, 136) << true;
        QTest::newRow("a stored position off screen") << CRect(5000, 4000, 5150, 4136) << CRect(1130, 848, 1280, 984)
                                                      << true;
        // The size is replaced before the edges are tested. As 10 x 10 the window would fit at x
        // 1200, but 150 wide it would reach 1350 and so goes back to 1130.
        QTest::newRow("a window of another size takes the popup's")
            << CRect(1200, -10, 1210, 0) << CRect(1130, 0, 1280, 136) << true;
    }
    void clampKeepsThePopupOnScreen()
    {
        QFETCH(CRect, rect);
        QFETCH(CRect, clamped);
        QFETCH(bool, changed);
        QCOMPARE(ClampToLimit(rect, kLimit, kPopup), changed);
        QCOMPARE(rect, clamped);
    }

    // Both coordinates have to reach the corner. Being flush with the right edge alone, as in the
    // last row, is not enough.
    void dockedAtOrBeyondTheCorner_data()
    {
        QTest::addColumn<CPoint>("topLeft");
        QTest::addColumn<bool>("docked");
        QTest::newRow("at the corner") << CPoint(1130, 848) << true;
        QTest::newRow("beyond the corner") << CPoint(1140, 900) << true;
        QTest::newRow("one pixel left of it") << CPoint(1129, 848) << false;
        QTest::newRow("one pixel above it") << CPoint(1130, 847) << false;
        QTest::newRow("at the top right") << CPoint(1130, 0) << false;
    }
    void dockedAtOrBeyondTheCorner()
    {
        QFETCH(CPoint, topLeft);
        QFETCH(bool, docked);
        QCOMPARE(IsDockedAt(CRect(topLeft, kPopup), kLimit, kPopup), docked);
    }

    void fadeRisesTurnsAndSinksToItsFloor_data()
    {
        QTest::addColumn<int>("floor");
        QTest::newRow("invisible at rest") << 0;
        QTest::newRow("always on top at 50 %") << 50;
        QTest::newRow("always on top at 10 %") << 10;
    }
    void fadeRisesTurnsAndSinksToItsFloor()
    {
        QFETCH(int, floor);
        // Starts as a popup at rest that has just been asked to show itself: at its floor, with
        // the direction set to rising.
        int opacity = floor;
        bool fadingIn = true;
        int ticksToOpaque = -1;
        int ticksToTurn = -1;
        int tick = 0;
        const int ticks = TicksUntilRest(opacity, fadingIn, floor, [&](int now, bool rising) {
            ++tick;
            // The opacity passes 100 twice, going up and coming down; the test for a negative
            // value keeps the first.
            if (now == 100 && ticksToOpaque < 0)
                ticksToOpaque = tick;
            if (!rising && ticksToTurn < 0) {
                ticksToTurn = tick;
                // The turn takes a tick of its own that changes the direction but not the opacity.
                // A failing QCOMPARE leaves just the lambda, so the fade still runs to its end.
                QCOMPARE(now, kFadePeak);
            }
        });
        // With a floor of 50 and the peak at 150: opaque after 50 ticks, turned at tick 101, and
        // at rest after 201.
        QCOMPARE(ticksToOpaque, 100 - floor);
        QCOMPARE(ticksToTurn, kFadePeak - floor + 1);
        QCOMPARE(ticks, ticksToTurn + kFadePeak - floor);
        QCOMPARE(opacity, floor);
        QVERIFY(!fadingIn);
        // At rest a tick changes nothing.
        QVERIFY(!StepFade(opacity, fadingIn, floor));
        QCOMPARE(opacity, floor);
    }

    void valueTexts_data()
    {
        QTest::addColumn<int>("item");
        QTest::addColumn<std::function<void()>>("setUp");
        QTest::addColumn<QByteArray>("text");
        using Setup = std::function<void()>;
        // The missing connection wins over the mode, although a mode is set.
        QTest::newRow("no device") << 0 << Setup([] { fake().mode = 1; }) << QByteArray("No device");
        QTest::newRow("mode 1") << 0 << Setup([] { fake().connection.set(1); fake().mode = 1; }) << QByteArray("Automotive");
        QTest::newRow("mode 0") << 0 << Setup([] { fake().connection.set(1); fake().mode = 0; }) << QByteArray("Dumb");
        // Any nonzero connection value will do, as 3 does here, and a mode other than 1 reads as
        // "Dumb".
        QTest::newRow("mode 2") << 0 << Setup([] { fake().connection.set(3); fake().mode = 2; }) << QByteArray("Dumb");
        QTest::newRow("input voltage 12.5") << 1 << Setup([] { fake().vIn = 12.5; }) << QByteArray("12.50V");
        QTest::newRow("input current 3.14159") << 2 << Setup([] { fake().iIn = 3.14159; }) << QByteArray("3.14A");
        // Voltages, currents and power are rounded to two decimals, so 13.999 becomes 14.00.
        QTest::newRow("ignition voltage") << 3 << Setup([] { fake().vIgnition = 13.999; }) << QByteArray("14.00V");
        QTest::newRow("output voltage") << 4 << Setup([] { fake().vOut = -0.5; }) << QByteArray("-0.50V");
        QTest::newRow("output current") << 5 << Setup([] { fake().iOut = 2.0; }) << QByteArray("2.00A");
        QTest::newRow("output power") << 6 << Setup([] { fake().pOut = 123.456; }) << QByteArray("123.46W");
        // Temperatures are cut towards zero, not rounded: 45.9 gives 45 and -1.5 gives -1. The
        // literal is split because a C straight after \xB0 would be read as another hex digit.
        QTest::newRow("temperature 45.9") << 7 << Setup([] { fake().temperature = 45.9; }) << QByteArray("45\xB0" "C");
        QTest::newRow("temperature -1.5") << 7 << Setup([] { fake().temperature = -1.5; }) << QByteArray("-1\xB0" "C");
        QTest::newRow("temperature 999.99") << 7 << Setup([] { fake().temperature = 999.99; }) << QByteArray("999\xB0" "C");
        // From 1000 on dashes are shown, while 999.99 is still cut to 999.
        QTest::newRow("temperature 1000.0") << 7 << Setup([] { fake().temperature = 1000.0; }) << QByteArray("---");
        // Far too small for an int, the value stops at the lowest one. Converting it directly
        // would be undefined behaviour in C++.
        QTest::newRow("temperature far below zero")
            << 7 << Setup([] { fake().temperature = -1e300; }) << QByteArray("-2147483648\xB0" "C");
        QTest::newRow("temperature not a number") << 7 << Setup([] { fake().temperature = std::nan(""); }) << QByteArray("---");
    }
    void valueTexts()
    {
        QFETCH(int, item);
        QFETCH(std::function<void()>, setUp);
        QFETCH(QByteArray, text);
        setUp();
        // Compared as raw bytes, so the degree sign must be the single byte B0 and not a UTF-8
        // pair.
        QCOMPARE(QByteArray::fromStdString(ReadValueText(item)), text);
    }

    void theModeIsAskedForOnlyWithAModule()
    {
        // After the reset in init the fake reports no module, so the connection check must be the
        // one call made.
        ReadValueText(0);
        QCOMPARE(fake().calls.all(), std::vector<std::string>{"isKIVOConnected()"});
    }
};

// No window is made here, so a QCoreApplication is enough and no display is needed.
QTEST_GUILESS_MAIN(PopupLogicTest)
#include "PopupLogicTest.moc"
