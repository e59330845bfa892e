// The shell's services: the notification area (Shell_NotifyIcon) and opening
// a web address (ShellExecute).
#pragma once

#include "WinTypes.h"

struct GUID {
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
};

// The record of one notification-area icon, in its single-byte shape.
struct NOTIFYICONDATAA {
    DWORD cbSize;
    HWND hWnd;             // receives the callback message
    UINT uID;              // the icon's id, chosen by the program
    UINT uFlags;           // NIF_xxx: which of the fields below to use
    UINT uCallbackMessage; // posted with wParam = uID, lParam = the mouse message
    HICON hIcon;
    char szTip[128];
    DWORD dwState;
    DWORD dwStateMask;
    char szInfo[256];
    UINT uVersion;
    char szInfoTitle[64];
    DWORD dwInfoFlags;
    GUID guidItem;
};
// The cbSize a program gives: the record up to and including guidItem as
// 32-bit programs lay it out. The shell takes no other size.
constexpr DWORD kNotifyIconDataSize = 504;

constexpr DWORD NIM_ADD = 0;
constexpr DWORD NIM_MODIFY = 1;
constexpr DWORD NIM_DELETE = 2;
constexpr UINT NIF_MESSAGE = 0x01;
constexpr UINT NIF_ICON = 0x02;
constexpr UINT NIF_TIP = 0x04;

// Adds, changes or removes an icon, keyed by hWnd and uID. Adding an icon
// that is already there changes it.
BOOL Shell_NotifyIcon(DWORD message, NOTIFYICONDATAA* data);

// Results of ShellExecute; a value above 32 means success.
constexpr LONG_PTR SE_ERR_FNF = 2;
constexpr LONG_PTR SE_ERR_NOASSOC = 31;

// Opens `file` with the "open" verb. Only web addresses (http and https) are
// opened, in the user's browser; anything else, which could start a program
// or open a local file, is refused with SE_ERR_FNF.
LONG_PTR ShellExecute(HWND owner, const char* verb, const char* file, const char* parameters, const char* directory,
                      int showCommand);
