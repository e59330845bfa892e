// Bitmaps loaded from files. A bitmap handle owns its image until
// DeleteObject; a drawing context draws it with SelectObject and BitBlt.
#pragma once

#include "WinTypes.h"

using HANDLE = void*;
struct HINSTANCE__;
using HINSTANCE = HINSTANCE__*;

constexpr UINT IMAGE_BITMAP = 0;
constexpr UINT LR_LOADFROMFILE = 0x0010;
constexpr UINT LR_CREATEDIBSECTION = 0x2000;

struct BITMAP {
    LONG bmType = 0;
    LONG bmWidth = 0;
    LONG bmHeight = 0;
    LONG bmWidthBytes = 0;
    WORD bmPlanes = 0;
    WORD bmBitsPixel = 0;
    void* bmBits = nullptr;
};

// Loads a BMP file (LR_LOADFROMFILE; a relative name resolves against the
// current directory) at its own size. Null when the file is missing or no
// BMP, and for anything but IMAGE_BITMAP from a file.
HANDLE LoadImage(HINSTANCE instance, const char* name, UINT type, int cx, int cy, UINT flags);
// Fills a BITMAP record with the bitmap's size; returns the bytes written, 0 on failure.
int GetObject(HBITMAP bitmap, int size, void* object);
BOOL DeleteObject(HBITMAP bitmap);
