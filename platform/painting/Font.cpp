/*
 * Turns LOGFONT descriptions into QFonts and measures text with them. A description goes through
 * face mapping first and size conversion second, because a cell height can only be converted with
 * the metrics of the mapped face. CFont keeps the description beside the QFont, which exists only
 * between a successful create and a delete.
 */
#include "Font.h"

#include <QFontMetricsF>

#include <cmath>
#include <cstring>

namespace platform {

namespace {

constexpr int kDefaultPixelSize = 11;

bool IsDialogFace(const std::string& face)
{
    return face.empty() || face == "MS Shell Dlg" || face == "MS Shell Dlg 2" || face == "MS Sans Serif" ||
           face == "Tahoma";
}

QString MapFace(const std::string& face)
{
    if (IsDialogFace(face) || face == "Arial" || face == "Symbol")
        return QStringLiteral("Liberation Sans");
    if (face == "Times New Roman")
        return QStringLiteral("Liberation Serif");
    if (face == "Courier New")
        return QStringLiteral("Liberation Mono");
    return QString::fromLatin1(face.c_str());
}

// The ratio of cell height to character height of a face.
double CellRatio(const QFont& font)
{
    QFont probe(font);
    // A large probe size keeps the ratio precise: an ascent of 91 and a descent of 21 give 1.12.
    probe.setPixelSize(100);
    const QFontMetricsF metrics(probe);
    return (metrics.ascent() + metrics.descent()) / 100.0;
}

} // namespace

QFont MapFont(const LOGFONT& logFont)
{
    QFont font(MapFace(logFont.lfFaceName));
    int pixelSize = kDefaultPixelSize;
    // A negative height is a character height already; a positive one is divided by the cell
    // ratio, so 16 at a ratio of 1.15 gives 14. Zero keeps the default.
    if (logFont.lfHeight < 0)
        pixelSize = -logFont.lfHeight;
    else if (logFont.lfHeight > 0)
        pixelSize = std::max(1, static_cast<int>(std::lround(logFont.lfHeight / CellRatio(font))));
    // Liberation Sans runs wider than the dialog face it stands in for; at
    // ten elevenths of the size it keeps the widths the layouts were made
    // for, with the same dialog base units.
    if (IsDialogFace(logFont.lfFaceName))
        pixelSize = std::max(1, pixelSize * 10 / 11);
    // For a dialog face, a height of -13 arrives here as 13 * 10 / 11 = 11, since the division
    // truncates.
    font.setPixelSize(pixelSize);
    font.setWeight(logFont.lfWeight >= FW_BOLD ? QFont::Bold : QFont::Normal);
    font.setItalic(logFont.lfItalic != 0);
    font.setUnderline(logFont.lfUnderline != 0);
    font.setStrikeOut(logFont.lfStrikeOut != 0);
    return font;
}

// Size 8 gives (768 + 36) / 72 = 11, stored as -11 because a negative height means character
// height.
LOGFONT DialogLogFont(const std::string& face, int pointSize)
{
    LOGFONT logFont;
    // Points to pixels at 96 dots per inch, rounded as Windows does.
    logFont.lfHeight = -static_cast<LONG>((pointSize * 96 + 36) / 72);
    logFont.lfWeight = FW_NORMAL;
    // Copies at most 31 characters into an array that starts zeroed, so a longer name is cut but
    // still terminated.
    std::strncpy(logFont.lfFaceName, face.c_str(), LF_FACESIZE - 1);
    return logFont;
}

SIZE BaseUnits(const QFont& font)
{
    const QFontMetricsF metrics(font);
    const int width = static_cast<int>(
        metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")));
    // width / 26 is twice the mean letter width, so adding 1 before halving rounds it: 338 gives
    // (13 + 1) / 2 = 7.
    return {(width / 26 + 1) / 2, static_cast<LONG>(std::ceil(metrics.ascent()) + std::ceil(metrics.descent()))};
}

SIZE TextExtent(const QFont& font, const std::string& text)
{
    const QFontMetricsF metrics(font);
    const QString s = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
    return {static_cast<LONG>(std::ceil(metrics.horizontalAdvance(s))),
            static_cast<LONG>(std::ceil(metrics.ascent()) + std::ceil(metrics.descent()))};
}

} // namespace platform

BOOL CFont::CreateFontIndirect(const LOGFONT* logFont)
{
    // A font in place must be deleted before another can be created.
    if (!logFont || m_font)
        return FALSE;
    m_logFont = *logFont;
    // The caller's array may be full, so a terminator is forced before the name is read as a
    // string.
    m_logFont.lfFaceName[LF_FACESIZE - 1] = '\0';
    m_font = platform::MapFont(m_logFont);
    m_symbol = std::strcmp(m_logFont.lfFaceName, "Symbol") == 0;
    return TRUE;
}

int CFont::GetLogFont(LOGFONT* logFont) const
{
    if (!m_font || !logFont)
        return 0;
    *logFont = m_logFont;
    return sizeof(LOGFONT);
}

BOOL CFont::DeleteObject()
{
    if (!m_font)
        return FALSE;
    m_font.reset();
    m_symbol = false;
    return TRUE;
}

// The reference points into m_font when a font is set, so it must not be kept past DeleteObject.
const QFont& CFont::QtFont() const
{
    static const QFont fallback;
    return m_font ? *m_font : fallback;
}
