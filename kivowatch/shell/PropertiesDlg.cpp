/*
 * Takes a snapshot of the firmware version and mode in the constructor, which DoDataExchange later
 * copies into the two text controls. Changes at the device do not reach a dialog that is already
 * open.
 */
#include "shell/PropertiesDlg.h"

#include "kivo/kivolib.h"
#include "resource.h"

#include <cstdio>

IMPLEMENT_DYNAMIC(CPropertiesDlg, CDialog)

CPropertiesDlg::CPropertiesDlg(CWnd* pParent) : CDialog(IDD_PROPERTIES, pParent)
{
    // Unsigned bytes, so plain decimals up to 255; major first.
    const int major = getKIVOVerMajor();
    const int minor = getKIVOVerMinor();
    // The longest text, "255.255", needs 8 bytes with its terminator.
    char firmware[16];
    std::snprintf(firmware, sizeof firmware, "%d.%d", major, minor);
    m_strFirmware = firmware;

    if (isKIVOConnected())
        m_strState = getKIVOMode() == KIVO_MODE_AUTOMOTIVE ? "Automotive" : "Dumb";
    else
        m_strState = "No device";
}

void CPropertiesDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_FIRMWARE, m_strFirmware);
    DDX_Text(pDX, IDC_STATE, m_strState);
}

BOOL CPropertiesDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_link.m_strTarget.clear();
    m_link.SubclassDlgItem(IDC_LINK, this);
    return TRUE;
}
