#include "SkinCommand.h"

#include "PopupDialog.h"
#include "PopupSettings.h"
#include "SkinDlg.h"

void RunSkinCommand(CPopupDialog& popup, CWnd* parent)
{
    namespace settings = popup_settings;
    CSkinDlg dialog(parent);
    dialog.m_bAlwaysOnTop = popup.m_bAlwaysOnTop ? 1 : 0;
    dialog.m_nTransparency = popup.m_nTransparency;
    if (dialog.DoModal() != IDOK)
        return;

    // An empty list gives -1: the built-in look.
    popup.LoadSkin(dialog.m_nSkin);
    popup.SetAlwaysOnTop(dialog.m_bAlwaysOnTop != 0);
    popup.m_nTransparency = dialog.m_nTransparency;
    settings::Write(settings::kAlwaysOnTop, popup.m_bAlwaysOnTop ? 1 : 0);
    settings::Write(settings::kTransparency, popup.m_nTransparency);
    if (popup.m_bAlwaysOnTop) {
        popup.m_nOpacity = popup.m_nTransparency;
        popup.ApplyOpacity(popup.m_nOpacity);
    } else {
        // Fades in once with the new look, then rests invisible.
        popup.ShowPopup();
    }
}
