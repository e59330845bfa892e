#include "Dialog.h"

#include "Answerer.h"
#include "Desktop.h"
#include "DialogBuilder.h"
#include "MessageMap.h"
#include "Resources.h"
#include "WinApi.h"
#include "WindowRecord.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>

IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
    ON_COMMAND(IDOK, OnOK)
    ON_COMMAND(IDCANCEL, OnCancel)
    ON_MESSAGE(WM_INITDIALOG, HandleInitDialog)
END_MESSAGE_MAP()

CDialog::CDialog(UINT templateId, CWnd* parent) : m_nIDTemplate(templateId), m_pParentWnd(parent) {}

BOOL CDialog::CreateFromTemplate(CWnd* parent)
{
    const DialogTemplate* dialogTemplate = FindDialogTemplate(m_nIDTemplate);
    if (!dialogTemplate || m_hWnd)
        return FALSE;
    m_ended = false;
    platform::BuildDialog(*dialogTemplate, this, parent ? parent->m_hWnd : nullptr);
    SendMessage(WM_INITDIALOG, 0, 0);
    return m_hWnd != nullptr;
}

LRESULT CDialog::HandleInitDialog(WPARAM, LPARAM)
{
    const BOOL setDefaultFocus = OnInitDialog();
    if (setDefaultFocus && m_hWnd)
        platform::FocusFirstTabStop(m_hWnd);
    return setDefaultFocus;
}

BOOL CDialog::Create(UINT templateId, CWnd* parent)
{
    m_nIDTemplate = templateId;
    m_pParentWnd = parent;
    if (!CreateFromTemplate(parent))
        return FALSE;
    const DialogTemplate* dialogTemplate = FindDialogTemplate(m_nIDTemplate);
    if (dialogTemplate->style & WS_VISIBLE)
        ShowWindow(SW_SHOW);
    return TRUE;
}

INT_PTR CDialog::DoModal()
{
    // A dialog given no owner belongs to the program's main window, so it
    // stays in front of the window it blocks.
    CWnd* owner = m_pParentWnd;
    if (!owner) {
        CWnd* main = AfxGetMainWnd();
        if (main && main != this && main->m_hWnd)
            owner = main;
    }
    if (!CreateFromTemplate(owner))
        return -1;
    QPointer<QWidget> widget = Widget();
    // Modal to its owner, as a dialog disables only the window it belongs
    // to: other windows of the program (a tray icon, say) keep working.
    widget->setWindowModality(Qt::WindowModal);

    // The window shows when the loop first runs, as a modal dialog does.
    QTimer::singleShot(0, widget, [this, widget, owner] {
        if (!widget || m_ended)
            return;
        PlaceOverOwner(owner);
        ShowWindow(SW_SHOWNORMAL);
    });
    if (platform::Answerer* answerer = platform::Answerer::Installed()) {
        std::function<void(CDialog&)> handler = answerer->RunModal(GetTemplateId());
        QTimer::singleShot(0, widget, [this, widget, handler] {
            if (!widget || m_ended)
                return;
            if (handler)
                handler(*this);
            else
                EndDialog(IDCANCEL);
        });
    }

    QEventLoop loop;
    m_loop = &loop;
    if (!m_ended)
        loop.exec();
    m_loop = nullptr;

    if (m_hWnd) {
        ShowWindow(SW_HIDE);
        DestroyWindow();
    }
    return m_result;
}

// Centred over the owner, or mid-screen when the owner is not on screen and
// so gives it no place. Without a window manager this is where it stands;
// with one, the position set before showing is its hint.
void CDialog::PlaceOverOwner(const CWnd* owner)
{
    QWidget* widget = Widget();
    const QWidget* ownerWidget = owner && owner->IsWindowVisible() ? owner->Widget()->window() : nullptr;
    const QScreen* screen = ownerWidget ? ownerWidget->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect workArea = screen->availableGeometry();
    // The frame is not known before the window shows; the owner's is the best guess.
    const QSize frameExtra = ownerWidget ? ownerWidget->frameGeometry().size() - ownerWidget->size() : QSize();
    const QSize frameSize = widget->size() + frameExtra;
    const QRect over = ownerWidget ? ownerWidget->frameGeometry() : workArea;
    widget->move(platform::CentredOver(over, frameSize, workArea));
}

BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::GotoDlgCtrl(CWnd* control)
{
    if (control)
        platform::FocusDialogControl(control->m_hWnd);
}

void CDialog::EndDialog(int result)
{
    m_result = result;
    m_ended = true;
    if (m_loop)
        m_loop->quit();
    else
        ShowWindow(SW_HIDE);
}
