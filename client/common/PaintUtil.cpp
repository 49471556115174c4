/*
 * Draws and measures with the cached client fonts, leaving the caller's DC state unchanged.
 */
#include "common/PaintUtil.h"

#include "draw/FontCache.h"
#include "draw/Skin.h"

void DrawCentredImage(HDC hdc, CImage* pImage, const RECT& rc)
{
    if (pImage == nullptr)
        return;
    pImage->Draw(hdc, &rc, FALSE, FALSE);
}

void DrawClientText(HDC hdc, const WCHAR* pszText, RECT rc, const TextStyle& style)
{
    if (pszText == nullptr || pszText[0] == 0)
        return;
    // The scope also selects the previous font back, so the cached one does not stay in the DC.
    CSavedDC saved(hdc);
    SelectObject(hdc, GetFont(style.nSize, style.nWeight, style.bUnderline, FALSE, 0, 0));
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, style.cr);
    DrawTextString(hdc, pszText, &rc, style.uFormat);
}

int MeasureClientText(HDC hdc, const WCHAR* pszText, const TextStyle& style)
{
    if (pszText == nullptr || pszText[0] == 0)
        return 0;
    CSavedDC saved(hdc);
    SelectObject(hdc, GetFont(style.nSize, style.nWeight, style.bUnderline, FALSE, 0, 0));
    RECT rc{0, 0, 0, 0};
    // DT_CALCRECT draws nothing and widens the empty rectangle to the text; the style's own format
    // is not used.
    DrawTextString(hdc, pszText, &rc, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    return rc.right - rc.left;
}
