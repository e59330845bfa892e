#include "PanelSettings.h"

#include "ParameterCsv.h"
#include "RefusedPair.h"
#include "TransferTexts.h"
#include "base/ReplacingFile.h"
#include "editor/ReadDialog.h"
#include "kivo/kivolib.h"
#include "resource.h"
#include "shell/KIVODlg.h"

#include <array>

namespace {

constexpr int kColumnShares[3] = {58, 20, 15};
constexpr const char* kColumnTitles[3] = {"Parameter", "Value", "Unit"};
// Where the grid stands on the page, in pixels; its bottom keeps this
// distance from the page's bottom.
constexpr int kGridLeft = 11;
constexpr int kGridTop = 8;
constexpr int kGridRight = 319;
constexpr int kGridBottomMargin = 120;
constexpr DWORD kPollMs = 5;

// Name, value and unit buffers are all of one size.
static_assert(KIVO_NAME_SIZE == KIVO_VALUE_SIZE && KIVO_UNIT_SIZE == KIVO_VALUE_SIZE);
using TextBuffer = std::array<char, KIVO_VALUE_SIZE>;

int existingParameterCount()
{
    int count = 0;
    const int max = getKIVOMaxVariableCnt();
    for (int index = 0; index < max; ++index) {
        if (getKIVOVariableData(index, nullptr, nullptr, nullptr, nullptr))
            ++count;
    }
    return count;
}

} // namespace

IMPLEMENT_DYNAMIC(CPanelSettings, CDialog)

BEGIN_MESSAGE_MAP(CPanelSettings, CDialog)
    ON_MESSAGE(WM_GRID_SELCHANGE, OnGridSelChange)
    ON_WM_LBUTTONDBLCLK()
    ON_BN_CLICKED(IDC_BTN_SYNC, OnBnClickedSync)
    ON_BN_CLICKED(IDC_BTN_EXPORT_CSV, OnBnClickedExportCsv)
    ON_BN_CLICKED(IDC_BTN_LOAD_TO_FILE, OnBnClickedLoadToFile)
    ON_BN_CLICKED(IDC_BTN_SAVE_FROM_FILE, OnBnClickedSaveFromFile)
    ON_BN_CLICKED(IDC_BTN_RESTART, OnBnClickedRestart)
    ON_BN_CLICKED(IDC_BTN_BOOTLOADER, OnBnClickedBootloader)
END_MESSAGE_MAP()

CPanelSettings::CPanelSettings(CKIVODlg* owner) : CDialog(IDD_PANEL_SETTINGS, owner) {}

CPanelSettings::~CPanelSettings() = default;

void CPanelSettings::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_EDIT_DESCRIPTION, m_editDescription);
    DDX_Control(dx, IDC_PROGRESS, m_progress);
    DDX_Control(dx, IDC_STATIC_STATE, m_staticState);
    DDX_Control(dx, IDC_CHK_RELOAD, m_checkReload);
    DDX_Control(dx, IDC_STATIC_MARKER, m_staticMarker);
}

BOOL CPanelSettings::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_progress.SetRange(0, 100);
    m_progress.SetStep(1);

    m_pGrid = std::make_unique<CGridList>(kColumnShares, this, existingParameterCount(), kColumnTitles);
    CRect client;
    GetClientRect(&client);
    m_pGrid->Place(CRect(kGridLeft, kGridTop, kGridRight, client.bottom - kGridBottomMargin));

    m_checkReload.SetCheck(BST_CHECKED);
    RefreshTable();
    return TRUE;
}

void CPanelSettings::RefreshTable()
{
    const int max = getKIVOMaxVariableCnt();
    int row = 0;
    for (int index = 0; index < max; ++index) {
        TextBuffer name{};
        TextBuffer value{};
        TextBuffer unit{};
        if (!getKIVOVariableData(index, name.data(), value.data(), unit.data(), nullptr))
            continue;
        // Rows beyond the last one do not exist; writing to them does nothing.
        m_pGrid->SetItemData(row, static_cast<DWORD_PTR>(index));
        m_pGrid->SetItemText(row, 0, name.data());
        m_pGrid->SetItemText(row, 1, value.data());
        m_pGrid->SetItemText(row, 2, unit.data());
        ++row;
    }
    m_staticMarker.ShowWindow(SW_HIDE);
    m_bUnsynced = false;
}

LRESULT CPanelSettings::OnGridSelChange(WPARAM, LPARAM)
{
    const int row = m_pGrid->GetNextItem(-1, LVNI_SELECTED);
    if (row < 0)
        return 0;
    std::array<char, KIVO_DESCRIPTION_SIZE> description{};
    if (getKIVOVariableData(static_cast<int>(m_pGrid->GetItemData(row)), nullptr, nullptr, nullptr, description.data()))
        m_editDescription.SetWindowText(description.data());
    return 0;
}

void CPanelSettings::OnLButtonDblClk(UINT flags, CPoint point)
{
    OpenEditor();
    CDialog::OnLButtonDblClk(flags, point);
}

void CPanelSettings::OnOK() { OpenEditor(); }

void CPanelSettings::OpenEditor()
{
    if (!m_pGrid->m_bHasFocus)
        return;
    const int row = m_pGrid->GetNextItem(-1, LVNI_SELECTED);
    if (row < 0)
        return;
    const int index = static_cast<int>(m_pGrid->GetItemData(row));
    CReadDialog editor(AfxGetMainWnd(), index);
    if (editor.DoModal() != IDOK)
        return;
    TextBuffer value{};
    if (!getKIVOVariableData(index, nullptr, value.data(), nullptr, nullptr))
        return;
    m_pGrid->SetItemText(row, 1, value.data());
    m_staticMarker.ShowWindow(SW_SHOW);
    m_bUnsynced = true;
}

