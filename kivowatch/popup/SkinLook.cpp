/*
 * Builds a popup appearance either from constants or from an opened skin file, as plain data
 * without creating any font or bitmap. ReadSkinLook takes the lines strictly in order, since a
 * line's number alone decides its meaning. FieldsNeeded is checked before each line is applied, so
 * that ApplyLine and its helpers can read the numeric fields without testing for null. After a
 * failure the earlier lines remain applied.
 */
#include "SkinLook.h"

#include "OVSkin.h"

#include <climits>
#include <cstring>

namespace {

// Eight general lines and two for each of the eight items: 8 + 2 * 8 = 24.
constexpr int kSkinLines = 24;
constexpr int kFirstItemLine = 9;
constexpr LONG kDefaultFontHeight = 14;

LOGFONT MakeFont(const char* face, LONG height, LONG weight, bool italic)
{
    LOGFONT font;
    font.lfHeight = height > 0 ? height : kDefaultFontHeight;
    font.lfWeight = weight;
    font.lfItalic = italic ? 1 : 0;
    // Longer face names are cut to what the record holds.
    std::strncpy(font.lfFaceName, face, LF_FACESIZE - 1);
    return font;
}

// Each component keeps its low 8 bits, as RGB does.
COLORREF ReadColour(const COVSkin& skin)
{
    return RGB(SkinInteger(skin.Field(1)), SkinInteger(skin.Field(2)), SkinInteger(skin.Field(3)));
}

// The skin's field order is face, bold, italic, height, unlike MakeFont's parameters, so field 4
// is passed second here.
LOGFONT ReadFont(const COVSkin& skin)
{
    return MakeFont(skin.Field(1), SkinInteger(skin.Field(4)), SkinInteger(skin.Field(2)) ? FW_BOLD : FW_DONTCARE,
                    SkinInteger(skin.Field(3)) != 0);
}

CPoint ReadPoint(const COVSkin& skin) { return {SkinInteger(skin.Field(1)), SkinInteger(skin.Field(2))}; }

// How many fields a line needs: a bitmap line may lack its file name and a
// label line its text, but nothing else may be missing.
int FieldsNeeded(int line)
{
    switch (line) {
    case 1:
    case 4:
        return 1;
    case 2:
    case 3:
        return 0;
    case 5:
    case 7:
        return 4;
    case 6:
    case 8:
        return 3;
    default:
        return 2;
    }
}

void ApplyLine(int line, const COVSkin& skin, SkinLook& look)
{
    const char* file = skin.Field(1) ? skin.Field(1) : "";
    switch (line) {
    case 1: // the name, for the appearance dialog only
        break;
    case 2:
        look.dockedBitmap = file;
        break;
    case 3:
        look.floatingBitmap = file;
        break;
    case 4:
        look.rightAlign = SkinInteger(skin.Field(1)) != 0;
        break;
    case 5:
        look.labelFont = ReadFont(skin);
        break;
    case 6:
        look.labelColour = ReadColour(skin);
        break;
    case 7:
        look.valueFont = ReadFont(skin);
        break;
    case 8:
        look.valueColour = ReadColour(skin);
        break;
    default: {
        PopupItem& item = look.items[static_cast<size_t>((line - kFirstItemLine) / 2)];
        if ((line - kFirstItemLine) % 2 == 0) {
            item.m_ptLabel = ReadPoint(skin);
            item.m_strText = skin.Field(3) ? skin.Field(3) : "";
        } else {
            item.m_ptValue = ReadPoint(skin);
        }
        break;
    }
    }
}

} // namespace

SkinLook BuiltInLook()
{
    SkinLook look;
    look.dockedBitmap = "bubble1.bmp";
    look.floatingBitmap = "bubble2.bmp";
    // Left-aligned: the label and value points sit near the bubble's left
    // edge, where right-aligned text would run out of the window.
    look.rightAlign = false;
    look.labelFont = MakeFont("Arial", kDefaultFontHeight, FW_NORMAL, false);
    look.valueFont = MakeFont("Arial", kDefaultFontHeight, FW_NORMAL, false);
    look.labelColour = RGB(240, 240, 240);
    look.valueColour = RGB(255, 255, 255);
    // The last two items put the value below the label instead of beside it, as 78 against 67
    // shows.
    look.items = {{
        {"Mode:", {10, 1}, {60, 1}},
        {"V(in):", {10, 12}, {60, 12}},
        {"A(in):", {10, 23}, {60, 23}},
        {"V(ign):", {10, 34}, {60, 34}},
        {"V(out):", {10, 45}, {60, 45}},
        {"A(out):", {10, 56}, {60, 56}},
        {"W(out):", {10, 67}, {10, 78}},
        {"Temp:", {10, 89}, {10, 100}},
    }};
    return look;
}

bool ReadSkinLook(COVSkin& skin, SkinLook& look)
{
    for (int line = 1; line <= kSkinLines; ++line) {
        if (!skin.ReadLine() || skin.FieldCount() < FieldsNeeded(line))
            return false;
        ApplyLine(line, skin, look);
    }
    return true;
}

// Leading blanks and one sign are accepted and reading stops at the first non-digit, so "12px"
// gives 12 and "abc" gives 0. The field must not be null.
int SkinInteger(const char* field)
{
    const char* p = field;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    long long value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        // Capping after each digit keeps long digit runs from overflowing. The cap is one above
        // INT_MAX because "-2147483648" needs that magnitude; a positive value is lowered to
        // INT_MAX at the end.
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        return static_cast<int>(-value);
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}
