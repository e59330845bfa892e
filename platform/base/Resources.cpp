/*
 * Finds resources by number: dialogs, menus and strings by a linear search of the AfxResources
 * tables, icons and bitmaps through Qt resource paths built from the id. Template pointers lead
 * into those tables and icons belong to a cache, so callers free neither.
 */
#include "Resources.h"

#include <QDir>
#include <QFile>

#include <map>
#include <memory>

const DialogTemplate* FindDialogTemplate(UINT id)
{
    for (const DialogTemplate& t : AfxResources().dialogs) {
        if (t.id == id)
            return &t;
    }
    return nullptr;
}

const MenuTemplate* FindMenuTemplate(UINT id)
{
    for (const MenuTemplate& m : AfxResources().menus) {
        if (m.id == id)
            return &m;
    }
    return nullptr;
}

bool LoadString(UINT id, std::string& text)
{
    for (const StringResource& s : AfxResources().strings) {
        if (s.id == id) {
            text = s.text;
            return true;
        }
    }
    // Cleared so that a caller's old text does not pass for the missing string.
    text.clear();
    return false;
}

HICON LoadIcon(UINT id)
{
    static std::map<UINT, std::unique_ptr<IconResource>> cache;
    auto& slot = cache[id];
    // An id without image files leaves its slot empty, so it returns null and is looked up again
    // next time.
    if (!slot) {
        const QDir folder(QStringLiteral(":/res/icon/%1").arg(id));
        QIcon icon;
        for (const QString& file : folder.entryList(QDir::Files))
            icon.addFile(folder.filePath(file));
        if (icon.isNull())
            return nullptr;
        // An icon installed in the icon theme too is taken from there, so it
        // carries its name: a StatusNotifierItem host then draws the size it
        // needs from the theme.
        QFile themeName(QStringLiteral(":/res/icon-theme/%1").arg(id));
        // The icon built from the files stays as the fallback if the theme lacks the name.
        if (themeName.open(QIODevice::ReadOnly))
            icon = QIcon::fromTheme(QString::fromLatin1(themeName.readAll().trimmed()), icon);
        slot = std::make_unique<IconResource>(IconResource{icon});
    }
    return slot.get();
}

QImage LoadBitmapImage(UINT id) { return QImage(QStringLiteral(":/res/bitmap/%1.png").arg(id)); }
