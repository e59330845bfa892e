/*
 * Gets a file path from an installed Answerer or, without one, from a Qt file dialog, and keeps it
 * for GetPathName. The constructor only stores its arguments, turning null strings into empty
 * ones; DoModal does the work. It sets m_path only on the way to IDOK, so a cancelled run leaves
 * the earlier path in place.
 */
#include "FileDialog.h"

#include "Answerer.h"
#include "Wnd.h"

#include <QDir>
#include <QFileDialog>

namespace {

QString fromLatin1(const std::string& s) { return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size())); }

// "CSV File (*.csv)|*.csv||" becomes the toolkit's "CSV File (*.csv)".
QStringList toolkitFilters(const std::string& filter)
{
    // The example splits into the label, "*.csv" and two empty parts, so the second round meets an
    // empty label and stops. An empty filter gives a single part and thus no filters.
    const QStringList parts = fromLatin1(filter).split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty())
            break;
        const QString patterns = QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' '));
        // A label ending in ")" is taken to show its patterns already; otherwise
        // "Text|*.txt;*.log" becomes "Text (*.txt *.log)".
        filters << (parts[i].endsWith(QLatin1Char(')')) ? parts[i] : parts[i] + " (" + patterns + ")");
    }
    return filters;
}

} // namespace

CFileDialog::CFileDialog(BOOL openFileDialog, const char* defaultExtension, const char* fileName, DWORD flags,
                         const char* filter, CWnd* parent)
    : m_open(openFileDialog != FALSE), m_defaultExtension(defaultExtension ? defaultExtension : ""),
      m_fileName(fileName ? fileName : ""), m_flags(flags), m_filter(filter ? filter : ""), m_parent(parent)
{
}

LONG_PTR CFileDialog::DoModal()
{
    if (platform::Answerer* answerer = platform::Answerer::Installed()) {
        std::optional<std::string> path = answerer->ChooseFile();
        if (!path)
            return IDCANCEL;
        m_path = std::move(*path);
        return IDOK;
    }

    QFileDialog dialog(m_parent ? m_parent->Widget() : nullptr);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(m_open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog.setFileMode(m_open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !(m_flags & OFN_OVERWRITEPROMPT));
    dialog.setDefaultSuffix(fromLatin1(m_defaultExtension));
    dialog.setNameFilters(toolkitFilters(m_filter));
    dialog.setDirectory(QDir::current());
    dialog.selectFile(fromLatin1(m_fileName));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return IDCANCEL;
    // The path is kept as bytes in the file system's encoding, not in Latin-1 like the texts
    // above.
    const QByteArray path = QFile::encodeName(dialog.selectedFiles().constFirst());
    m_path.assign(path.constData(), static_cast<size_t>(path.size()));
    return IDOK;
}
