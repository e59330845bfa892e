// CPopupDialog: the tray program's popup, a borderless, colour-keyed and
// translucent window with the module's mode and readings over a skin
// picture. It fades in on demand and back out to rest (invisible, or at the
// "Transparency" opacity in the always-on-top mode), is dragged with either
// mouse button, and counts as docked in the work area's bottom-right corner.
#pragma once

#include "Afx.h"
#include "PopupItem.h"
#include "SkinLook.h"

#include <array>
#include <string>

class CPopupDialog : public CDialog {
    DECLARE_DYNAMIC(CPopupDialog)
    DECLARE_MESSAGE_MAP()
public:
    // Reads the stored settings and loads the stored skin; the window is
    // made later with Create(IDD_POPUP, owner).
    CPopupDialog();
    ~CPopupDialog() override;

    // Index -1 is the built-in look; a skin that cannot be read also ends
    // in it, with false. Re-places an existing window for the new size.
    bool LoadSkin(int index);
    // Begins the fade-in, or turns a fade-out round.
    void ShowPopup();
    // Repaints the popup when a value it shows is not the one last painted;
    // a steady module costs no paint.
    void RefreshValues();
    // The window's alpha for an opacity percentage (0 to 100); at rest below
    // 100 without a compositing manager, hidden.
    void ApplyOpacity(int percent);
    void SetAlwaysOnTop(bool on);
    // Records the window's position and whether it is docked; `persist`
    // also stores the position.
    void RememberPosition(bool persist);
    // Moves a window rectangle back within the work area; true when it changed.
    bool ClampToWorkArea(CRect& rect) const;

    BOOL OnInitDialog() override;

    int m_nTimerId = -1;
    bool m_bFadingIn = false;
    int m_nOpacity = 0;
    bool m_bAlwaysOnTop = false;
    int m_nTransparency = 50;
    int m_nWidth = 0;
    int m_nHeight = 0;
    int m_nPosX = -1;
    int m_nPosY = -1;
    CPoint m_ptDragAnchor;
    bool m_bDocked = false;

    // The appearance, set by LoadSkin.
    bool m_bRightAlign = false;
    CFont m_fontLabel;
    CFont m_fontValue;
    COLORREF m_crLabel = 0;
    COLORREF m_crValue = 0;
    HBITMAP m_hBitmapDocked = nullptr;
    HBITMAP m_hBitmapFloating = nullptr;
    std::array<PopupItem, kPopupItemCount> m_items;

protected:
    // Enter and Esc reach a focused popup as OK and Cancel; the popup is no
    // dialog that ends, so it ignores both.
    void OnOK() override {}
    void OnCancel() override {}

    void OnPaint();
    BOOL OnEraseBkgnd(CDC* dc);
    void OnTimer(UINT_PTR id);
    void OnMouseMove(UINT flags, CPoint point);
    void OnButtonDown(UINT flags, CPoint point);
    void OnButtonUp(UINT flags, CPoint point);
    void OnSettingChange(UINT flags, const char* section);
    // A compositing manager started or stopped: the resting popup shows or hides.
    LRESULT OnCompositionChanged(WPARAM, LPARAM);

private:
    void ApplyLook(const SkinLook& look);
    void ReleaseLook();
    void PlaceDocked();
    void PlaceAfterSkinChange();
    CSize Size() const { return {m_nWidth, m_nHeight}; }
    bool HasCapture() const;

    // The value texts as last painted, by item.
    std::array<std::string, kPopupItemCount> m_strPaintedValues;
};
