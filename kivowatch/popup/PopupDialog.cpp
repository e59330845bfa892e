/*
 * Runs the popup window that shows the module's values over a skin's picture. LoadSkin chooses a
 * look, whose docked picture sets the window's size, and the placement methods then keep that size
 * inside the work area. Position decides whether the popup is docked, and that in turn decides
 * which picture is drawn. Mouse movement starts a timer that steps the opacity, and ApplyOpacity
 * puts each step on the window. OnPaint records the texts it draws so that RefreshValues repaints
 * only after a change.
 */
#include "PopupDialog.h"

#include "Composition.h"
#include "DataFiles.h"
#include "OVSkin.h"
#include "PopupFade.h"
#include "PopupPlacement.h"
#include "PopupSettings.h"
#include "PopupValues.h"
#include "resource.h"

#include <algorithm>

namespace settings = popup_settings;

IMPLEMENT_DYNAMIC(CPopupDialog, CDialog)

BEGIN_MESSAGE_MAP(CPopupDialog, CDialog)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_TIMER()
    ON_WM_MOUSEMOVE()
    ON_MOUSE_MESSAGE(WM_LBUTTONDOWN, OnButtonDown)
    ON_MOUSE_MESSAGE(WM_LBUTTONUP, OnButtonUp)
    ON_MOUSE_MESSAGE(WM_RBUTTONDOWN, OnButtonDown)
    ON_MOUSE_MESSAGE(WM_RBUTTONUP, OnButtonUp)
    ON_WM_SETTINGCHANGE()
    ON_MESSAGE(WM_DWMCOMPOSITIONCHANGED, OnCompositionChanged)
END_MESSAGE_MAP()

namespace {

// Pixels of this colour are cut out of the window, which gives the popup its outline.
constexpr COLORREF kColourKey = RGB(255, 0, 255);
constexpr UINT_PTR kFadeTimer = 1;
constexpr UINT kFadeStepMs = 10;
// The popup's size when its docked picture gives none.
constexpr int kFallbackWidth = 150;
constexpr int kFallbackHeight = 40;

CRect DesktopRect()
{
    CRect desktop;
    ::GetWindowRect(::GetDesktopWindow(), &desktop);
    return desktop;
}

// The work area, or the desktop when the work area is unknown.
CRect WorkArea()
{
    CRect workArea;
    if (!::SystemParametersInfo(SPI_GETWORKAREA, 0, &workArea, 0))
        workArea = DesktopRect();
    return workArea;
}

CPoint PlacementLimit()
{
    const CRect workArea = WorkArea();
    return {workArea.right, workArea.bottom};
}

HBITMAP LoadBitmapFile(const std::string& name)
{
    // LR_CREATEDIBSECTION keeps the file's own colours instead of mapping them to the display, so
    // the key colour stays exact. The result is null when the file cannot be loaded.
    return static_cast<HBITMAP>(
        ::LoadImage(nullptr, FindDataFile(name).c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION));
}

} // namespace

CPopupDialog::CPopupDialog() : CDialog(IDD_POPUP)
{
    m_nTransparency = settings::ReadTransparency();
    m_bAlwaysOnTop = settings::Read(settings::kAlwaysOnTop, 1) != 0;
    // The resting opacity: the configured level when always on top, else 0, which hides the popup
    // until it fades in.
    m_nOpacity = m_bAlwaysOnTop ? m_nTransparency : 0;
    m_nPosX = settings::Read(settings::kX, -1);
    m_nPosY = settings::Read(settings::kY, -1);
    LoadSkin(settings::Read(settings::kSkin, 0));
}

CPopupDialog::~CPopupDialog() { ReleaseLook(); }

