// SkinLook: everything a skin sets of the popup's appearance, as read from
// a skin file or as built in, before any bitmap or font is made from it.
#pragma once

#include "Font.h"
#include "PopupItem.h"

#include <array>
#include <string>

class COVSkin;

constexpr int kPopupItemCount = 8;

struct SkinLook {
    std::string dockedBitmap; // file names; empty when the skin names none
    std::string floatingBitmap;
    bool rightAlign = false;
    LOGFONT labelFont;
    LOGFONT valueFont;
    COLORREF labelColour = 0;
    COLORREF valueColour = 0;
    std::array<PopupItem, kPopupItemCount> items;
};

// The look without a skin: the bubbles "bubble1.bmp" and "bubble2.bmp".
SkinLook BuiltInLook();
// Reads the 24 lines of an opened skin. False when the file ends sooner or
// a line lacks a field its kind needs (a missing label text or bitmap file
// name aside); `look` is then incomplete.
bool ReadSkinLook(COVSkin& skin, SkinLook& look);
// A field read as the standard library's atoi reads it, kept within int.
int SkinInteger(const char* field);
