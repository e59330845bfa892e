// A temporary folder made the current directory, where a test writes the
// skin files and bitmaps the popup reads, as kivowatch runs in the folder
// that holds them; or, left aside, the data folder installed with kivowatch.
#pragma once

#include <QColor>
#include <QDir>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <string>

class SkinFolder {
public:
    enum class Place { Current, Installed };
    explicit SkinFolder(Place place = Place::Current);
    ~SkinFolder();
    SkinFolder(const SkinFolder&) = delete;
    SkinFolder& operator=(const SkinFolder&) = delete;

    // Writes the text as it stands (no line ends added).
    void write(const QString& name, const QByteArray& text) const;
    void writeSkin(int index, const QStringList& lines) const;
    // A BMP of the colour with a magenta corner of 10 x 10 pixels at the top left.
    void writeBitmap(const QString& name, QSize size, QColor colour) const;
    void remove(const QString& name) const;
    std::string path() const { return m_dir.path().toStdString(); }

private:
    QTemporaryDir m_dir;
    QString m_previous; // empty when the folder was not made current
};

// The 24 lines of a readable skin, named `name`, with the pictures
// "docked.bmp" and "floating.bmp"; line n of the skin is element n - 1.
QStringList SkinLines(const QString& name = QStringLiteral("Test Skin"));