// A negative index selects the built-in look and leaves the stored setting alone. A skin that
// fails also shows the built-in look, but returns false, and the stored index is kept.
bool CPopupDialog::LoadSkin(int index)
{
    SkinLook look = BuiltInLook();
    bool applied = true;
    if (index >= 0) {
        COVSkin skin;
        applied = skin.Open(index) && ReadSkinLook(skin, look);
        // ReadSkinLook works on `look` itself, so a failed read starts over from the built-in
        // look.
        if (!applied)
            look = BuiltInLook();
    }
    ApplyLook(look);
    if (applied && index >= 0)
        settings::Write(settings::kSkin, index);
    // The constructor calls this before there is a window; OnInitDialog does the placing then.
    if (m_hWnd)
        PlaceAfterSkinChange();
    return applied;
}

void CPopupDialog::ReleaseLook()
{
    ::DeleteObject(m_hBitmapDocked);
    ::DeleteObject(m_hBitmapFloating);
    m_hBitmapDocked = nullptr;
    m_hBitmapFloating = nullptr;
    m_fontLabel.DeleteObject();
    m_fontValue.DeleteObject();
}

void CPopupDialog::ApplyLook(const SkinLook& look)
{
    // The old fonts must go before CreateFontIndirect can attach new ones to the same objects, and
    // the old bitmap handles would leak once overwritten.
    ReleaseLook();
    m_hBitmapDocked = LoadBitmapFile(look.dockedBitmap);
    m_nWidth = kFallbackWidth;
    m_nHeight = kFallbackHeight;
    BITMAP info;
    if (m_hBitmapDocked && ::GetObject(m_hBitmapDocked, sizeof(info), &info)) {
        // A picture larger than the screen would leave nothing else to click,
        // the tray icon included; the window stops at the work area's size.
        const CRect workArea = WorkArea();
        // On a work area 1920 wide, a picture 2500 wide gives a window of 1920. The fallback size
        // is the lower bound of that limit, so an empty work area cannot shrink the window to
        // nothing.
        if (info.bmWidth > 0)
            m_nWidth = std::min<int>(info.bmWidth, std::max(workArea.Width(), kFallbackWidth));
        if (info.bmHeight > 0)
            m_nHeight = std::min<int>(info.bmHeight, std::max(workArea.Height(), kFallbackHeight));
    }
    m_hBitmapFloating = LoadBitmapFile(look.floatingBitmap);
    m_bRightAlign = look.rightAlign;
    m_fontLabel.CreateFontIndirect(&look.labelFont);
    m_fontValue.CreateFontIndirect(&look.valueFont);
    m_crLabel = look.labelColour;
    m_crValue = look.valueColour;
    m_items = look.items;
}

BOOL CPopupDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    ModifyStyleEx(WS_EX_APPWINDOW, 0);
    m_bDocked = false;
    // -1 in either coordinate means that no position is stored.
    if (m_nPosX == -1 || m_nPosY == -1) {
        PlaceDocked();
    } else {
        CRect rect(CPoint(m_nPosX, m_nPosY), Size());
        ClampToWorkArea(rect);
        MoveWindow(&rect, TRUE);
    }
    ApplyOpacity(m_nOpacity);
    // Recorded, not stored: a popup never dragged is docked again at the next start.
    RememberPosition(false);
    SetWindowText("Kivo");
    return TRUE;
}

void CPopupDialog::PlaceDocked()
{
    const CPoint corner = DockedTopLeft(WorkArea(), DesktopRect(), Size());
    m_nPosX = corner.x;
    m_nPosY = corner.y;
    m_bDocked = true;
    MoveWindow(corner.x, corner.y, m_nWidth, m_nHeight, TRUE);
}

void CPopupDialog::PlaceAfterSkinChange()
{
    // A docked popup is placed anew, because another size moves its top-left corner; a floating
    // one keeps that corner unless it has to be clamped.
    if (m_bDocked) {
        PlaceDocked();
    } else {
        CRect rect;
        GetWindowRect(&rect);
        rect = CRect(rect.TopLeft(), Size());
        ClampToWorkArea(rect);
        MoveWindow(&rect, TRUE);
        Invalidate(TRUE);
    }
    RememberPosition(true);
}

