#include "ReadDialog.h"

#include "kivo/kivolib.h"
#include "resource.h"

#include <cstdio>

IMPLEMENT_DYNAMIC(CReadDialog, CDialog)

CReadDialog::CReadDialog(CWnd* owner, int index) : CDialog(IDD_READ_DIALOG, owner), m_nIndex(index) {}

void CReadDialog::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, IDC_EDIT_VALUE, m_strValue);
    DDX_Text(dx, IDC_STATIC_NAME, m_strName);
    DDX_Text(dx, IDC_STATIC_UNIT, m_strUnit);
    DDX_Text(dx, IDC_EDIT_DESCRIPTION, m_strDescription);
    DDX_Control(dx, IDC_COMBO_VALUE, m_comboValue);
    DDX_Control(dx, IDC_EDIT_VALUE, m_editValue);
    DDX_Control(dx, IDC_STATIC_UNIT, m_staticUnit);
    for (int bit = 0; bit < 8; ++bit)
        DDX_Control(dx, IDC_CHK_BIT0 + bit, m_checkBit[static_cast<size_t>(7 - bit)]);
}

BOOL CReadDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    std::array<char, KIVO_NAME_SIZE> name{};
    std::array<char, KIVO_VALUE_SIZE> value{};
    std::array<char, KIVO_UNIT_SIZE> unit{};
    std::array<char, KIVO_DESCRIPTION_SIZE> description{};
    ValueEditor editor = ValueEditor::Plain;
    if (getKIVOVariableData(m_nIndex, name.data(), value.data(), unit.data(), description.data())) {
        m_strName = name.data();
        m_strValue = value.data();
        m_strUnit = unit.data();
        m_strDescription = description.data();
        editor = EditorForName(m_strName);
        ShowEditor(editor);
        if (editor == ValueEditor::Choice) {
            for (const std::string& choice : CurrentLimitChoices())
                m_comboValue.AddString(choice);
            m_comboValue.SelectString(-1, m_strValue);
        } else if (editor == ValueEditor::Bits) {
            const std::array<bool, 8> bits = BitsFromValue(m_strValue);
            for (size_t i = 0; i < bits.size(); ++i)
                m_checkBit[i].SetCheck(bits[i] ? BST_CHECKED : BST_UNCHECKED);
        }
    } else {
        char error[64];
        std::snprintf(error, sizeof error, "ERROR - %d variable does not exist", m_nIndex);
        m_strValue = error;
        ShowEditor(editor);
    }
    m_strName += ":";
    UpdateData(FALSE);
    // The user opened the dialog to change the value: its editor has the
    // focus, so typing goes there at once.
    GotoDlgCtrl(editor == ValueEditor::Choice ? static_cast<CWnd*>(&m_comboValue)
                : editor == ValueEditor::Bits ? static_cast<CWnd*>(&m_checkBit[0])
                                              : static_cast<CWnd*>(&m_editValue));
    return FALSE;
}

void CReadDialog::ShowEditor(ValueEditor editor)
{
    m_editValue.ShowWindow(editor == ValueEditor::Plain ? SW_SHOW : SW_HIDE);
    m_comboValue.ShowWindow(editor == ValueEditor::Choice ? SW_SHOW : SW_HIDE);
    m_staticUnit.ShowWindow(editor != ValueEditor::Bits ? SW_SHOW : SW_HIDE);
    for (CButton& box : m_checkBit)
        box.ShowWindow(editor == ValueEditor::Bits ? SW_SHOW : SW_HIDE);
}

std::string CReadDialog::OfferedValue()
{
    if (m_comboValue.IsWindowVisible())
        return m_comboValue.GetWindowText();
    if (m_checkBit[0].IsWindowVisible()) {
        std::array<bool, 8> bits{};
        for (size_t i = 0; i < bits.size(); ++i)
            bits[i] = m_checkBit[i].GetCheck() == BST_CHECKED;
        return ValueFromBits(bits);
    }
    return m_strValue;
}

void CReadDialog::OnOK()
{
    UpdateData(TRUE);
    if (setKIVOVariableData(m_nIndex, OfferedValue().c_str()))
        CDialog::OnOK();
    else
        AfxMessageBox("Invalid value!", MB_OK);
}
