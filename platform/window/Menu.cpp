/*
 * Keeps a menu as a list of items in memory, built call by call or from a template, and makes a
 * toolkit menu from it only when it is shown. An item owns its submenu, and filling recurses
 * through these. TrackPopupMenu first lets the owner adjust the items, then has Track obtain a
 * command from the installed answerer or the real menu, and finally returns that command or posts
 * it to the owner.
 */
#include "Menu.h"

#include "Answerer.h"
#include "Desktop.h"
#include "Resources.h"
#include "Wnd.h"

#include <QAction>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>

namespace {

void appendTemplateItems(CMenu& menu, const std::vector<MenuItemTemplate>& items);

void appendTemplateItem(CMenu& menu, const MenuItemTemplate& item)
{
    if (item.text.empty() && item.id == 0 && item.popup.empty())
        menu.AppendMenu(MF_SEPARATOR);
    else
        menu.AppendMenu(MF_STRING, item.id, item.text);
    // The item just appended is the last one, and GetSubMenu creates its popup on demand. This
    // relies on template items with a popup having id 0, as GetSubMenu returns null for others.
    if (!item.popup.empty())
        appendTemplateItems(*menu.GetSubMenu(menu.GetMenuItemCount() - 1), item.popup);
}

void appendTemplateItems(CMenu& menu, const std::vector<MenuItemTemplate>& items)
{
    for (const MenuItemTemplate& item : items)
        appendTemplateItem(menu, item);
}

} // namespace

BOOL CMenu::CreatePopupMenu()
{
    m_items.clear();
    m_defaultPosition = -1;
    m_created = true;
    return TRUE;
}

BOOL CMenu::LoadMenu(UINT id)
{
    const MenuTemplate* menuTemplate = FindMenuTemplate(id);
    // An unknown id leaves the present items untouched; they are cleared only once the template is
    // found.
    if (!menuTemplate)
        return FALSE;
    CreatePopupMenu();
    appendTemplateItems(*this, menuTemplate->items);
    return TRUE;
}

BOOL CMenu::DestroyMenu()
{
    if (!m_created)
        return FALSE;
    m_items.clear();
    m_defaultPosition = -1;
    m_created = false;
    return TRUE;
}

BOOL CMenu::AppendMenu(UINT flags, UINT_PTR id, const std::string& text)
{
    // Appending is enough to bring the menu into being, so CreatePopupMenu need not come first.
    m_created = true;
    Item item;
    item.separator = (flags & MF_SEPARATOR) != 0;
    if (!item.separator) {
        item.text = text;
        item.id = static_cast<UINT>(id);
    }
    m_items.push_back(std::move(item));
    return TRUE;
}

CMenu* CMenu::GetSubMenu(int position)
{
    if (position < 0 || position >= GetMenuItemCount())
        return nullptr;
    Item& item = m_items[static_cast<size_t>(position)];
    // Asking changes the item: a text item with id 0 becomes a popup item here. From then on
    // GetMenuItemID returns -1 for it and a search by command passes it over.
    if (!item.popup && item.id == 0 && !item.separator) {
        item.popup = std::make_unique<CMenu>();
        item.popup->CreatePopupMenu();
    }
    return item.popup.get();
}

UINT CMenu::GetMenuItemID(int position) const
{
    if (position < 0 || position >= GetMenuItemCount())
        return static_cast<UINT>(-1);
    const Item& item = m_items[static_cast<size_t>(position)];
    // The value -1 stands for a popup as well as for a bad position, while a separator gives 0.
    return item.popup ? static_cast<UINT>(-1) : item.id;
}

std::string CMenu::GetMenuString(int position) const
{
    if (position < 0 || position >= GetMenuItemCount())
        return {};
    return m_items[static_cast<size_t>(position)].text;
}

BOOL CMenu::SetDefaultItem(UINT item, BOOL byPosition)
{
    if (byPosition) {
        // A position of -1 passes this test as a negative number and leaves the menu without a
        // default item.
        if (static_cast<int>(item) >= GetMenuItemCount())
            return FALSE;
        m_defaultPosition = static_cast<int>(item);
        return TRUE;
    }
    for (int i = 0; i < GetMenuItemCount(); ++i) {
        if (GetMenuItemID(i) == item) {
            m_defaultPosition = i;
            return TRUE;
        }
    }
    return FALSE;
}

// By position, separators and popup items are found too; by command, both are skipped. Submenus
// are not searched, so a command inside one must be looked up on that submenu.
const CMenu::Item* CMenu::FindItem(UINT item, UINT flags) const
{
    if (flags & MF_BYPOSITION)
        return item < m_items.size() ? &m_items[item] : nullptr;
    for (const Item& candidate : m_items) {
        if (!candidate.separator && !candidate.popup && candidate.id == item)
            return &candidate;
    }
    return nullptr;
}

