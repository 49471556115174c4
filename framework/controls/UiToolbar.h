// UiToolbar: the dark bar at the bottom of a window. A 112-pixel text button at each end and, between
// them, a title (text with an optional image) or one to three icon buttons acting as radio or push
// buttons. Parts: 0 left button, 1 right button, 2 title, 3 to 5 the icons.
#pragma once

#include "draw/Image.h"
#include "controls/UiWin.h"

enum
{
    TOOLBAR_PART_LEFT = 0,
    TOOLBAR_PART_RIGHT = 1,
    TOOLBAR_PART_TITLE = 2,
    TOOLBAR_PART_ICON1 = 3,
    TOOLBAR_PART_ICON3 = 5,
};

enum
{
    TOOLBAR_ICON_MODE_RADIO = 0,
    TOOLBAR_ICON_MODE_PUSH = 1,
};

// The toolbar's pressed look: two vertical gradients split at a third of the height.
void DrawPressedGradient(HDC hdc, const RECT* prc);

class UiToolbar : public UiWin
{
public:
    UiToolbar();
    ~UiToolbar() override;

    void OnPaint(HDC hdc, const RECT* prcWin, const RECT* prcClip) override;
    int OnLButtonDown(UINT nKeys, int x, int y) override;
    int OnLButtonUp(UINT nKeys, int x, int y) override;

    void SetTextButton(int nPart, BOOL bVisible, BOOL bEnabled, const WCHAR* pszText);
    void SetTitle(BOOL bVisible, BOOL bEnabled, const WCHAR* pszText, CImage* pImage, CImage* pPressed,
                  CImage* pDisabled);
    // The last icon set decides the icon count.
    void SetIconButton(int nPart, BOOL bVisible, BOOL bEnabled, CImage* pImage, CImage* pPressed,
                       CImage* pDisabled);
    void SetSelectedIcon(int nPart) { m_nSelectedIcon = nPart; }
    int GetSelectedIcon() const { return m_nSelectedIcon; }
    // Radio mode also selects the first icon; push mode clears the selection.
    void SetIconMode(int nMode);
    void SetPartVisible(int nPart, BOOL bVisible);
    void SetPartEnabled(int nPart, BOOL bEnabled);
    BOOL IsPartEnabled(int nPart) const;
    BOOL IsPartVisible(int nPart) const;
    // The part under (x, y) in control coordinates, or -1.
    int HitTest(int x, int y) const;

private:
    // The visible or enabled flag of a part; NULL for a value that names no part.
    const BYTE* PartFlag(int nPart, bool bVisible) const;
    BYTE* PartFlag(int nPart, bool bVisible)
    {
        return const_cast<BYTE*>(static_cast<const UiToolbar*>(this)->PartFlag(nPart, bVisible));
    }
    // Icons count only in icon mode and within the icon count.
    bool IsIconInUse(int nPart) const;
    bool InTextButtonZone(int x) const { return (x > 0 && x < 112) || (x > m_nWidth - 112 && x < m_nWidth); }
    bool InMiddle(int x) const { return x > 112 && x < m_nWidth - 112; }
    // A press or a release changes the look of one part only, so its zone alone is painted again: a text
    // button's 112 px (nothing for another part), or the middle.
    void RepaintTextButton(int nPart);
    void RepaintMiddle();
    void ReleaseTextButton(int x, int nPart);
    void ReleaseMiddle(int x, int nPart);
    void DrawTextButtons(HDC hdc, const RECT& rc);
    void DrawTitle(HDC hdc, const RECT& rc);
    void DrawIcons(HDC hdc, const RECT& rc);
    void DrawEmbossed(HDC hdc, const WCHAR* pszText, RECT rc, UINT uFormat);

    int m_nPressedButton;
    BYTE m_abButtonEnabled[2];
    BYTE m_abButtonVisible[2];
    CWideString m_astrButtonText[2];
    BYTE m_bTitleEnabled;
    BYTE m_bTitleVisible;
    BYTE m_bTitlePressed;
    CWideString m_strTitle;
    CImage* m_pTitleImage;
    CImage* m_pTitleImagePressed;
    CImage* m_pTitleImageDisabled;
    int m_nIconCount;
    int m_nIconMode;
    BYTE m_abIconEnabled[3];
    BYTE m_abIconVisible[3];
    CImage* m_apIconImage[3];
    CImage* m_apIconImagePressed[3];
    CImage* m_apIconImageDisabled[3];
    int m_nMiddleMode;
    int m_nSelectedIcon;
    int m_nPressedPart;
    BYTE m_bLeftPresent;
    BYTE m_bRightPresent;
    BYTE m_bMiddlePresent;
    COLORREF m_crDisabledText;
};
