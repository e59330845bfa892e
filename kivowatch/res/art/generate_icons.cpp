// Draws kivowatch's icons: the program icon at every size and the
// connected / not-connected notification-area pictures at the sizes a tray
// asks for. Usage: kivowatch_icongen OUTDIR
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <cstdio>

namespace {

const QColor navyTop(0x1c, 0x44, 0x8c);
const QColor navyBottom(0x0a, 0x1f, 0x4e);
const QColor navyEdge(0x04, 0x10, 0x2c);

QImage transparentImage(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// The tile's edges on whole pixels at every size, in 256-unit coordinates.
QRectF tileRect(int size)
{
    const qreal margin = std::max(1.0, std::round(size / 16.0)) * 256.0 / size;
    return QRectF(margin, margin, 256 - 2 * margin, 256 - 2 * margin);
}

// The program icon: a navy tile with a dial whose needle stands in the
// amber; it watches the module. Drawn on a 256-unit grid.
QImage programIcon(int size)
{
    QImage image = transparentImage(size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 256.0, size / 256.0);
    const qreal hairline = 256.0 / size;
    const bool detailed = size >= 32;
    const bool ticks = size >= 48;

    const QRectF tile = tileRect(size);
    QLinearGradient body(tile.topLeft(), tile.bottomLeft());
    body.setColorAt(0, navyTop);
    body.setColorAt(1, navyBottom);
    p.setPen(QPen(navyEdge, hairline));
    p.setBrush(body);
    p.drawRoundedRect(tile.adjusted(hairline / 2, hairline / 2, -hairline / 2, -hairline / 2), 40, 40);

    const QPointF hub(128, 168);
    const QRectF dial(hub.x() - 92, hub.y() - 92, 184, 184);
    const qreal ring = detailed ? 22 : 32;
    // Scale from green through amber to red, 200 degrees wide, open at the bottom.
    struct Band {
        int start, span;
        QColor colour;
    };
    const Band bands[] = {{-10, 60, QColor(0xe0, 0x3a, 0x2e)},
                          {50, 60, QColor(0xff, 0xb0, 0x20)},
                          {110, 80, QColor(0x4c, 0xc8, 0x5a)}};
    for (const Band &b : bands) {
        p.setPen(QPen(b.colour, ring, Qt::SolidLine, Qt::FlatCap));
        p.setBrush(Qt::NoBrush);
        p.drawArc(dial, b.start * 16, b.span * 16);
    }
    if (ticks) {
        p.setPen(QPen(QColor(255, 255, 255, 200), 4, Qt::SolidLine, Qt::FlatCap));
        for (int angle = -10; angle <= 190; angle += 25) {
            QLineF tick = QLineF::fromPolar(66, angle).translated(hub);
            tick.setP1(QLineF::fromPolar(54, angle).translated(hub).p2());
            p.drawLine(tick);
        }
    }

    // Needle towards the amber band, with a round hub.
    const QLineF needle = QLineF::fromPolar(84, 62).translated(hub);
    p.setPen(QPen(Qt::white, detailed ? 14 : 24, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(needle);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(hub, detailed ? 20 : 28, detailed ? 20 : 28);
    if (detailed) {
        p.setBrush(QColor(0xff, 0xb0, 0x20));
        p.drawEllipse(hub, 9, 9);
    }
    if (size >= 64) {
        p.setPen(QPen(navyEdge, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolygon(QPolygonF({{134, 194}, {110, 218}, {126, 218}, {120, 236}, {146, 210}, {130, 210}}));
    }
    return image;
}

// Where the parts of the notification-area picture go at one size, on the
// pixel grid so that the small pictures stay sharp.
struct TrayLayout {
    int size;
    QString name;    // "K" where "Kivo" would not be legible
    int fontPixels;
    QRect nameBox;
    QRect plugBody;  // prongs stand on it, the cord hangs from it
    int prongWidth, prongHeight, cordWidth;
    QPolygonF bolt;  // empty where there is no room for it
};

const TrayLayout trayLayouts[] = {
    {16, "K", 14, QRect(1, 0, 9, 16), QRect(9, 5, 6, 4), 1, 3, 2, {}},
    {22, "K", 20, QRect(0, 0, 14, 22), QRect(13, 7, 8, 6), 2, 4, 2, {}},
    {24, "K", 22, QRect(0, 0, 15, 24), QRect(14, 8, 9, 6), 2, 4, 3, {}},
    {32, "Kivo", 13, QRect(0, 1, 32, 14), QRect(4, 20, 9, 6), 2, 4, 3,
     QPolygonF({{22, 15}, {16, 24}, {20, 24}, {18, 31}, {26, 21}, {22, 21}})},
};

void drawPlug(QPainter &p, const TrayLayout &l)
{
    const QRect &b = l.plugBody;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xff, 0xc4, 0x3a));
    const int prongTop = b.top() - l.prongHeight;
    p.drawRect(b.left() + 1, prongTop, l.prongWidth, l.prongHeight);
    p.drawRect(b.right() - l.prongWidth, prongTop, l.prongWidth, l.prongHeight);
    p.drawRect(b);
    p.drawRect(b.left() + (b.width() - l.cordWidth) / 2, b.bottom() + 1, l.cordWidth, l.size - 1 - b.bottom());
}

// The connected picture: the name in white with a plug, on a dark blue square.
QImage connectedIcon(const TrayLayout &l)
{
    QImage image = transparentImage(l.size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient body(0, 0, 0, l.size);
    body.setColorAt(0, navyTop);
    body.setColorAt(1, navyBottom);
    p.setPen(Qt::NoPen);
    p.setBrush(body);
    p.drawRoundedRect(QRectF(0, 0, l.size, l.size), l.size / 8.0, l.size / 8.0);

    QFont font("Liberation Sans");
    font.setPixelSize(l.fontPixels);
    font.setBold(true);
    font.setHintingPreference(QFont::PreferFullHinting);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(l.nameBox, Qt::AlignCenter, l.name);

    p.setRenderHint(QPainter::Antialiasing, false);
    drawPlug(p, l);
    if (!l.bolt.isEmpty()) {
        p.setRenderHint(QPainter::Antialiasing);
        p.drawPolygon(l.bolt);
    }
    return image;
}

// The not-connected picture: the connected one with a red disc carrying a
// white cross over the lower right quarter.
QImage notConnectedIcon(const TrayLayout &l)
{
    QImage image = connectedIcon(l);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = l.size;
    const qreal d = std::round(s * 0.58);
    const QRectF disc(s - d, s - d, d, d);
    p.setPen(QPen(navyEdge, s / 16.0));
    p.setBrush(QColor(0xe2, 0x1b, 0x1b));
    p.drawEllipse(disc.adjusted(s / 32.0, s / 32.0, -s / 32.0, -s / 32.0));
    const qreal arm = l.size > 16 ? disc.width() * 0.2 : 2;
    const QPointF c = disc.center();
    // At 16 px an antialiased cross blurs into a blob: draw it on the pixel grid.
    p.setRenderHint(QPainter::Antialiasing, l.size > 16);
    p.setPen(QPen(Qt::white, l.size > 16 ? s / 10.0 : 1, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(c + QPointF(-arm, -arm), c + QPointF(arm, arm));
    p.drawLine(c + QPointF(-arm, arm), c + QPointF(arm, -arm));
    return image;
}

bool save(const QImage &image, const QString &path)
{
    QDir().mkpath(QFileInfo(path).path());
    if (image.save(path, "PNG"))
        return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTDIR\n", argv[0]);
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]) + "/res/icon/";
    bool ok = true;
    for (int size : {16, 24, 32, 40, 48, 64, 128, 256})
        ok &= save(programIcon(size), out + QStringLiteral("128/%1.png").arg(size));
    for (const TrayLayout &layout : trayLayouts) {
        ok &= save(connectedIcon(layout), out + QStringLiteral("130/%1.png").arg(layout.size));
        ok &= save(notConnectedIcon(layout), out + QStringLiteral("133/%1.png").arg(layout.size));
    }
    return ok ? 0 : 1;
}
