/*
 * Reads a whole file; only a failed open gives the fallback, so an empty file yields empty bytes.
 */
#include "FileContents.h"

#include <QFile>

namespace kivotest {

QByteArray fileContents(const QString& path, const QByteArray& ifMissing)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : ifMissing;
}

} // namespace kivotest
