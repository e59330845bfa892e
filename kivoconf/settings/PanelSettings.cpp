#include "PanelSettings.h"

#include "resource.h"
#include "shell/KIVODlg.h"

IMPLEMENT_DYNAMIC(CPanelSettings, CDialog)

CPanelSettings::CPanelSettings(CKIVODlg* owner) : CDialog(IDD_PANEL_SETTINGS, owner) {}

void CPanelSettings::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_STATIC_MARKER, m_staticMarker);
}

void CPanelSettings::LoadFromKivo(bool) {}
