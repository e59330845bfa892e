// The parameter edit dialog: shows one parameter with its description and
// offers a plain, a choice or a bit editor by the parameter's name. It ends
// with OK only once the library has taken the new value.
#pragma once

#include "Afx.h"
#include "ValueEditors.h"

#include <array>
#include <string>

class CReadDialog : public CDialog {
    DECLARE_DYNAMIC(CReadDialog)
public:
    CReadDialog(CWnd* owner, int index);

    int m_nIndex;
    std::string m_strValue;
    std::string m_strName;
    std::string m_strUnit;
    std::string m_strDescription;
    CComboBox m_comboValue;
    CEdit m_editValue;
    CStatic m_staticUnit;
    // Bit 7 first: element 0 is the box "b7", element 7 the box "b0".
    std::array<CButton, 8> m_checkBit;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    void ShowEditor(ValueEditor editor);
    // The value text of the editor that shows.
    std::string OfferedValue();
};
