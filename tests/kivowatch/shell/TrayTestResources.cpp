/*
 * Supplies the resources that the tray icon and link tests look up: a dialog with two static
 * controls, some strings and one menu. AfxResources builds the table on its first call and returns
 * the same one afterwards. Strings are tied to icons and controls by sharing their id.
 */
#include "TrayTestResources.h"

#include "Resources.h"
#include "WinConstants.h"

#include <string>

const char* const kStringLink = "https://string.example/";

const ResourceTable& AfxResources()
{
    static const ResourceTable table{
        {
            {kLinkDialog, "Links", 182, 65, "MS Shell Dlg", 8, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0,
             {
                 {static_cast<int>(kLinkWithString), ControlClass::Static, "", 7, 7, 168, 13, SS_CENTER},
                 {static_cast<int>(kLinkWithoutString), ControlClass::Static, "", 7, 24, 168, 13, SS_CENTER},
             }},
        },
        {
            {kConnectedIcon, std::string(200, 'x')},
            {kTrayId, "Kivo"},
            {kLinkWithString, kStringLink},
        },
        {
            {kTrayId,
             {{"",
               0,
               {
                   {"Kivo Properties", kProperties},
                   {"Skin", kSkin},
                   {},
                   {"Exit", kExit},
               }}}},
        },
    };
    return table;
}