UINT CMenu::EnableMenuItem(UINT item, UINT enable)
{
    // The cast only removes the const that FindItem adds; the item belongs to this non-const menu.
    auto* found = const_cast<Item*>(FindItem(item, enable));
    if (!found)
        return static_cast<UINT>(-1);
    const UINT previous = found->grayed ? MF_GRAYED : MF_ENABLED;
    found->grayed = (enable & MF_GRAYED) != 0;
    return previous;
}

DWORD CMenu::CheckMenuItem(UINT item, UINT flags)
{
    auto* found = const_cast<Item*>(FindItem(item, flags));
    if (!found)
        return static_cast<DWORD>(-1);
    const DWORD previous = found->checked ? MF_CHECKED : MF_UNCHECKED;
    // Stays set even when the mark is taken away, so the item remains checkable in the toolkit
    // menu.
    found->checkable = true;
    found->checked = (flags & MF_CHECKED) != 0;
    return previous;
}

UINT CMenu::GetMenuState(UINT item, UINT flags) const
{
    const Item* found = FindItem(item, flags);
    if (!found)
        return static_cast<UINT>(-1);
    // The flags combine: an item both greyed and checked gives MF_GRAYED | MF_CHECKED.
    return (found->grayed ? MF_GRAYED : 0) | (found->checked ? MF_CHECKED : MF_UNCHECKED);
}

void CMenu::Fill(QMenu& qmenu) const
{
    for (size_t i = 0; i < m_items.size(); ++i) {
        const Item& item = m_items[i];
        const QString text = QString::fromLatin1(item.text.c_str());
        if (item.popup) {
            item.popup->Fill(*qmenu.addMenu(text));
        } else if (item.separator) {
            qmenu.addSeparator();
        } else {
            QAction* action = qmenu.addAction(text);
            // The id travels with the action, and Track reads it back from the chosen one.
            action->setData(item.id);
            action->setEnabled(!item.grayed);
            action->setCheckable(item.checkable);
            action->setChecked(item.checked);
            // Reached for plain items only, so a default position on a popup or separator has no
            // visible effect.
            if (static_cast<int>(i) == m_defaultPosition) {
                QFont bold = action->font();
                bold.setBold(true);
                action->setFont(bold);
                qmenu.setDefaultAction(action);
            }
        }
    }
}

UINT CMenu::Track(int x, int y)
{
    if (platform::Answerer* answerer = platform::Answerer::Installed()) {
        std::vector<std::string> texts;
        for (const Item& item : m_items)
            texts.push_back(item.text);
        // A greyed item cannot be chosen.
        const UINT command = answerer->ChooseMenuCommand(texts);
        // Only a greyed item of this menu turns the answer into 0. A command not found here is
        // returned as answered.
        const Item* chosen = FindItem(command, MF_BYCOMMAND);
        return chosen && chosen->grayed ? 0 : command;
    }
    QMenu qmenu;
    Fill(qmenu);
    // The toolkit would push a menu that does not fit back over the point;
    // it opens on the other side of the point instead.
    QPoint at(x, y);
    const QScreen* screen = QGuiApplication::screenAt(at);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // The menu has not been shown yet, so its size hint stands in for its size.
    if (screen)
        at = platform::MenuPosition(at, qmenu.sizeHint(), screen->availableGeometry());
    // Blocks until the menu closes; dismissing it without a choice gives null and so command 0.
    QAction* chosen = qmenu.exec(at);
    return chosen ? chosen->data().toUInt() : 0;
}

BOOL CMenu::TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, const RECT*)
{
    // Sent rather than posted, so the owner has finished greying and checking items before the
    // menu is built. The wParam carries the CMenu pointer itself.
    if (owner)
        owner->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(this), 0);
    const UINT command = Track(x, y);
    // With TPM_RETURNCMD, choosing command 1001 returns 1001 and posts nothing; without it, 1001
    // is posted to the owner and the result is 1.
    if (flags & TPM_RETURNCMD)
        return static_cast<BOOL>(command);
    // Posted, so the command is handled after this call has returned.
    if (command != 0 && owner)
        owner->PostMessage(WM_COMMAND, command, 0);
    return command != 0;
}

std::unique_ptr<CMenu> CMenu::MakeSystemMenu()
{
    auto menu = std::make_unique<CMenu>();
    menu->CreatePopupMenu();
    menu->AppendMenu(MF_STRING, SC_RESTORE, "&Restore");
    menu->AppendMenu(MF_STRING, SC_MOVE, "&Move");
    menu->AppendMenu(MF_STRING, SC_MINIMIZE, "Mi&nimize");
    menu->AppendMenu(MF_SEPARATOR);
    // The toolkit shows the text after the tab as the shortcut, set apart from the label.
    menu->AppendMenu(MF_STRING, SC_CLOSE, "&Close\tAlt+F4");
    return menu;
}
