/*
 * Runs the appearance dialog's controls: the base class's data exchange attaches them at opening,
 * OnInitDialog then fills them, and OK carries the choices back to the members.
 */
#include "SkinDlg.h"

#include "OVSkin.h"
#include "PopupSettings.h"
#include "resource.h"

IMPLEMENT_DYNAMIC(CSkinDlg, CDialog)

CSkinDlg::CSkinDlg(CWnd* parent) : CDialog(IDD_SKIN, parent) {}

void CSkinDlg::DoDataExchange(CDataExchange* dx)
{
    DDX_CBIndex(dx, IDC_SKIN_COMBO, m_nSkin);
    DDX_Control(dx, IDC_SKIN_COMBO, m_cbSkin);
    DDX_Check(dx, IDC_ALWAYS_ON_TOP, m_bAlwaysOnTop);
    DDX_Control(dx, IDC_TRANSPARENCY, m_slTransparency);
}

BOOL CSkinDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The list position of a skin is its index: the list stops at the first gap.
    for (const std::string& name : ListSkinNames())
        m_cbSkin.AddString(name);
    // A stored index the list lacks selects the first skin instead.
    if (m_cbSkin.SetCurSel(popup_settings::Read(popup_settings::kSkin, 0)) == CB_ERR)
        m_cbSkin.SetCurSel(0);
    m_slTransparency.SetRange(popup_settings::kMinTransparency, popup_settings::kMaxTransparency, FALSE);
    m_slTransparency.SetPos(m_nTransparency);
    m_slTransparency.Invalidate();
    return TRUE;
}

void CSkinDlg::OnOK()
{
    // Read here because the exchange only attaches the slider and moves no position.
    m_nTransparency = m_slTransparency.GetPos();
    CDialog::OnOK();
}
