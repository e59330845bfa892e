// The handle-level operations of the layer, in the shape of the Windows API.
#pragma once

#include "WinConstants.h"

#include <string>

LRESULT SendMessage(HWND hWnd, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
// Queues the message; it is sent when the event loop next runs. Messages for
// a window destroyed meanwhile are dropped. HWND_BROADCAST queues it for
// every top-level window that has no owner.
BOOL PostMessage(HWND hWnd, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
LRESULT CallWindowProc(WNDPROC proc, HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
// The layer's default handling: the toolkit's own handling of an input event,
// the control's own handling of a control message, and the standard replies.
LRESULT DefWindowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
// GWL_WNDPROC swaps the procedure slot; GWL_STYLE and GWL_EXSTYLE the styles.
// Returns the previous value.
LONG_PTR SetWindowLong(HWND hWnd, int index, LONG_PTR value);
LONG_PTR GetWindowLong(HWND hWnd, int index);
UINT RegisterWindowMessage(const char* name);

BOOL IsWindow(HWND hWnd);
BOOL DestroyWindow(HWND hWnd);
HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND hWnd);
HWND GetParent(HWND hWnd);
BOOL ShowWindow(HWND hWnd, int command);
BOOL IsWindowVisible(HWND hWnd);
BOOL EnableWindow(HWND hWnd, BOOL enable);
BOOL SetWindowPos(HWND hWnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
BOOL MoveWindow(HWND hWnd, int x, int y, int width, int height, BOOL repaint);
BOOL GetWindowRect(HWND hWnd, RECT* rect);
BOOL GetClientRect(HWND hWnd, RECT* rect);
BOOL InvalidateRect(HWND hWnd, const RECT* rect, BOOL erase);
BOOL SetWindowText(HWND hWnd, const std::string& text);
std::string GetWindowText(HWND hWnd);

UINT_PTR SetTimer(HWND hWnd, UINT_PTR id, UINT elapseMs);
BOOL KillTimer(HWND hWnd, UINT_PTR id);

HWND GetFocus();
// The program's window that has the user's attention; null while the user
// works in another program.
HWND GetActiveWindow();
HWND SetFocus(HWND hWnd);
HWND GetCapture();
HWND SetCapture(HWND hWnd);
BOOL ReleaseCapture();
BOOL SetForegroundWindow(HWND hWnd);
BOOL GetCursorPos(POINT* point);

int GetSystemMetrics(int index);
void Sleep(DWORD milliseconds);
BOOL MessageBeep(UINT type);

struct INITCOMMONCONTROLSEX {
    DWORD dwSize;
    DWORD dwICC;
};
// The toolkit needs no registration of control classes; kept so start-up
// reads as it does on every platform.
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init);