bool CPanelSettings::MayDiscardUnsynced()
{
    if (!m_bUnsynced)
        return true;
    if (AfxMessageBox("Discard the parameter changes that were not synchronised with Kivo?",
                      MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
        return false;
    m_bUnsynced = false;
    m_staticMarker.ShowWindow(SW_HIDE);
    return true;
}

// The transfer loops block on purpose: the library ends every transfer in
// bounded time, and nothing else may happen on the page meanwhile.
void CPanelSettings::LoadFromKivo(bool toFile)
{
    BeginWaitCursor();
    m_staticState.SetWindowText(LoadStateText(TransferOutcome::Running, toFile));
    m_progress.SetPos(0);
    startKIVOLoadingSettings(toFile, 0);
    while (isKIVOConnected() == KIVO_LOADING) {
        m_progress.SetPos(getKIVOLoadingSettingsState());
        Sleep(kPollMs);
    }
    EndWaitCursor();
    if (getKIVOLoadingSettingsState() == KIVO_TRANSFER_OK) {
        m_staticState.SetWindowText(LoadStateText(TransferOutcome::Succeeded, toFile));
        m_progress.SetPos(100);
    } else {
        m_staticState.SetWindowText(LoadStateText(TransferOutcome::Failed, toFile));
        m_progress.SetPos(0);
    }
    RefreshTable();
}

void CPanelSettings::SaveToKivo(bool fromFile)
{
    BeginWaitCursor();
    m_staticState.SetWindowText(SaveStateText(TransferOutcome::Running, fromFile));
    m_progress.SetPos(0);
    const bool unsynced = m_bUnsynced;
    startKIVOSaveSettings(fromFile);
    while (isKIVOConnected() == KIVO_SAVING) {
        m_progress.SetPos(getKIVOSaveSettingsState());
        Sleep(kPollMs);
    }
    unsigned char final = KIVO_TRANSFER_OK;
    if (getKIVOSaveSettingsState() == KIVO_TRANSFER_OK) {
        m_staticState.SetWindowText(SaveStateText(TransferOutcome::Succeeded, fromFile));
        m_progress.SetPos(100);
    } else {
        final = getKIVOSaveSettingsState();
        m_staticState.SetWindowText(SaveStateText(TransferOutcome::Failed, fromFile, final));
        m_progress.SetPos(0);
    }
    EndWaitCursor();
    RefreshTable();
    // Another program saved meanwhile: the module kept its values, the copy
    // still holds the user's edits, and they are still to be synchronised.
    if (final == KIVO_ERR_CHANGED && unsynced) {
        m_bUnsynced = true;
        m_staticMarker.ShowWindow(SW_SHOW);
    }
    // The state text is fixed; the description box says which pair the module refused.
    if (final == KIVO_ERR_MODULE_REFUSED) {
        if (const std::string pair = RefusedPairText(); !pair.empty())
            m_editDescription.SetWindowText("Kivo refused the parameter set: " + pair + ".");
    }
}

void CPanelSettings::OnBnClickedSync()
{
    SaveToKivo(false);
    // Sent even after a failed save.
    if (m_checkReload.GetCheck() == BST_CHECKED)
        setKIVOCommand1Byte(KIVO_CMD_APPLY_STORED, KIVO_APPLY_KEY);
}

void CPanelSettings::OnBnClickedLoadToFile() { LoadFromKivo(true); }

void CPanelSettings::OnBnClickedSaveFromFile() { SaveToKivo(true); }

// The export replaces the chosen file only once the load has succeeded and
// every line is on the disk, so a failure leaves an earlier file as it was.
void CPanelSettings::OnBnClickedExportCsv()
{
    CFileDialog dialog(FALSE, nullptr, "settings.csv", OFN_HIDEREADONLY, "CSV File (*.csv)|*.csv||", this);
    if (dialog.DoModal() != IDOK)
        return;
    kivo::ReplacingFile file;
    std::string error;
    if (!file.open(dialog.GetPathName(), error)) {
        AfxMessageBox("Destination file cannot be opened!", MB_OK);
        return;
    }
    // The export writes what the module holds, so the table is reloaded.
    if (!MayDiscardUnsynced())
        return;
    LoadFromKivo(false);
    if (getKIVOLoadingSettingsState() != KIVO_TRANSFER_OK)
        return;
    std::string lines;
    const int max = getKIVOMaxVariableCnt();
    for (int index = 0; index < max; ++index) {
        TextBuffer name{};
        TextBuffer value{};
        TextBuffer unit{};
        if (getKIVOVariableData(index, name.data(), value.data(), unit.data(), nullptr))
            lines += ParameterCsvLine(index, name.data(), value.data(), unit.data());
    }
    if (!file.write(lines, error) || !file.commit(error))
        AfxMessageBox("Destination file cannot be written!\r\n" + error, MB_OK);
}

void CPanelSettings::OnBnClickedRestart()
{
    if (AfxMessageBox("Are you sure you want to restart device and load parameters?", MB_OKCANCEL | MB_DEFBUTTON2) ==
        IDOK)
        restartKIVO();
}

void CPanelSettings::OnBnClickedBootloader()
{
    if (AfxMessageBox("Are you sure you want to restart device in bootloader mode?\r\nAll unsynced parameters will "
                      "be lost!",
                      MB_OKCANCEL | MB_DEFBUTTON2) == IDOK)
        restartKIVOInBootloaderMode();
}
