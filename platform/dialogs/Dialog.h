// CDialog: a window built from a dialog template of the program's resources,
// run modally (DoModal, a nested event loop) or created modeless (Create).
#pragma once

#include "Wnd.h"

class QEventLoop;
struct DialogTemplate;

using INT_PTR = LONG_PTR;

class CDialog : public CWnd {
    DECLARE_DYNAMIC(CDialog)
    DECLARE_MESSAGE_MAP()
public:
    CDialog() = default;
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);

    virtual INT_PTR DoModal();
    virtual BOOL Create(UINT templateId, CWnd* parent = nullptr);
    // Base initialisation: moves the members' data into the controls.
    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    void EndDialog(int result);
    // Moves the focus to a control of the dialog; an initialisation that
    // does so returns false, so the first tab stop does not take it.
    void GotoDlgCtrl(CWnd* control);

    UINT GetTemplateId() const { return m_nIDTemplate; }

protected:
    UINT m_nIDTemplate = 0;
    CWnd* m_pParentWnd = nullptr;

private:
    BOOL CreateFromTemplate(CWnd* parent);
    void PlaceOverOwner(const CWnd* owner);
    LRESULT HandleInitDialog(WPARAM, LPARAM);

    QEventLoop* m_loop = nullptr;
    bool m_ended = false;
    int m_result = IDCANCEL;
};
