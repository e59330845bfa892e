// A program's resources: dialog templates, strings and menus as C++ tables
// (each program defines AfxResources() in its res/ folder), icons and
// bitmaps as Qt resources under :/res/icon/<id>/<size>.png and
// :/res/bitmap/<id>.png.
#pragma once

#include "WinTypes.h"

#include <QIcon>
#include <QImage>

#include <string>
#include <vector>

enum class ControlClass { Button, Static, Edit, ComboBox, ListView, Progress, Trackbar };

// One control of a dialog template; position and size in dialog units.
struct DialogControl {
    int id;
    ControlClass cls;
    std::string text;
    int x, y, cx, cy;
    DWORD style = 0;
    DWORD exStyle = 0;
    std::vector<std::string> items = {}; // a combo box's initial list
    UINT image = 0;                      // a picture's bitmap or icon resource
};

struct DialogTemplate {
    UINT id;
    std::string caption;
    int cx, cy;
    std::string fontFace;
    int pointSize;
    DWORD style;
    DWORD exStyle;
    std::vector<DialogControl> controls;
};

struct MenuItemTemplate {
    std::string text; // empty with id 0: a separator
    UINT id = 0;
    std::vector<MenuItemTemplate> popup = {};
};

struct MenuTemplate {
    UINT id;
    std::vector<MenuItemTemplate> items;
};

struct StringResource {
    UINT id;
    std::string text;
};

struct ResourceTable {
    std::vector<DialogTemplate> dialogs;
    std::vector<StringResource> strings;
    std::vector<MenuTemplate> menus;
};

// Defined by each program (and by each test that builds windows).
const ResourceTable& AfxResources();

struct IconResource {
    QIcon icon;
};
struct BitmapResource {
    QImage image;
};

const DialogTemplate* FindDialogTemplate(UINT id);
const MenuTemplate* FindMenuTemplate(UINT id);
// False when the program has no such string.
bool LoadString(UINT id, std::string& text);
// Shared icons that live as long as the program; null when there is none.
HICON LoadIcon(UINT id);
// A bitmap resource as an image; null image when there is none.
QImage LoadBitmapImage(UINT id);
