/*
 * Paints labels in layers: the two picture variants draw their image into the control rectangle
 * first and then call the base paint, which puts text with a transparent background on top.
 * Colour, font size and text format come from fields inherited from UiWin.
 */
#include "controls/UiStatic.h"

#include "draw/DcScope.h"

#include "draw/FontCache.h"
#include "draw/Skin.h"
#include "draw/Theme.h"

UiStatic::UiStatic()
{
    m_crText = GetThemeColor(SYSCLR_STATIC_TEXT);
}

UiStatic::~UiStatic() = default;

void UiStatic::OnPaint(HDC hdc, const RECT* prcWin, const RECT*)
{
    CTextColorScope color(hdc, m_crText);
    CTransparentTextScope transparent(hdc);
    CSelectScope font(hdc, GetFont(m_nFontSize, m_nFontWeight, FALSE, FALSE, 0, 0));
    // The text is laid out in a copy, so prcWin stays as the caller passed it.
    RECT rc = *prcWin;
    DrawTextString(hdc, m_strText.GetBuffer(), &rc, m_nTextFormat);
}

UiPictureStatic::~UiPictureStatic() = default;

void UiPictureStatic::OnPaint(HDC hdc, const RECT* prcWin, const RECT* prcClip)
{
    if (m_pImage != nullptr)
        m_pImage->Draw(hdc, prcWin, FALSE, FALSE);
    UiStatic::OnPaint(hdc, prcWin, prcClip);
}

UiImageStatic::~UiImageStatic() = default;

BOOL UiImageStatic::LoadImage(HMODULE hModule, LPCWSTR pszType, UINT nId, BOOL bAlpha)
{
    return m_image.LoadFromResource(hModule, pszType, nId, TRUE, TRUE, bAlpha);
}

void UiImageStatic::OnPaint(HDC hdc, const RECT* prcWin, const RECT* prcClip)
{
    if (m_image.IsDCReady())
        m_image.Draw(hdc, prcWin, FALSE, FALSE);
    UiStatic::OnPaint(hdc, prcWin, prcClip);
}
