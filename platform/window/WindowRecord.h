// What a window handle points at: the layer's record of one window. Internal
// to the layer.
#pragma once

#include "Font.h"
#include "Menu.h"
#include "WinConstants.h"

#include <QImage>
#include <QPointer>
#include <QRegion>
#include <QWidget>

#include <map>
#include <memory>
#include <vector>

class CWnd;

// What SetLayeredWindowAttributes gave a window, and the shape its colour
// key cut at the last paint.
struct LayeredState {
    bool hasColourKey = false;
    COLORREF colourKey = 0;
    BYTE alpha = 255;
    QRegion keyShape;
    QImage keyMask;     // the key's pixels of the last paint, whose region keyShape is
    QImage shownCanvas; // the picture last drawn into the window
};

enum class WindowKind { Window, Dialog, Button, Static, Edit, ComboBox, ListView, Progress, Trackbar };

// A control's default handling of a message; sets handled when it took the message.
using ControlProc = LRESULT (*)(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, bool& handled);

struct HWND__ {
    QPointer<QWidget> widget;
    WindowKind kind = WindowKind::Window;
    WNDPROC proc = nullptr;            // the procedure slot
    ControlProc controlProc = nullptr; // a control's default handling, given by its creator
    CWnd* object = nullptr;            // the CWnd attached to this window
    std::unique_ptr<CWnd> wrapper;     // handed out by FromHandle while no object is attached
    DWORD style = 0;                   // WS_VISIBLE and WS_DISABLED are read from the widget
    DWORD exStyle = 0;
    int id = 0;
    HWND owner = nullptr;           // of a top-level window
    std::uint64_t serial = 0;       // tells a posted message whether its window still lives
    std::map<UINT_PTR, int> timers; // window timer id -> toolkit timer id
    std::map<int, HWND> children;   // child windows by control id, the first of each id
    std::unique_ptr<CMenu> systemMenu;
    CFont* font = nullptr;          // the font the window was given (WM_SETFONT)
    std::unique_ptr<CFont> ownFont; // a dialog's own font, made from its template
    int defaultButtonId = IDOK;     // of a dialog
    int progressStep = 10;          // of a progress bar
    int dispatchDepth = 0;          // toolkit events of this window being handled
    LayeredState layered;
    bool destroying = false;
};

namespace platform {

HWND CreateWindowRecord(QWidget* widget, WindowKind kind, DWORD style, DWORD exStyle, int id, HWND owner, WNDPROC proc);
// The window behind a widget (or behind the nearest ancestor with one).
HWND WindowFromWidget(const QObject* widget);
HWND WindowFromWidgetExact(const QObject* widget);
bool IsLive(HWND hWnd);
HWND FindLive(std::uint64_t serial);
// Top-level dialog that contains the window (itself when it is one).
HWND TopLevelWindow(HWND hWnd);
// Every live window whose widget is a window of its own, oldest first.
std::vector<HWND> TopLevelWindows();

} // namespace platform
