// The resources of the layer's own tests.
#include "Resources.h"
#include "TestResources.h"
#include "WinConstants.h"

// The table is a function-local static, built on the first call and kept for the rest of the run,
// so the returned reference stays valid.
const ResourceTable& AfxResources()
{
    // kEdit appears in both dialogs, so a control number is unique only within its dialog. The
    // combo's items are out of order on purpose for CBS_SORT: as text they sort to 1, 10, 30, 60,
    // Abc.
    static const ResourceTable table{
        {
            {kTestDialog, "Test", 382, 367, "MS Shell Dlg", 8, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0,
             {
                 {IDOK, ControlClass::Button, "OK", 7, 7, 50, 14, BS_DEFPUSHBUTTON},
                 {kButton, ControlClass::Button, "Press", 7, 24, 50, 14, BS_PUSHBUTTON},
                 {kCheck, ControlClass::Button, "Check", 7, 41, 50, 14, BS_AUTOCHECKBOX},
                 {kLabel, ControlClass::Static, "---", 70, 7, 60, 10, SS_LEFT},
                 {kEdit, ControlClass::Edit, "", 70, 24, 60, 14, ES_AUTOHSCROLL | WS_BORDER},
                 {kCombo, ControlClass::ComboBox, "", 70, 41, 60, 80, CBS_DROPDOWN | CBS_SORT, 0, {"60", "1", "Abc", "30", "10"}},
             }},
            {kChildDialog, "", 100, 60, "MS Shell Dlg", 8, WS_CHILD, 0,
             {
                 {kEdit, ControlClass::Edit, "", 7, 7, 60, 14, ES_AUTOHSCROLL | WS_BORDER},
             }},
        },
        {{kTestString, "&About Test..."}},
        {},
    };
    return table;
}
