// Draws the popup's background pictures: the built-in bubble and the
// pictures of the shipped skins, each docked and floating, as 24-bit BMP
// files with magenta outside the shape. Usage: kivowatch_bubblegen OUTDIR
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>

namespace {

const QRgb colourKey = qRgb(255, 0, 255);

// The popup cuts its shape with a one-bit mask of the magenta pixels, so an
// antialiased silhouette would leave pink fringes: the silhouette is
// rasterised hard and only the drawing inside it is smooth. `art` must be
// opaque wherever the silhouette covers it.
QImage keyedBitmap(const QImage &art, const QPainterPath &silhouette)
{
    QImage mask(art.size(), QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter p(&mask);
        p.fillPath(silhouette, Qt::black);
    }
    QImage out(art.size(), QImage::Format_RGB888);
    for (int y = 0; y < art.height(); ++y) {
        for (int x = 0; x < art.width(); ++x) {
            QRgb pixel = colourKey;
            if (qAlpha(mask.pixel(x, y)) != 0) {
                pixel = art.pixel(x, y);
                // Keep the inside from turning transparent by chance.
                if ((pixel & 0xffffff) == (colourKey & 0xffffff))
                    pixel = qRgb(254, 0, 254);
            }
            out.setPixel(x, y, pixel);
        }
    }
    return out;
}

QImage canvas(QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    return image;
}

QFont font(const char *family, int pixels, bool bold)
{
    QFont f(family);
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

// A speech-bubble tail from the panel's bottom edge to the bottom-right
// corner of the picture, where the tray is when the popup is docked.
QPainterPath withTail(const QPainterPath &panel, QSize size, qreal baseLeft, qreal baseRight, qreal baseY)
{
    QPainterPath tail;
    tail.addPolygon(QPolygonF({{baseLeft, baseY}, {baseRight, baseY}, {size.width() - 2.0, size.height() - 1.0}}));
    tail.closeSubpath();
    return panel.united(tail);
}

void fillVertically(QPainter &p, QSize size, std::initializer_list<QGradientStop> stops)
{
    QLinearGradient gradient(0, 0, 0, size.height());
    gradient.setStops(QGradientStops(stops));
    p.fillRect(QRect(QPoint(), size), gradient);
}

// Dark along the outline and light just inside it, so the shape keeps its
// edge on light and dark desktops alike.
void drawRim(QPainter &p, const QPainterPath &outline, const QColor &dark, const QPainterPath &inside, const QColor &light)
{
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(dark, 2));
    p.drawPath(outline);
    p.setPen(QPen(light, 1));
    p.drawPath(inside);
}

void drawBolt(QPainter &p, QPointF at, qreal scale)
{
    const QPolygonF bolt({{7, 0}, {0, 10}, {4.5, 10}, {2.5, 18}, {10, 7.5}, {5.5, 7.5}});
    QTransform place;
    place.translate(at.x(), at.y());
    place.scale(scale, scale);
    p.drawPolygon(place.map(bolt));
}

// Built-in look: a graphite bubble for light text. The text sits at x 10
// and 60 on rows 11 px apart down to y 114.
QImage builtinBubble(bool docked)
{
    const QSize size(150, 136);
    const QRectF panel(0, 0, 150, 124);
    QPainterPath silhouette;
    silhouette.addRoundedRect(panel, 10, 10);
    if (docked)
        silhouette = withTail(silhouette, size, 110, 138, 116);

    QImage art = canvas(size);
    QPainter p(&art);
    p.setRenderHint(QPainter::Antialiasing);
    fillVertically(p, size, {{0, QColor(0x48, 0x4e, 0x58)}, {0.45, QColor(0x2c, 0x31, 0x38)}, {1, QColor(0x1a, 0x1d, 0x22)}});

    // A faint bolt fills the room that the last two rows leave on the right.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 22));
    drawBolt(p, {98, 64}, 2.8);

    QPainterPath inside;
    inside.addRoundedRect(panel.adjusted(1.5, 1.5, -1.5, -1.5), 9, 9);
    drawRim(p, silhouette, QColor(0x0c, 0x0e, 0x11), inside, QColor(255, 255, 255, 60));
    p.end();
    return keyedBitmap(art, silhouette);
}

// "Night Blue": deep blue glass with a header for the mode, input and
// output side by side, and the temperature in a footer. Right-aligned text.
QImage nightBlue(bool docked)
{
    const QSize size(256, 136);
    const QRectF panel(0, 0, 256, 122);
    QPainterPath silhouette;
    silhouette.addRoundedRect(panel, 12, 12);
    if (docked)
        silhouette = withTail(silhouette, size, 204, 240, 114);

    QImage art = canvas(size);
    QPainter p(&art);
    p.setRenderHint(QPainter::Antialiasing);
    fillVertically(p, size, {{0, QColor(0x1a, 0x3c, 0x7a)}, {0.25, QColor(0x12, 0x2c, 0x5e)}, {1, QColor(0x07, 0x14, 0x30)}});

    // Glass sheen on the header.
    QLinearGradient sheen(0, 0, 0, 24);
    sheen.setColorAt(0, QColor(255, 255, 255, 70));
    sheen.setColorAt(1, QColor(255, 255, 255, 8));
    p.fillRect(QRectF(0, 0, panel.width(), 24), sheen);
    p.fillRect(QRectF(0, 24, panel.width(), 1), QColor(0x4f, 0xb4, 0xff, 200));
    p.fillRect(QRectF(0, 96, panel.width(), size.height() - 96), QColor(0, 0, 0, 70));
    p.fillRect(QRectF(0, 96, panel.width(), 1), QColor(0x4f, 0xb4, 0xff, 90));
    p.fillRect(QRectF(129, 32, 1, 58), QColor(0x4f, 0xb4, 0xff, 70));

    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xff, 0xc4, 0x3a));
    drawBolt(p, {12, 4}, 0.9);
    p.setPen(QColor(0xd8, 0xea, 0xff));
    QFont wordmark = font("Liberation Sans", 13, true);
    wordmark.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    p.setFont(wordmark);
    p.drawText(QPointF(25, 17), "KIVO");
    p.setPen(QColor(0x6f, 0x9c, 0xd8));
    QFont heading = font("Liberation Sans", 9, true);
    heading.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    p.setFont(heading);
    p.drawText(QPointF(12, 37), "INPUT");
    p.drawText(QPointF(138, 37), "OUTPUT");

    QPainterPath inside;
    inside.addRoundedRect(panel.adjusted(1.5, 1.5, -1.5, -1.5), 11, 11);
    drawRim(p, silhouette, QColor(0x02, 0x08, 0x18), inside, QColor(0x8c, 0xc4, 0xff, 80));
    p.end();
    return keyedBitmap(art, silhouette);
}

