/*
 * Gives the popup's tests a temporary directory to fill with skin files and bitmaps. The
 * constructor can make it the current directory and the destructor then restores the former one,
 * so such folders must be destroyed in reverse order of creation. Writing and removing go through
 * the directory's own path and work in both cases.
 */
#include "SkinFolder.h"

#include <QFile>
#include <QImage>
#include <QTest>

SkinFolder::SkinFolder(Place place)
{
    QVERIFY(m_dir.isValid());
    if (place == Place::Current) {
        m_previous = QDir::currentPath();
        QDir::setCurrent(m_dir.path());
    }
}

SkinFolder::~SkinFolder()
{
    // Must happen here, before the member m_dir deletes the directory.
    if (!m_previous.isEmpty())
        QDir::setCurrent(m_previous);
}

void SkinFolder::write(const QString& name, const QByteArray& text) const
{
    QFile file(m_dir.filePath(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

void SkinFolder::writeSkin(int index, const QStringList& lines) const
{
    // The added line feed ends the last line, so a skin of 24 elements has 24 complete lines.
    write(QStringLiteral("skin%1.ovs").arg(index), (lines.join('\n') + '\n').toLatin1());
}

void SkinFolder::writeBitmap(const QString& name, QSize size, QColor colour) const
{
    QImage image(size, QImage::Format_RGB888);
    image.fill(colour);
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 10; ++x)
            image.setPixelColor(x, y, QColor(255, 0, 255));
    }
    QVERIFY(image.save(m_dir.filePath(name), "BMP"));
}

void SkinFolder::remove(const QString& name) const { QFile::remove(m_dir.filePath(name)); }

QStringList SkinLines(const QString& name)
{
    return {
        "Name=" + name,
        "Docked=docked.bmp",
        "Floating=floating.bmp",
        "RightAlign=1",
        "LabelFont=Liberation Sans|1|0|12",
        "LabelColour=10|20|30",
        "ValueFont=Liberation Mono|0|1|16",
        "ValueColour=40|50|60",
        "Item1Label=5|6|Mode",
        "Item1Value=7|8",
        "Item2Label=11|12|V in",
        "Item2Value=13|14",
        "Item3Label=21|22|A in",
        "Item3Value=23|24",
        "Item4Label=31|32|V ign",
        "Item4Value=33|34",
        "Item5Label=41|42|V out",
        "Item5Value=43|44",
        "Item6Label=51|52|A out",
        "Item6Value=53|54",
        "Item7Label=61|62|W out",
        "Item7Value=63|64",
        "Item8Label=71|72|Temp",
        "Item8Value=73|74",
    };
}
