#include "AboutDlg.h"

#include "BackendText.h"
#include "kivo/kivolib.h"
#include "resource.h"

CAboutDlg::CAboutDlg() : CDialog(IDD_ABOUTBOX) {}

BOOL CAboutDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    GetDlgItem(IDC_ABOUT_BACKEND)->SetWindowText(BackendText(kivoDeviceBackend()));
    return TRUE;
}