// Corrects the rectangle in place; callers move the window when it returns true.
bool CPopupDialog::ClampToWorkArea(CRect& rect) const { return ClampToLimit(rect, PlacementLimit(), Size()); }

void CPopupDialog::RememberPosition(bool persist)
{
    CRect rect;
    GetWindowRect(&rect);
    if (persist) {
        settings::Write(settings::kX, rect.left);
        settings::Write(settings::kY, rect.top);
    }
    m_nPosX = rect.left;
    m_nPosY = rect.top;
    // Docking is worked out from where the window is, so dragging it into or out of the corner
    // switches the state without a separate command.
    const bool docked = IsDockedAt(rect, PlacementLimit(), Size());
    // The other picture has another outline: show it, and its shape, at once.
    if (docked != m_bDocked)
        Invalidate(TRUE);
    m_bDocked = docked;
}

void CPopupDialog::ApplyOpacity(int percent)
{
    if (!m_hWnd)
        return;
    // Without a compositing manager the desktop shows no translucency: a
    // popup resting below full opacity would stand there as an opaque box,
    // so it rests hidden. While it fades it shows whole.
    BOOL composited = TRUE;
    ::DwmIsCompositionEnabled(&composited);
    // A timer id of -1 means that no fade is running, so this applies only to a popup at rest.
    if (!composited && m_nTimerId == -1 && percent < 100)
        percent = 0;
    // The clamp keeps the result within a byte: 50 percent gives 127, and 100 gives 255.
    const int alpha = std::clamp(percent, 0, 100) * 255 / 100;
    ModifyStyleEx(0, WS_EX_LAYERED);
    ::SetLayeredWindowAttributes(m_hWnd, kColourKey, static_cast<BYTE>(alpha), LWA_COLORKEY | LWA_ALPHA);
}

void CPopupDialog::SetAlwaysOnTop(bool on)
{
    m_bAlwaysOnTop = on;
    m_nOpacity = on ? m_nTransparency : 0;
    ApplyOpacity(m_nOpacity);
    settings::Write(settings::kAlwaysOnTop, on ? 1 : 0);
}

void CPopupDialog::ShowPopup()
{
    // A fade-in already under way needs no restart, which matters because every mouse move calls
    // this.
    if (m_bFadingIn || !m_hWnd)
        return;
    // Brings back a popup that a change of screens left outside the work area.
    CRect rect;
    GetWindowRect(&rect);
    if (ClampToWorkArea(rect))
        MoveWindow(&rect, TRUE);
    m_bFadingIn = true;
    // A hover during a fade-out finds the timer running and only turns its direction, so there is
    // one timer at a time.
    if (m_nTimerId == -1)
        m_nTimerId = static_cast<int>(SetTimer(kFadeTimer, kFadeStepMs));
}

void CPopupDialog::RefreshValues()
{
    for (size_t i = 0; i < m_items.size(); ++i) {
        // Compares with the text last painted. Items without a shown value are skipped, since
        // OnPaint records nothing for them and they could look changed forever.
        if (IsShownAt(m_items[i].m_ptValue) && ReadValueText(static_cast<int>(i)) != m_strPaintedValues[i]) {
            Invalidate(TRUE);
            return;
        }
    }
}

void CPopupDialog::OnTimer(UINT_PTR)
{
    // The level at which a fade-out ends, taken anew at each tick so that a change of the
    // always-on-top setting takes effect during a fade.
    const int floor = m_bAlwaysOnTop ? m_nTransparency : 0;
    if (!StepFade(m_nOpacity, m_bFadingIn, floor)) {
        KillTimer(static_cast<UINT_PTR>(m_nTimerId));
        // Must be reset before ApplyOpacity below, which reads it to tell rest from fading;
        // otherwise the last step would leave an opaque box on a desktop without compositing.
        m_nTimerId = -1;
    }
    ApplyOpacity(m_nOpacity);
    Default();
}

