// CFont and the font descriptions of the layer. Face names of the programs'
// resources map to fonts installed here: the dialog font and "Arial" to
// Liberation Sans, so dialog units come out at 6 x 13 pixels.
#pragma once

#include "Object.h"
#include "WinTypes.h"

#include <QFont>

#include <optional>
#include <string>

constexpr LONG FW_DONTCARE = 0;
constexpr LONG FW_NORMAL = 400;
constexpr LONG FW_BOLD = 700;
constexpr int LF_FACESIZE = 32;

struct LOGFONT {
    LONG lfHeight = 0; // < 0: character height in pixels; > 0: cell height; 0: default
    LONG lfWidth = 0;
    LONG lfEscapement = 0;
    LONG lfOrientation = 0;
    LONG lfWeight = 0;
    BYTE lfItalic = 0;
    BYTE lfUnderline = 0;
    BYTE lfStrikeOut = 0;
    BYTE lfCharSet = 0;
    BYTE lfOutPrecision = 0;
    BYTE lfClipPrecision = 0;
    BYTE lfQuality = 0;
    BYTE lfPitchAndFamily = 0;
    char lfFaceName[LF_FACESIZE] = {};
};

class CFont : public CObject {
public:
    BOOL CreateFontIndirect(const LOGFONT* logFont);
    int GetLogFont(LOGFONT* logFont) const;
    BOOL DeleteObject();
    bool HasFont() const { return m_font.has_value(); }
    const QFont& QtFont() const;
    // True for the "Symbol" face, whose character codes differ from Latin-1.
    bool IsSymbolFont() const { return m_symbol; }

private:
    std::optional<QFont> m_font;
    LOGFONT m_logFont;
    bool m_symbol = false;
};

namespace platform {

QFont MapFont(const LOGFONT& logFont);
// The font of a dialog template: face and size in points.
LOGFONT DialogLogFont(const std::string& face, int pointSize);
// Dialog base units of a font, worked out as Windows does: the rounded mean
// width of the 52 letters and the cell height with ascent and descent rounded up.
SIZE BaseUnits(const QFont& font);
// The width and cell height of a text in a font.
SIZE TextExtent(const QFont& font, const std::string& text);

} // namespace platform
