/*
 * Loads BMP files into heap-allocated BitmapResource objects, describes them and frees them. The
 * caller owns what LoadImage returns and must pass it to DeleteObject once, after its last use.
 */
#include "Bitmap.h"

#include "Resources.h"

#include <QImageReader>

#include <sys/stat.h>

HANDLE LoadImage(HINSTANCE, const char* name, UINT type, int, int, UINT flags)
{
    if (type != IMAGE_BITMAP || !(flags & LR_LOADFROMFILE) || !name || !*name)
        return nullptr;
    // A pipe or a device named as a picture must not stall the program.
    struct stat file {};
    if (::stat(name, &file) != 0 || !S_ISREG(file.st_mode))
        return nullptr;
    // Only BMP files count as bitmaps, whatever the name says.
    QImageReader reader(QString::fromLocal8Bit(name), "bmp");
    reader.setDecideFormatFromContent(false);
    QImage image = reader.read();
    if (image.isNull())
        return nullptr;
    return new BitmapResource{std::move(image)};
}

int GetObject(HBITMAP bitmap, int size, void* object)
{
    if (!bitmap || !object || size < static_cast<int>(sizeof(BITMAP)))
        return 0;
    const QImage& image = bitmap->image;
    // bmType and bmBits keep their defaults of zero and null, so a caller gets the measurements
    // but no access to the pixels.
    BITMAP info;
    info.bmWidth = image.width();
    info.bmHeight = image.height();
    // Row length and depth are those of the decoded image, which can differ from the file's.
    // QImage pads rows to four bytes.
    info.bmWidthBytes = static_cast<LONG>(image.bytesPerLine());
    info.bmPlanes = 1;
    info.bmBitsPixel = static_cast<WORD>(image.depth());
    *static_cast<BITMAP*>(object) = info;
    return sizeof(BITMAP);
}

BOOL DeleteObject(HBITMAP bitmap)
{
    if (!bitmap)
        return FALSE;
    delete bitmap;
    return TRUE;
}