void CPopupDialog::OnSettingChange(UINT flags, const char*)
{
    // A panel that starts, moves or changes size after the popup was placed
    // (an autostarted panel races the tray program at every login) would
    // cover it until the next hover: follow the work area at once.
    if (flags == SPI_SETWORKAREA && !HasCapture()) {
        if (m_bDocked) {
            PlaceDocked();
        } else {
            CRect rect;
            GetWindowRect(&rect);
            if (ClampToWorkArea(rect))
                MoveWindow(&rect, TRUE);
        }
        // Not stored, so a panel's change does not replace the position saved in the settings.
        RememberPosition(false);
    }
    Default();
}

LRESULT CPopupDialog::OnCompositionChanged(WPARAM, LPARAM)
{
    // Whether a resting popup is hidden depends on compositing, so the current opacity is applied
    // again when that starts or stops.
    ApplyOpacity(std::min(m_nOpacity, 100));
    return 0;
}

bool CPopupDialog::HasCapture() const { return CWnd::GetCapture() == this; }

void CPopupDialog::OnButtonDown(UINT, CPoint point)
{
    // A second button pressed during a drag must not move the anchor, or the window would jump.
    if (!CWnd::GetCapture()) {
        m_ptDragAnchor = point;
        SetCapture();
    }
    Default();
}

void CPopupDialog::OnMouseMove(UINT, CPoint point)
{
    ShowPopup();
    if (HasCapture()) {
        CRect rect;
        GetWindowRect(&rect);
        // Both points are relative to the window, so their difference is the distance to move.
        // With the anchor at (20, 10) and the pointer at (25, 13), the window shifts by (5, 3),
        // which brings the pointer back over the anchor.
        rect.OffsetRect(point.x - m_ptDragAnchor.x, point.y - m_ptDragAnchor.y);
        ClampToWorkArea(rect);
        MoveWindow(&rect, TRUE);
        RememberPosition(false);
    }
    Default();
}

void CPopupDialog::OnButtonUp(UINT, CPoint)
{
    // With two buttons held, the first release ends the drag, and the second finds no capture and
    // stores nothing.
    if (HasCapture()) {
        ::ReleaseCapture();
        // Only the end of a drag stores the position.
        RememberPosition(true);
    }
    Default();
}

BOOL CPopupDialog::OnEraseBkgnd(CDC* dc)
{
    CDC memory;
    memory.CreateCompatibleDC(dc);
    if (HBITMAP picture = m_bDocked ? m_hBitmapDocked : m_hBitmapFloating)
        memory.SelectObject(picture);
    dc->BitBlt(0, 0, m_nWidth, m_nHeight, &memory, 0, 0, SRCCOPY);
    memory.DeleteDC();
    // TRUE says that the background is done, so it is not filled with a brush over the picture.
    return TRUE;
}

void CPopupDialog::OnPaint()
{
    CPaintDC dc(this);
    dc.SetBkMode(TRANSPARENT);
    // With TA_RIGHT an item's x is the right edge of its text, so skins give right-aligned
    // positions in that sense.
    dc.SetTextAlign((m_bRightAlign ? TA_RIGHT : TA_LEFT) | TA_TOP);
    for (size_t i = 0; i < m_items.size(); ++i) {
        const PopupItem& item = m_items[i];
        if (IsShownAt(item.m_ptLabel)) {
            if (m_fontLabel.HasFont())
                dc.SelectObject(&m_fontLabel);
            dc.SetTextColor(m_crLabel);
            dc.TextOut(item.m_ptLabel.x, item.m_ptLabel.y, item.m_strText);
        }
        if (IsShownAt(item.m_ptValue)) {
            dc.SetTextColor(m_crValue);
            if (m_fontValue.HasFont())
                dc.SelectObject(&m_fontValue);
            // Keeps exactly what is drawn, as RefreshValues compares against it.
            m_strPaintedValues[i] = ReadValueText(static_cast<int>(i));
            dc.TextOut(item.m_ptValue.x, item.m_ptValue.y, m_strPaintedValues[i]);
        }
    }
}
