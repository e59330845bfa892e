// Draws kivoconf's images: the program icon at every size and the
// decorative arrows of the main window. Usage: kivoconf_artgen OUTDIR
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace {

QImage transparentImage(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

QPainterPath gearPath(QPointF centre, qreal outer, qreal inner, int teeth)
{
    // Each tooth is a trapezoid: wider at the root than at the tip.
    QPainterPath path;
    const qreal step = 2 * std::numbers::pi / teeth;
    auto at = [&](qreal radius, qreal angle) {
        return centre + QPointF(radius * std::cos(angle), radius * std::sin(angle));
    };
    for (int i = 0; i < teeth; ++i) {
        const qreal a = i * step;
        const QPointF points[] = {at(inner, a - step * 0.30), at(outer, a - step * 0.17),
                                  at(outer, a + step * 0.17), at(inner, a + step * 0.30)};
        if (i == 0)
            path.moveTo(points[0]);
        else
            path.lineTo(points[0]);
        for (int k = 1; k < 4; ++k)
            path.lineTo(points[k]);
    }
    path.closeSubpath();
    return path;
}

// The tile's edges on whole pixels at every size, in 256-unit coordinates.
QRectF tileRect(int size)
{
    const qreal margin = std::max(1.0, std::round(size / 16.0)) * 256.0 / size;
    return QRectF(margin, margin, 256 - 2 * margin, 256 - 2 * margin);
}

// The program icon: a blue module tile with an amber bolt; from 32 px up a
// gear in the corner says "configuration". Drawn on a 256-unit grid whose
// main edges fall on whole pixels at 16 px.
QImage programIcon(int size)
{
    QImage image = transparentImage(size, size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 256.0, size / 256.0);
    const qreal hairline = 256.0 / size;
    const bool withGear = size >= 32;

    const QRectF tile = tileRect(size);
    QLinearGradient body(tile.topLeft(), tile.bottomLeft());
    body.setColorAt(0, QColor(0x3a, 0x8d, 0xe6));
    body.setColorAt(1, QColor(0x0c, 0x3a, 0x8a));
    p.setPen(QPen(QColor(0x06, 0x25, 0x5c), hairline));
    p.setBrush(body);
    p.drawRoundedRect(tile.adjusted(hairline / 2, hairline / 2, -hairline / 2, -hairline / 2), 40, 40);

    if (size >= 24) {
        // Glass sheen over the upper half.
        QLinearGradient sheen(0, tile.top(), 0, 128);
        sheen.setColorAt(0, QColor(255, 255, 255, 90));
        sheen.setColorAt(1, QColor(255, 255, 255, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(sheen);
        p.drawRoundedRect(QRectF(tile.left() + 2 * hairline, tile.top() + 2 * hairline, tile.width() - 4 * hairline, 112), 36, 36);
    }

    QPolygonF bolt({{150, 32}, {72, 140}, {122, 140}, {100, 224}, {184, 110}, {134, 110}});
    if (withGear)
        bolt.translate(-16, -8);
    QLinearGradient amber(0, 32, 0, 224);
    amber.setColorAt(0, QColor(0xff, 0xe4, 0x70));
    amber.setColorAt(1, QColor(0xff, 0xa8, 0x20));
    // Below 32 px an outline would swallow the bolt; the bare amber reads better.
    if (withGear)
        p.setPen(QPen(QColor(0x7a, 0x3d, 0x00), std::max(hairline, 6.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    else
        p.setPen(Qt::NoPen);
    p.setBrush(amber);
    p.drawPolygon(bolt);

    if (withGear) {
        const QPointF centre(190, 190);
        QPainterPath gear = gearPath(centre, 62, 46, 8);
        QPainterPath hole;
        hole.addEllipse(centre, 18, 18);
        gear = gear.subtracted(hole);
        QRadialGradient metal(centre - QPointF(20, 20), 90);
        metal.setColorAt(0, QColor(0xff, 0xff, 0xff));
        metal.setColorAt(1, QColor(0xa9, 0xb8, 0xc8));
        p.setPen(QPen(QColor(0x2a, 0x34, 0x40), std::max(hairline, 5.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(metal);
        p.drawPath(gear);
    }
    return image;
}

// Three rising arrows in shades of blue, on a transparent ground so that
// they sit on whatever face the dialog has.
QImage arrowsBitmap()
{
    QImage image = transparentImage(50, 50);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    struct Arrow {
        qreal centreX, top;
        QColor light, dark;
    };
    const Arrow arrows[] = {
        {9, 22, QColor(0x9c, 0xd0, 0xfa), QColor(0x5f, 0xa8, 0xe8)},
        {25, 11, QColor(0x5a, 0xa6, 0xf0), QColor(0x23, 0x72, 0xcf)},
        {41, 1, QColor(0x2a, 0x6f, 0xd0), QColor(0x0b, 0x3a, 0x8a)},
    };
    const qreal bottom = 49, halfHead = 7.5, halfShaft = 3.5, headHeight = 10;
    for (const Arrow &a : arrows) {
        const QPolygonF shape({{a.centreX, a.top},
                               {a.centreX + halfHead, a.top + headHeight},
                               {a.centreX + halfShaft, a.top + headHeight},
                               {a.centreX + halfShaft, bottom},
                               {a.centreX - halfShaft, bottom},
                               {a.centreX - halfShaft, a.top + headHeight},
                               {a.centreX - halfHead, a.top + headHeight}});
        QLinearGradient fill(a.centreX - halfHead, 0, a.centreX + halfHead, 0);
        fill.setColorAt(0, a.light);
        fill.setColorAt(1, a.dark);
        p.setPen(QPen(a.dark.darker(140), 1, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        p.setBrush(fill);
        p.drawPolygon(shape);
    }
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
    const QString out = QString::fromLocal8Bit(argv[1]);
    bool ok = true;
    for (int size : {16, 24, 32, 40, 48, 64, 128, 256})
        ok &= save(programIcon(size), out + QStringLiteral("/res/icon/128/%1.png").arg(size));
    ok &= save(arrowsBitmap(), out + "/res/bitmap/132.png");
    return ok ? 0 : 1;
}
