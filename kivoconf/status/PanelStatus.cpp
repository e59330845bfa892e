#include "PanelStatus.h"

#include "CommandText.h"
#include "kivo/kivolib.h"
#include "resource.h"
#include "shell/KIVODlg.h"

#include <cstdlib>

IMPLEMENT_DYNAMIC(CPanelStatus, CDialog)

BEGIN_MESSAGE_MAP(CPanelStatus, CDialog)
    ON_BN_CLICKED(IDC_BTN_LOG, OnBnClickedLog)
    ON_BN_CLICKED(IDC_BTN_SEND, OnBnClickedSend)
END_MESSAGE_MAP()

CPanelStatus::CPanelStatus(CKIVODlg* owner) : CDialog(IDD_PANEL_STATUS, owner), m_pOwner(owner)
{
    m_strTimer.fill("---");
}

void CPanelStatus::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    for (int k = 0; k < 16; ++k)
        DDX_Control(dx, IDC_CHK_INPUT0 + k, m_chkInput[static_cast<size_t>(k)]);
    for (int k = 0; k < 16; ++k)
        DDX_Control(dx, IDC_CHK_OUTPUT0 + k, m_chkOutput[static_cast<size_t>(k)]);
    DDX_Control(dx, IDC_CB_INTERVAL, m_cbInterval);
    DDX_Control(dx, IDC_BTN_LOG, m_btnLog);
    DDX_Text(dx, IDC_EDIT_DEBUG, m_strDebug);
    DDX_Control(dx, IDC_CB_COMMAND, m_cbCommand);
    for (int i = 0; i < 10; ++i)
        DDX_Text(dx, IDC_TIMER0 + i, m_strTimer[static_cast<size_t>(i)]);
    DDX_Text(dx, IDC_STATE, m_strState);
}

BOOL CPanelStatus::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_cbInterval.SetCurSel(0);
    return TRUE;
}

void CPanelStatus::OnOK()
{
    // Enter on the page neither closes it nor sends a command.
}

void CPanelStatus::ShowSnapshot(const StatusSnapshot& snapshot)
{
    m_strTimer = snapshot.timers;
    m_strDebug = snapshot.debugText;
    m_strState = snapshot.stateText;
    UpdateData(FALSE);
    for (int k = 0; k < 16; ++k) {
        m_chkInput[static_cast<size_t>(k)].SendMessage(BM_SETCHECK, (snapshot.inputFlags >> k) & 1);
        m_chkOutput[static_cast<size_t>(k)].SendMessage(BM_SETCHECK, (snapshot.outputFlags >> k) & 1);
    }
}

void CPanelStatus::OnBnClickedLog()
{
    if (m_btnLog.GetCheck() == BST_CHECKED) {
        int interval = static_cast<int>(std::strtol(m_cbInterval.GetWindowText().c_str(), nullptr, 10)) * 1000;
        if (interval == 0)
            interval = 1000;
        if (!m_pOwner->SetLogInterval(interval)) {
            // The log could not start; the owner has said why.
            m_btnLog.SetCheck(BST_UNCHECKED);
            return;
        }
        m_btnLog.SetWindowText("Stop");
        m_cbInterval.EnableWindow(FALSE);
    } else {
        m_pOwner->SetLogInterval(0);
        ShowLogStopped();
    }
}

void CPanelStatus::ShowLogStopped()
{
    m_btnLog.SetCheck(BST_UNCHECKED);
    m_btnLog.SetWindowText("Start");
    m_cbInterval.EnableWindow(TRUE);
}

void CPanelStatus::OnBnClickedSend()
{
    std::string text = m_cbCommand.GetWindowText();
    if (text.empty())
        return;
    text = BlankTabs(std::move(text));
    const std::size_t count = CommandByteCount(text.size());
    if (count > KIVO_COMMAND_BUFFER_SIZE) {
        MessageBox("The command would be " + std::to_string(count) + " bytes long; at most " +
                       std::to_string(KIVO_COMMAND_BUFFER_SIZE) + " bytes can be sent at once. Nothing was sent.",
                   {}, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    const std::vector<unsigned char> bytes = ParseCommandBytes(text);
    setKIVOCommandBuffer(static_cast<int>(bytes.size()), bytes.data());
    if (m_cbCommand.FindString(-1, text) == CB_ERR)
        m_cbCommand.AddString(text);
}
