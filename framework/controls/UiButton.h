// The framework's buttons: UiButton (push or toggle, skin background and centred caption), UiItemButton
// (a full-width list row with caption, second line, value text and images) and UiImageButton (drawn
// from a normal and a pressed picture).
#pragma once

#include "draw/Image.h"
#include "controls/UiWin.h"

class UiButton : public UiWin
{
public:
    UiButton();
    ~UiButton() override;

    void OnPaint(HDC hdc, const RECT* prcWin, const RECT* prcClip) override;
    int OnLButtonDblClk(UINT nKeys, int x, int y) override;
    int OnLButtonDown(UINT nKeys, int x, int y) override;
    int OnLButtonUp(UINT nKeys, int x, int y) override;
    int OnMouseMove(UINT nKeys, int x, int y) override;
    // Called by SetState before the window is told.
    virtual void OnStateChanged(int nState) {}

    // Stores the state and tells the window synchronously (JX_WM_BUTTON_STATE); no repaint.
    void SetState(int nState);
    int GetState() const { return m_nState; }
    UINT GetType() const { return m_nType; }
    void SetType(UINT nType) { m_nType = nType; }
    void SetToggle(BOOL bToggle) { m_bToggle = bToggle ? 1 : 0; }
    COLORREF GetPressedTextColor() const { return m_crPressedText; }
    void SetPressedTextColor(COLORREF cr) { m_crPressedText = cr; }
    void SetClickSound(BOOL bOn) { m_bClickSound = bOn ? 1 : 0; }

protected:
    // The press feedback and new state shared by a press and a double tap.
    void Press();
    // The caption colour for the current state and type.
    COLORREF CaptionColor() const;

    COLORREF m_crPressedText;
    int m_nState;
    UINT m_nType;
    int m_bToggle;
};

class UiItemButton : public UiButton
{
public:
    UiItemButton();
    ~UiItemButton() override;

    void OnPaint(HDC hdc, const RECT* prcWin, const RECT* prcClip) override;

    void SetRightText(const WCHAR* pszText) { m_strRightText = pszText; }
    CWideString* GetRightText() { return &m_strRightText; }
    void SetRightTextColor(COLORREF cr) { m_crRightText = cr; }
    COLORREF GetRightTextColor() const { return m_crRightText; }
    COLORREF GetRightTextPressedColor() const { return m_crRightTextPressed; }
    void SetRightTextSize(int nSize) { m_nRightTextSize = nSize; }
    int GetRightTextSize() const { return m_nRightTextSize; }
    void SetRightTextFormat(UINT uFormat) { m_uRightTextFormat = uFormat; }
    void SetCaptionOffset(int n) { m_nCaptionOffset = n; }
    int GetCaptionOffset() const { return m_nCaptionOffset; }
    void SetCaptionWidth(int n) { m_nCaptionWidth = n; }
    int GetCaptionWidth() const { return m_nCaptionWidth; }
    void SetRightTextWidth(int n) { m_nRightTextWidth = n; }
    int GetRightTextWidth() const { return m_nRightTextWidth; }
    void SetLeftImageWidth(int n) { m_nLeftImageWidth = n; }
    int GetLeftImageWidth() const { return m_nLeftImageWidth; }
    void SetRightImageWidth(int n) { m_nRightImageWidth = n; }
    int GetRightImageWidth() const { return m_nRightImageWidth; }
    void ShowLeftImage(BOOL bShow) { m_bShowLeftImage = bShow ? 1 : 0; }
    void ShowRightImage(BOOL bShow) { m_bShowRightImage = bShow ? 1 : 0; }
    void SetLeftImage(CImage* pImage) { m_pLeftImage = pImage; }
    void SetRightImage(CImage* pImage) { m_pRightImage = pImage; }
    void SetSubText(const WCHAR* pszText) { m_strSubText = pszText; }
    CWideString* GetSubText() { return &m_strSubText; }
    void SetSubTextSize(int nSize) { m_nSubTextSize = nSize; }
    int GetSubTextSize() const { return m_nSubTextSize; }
    void SetSubTextWidth(int n) { m_nSubTextWidth = n; }
    void SetSubTextFormat(UINT uFormat) { m_uSubTextFormat = uFormat; }
    void UsePressedColors(BOOL bUse) { m_bNoPressedColors = bUse ? 0 : 1; }

    // A text band from the left (rc.left + offset, width wide when width > 0) or from the right.
    static void DrawItemText(HDC hdc, const WCHAR* pszText, const RECT* prc, int nOffset, int nWidth,
                             COLORREF cr, UINT uFormat, BOOL bFromRight);
    // The image centred in its band over the row's height, shrunk with its aspect kept when it does
    // not fit; 0 without a usable image.
    static int DrawItemImage(HDC hdc, CImage* pImage, const RECT* prc, int nOffset, int nWidth,
                             BOOL bFromRight);

protected:
    BYTE m_bShowLeftImage;
    BYTE m_bShowRightImage;
    int m_nLeftImageWidth;
    int m_nRightImageWidth;
    CImage* m_pLeftImage;
    CImage* m_pRightImage;
    CWideString m_strRightText;
    COLORREF m_crRightText;
    int m_nRightTextSize;
    UINT m_uRightTextFormat;
    COLORREF m_crRightTextPressed;
    int m_nCaptionOffset;
    int m_nCaptionWidth;
    int m_nRightTextWidth;
    BYTE m_bNoPressedColors;
    CWideString m_strSubText;
    COLORREF m_crSubText;
    int m_nSubTextSize;
    UINT m_uSubTextFormat;
    COLORREF m_crSubTextPressed;
    int m_nSubTextOffset;
    int m_nSubTextWidth;
    int m_nLeftImageMargin;
    int m_nRightImageMargin;

private:
    // The band width stored for later paints: the image width, or the row width minus 16 when the
    // row is narrower than the image.
    int ImageBandWidth(CImage* pImage, int nRowWidth) const;
    void DrawCaption(HDC hdc, const RECT* prc, bool bPressedColors);
};

class UiImageButton : public UiButton
{
public:
    UiImageButton();
    ~UiImageButton() override;

    void OnPaint(HDC hdc, const RECT* prcWin, const RECT* prcClip) override;

    void SetNormalImage(CImage* pImage) { m_pNormalImage = pImage; }
    void SetPressedImage(CImage* pImage) { m_pPressedImage = pImage; }
    void SetAlwaysDrawNormal(BOOL bOn) { m_bAlwaysDrawNormal = bOn ? 1 : 0; }
    void SetNormalImageOnTop(BOOL bOn) { m_bNormalImageOnTop = bOn ? 1 : 0; }

protected:
    CImage* m_pNormalImage;
    CImage* m_pPressedImage;
    int m_bAlwaysDrawNormal;
    BYTE m_bNormalImageOnTop;
};
