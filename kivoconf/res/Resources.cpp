// Dialog templates and strings of kivoconf.
#include "Resources.h"

#include "StatusLabels.h"
#include "WinConstants.h"
#include "resource.h"

namespace {

// Dialog templates read as the dialogs look: a control a line.
// clang-format off

constexpr DWORD kReadOnlyEdit = ES_READONLY | ES_AUTOHSCROLL | WS_BORDER;
constexpr DWORD kPageButton = BS_AUTOCHECKBOX | BS_PUSHLIKE;
constexpr DWORD kChildPage = WS_CHILD | DS_CONTROL;
constexpr DWORD kModalFrame = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;

DialogControl label(const char* text, int x, int y, int cx, int cy, DWORD style = SS_LEFT)
{
    return {IDC_STATIC, ControlClass::Static, text, x, y, cx, cy, style};
}

DialogControl groupBox(const char* text, int x, int y, int cx, int cy)
{
    return {IDC_STATIC, ControlClass::Button, text, x, y, cx, cy, BS_GROUPBOX};
}

DialogTemplate aboutBox()
{
    return {IDD_ABOUTBOX, "About Kivo", 235, 55, "MS Shell Dlg", 8, kModalFrame, 0,
            {
                {IDC_STATIC, ControlClass::Static, "", 11, 17, 20, 20, SS_ICON, 0, {}, IDR_MAINFRAME},
                label("Kivo Version 1.0", 40, 10, 119, 8, SS_LEFT | SS_NOPREFIX),
                label("Copyright (C) 2026 Orvane", 40, 25, 119, 8),
                {IDC_ABOUT_BACKEND, ControlClass::Static, "", 40, 40, 188, 8, SS_LEFT | SS_NOPREFIX},
                {IDOK, ControlClass::Button, "OK", 178, 7, 50, 16, BS_DEFPUSHBUTTON},
            }};
}

DialogTemplate mainWindow()
{
    return {IDD_KIVO_DIALOG, "Kivo", 382, 367, "MS Shell Dlg", 8, kModalFrame | WS_MINIMIZEBOX, WS_EX_APPWINDOW,
            {
                {IDC_PICTURE, ControlClass::Static, "", 7, 7, 33, 31, SS_BITMAP, 0, {}, IDB_ARROWS},
                label("VIn:", 45, 7, 29, 14, SS_RIGHT),
                {IDC_EDIT_VIN, ControlClass::Edit, "", 76, 7, 58, 14, kReadOnlyEdit},
                label("[V]", 136, 7, 11, 14),
                label("IIn:", 45, 24, 29, 14, SS_RIGHT),
                {IDC_EDIT_IIN, ControlClass::Edit, "", 76, 24, 58, 14, kReadOnlyEdit},
                label("[A]", 136, 24, 11, 14),
                label("VIgn:", 45, 41, 29, 14, SS_RIGHT),
                {IDC_EDIT_VIGN, ControlClass::Edit, "", 76, 41, 58, 14, kReadOnlyEdit},
                label("[V]", 136, 41, 11, 14),
                label("VOut:", 154, 7, 29, 14, SS_RIGHT),
                {IDC_EDIT_VOUT, ControlClass::Edit, "", 186, 7, 58, 14, kReadOnlyEdit},
                label("[V]", 247, 7, 11, 14),
                label("IOut:", 154, 24, 29, 14, SS_RIGHT),
                {IDC_EDIT_IOUT, ControlClass::Edit, "", 186, 24, 58, 14, kReadOnlyEdit},
                label("[A]", 247, 24, 11, 14),
                label("POut:", 154, 41, 29, 14, SS_RIGHT),
                {IDC_EDIT_POUT, ControlClass::Edit, "", 186, 41, 58, 14, kReadOnlyEdit},
                label("[W]", 247, 41, 11, 14),
                label("VThump:", 263, 7, 29, 14, SS_RIGHT),
                {IDC_EDIT_VTHUMP, ControlClass::Edit, "", 296, 7, 58, 14, kReadOnlyEdit},
                label("[V]", 356, 7, 11, 14),
                label("Temp:", 264, 24, 29, 14, SS_RIGHT),
                {IDC_EDIT_TEMP, ControlClass::Edit, "", 296, 24, 58, 14, kReadOnlyEdit},
                label("[\xb0""C]", 358, 24, 17, 14),
                {IDC_BTN_STATUS, ControlClass::Button, "Status", 6, 60, 122, 15, kPageButton},
                {IDC_BTN_SETTINGS, ControlClass::Button, "Settings", 130, 60, 122, 15, kPageButton},
                {IDC_BTN_MINIMIZE, ControlClass::Button, "Minimize", 254, 60, 122, 15, kPageButton},
                {IDC_GRP_PANEL, ControlClass::Button, "", 7, 75, 368, 285, BS_GROUPBOX},
            }};
}

// One flag: a disabled check box whose box alone shows, and its label, as
// wide as its column leaves room for.
void addFlag(std::vector<DialogControl>& controls, int id, int boxX, int labelX, int labelWidth, int y,
             const char* text)
{
    controls.push_back({id, ControlClass::Button, text, boxX, y, 9, 11, BS_CHECKBOX | WS_DISABLED});
    controls.push_back(label(text, labelX, y + 2, labelWidth, 8));
}

DialogTemplate statusPage()
{
    static const int timerRows[10] = {42, 53, 64, 75, 86, 97, 108, 119, 130, 142};

    std::vector<DialogControl> c;
    c.push_back(groupBox("", 7, 7, 355, 24));
    c.push_back(label("State machine:", 10, 16, 50, 10, SS_RIGHT));
    c.push_back({IDC_STATE, ControlClass::Static, "---", 63, 16, 293, 10, SS_LEFT});
    c.push_back(groupBox("State", 7, 32, 170, 178));
    for (int bit = 0; bit < 16; ++bit) {
        const int y = bit < 8 ? 41 + 10 * bit : 126 + 10 * (bit - 8);
        // Input labels end before the output boxes, output labels inside the group.
        addFlag(c, IDC_CHK_INPUT0 + bit, 14, 27, 68, y, kInputFlagNames[static_cast<size_t>(bit)].page);
        addFlag(c, IDC_CHK_OUTPUT0 + bit, 97, 112, 62, y, kOutputFlagNames[static_cast<size_t>(bit)].page);
    }
    c.push_back(groupBox("Timers", 183, 32, 179, 126));
    for (int row = 0; row < 10; ++row) {
        const TimerName& timer = kTimerNames[static_cast<size_t>(row)];
        c.push_back(label(timer.page, 187, timerRows[row], 106, 10, SS_RIGHT));
        c.push_back({IDC_TIMER0 + timer.index, ControlClass::Static, "---", 297, timerRows[row], 63, 10,
                     SS_CENTER});
    }
    c.push_back(groupBox("Log", 183, 160, 179, 50));
    c.push_back(label("Log interval:", 215, 176, 44, 8));
    c.push_back({IDC_CB_INTERVAL, ControlClass::ComboBox, "", 261, 174, 48, 125,
                 CBS_DROPDOWNLIST | CBS_SORT | WS_VSCROLL, 0, {"1", "10", "30", "60"}});
    c.push_back(label("sec", 315, 176, 14, 8));
    c.push_back({IDC_BTN_LOG, ControlClass::Button, "Start", 215, 188, 111, 12, kPageButton});
    c.push_back(groupBox("Debug", 7, 211, 355, 47));
    c.push_back({IDC_EDIT_DEBUG, ControlClass::Edit, "", 12, 225, 320, 13, kReadOnlyEdit});
    c.push_back({IDC_CB_COMMAND, ControlClass::ComboBox, "", 12, 241, 320, 66, CBS_DROPDOWN | WS_VSCROLL});
    c.push_back({IDC_BTN_SEND, ControlClass::Button, "Send", 333, 241, 25, 12, BS_PUSHBUTTON});
    return {IDD_PANEL_STATUS, "", 369, 366, "MS Shell Dlg", 8, kChildPage, 0, std::move(c)};
}

DialogTemplate settingsPage()
{
    constexpr DWORD kButton = BS_PUSHBUTTON;
    return {IDD_PANEL_SETTINGS, "", 370, 282, "MS Shell Dlg", 8, kChildPage, 0,
            {
                {IDC_BTN_SYNC, ControlClass::Button, "Sync all parameters to Kivo", 217, 7, 146, 17, kButton},
                {IDC_STATIC_MARKER, ControlClass::Static, "!", 221, 11, 8, 9, SS_RIGHT | SS_CENTERIMAGE},
                {IDC_CHK_RELOAD, ControlClass::Button, "Reload parameters on the fly after sync", 220, 26, 143, 11,
                 BS_AUTOCHECKBOX},
                {IDC_BTN_EXPORT_CSV, ControlClass::Button, "Parameters: Kivo => settings.csv", 217, 44, 146, 17, kButton},
                {IDC_BTN_LOAD_TO_FILE, ControlClass::Button, "Parameters: Kivo => settings.ini", 217, 68, 146, 17,
                 kButton},
                {IDC_BTN_SAVE_FROM_FILE, ControlClass::Button, "Parameters: Kivo <= settings.ini", 217, 85, 146, 17,
                 kButton},
                groupBox("Current state", 218, 106, 145, 56),
                {IDC_PROGRESS, ControlClass::Progress, "", 222, 117, 137, 16, PBS_SMOOTH | WS_BORDER},
                {IDC_STATIC_STATE, ControlClass::Static, "---", 222, 138, 137, 16, SS_CENTER | SS_CENTERIMAGE},
                {IDC_BTN_RESTART, ControlClass::Button, "Restart Kivo ", 217, 168, 146, 17, kButton},
                {IDC_BTN_BOOTLOADER, ControlClass::Button, "Switch to bootloader", 217, 188, 146, 17, kButton},
                {IDC_EDIT_DESCRIPTION, ControlClass::Edit, "", 7, 208, 356, 67,
                 ES_MULTILINE | ES_READONLY | WS_VSCROLL | WS_BORDER},
            }};
}

DialogTemplate readDialog()
{
    std::vector<DialogControl> c{
        {IDOK, ControlClass::Button, "OK", 7, 125, 122, 14, BS_DEFPUSHBUTTON},
        {IDCANCEL, ControlClass::Button, "Cancel", 248, 125, 122, 14, BS_PUSHBUTTON},
        {IDC_STATIC_NAME, ControlClass::Static, "Value", 7, 7, 136, 14, SS_CENTER | SS_CENTERIMAGE},
        {IDC_STATIC_UNIT, ControlClass::Static, "unit", 256, 7, 46, 14, SS_CENTER | SS_CENTERIMAGE},
        {IDC_EDIT_VALUE, ControlClass::Edit, "", 146, 7, 110, 14, ES_AUTOHSCROLL | WS_BORDER},
        {IDC_EDIT_DESCRIPTION, ControlClass::Edit, "", 7, 23, 363, 100, ES_MULTILINE | ES_READONLY | WS_BORDER},
        {IDC_COMBO_VALUE, ControlClass::ComboBox, "", 146, 7, 110, 157, CBS_DROPDOWNLIST | WS_VSCROLL},
    };
    for (int bit = 0; bit < 8; ++bit) {
        // Built by appending: g++ 12 at -O3 warns falsely (-Wrestrict) on "b" + string.
        std::string text = "b";
        text += std::to_string(bit);
        c.push_back({IDC_CHK_BIT0 + bit, ControlClass::Button, text, 348 - 29 * bit, 8, 20, 11, BS_AUTOCHECKBOX});
    }
    return {IDD_READ_DIALOG, "Kivo Parameter", 377, 146, "MS Shell Dlg", 8, kModalFrame, 0, std::move(c)};
}

} // namespace

const ResourceTable& AfxResources()
{
    static const ResourceTable table{
        {aboutBox(), mainWindow(), statusPage(), settingsPage(), readDialog()},
        {{IDS_ABOUTBOX, "&About Kivo..."}, {IDS_HISTORY, "&History..."}},
        {},
    };
    return table;
}
// clang-format on
