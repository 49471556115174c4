#include "Transition.h"

// Until the effects exist every transition jumps straight to its last frame: the whole new picture.
void PlayTransition(HBITMAP hbmFrom, HBITMAP hbmTo, HDC hdcTarget, const RECT* prc, UINT nType)
{
    if (nType < 1 || nType > 15 || !hbmTo || !hdcTarget || !prc)
        return;
    HDC hdcTo = CreateCompatibleDC(hdcTarget);
    if (!hdcTo)
        return;
    HGDIOBJ hOld = SelectObject(hdcTo, hbmTo);
    BitBlt(hdcTarget, prc->left, prc->top, prc->right - prc->left, prc->bottom - prc->top, hdcTo, 0, 0,
           SRCCOPY);
    SelectObject(hdcTo, hOld);
    DeleteDC(hdcTo);
}
