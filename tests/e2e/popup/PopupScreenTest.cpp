// The popup on a real X display: its shape, its opacity with and without a
// compositing manager (and one that starts or stops), its docked corner in each shipped look, and a drag
// with the real pointer. It sits over a green backdrop, so whatever of the
// backdrop shows through is plain to see. Screenshots of each look go to
// <build>/e2e-shots.
#include "Composition.h"
#include "FakeKivo.h"
#include "WinApp.h"
#include "popup/PopupDialog.h"
#include "resource.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QSettings>
#include <QTest>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstring>
#include <functional>
#include <memory>

using kivotest::fake;

namespace {

const QColor kBackdrop(0, 160, 70);

// A full-screen window of one colour under the popup; it counts the clicks
// that reach it.
class Backdrop : public QWidget {
public:
    Backdrop() : QWidget(nullptr, Qt::FramelessWindowHint)
    {
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, kBackdrop);
        setPalette(p);
        setGeometry(QGuiApplication::primaryScreen()->geometry());
    }
    int clicks = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++clicks; }
};

QString Run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(10000) || process.exitCode() != 0)
        qWarning() << program << arguments << "failed:" << process.readAllStandardError();
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

QImage Screen()
{
    const QString path = QDir::temp().filePath(QStringLiteral("kivo-popup-screen-%1.png").arg(QCoreApplication::applicationPid()));
    Run("import", {"-window", "root", path});
    QImage image(path);
    QFile::remove(path);
    return image.convertToFormat(QImage::Format_RGB32);
}

// Polls screenshots until one passes the check; the last one taken.
QImage ScreenWhen(const std::function<bool(const QImage&)>& check, int timeoutMs = 5000)
{
    QElapsedTimer timer;
    timer.start();
    QImage image;
    do {
        QCoreApplication::processEvents();
        image = Screen();
        if (check(image))
            break;
        QTest::qWait(50);
    } while (timer.elapsed() < timeoutMs);
    return image;
}

bool Near(QRgb a, QRgb b, int tolerance)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

QRgb Blend(QRgb over, QRgb under, int alpha)
{
    const auto mix = [alpha](int o, int u) { return (o * alpha + u * (255 - alpha)) / 255; };
    return qRgb(mix(qRed(over), qRed(under)), mix(qGreen(over), qGreen(under)), mix(qBlue(over), qBlue(under)));
}

// How many of the popup's pixels on screen are not what they should be: the
// backdrop where the picture is magenta, the painted popup blended over the
// backdrop at `alpha` everywhere else.
int Mismatches(const QImage& screen, const QImage& picture, const QImage& painted, QPoint at, int alpha)
{
    int wrong = 0;
    for (int y = 0; y < picture.height(); y += 3) {
        for (int x = 0; x < picture.width(); x += 3) {
            const bool cutOut = (picture.pixel(x, y) & 0xFFFFFF) == 0xFF00FF;
            const QRgb expected = cutOut ? kBackdrop.rgb() : Blend(painted.pixel(x, y), kBackdrop.rgb(), alpha);
            wrong += !Near(screen.pixel(at.x() + x, at.y() + y), expected, cutOut ? 0 : 4);
        }
    }
    return wrong;
}

// The mismatches once there are none, or in the last screenshot taken.
int MismatchesOnScreen(const QImage& picture, const QImage& painted, QPoint at, int alpha)
{
    const auto count = [&](const QImage& screen) { return Mismatches(screen, picture, painted, at, alpha); };
    return count(ScreenWhen([&](const QImage& screen) { return count(screen) == 0; }));
}

// Whether the screen shows the backdrop alone within the area.
bool OnlyBackdrop(const QImage& screen, const QRect& area)
{
    for (int y = area.top(); y <= area.bottom(); y += 2) {
        for (int x = area.left(); x <= area.right(); x += 2) {
            if (screen.pixel(x, y) != kBackdrop.rgb())
                return false;
        }
    }
    return true;
}

xcb_atom_t Atom(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : XCB_NONE;
    std::free(reply);
    return atom;
}

bool CompositorRunning()
{
    xcb_connection_t* c = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
    xcb_get_selection_owner_reply_t* reply =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, Atom(c, "_NET_WM_CM_S0")), nullptr);
    const bool owned = reply && reply->owner != XCB_NONE;
    std::free(reply);
    return owned;
}

QString OpacityProperty(const QWidget* window)
{
    return Run("xprop", {"-id", QString::number(window->winId()), "_NET_WM_WINDOW_OPACITY"}).trimmed();
}

// Whether the program's layer has seen the compositor come or go: it learns
// of that from the X server's events, after the selection changed hands.
bool Composited()
{
    BOOL enabled = FALSE;
    return DwmIsCompositionEnabled(&enabled) == S_OK && enabled;
}

// The property as an alpha of 0 to 255 sets it.
QString OpacityOfAlpha(int alpha)
{
    return QStringLiteral("_NET_WM_WINDOW_OPACITY(CARDINAL) = %1").arg(qRound64(alpha / 255.0 * 0xffffffff));
}

} // namespace

class PopupScreenTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(qGuiApp->nativeInterface<QNativeInterface::QX11Application>(), "needs an X display");
        QVERIFY2(!CompositorRunning(), "another compositing manager runs");
        m_app.SetRegistryKey("Orvane");
        QDir::setCurrent(KIVOWATCH_SHARE_DIR);
        QDir().mkpath(E2E_SHOTS_DIR);
        m_backdrop.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m_backdrop));
    }

    void init()
    {
        QSettings("Orvane", "kivowatch").clear();
        fake().reset();
        fake().connection.set(1);
        fake().mode = 1;
        fake().vIn = 13.82;
        fake().iIn = 4.37;
        fake().vIgnition = 13.75;
        fake().vOut = 12.0;
        fake().iOut = 4.61;
        fake().pOut = 55.32;
        fake().temperature = 41.6;
        m_backdrop.clicks = 0;
    }

    void cleanup()
    {
        m_popup.reset();
        if (m_compositor) {
            m_compositor.reset(); // ends it
            QTRY_VERIFY_WITH_TIMEOUT(!CompositorRunning(), 5000);
            QTRY_VERIFY_WITH_TIMEOUT(!Composited(), 5000);
        }
    }

    void theDockedPopupInEachLookAtRestOnTop_data()
    {
        QTest::addColumn<int>("skin");
        QTest::addColumn<QString>("picture");
        QTest::addColumn<QString>("shot");
        QTest::newRow("built-in") << -1 << "bubble1.bmp" << "popup-builtin.png";
        QTest::newRow("Night Blue") << 0 << "skin0-docked.bmp" << "popup-night-blue.png";
        QTest::newRow("Amber Dash") << 1 << "skin1-docked.bmp" << "popup-amber-dash.png";
    }
    void theDockedPopupInEachLookAtRestOnTop()
    {
        QFETCH(int, skin);
        QFETCH(QString, picture);
        QFETCH(QString, shot);
        startCompositor();
        store("Skin", skin);
        store("Transparency", 50);
        showPopup();
        const QImage bitmap(picture);
        QVERIFY(!bitmap.isNull());
        const QRect docked(QGuiApplication::primaryScreen()->availableGeometry().bottomRight() -
                               QPoint(bitmap.width() - 1, bitmap.height() - 1),
                           bitmap.size());
        QCOMPARE(m_popup->Widget()->frameGeometry(), docked);
        QCOMPARE(OpacityProperty(m_popup->Widget()), OpacityOfAlpha(127));

        const QImage painted = m_popup->Widget()->grab().toImage();
        const QImage screen =
            ScreenWhen([&](const QImage& s) { return Mismatches(s, bitmap, painted, docked.topLeft(), 127) == 0; });
        screen.save(QDir(E2E_SHOTS_DIR).filePath(shot));
        QCOMPARE(Mismatches(screen, bitmap, painted, docked.topLeft(), 127), 0);
    }

    void theFadeReachesTheDisplay()
    {
        startCompositor();
        store("Transparency", 50);
        showPopup();
        m_popup->ShowPopup();
        QTRY_COMPARE_WITH_TIMEOUT(OpacityProperty(m_popup->Widget()), OpacityOfAlpha(255), 3000);
        QTRY_COMPARE_WITH_TIMEOUT(OpacityProperty(m_popup->Widget()), OpacityOfAlpha(127), 5000);
    }

    void withoutACompositorAlphaZeroShowsNothing()
    {
        store("AlwaysOnTop", 0);
        store("Skin", -1);
        showPopup();
        QVERIFY(m_popup->IsWindowVisible());
        const QImage bitmap("bubble1.bmp");
        const QRect area = m_popup->Widget()->frameGeometry();
        const auto onlyBackdrop = [&](const QImage& s) { return OnlyBackdrop(s, area); };
        QVERIFY(onlyBackdrop(ScreenWhen(onlyBackdrop)));

        // Clicks pass through to what lies behind.
        Run("xdotool", {"mousemove", QString::number(area.center().x()), QString::number(area.center().y()), "click", "1"});
        QTRY_COMPARE(m_backdrop.clicks, 1);

        // Opaque without a compositor: the shape still holds.
        m_popup->ApplyOpacity(100);
        QCOMPARE(MismatchesOnScreen(bitmap, m_popup->Widget()->grab().toImage(), area.topLeft(), 255), 0);

        // A whole fade, driven by its timer alone, shows the popup and ends
        // invisible again.
        m_popup->ApplyOpacity(0);
        QVERIFY(onlyBackdrop(ScreenWhen(onlyBackdrop)));
        m_popup->ShowPopup();
        QVERIFY(!onlyBackdrop(ScreenWhen([&](const QImage& s) { return !onlyBackdrop(s); })));
        // Screenshots slow the timer down, so the fade's end is awaited first.
        QTRY_COMPARE_WITH_TIMEOUT(m_popup->Widget()->windowOpacity(), 0.0, 10000);
        QVERIFY(onlyBackdrop(ScreenWhen(onlyBackdrop)));
    }

    void withoutACompositorTheTranslucentRestIsHiddenUntilOneStarts()
    {
        // On top, resting at 50 %: without a compositor that would be an
        // opaque box, so it rests hidden.
        store("Transparency", 50);
        store("Skin", -1);
        showPopup();
        const QImage bitmap("bubble1.bmp");
        const QRect area = m_popup->Widget()->frameGeometry();
        const auto onlyBackdrop = [&](const QImage& s) { return OnlyBackdrop(s, area); };
        QVERIFY2(onlyBackdrop(ScreenWhen(onlyBackdrop)), "the translucent popup rests as an opaque box");

        // A fade shows it whole, and it rests hidden again.
        const QImage painted = m_popup->Widget()->grab().toImage();
        m_popup->ShowPopup();
        QCOMPARE(MismatchesOnScreen(bitmap, painted, area.topLeft(), 255), 0);
        QTRY_COMPARE_WITH_TIMEOUT(m_popup->m_nTimerId, -1, 10000);
        QVERIFY(onlyBackdrop(ScreenWhen(onlyBackdrop)));

        // A compositor that starts shows it translucent; one that stops hides it.
        startCompositor();
        QTRY_COMPARE_WITH_TIMEOUT(OpacityProperty(m_popup->Widget()), OpacityOfAlpha(127), 5000);
        QCOMPARE(MismatchesOnScreen(bitmap, painted, area.topLeft(), 127), 0);
        m_compositor.reset();
        QTRY_VERIFY_WITH_TIMEOUT(!CompositorRunning(), 5000);
        QVERIFY2(onlyBackdrop(ScreenWhen(onlyBackdrop)), "the popup stays translucent after the compositor stopped");
    }

    void aDragWithThePointerMovesDocksAndStores()
    {
        store("Transparency", 100);
        store("Skin", -1);
        showPopup();
        QWidget* window = m_popup->Widget();
        const QPoint corner = window->frameGeometry().topLeft();
        const QRegion dockedShape = window->mask();
        const QPoint grip = corner + QPoint(75, 60);
        const auto pointer = [](QPoint p) { return QStringList{QString::number(p.x()), QString::number(p.y())}; };

        Run("xdotool", QStringList{"mousemove"} + pointer(grip) + QStringList{"mousedown", "1"});
        Run("xdotool", QStringList{"mousemove"} + pointer(grip - QPoint(100, 80)));
        Run("xdotool", QStringList{"mousemove"} + pointer(grip - QPoint(300, 200)));
        QTRY_COMPARE(window->frameGeometry().topLeft(), corner - QPoint(300, 200));
        // Away from the corner it shows the floating bubble, whose outline has no tail.
        QCOMPARE(MismatchesOnScreen(QImage("bubble2.bmp"), window->grab().toImage(), corner - QPoint(300, 200), 255), 0);
        QVERIFY(!QSettings("Orvane", "kivowatch").contains("Kivo Tray/X"));
        Run("xdotool", {"mouseup", "1"});
        QTRY_COMPARE(QSettings("Orvane", "kivowatch").value("Kivo Tray/X").toInt(), corner.x() - 300);
        QCOMPARE(QSettings("Orvane", "kivowatch").value("Kivo Tray/Y").toInt(), corner.y() - 200);

        // Back with the right button, past the corner: it stops there, docked.
        const QPoint grip2 = grip - QPoint(300, 200);
        Run("xdotool", QStringList{"mousemove"} + pointer(grip2) + QStringList{"mousedown", "3"});
        Run("xdotool", QStringList{"mousemove"} + pointer(grip2 + QPoint(200, 150)));
        Run("xdotool", QStringList{"mousemove"} + pointer(grip2 + QPoint(400, 400)));
        QTRY_COMPARE(window->frameGeometry().topLeft(), corner);
        Run("xdotool", {"mouseup", "3"});
        QTRY_COMPARE(QSettings("Orvane", "kivowatch").value("Kivo Tray/X").toInt(), corner.x());
        // Docked again: the bubble with the tail, in the outline it had at the
        // start, and on the screen whole, tail included.
        QTRY_COMPARE(window->mask(), dockedShape);
        QCOMPARE(MismatchesOnScreen(QImage("bubble1.bmp"), window->grab().toImage(), corner, 255), 0);
    }

private:
    static void store(const char* entry, int value)
    {
        QSettings("Orvane", "kivowatch").setValue(QStringLiteral("Kivo Tray/%1").arg(entry), value);
    }

    void startCompositor()
    {
        m_compositor = std::make_unique<QProcess>();
        m_compositor->start("xcompmgr", {});
        QVERIFY(m_compositor->waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(CompositorRunning(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(Composited(), 5000);
    }

    void showPopup()
    {
        m_popup = std::make_unique<CPopupDialog>();
        QVERIFY(m_popup->Create(IDD_POPUP));
        m_popup->ShowWindow(SW_SHOW);
        QVERIFY(QTest::qWaitForWindowExposed(m_popup->Widget()));
    }

    CWinApp m_app{"kivowatch"};
    Backdrop m_backdrop;
    std::unique_ptr<CPopupDialog> m_popup;
    std::unique_ptr<QProcess> m_compositor;
};

QTEST_MAIN(PopupScreenTest)
#include "PopupScreenTest.moc"
