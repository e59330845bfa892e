// Dialog templates, menu and strings of kivowatch.
#include "Resources.h"

#include "WinConstants.h"
#include "resource.h"

namespace {

// Dialog templates read as the dialogs look: a control a line.
// clang-format off

constexpr DWORD kModalFrame = 0x80C800C8; // popup, caption, system menu, modal frame, set font, fixed font
constexpr DWORD kLeftText = 0x50020200;    // child, visible, group, left text centred vertically

// Positions and sizes are in dialog units, which scale with the dialog font, not in pixels.
// IDC_STATIC repeats, so it cannot single out one control; a text that must change at run time
// needs an id of its own.
DialogTemplate aboutBox()
{
    return {IDD_ABOUTBOX, "About Kivo Tray", 235, 55, "MS Shell Dlg", 8, kModalFrame, 0,
            {
                {IDC_STATIC, ControlClass::Static, "", 11, 17, 20, 20, SS_ICON, 0, {}, IDR_MAINFRAME},
                {IDC_STATIC, ControlClass::Static, "Kivo Tray Version 1.0.0.0", 40, 10, 119, 8, SS_NOPREFIX},
                {IDOK, ControlClass::Button, "OK", 178, 7, 50, 16, BS_DEFPUSHBUTTON},
            }};
}

DialogTemplate hiddenMainDialog()
{
    return {IDD_KIVOWATCH_DIALOG, "Kivo Tray", 320, 200, "MS Shell Dlg", 8, 0x90CA00C8, WS_EX_APPWINDOW,
            {
                {IDOK, ControlClass::Button, "OK", 263, 7, 50, 16, BS_DEFPUSHBUTTON},
                {IDCANCEL, ControlClass::Button, "Cancel", 263, 25, 50, 16, BS_PUSHBUTTON},
                {IDC_TEST, ControlClass::Button, "Test", 272, 177, 41, 16, BS_PUSHBUTTON},
            }};
}

// No controls: the popup draws its labels and values itself at the points the skin sets. Its id
// 130 is also IDI_CONNECTED's, which does not clash because dialogs and icons are separate kinds
// of resource.
DialogTemplate popup()
{
    return {IDD_POPUP, "", 187, 60, "MS Shell Dlg", 8, 0x80000048, 0x0000008C, {}};
}

// The firmware and state fields have ids of their own so that their texts can be replaced; "--.--"
// and "0" show until then.
DialogTemplate properties()
{
    return {IDD_PROPERTIES, "Kivo Properties", 182, 65, "MS Shell Dlg", 8, kModalFrame, 0,
            {
                {IDC_STATIC, ControlClass::Static, "Firmware:", 7, 7, 49, 14, SS_RIGHT | SS_CENTERIMAGE},
                {IDC_STATIC, ControlClass::Static, "State:", 7, 24, 49, 14, SS_RIGHT | SS_CENTERIMAGE},
                {IDC_FIRMWARE, ControlClass::Static, "--.--", 62, 7, 113, 14, SS_CENTER | SS_CENTERIMAGE,
                 WS_EX_STATICEDGE},
                {IDC_STATE, ControlClass::Static, "0", 62, 24, 113, 14, SS_CENTER | SS_CENTERIMAGE, WS_EX_STATICEDGE},
                {IDC_LINK, ControlClass::Static, "https://www.orvane.example/kivo", 7, 45, 168, 13,
                 SS_CENTER | SS_CENTERIMAGE},
            }};
}

// CSkinDlg binds the combo box, slider and check box by id, so the ids here must match its data
// exchange. The combo box's height of 133 includes its dropped list, which is why 7 + 133 may
// exceed the dialog's 101.
DialogTemplate appearance()
{
    return {IDD_SKIN, "Appearance", 204, 101, "MS Shell Dlg", 8, kModalFrame, 0,
            {
                {IDOK, ControlClass::Button, "OK", 7, 80, 50, 14, 0x50010001},
                {IDCANCEL, ControlClass::Button, "Cancel", 147, 80, 50, 14, 0x50010000},
                {IDC_STATIC, ControlClass::Static, "Skin:", 9, 7, 51, 14, kLeftText},
                {IDC_SKIN_COMBO, ControlClass::ComboBox, "", 66, 7, 131, 133, 0x50210003},
                {IDC_TRANSPARENCY, ControlClass::Trackbar, "", 62, 58, 131, 12, 0x50010019},
                {IDC_STATIC, ControlClass::Static, "Transparency:", 9, 57, 53, 14, kLeftText},
                {IDC_STATIC, ControlClass::Button, "", 7, 26, 190, 51, 0x50000007},
                {IDC_STATIC, ControlClass::Static, "Always on top:", 9, 36, 53, 14, kLeftText},
                {IDC_ALWAYS_ON_TOP, ControlClass::Button, "", 66, 36, 39, 14, 0x50010003},
            }};
}

} // namespace

// The table is built on the first call and lives until the program ends, so the reference stays
// valid. The tray commands sit one level down, inside a single nameless top entry.
const ResourceTable& AfxResources()
{
    static const ResourceTable table{
        {aboutBox(), hiddenMainDialog(), popup(), properties(), appearance()},
        {{IDS_ABOUTBOX, "&About Kivo Tray..."}},
        {{IDR_TRAY_MENU,
          {{"",
            0,
            {
                {"Kivo Properties", ID_KIVO_PROPERTIES},
                {"Skin", ID_SKIN},
                {"Notifications", ID_NOTIFICATIONS},
                {},
                {"Exit", ID_EXIT},
            }}}}},
    };
    return table;
}
// clang-format on
