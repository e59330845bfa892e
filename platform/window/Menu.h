// CMenu: a menu kept as data and shown with a QMenu when tracked.
#pragma once

#include "Object.h"
#include "WinConstants.h"

#include <memory>
#include <string>
#include <vector>

class CWnd;
class QMenu;

constexpr UINT TPM_LEFTALIGN = 0x0000;
constexpr UINT TPM_RETURNCMD = 0x0100;

class CMenu : public CObject {
public:
    BOOL CreatePopupMenu();
    BOOL LoadMenu(UINT id);
    BOOL DestroyMenu();
    bool IsMenu() const { return m_created; }

    BOOL AppendMenu(UINT flags, UINT_PTR id = 0, const std::string& text = {});
    CMenu* GetSubMenu(int position);
    int GetMenuItemCount() const { return static_cast<int>(m_items.size()); }
    // The command of the item at a position; 0 for a separator, -1 for a submenu.
    UINT GetMenuItemID(int position) const;
    std::string GetMenuString(int position) const;
    BOOL SetDefaultItem(UINT item, BOOL byPosition = FALSE);
    // Greys an item (MF_GRAYED) or makes it choosable again (MF_ENABLED), by
    // command or, with MF_BYPOSITION, by position. Returns the item's earlier
    // state, or -1 when there is no such item.
    UINT EnableMenuItem(UINT item, UINT enable);
    int GetDefaultItemPosition() const { return m_defaultPosition; }
    // Check marks, by command (MF_BYCOMMAND) or position. CheckMenuItem
    // returns the previous state, or (DWORD)-1 when there is no such item;
    // GetMenuState returns MF_GRAYED for a greyed item combined with
    // MF_CHECKED or MF_UNCHECKED, or (UINT)-1 when there is no such item.
    DWORD CheckMenuItem(UINT item, UINT flags);
    UINT GetMenuState(UINT item, UINT flags) const;

    // Sends WM_INITMENUPOPUP to the owner, then shows the menu at a screen
    // point and sends the chosen command to the owner as WM_COMMAND (or
    // returns it with TPM_RETURNCMD).
    BOOL TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, const RECT* exclude = nullptr);
    // Shows the menu and returns the chosen command, 0 when none was chosen.
    UINT Track(int x, int y);
    // The toolkit's menu for these items; each action carries its command in data().
    void Fill(QMenu& qmenu) const;

    // A window's system menu with its standard commands.
    static std::unique_ptr<CMenu> MakeSystemMenu();

private:
    struct Item {
        std::string text;
        UINT id = 0;
        bool separator = false;
        bool grayed = false;
        bool checkable = false; // a check mark was ever set or cleared
        bool checked = false;
        std::unique_ptr<CMenu> popup;
    };
    const Item* FindItem(UINT item, UINT flags) const;
    std::vector<Item> m_items;
    int m_defaultPosition = -1;
    bool m_created = false;
};
