// Renders the programs' art from its SVG sources at build time.
//   kivo_render_art png SIZE OUT.png LAYER.svg...
//       a square PNG, the layers drawn one over the other
//   kivo_render_art keyed OUT.bmp ART.svg
//       a 24-bit BMP at the drawing's own size, magenta outside the shape;
//       the element with id "silhouette" gives the shape
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>
#include <cstdlib>

namespace {

const QRgb kColourKey = qRgb(255, 0, 255);
const QString kSilhouette = QStringLiteral("silhouette");

bool load(QSvgRenderer& renderer, const char* path)
{
    if (renderer.load(QString::fromLocal8Bit(path)))
        return true;
    std::fprintf(stderr, "kivo_render_art: cannot read %s\n", path);
    return false;
}

bool save(const QImage& image, const char* path, const char* format)
{
    QDir().mkpath(QFileInfo(QString::fromLocal8Bit(path)).path());
    if (image.save(QString::fromLocal8Bit(path), format))
        return true;
    std::fprintf(stderr, "kivo_render_art: cannot write %s\n", path);
    return false;
}

int renderPng(int size, const char* out, char** layers, int count)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    for (int i = 0; i < count; ++i) {
        QSvgRenderer layer;
        if (!load(layer, layers[i]))
            return 1;
        layer.render(&painter, QRectF(0, 0, size, size));
    }
    painter.end();
    return save(image, out, "PNG") ? 0 : 1;
}

// The popup cuts its window with a one-bit mask of the magenta pixels, so an
// antialiased outline would leave pink fringes: a pixel belongs to the shape
// when the silhouette covers at least half of it, and keeps the drawing's
// smooth colours inside.
int renderKeyed(const char* out, const char* source)
{
    QSvgRenderer renderer;
    if (!load(renderer, source))
        return 1;
    if (!renderer.elementExists(kSilhouette)) {
        std::fprintf(stderr, "kivo_render_art: %s has no element \"silhouette\"\n", source);
        return 1;
    }
    const QSize size = renderer.defaultSize();
    QImage art(size, QImage::Format_ARGB32_Premultiplied);
    art.fill(Qt::black);
    QImage shape(size, QImage::Format_ARGB32_Premultiplied);
    shape.fill(Qt::transparent);
    {
        QPainter painter(&art);
        renderer.render(&painter, QRectF(QPointF(), size));
        QPainter shapePainter(&shape);
        // The drawing's units are pixels (its view box is its size).
        renderer.render(&shapePainter, kSilhouette, renderer.boundsOnElement(kSilhouette));
    }
    QImage keyed(size, QImage::Format_RGB888);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            QRgb pixel = kColourKey;
            if (qAlpha(shape.pixel(x, y)) >= 128) {
                pixel = art.pixel(x, y) | 0xff000000;
                // The inside must never turn transparent by chance.
                if (pixel == kColourKey)
                    pixel = qRgb(254, 0, 254);
            }
            keyed.setPixel(x, y, pixel);
        }
    }
    return save(keyed, out, "BMP") ? 0 : 1;
}

int usage()
{
    std::fprintf(stderr,
                 "usage: kivo_render_art png SIZE OUT.png LAYER.svg...\n"
                 "       kivo_render_art keyed OUT.bmp ART.svg\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv); // fonts for the drawings' text
    const QString mode = argc > 1 ? QString::fromLatin1(argv[1]) : QString();
    if (mode == "png" && argc >= 5) {
        const int size = std::atoi(argv[2]);
        if (size <= 0 || size > 1024)
            return usage();
        return renderPng(size, argv[3], argv + 4, argc - 4);
    }
    if (mode == "keyed" && argc == 4)
        return renderKeyed(argv[2], argv[3]);
    return usage();
}
