// Resource ids of kivowatch.
#pragma once

#define IDD_ABOUTBOX 100
#define IDS_ABOUTBOX 101
#define IDD_KIVOWATCH_DIALOG 102
#define IDR_MAINFRAME 128
#define IDI_CONNECTED 130
#define IDD_POPUP 130
#define IDR_TRAY_MENU 131
#define IDD_PROPERTIES 132
#define IDI_DISCONNECTED 133
#define IDD_SKIN 133

// The system menu's About entry.
#define IDM_ABOUTBOX 0x0010

#define IDC_TEST 1000
#define IDC_FIRMWARE 1001
#define IDC_STATE 1002
#define IDC_LINK 1003
#define IDC_SKIN_COMBO 1004
#define IDC_TRANSPARENCY 1005
#define IDC_ALWAYS_ON_TOP 1006

// Commands of the notification-area menu.
#define ID_EXIT 32772
#define ID_KIVO_PROPERTIES 32776
#define ID_SKIN 32778
#define ID_NOTIFICATIONS 32780
