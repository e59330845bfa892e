#pragma once

#include <QByteArray>
#include <QString>

namespace kivotest {

// The whole content of a file, or `ifMissing` when it cannot be read.
QByteArray fileContents(const QString& path, const QByteArray& ifMissing = {});

} // namespace kivotest
