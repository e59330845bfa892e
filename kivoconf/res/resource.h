// Resource ids of kivoconf.
#pragma once

// Dialogs, strings, icons and bitmaps.
#define IDD_ABOUTBOX 100
#define IDS_ABOUTBOX 101
#define IDD_KIVO_DIALOG 102
#define IDR_MAINFRAME 128
#define IDD_PANEL_STATUS 129
#define IDD_PANEL_SETTINGS 130
#define IDD_READ_DIALOG 131
#define IDB_ARROWS 132
#define IDS_HISTORY 133

// The system menu's About and History entries.
#define IDM_ABOUTBOX 0x0010
#define IDM_HISTORY 0x0020

// About box: the line naming the device library's back end.
#define IDC_ABOUT_BACKEND 1100

// Main window.
#define IDC_BTN_STATUS 1000
#define IDC_BTN_SETTINGS 1001
#define IDC_BTN_MINIMIZE 1002
#define IDC_GRP_PANEL 1003
#define IDC_EDIT_VIN 1005
#define IDC_EDIT_IIN 1006
#define IDC_EDIT_VOUT 1007
#define IDC_EDIT_IOUT 1008
#define IDC_EDIT_TEMP 1009
#define IDC_EDIT_VIGN 1010
#define IDC_EDIT_POUT 1011
#define IDC_EDIT_VTHUMP 1012
#define IDC_PICTURE 1054

// Status page.
#define IDC_CHK_INPUT0 1006  // input flag k: IDC_CHK_INPUT0 + k
#define IDC_CHK_OUTPUT0 1022 // output flag k: IDC_CHK_OUTPUT0 + k
#define IDC_CB_INTERVAL 1038
#define IDC_BTN_LOG 1039
#define IDC_EDIT_DEBUG 1043
#define IDC_CB_COMMAND 1044
#define IDC_BTN_SEND 1045
#define IDC_TIMER0 1053 // timer i: IDC_TIMER0 + i
#define IDC_STATE 1063

// Settings page.
#define IDC_BTN_BOOTLOADER 1040
#define IDC_BTN_SYNC 1041
#define IDC_EDIT_DESCRIPTION 1042
#define IDC_BTN_EXPORT_CSV 1043
#define IDC_BTN_LOAD_TO_FILE 1044
#define IDC_BTN_SAVE_FROM_FILE 1045
#define IDC_BTN_RESTART 1046
#define IDC_PROGRESS 1050
#define IDC_STATIC_STATE 1051
#define IDC_CHK_RELOAD 1055
#define IDC_STATIC_MARKER 1057
#define IDC_PARAMETER_GRID 4567

// Parameter edit dialog.
#define IDC_STATIC_NAME 1046
#define IDC_STATIC_UNIT 1047
#define IDC_EDIT_VALUE 1048
#define IDC_COMBO_VALUE 1056
#define IDC_CHK_BIT0 1058 // bit b: IDC_CHK_BIT0 + b