QPainterPath chamfered(const QRectF &r, qreal cut)
{
    QPainterPath path;
    path.addPolygon(QPolygonF({{r.left() + cut, r.top()}, {r.right() - cut, r.top()}, {r.right(), r.top() + cut},
                               {r.right(), r.bottom() - cut}, {r.right() - cut, r.bottom()}, {r.left() + cut, r.bottom()},
                               {r.left(), r.bottom() - cut}, {r.left(), r.top() + cut}}));
    path.closeSubpath();
    return path;
}

// "Amber Dash": a backlit amber display in a dark bezel, like a dashboard
// read-out; one row per reading, dark text, left-aligned. Docked, an
// angular tail points to the tray.
QImage amberDash(bool docked)
{
    const QSize size(184, 172);
    const QRectF bezel(0, 0, 184, 160);
    QPainterPath silhouette = chamfered(bezel, 10);
    if (docked)
        silhouette = withTail(silhouette, size, 136, 168, 152);

    QImage art = canvas(size);
    QPainter p(&art);
    p.setRenderHint(QPainter::Antialiasing);
    fillVertically(p, size, {{0, QColor(0x3c, 0x3a, 0x38)}, {1, QColor(0x16, 0x15, 0x14)}});

    const QRectF lcd = bezel.adjusted(7, 7, -7, -7);
    QLinearGradient glow(0, lcd.top(), 0, lcd.bottom());
    glow.setColorAt(0, QColor(0xff, 0xd0, 0x6a));
    glow.setColorAt(1, QColor(0xf5, 0x9b, 0x1c));
    p.setPen(QPen(QColor(0x0a, 0x09, 0x08), 1.5));
    p.setBrush(glow);
    p.drawPath(chamfered(lcd, 6));

    // Etched lines between the rows, and a glare across the glass.
    p.setPen(QPen(QColor(0x9a, 0x58, 0x00, 90), 1, Qt::DotLine));
    for (int row = 1; row < 8; ++row) {
        const qreal y = 12.5 + row * 17;
        p.drawLine(QPointF(lcd.left() + 6, y), QPointF(lcd.right() - 6, y));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 40));
    p.drawPolygon(QPolygonF({{lcd.left() + 70, lcd.top()}, {lcd.left() + 120, lcd.top()},
                             {lcd.left() + 40, lcd.bottom()}, {lcd.left() - 10, lcd.bottom()}}).intersected(QPolygonF(lcd)));

    drawRim(p, silhouette, QColor(0x05, 0x05, 0x05), chamfered(bezel.adjusted(1.5, 1.5, -1.5, -1.5), 9), QColor(255, 255, 255, 45));
    p.end();
    return keyedBitmap(art, silhouette);
}

bool save(const QImage &image, const QString &path)
{
    if (image.save(path, "BMP"))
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
    const QString out = QString::fromLocal8Bit(argv[1]) + '/';
    QDir().mkpath(out);
    bool ok = true;
    ok &= save(builtinBubble(true), out + "bubble1.bmp");
    ok &= save(builtinBubble(false), out + "bubble2.bmp");
    ok &= save(nightBlue(true), out + "skin0-docked.bmp");
    ok &= save(nightBlue(false), out + "skin0-floating.bmp");
    ok &= save(amberDash(true), out + "skin1-docked.bmp");
    ok &= save(amberDash(false), out + "skin1-floating.bmp");
    return ok ? 0 : 1;
}
