/*
 * Copies parts of the screen or of a bitmap into new bitmaps and draws flat scroll thumbs.
 * CaptureScreen and CopyBitmapRect each prepare a source DC and leave the copying to CopyFromDC.
 * The thumb functions share FillThumb and differ in direction and in the colour ThumbColour picks.
 */
#include "Skin.h"

namespace {

// A screen-compatible bitmap of w x h with the pixels of hdcSource at (x, y).
HBITMAP CopyFromDC(HDC hdcSource, int x, int y, int nWidth, int nHeight)
{
    if (nWidth <= 0 || nHeight <= 0)
        return nullptr;
    HDC hdcScreen = GetDC(nullptr);
    HBITMAP hbm = CreateCompatibleBitmap(hdcScreen, nWidth, nHeight);
    HDC hdcMem = hbm ? CreateCompatibleDC(hdcScreen) : nullptr;
    ReleaseDC(nullptr, hdcScreen);
    // Covers a failed bitmap as well as a failed DC; a bitmap made before the DC failed is deleted
    // here.
    if (!hdcMem) {
        if (hbm)
            DeleteObject(hbm);
        return nullptr;
    }
    HGDIOBJ hOld = SelectObject(hdcMem, hbm);
    BitBlt(hdcMem, 0, 0, nWidth, nHeight, hdcSource, x, y, SRCCOPY);
    // A bitmap can be selected into one DC at a time, so it is taken out before the caller gets
    // it.
    SelectObject(hdcMem, hOld);
    DeleteDC(hdcMem);
    return hbm;
}

} // namespace

// The skin libraries are not loaded yet, so there is nothing to free.
void FreeResModule() {}

void FreeResV2Module() {}

HBITMAP CaptureScreen(const RECT* prc)
{
    RECT rc = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (prc)
        rc = *prc;
    HDC hdcScreen = GetDC(nullptr);
    HBITMAP hbm = CopyFromDC(hdcScreen, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
    ReleaseDC(nullptr, hdcScreen);
    return hbm;
}

HBITMAP CopyBitmapRect(HBITMAP hbmSource, const RECT* prc)
{
    // The result is then the same handle and not a copy, so deleting it also deletes the source.
    if (!prc)
        return hbmSource;
    if (!hbmSource)
        return nullptr;
    HDC hdcScreen = GetDC(nullptr);
    HDC hdcSource = CreateCompatibleDC(hdcScreen);
    ReleaseDC(nullptr, hdcScreen);
    if (!hdcSource)
        return nullptr;
    HGDIOBJ hOld = SelectObject(hdcSource, hbmSource);
    HBITMAP hbm = CopyFromDC(hdcSource, prc->left, prc->top, prc->right - prc->left, prc->bottom - prc->top);
    SelectObject(hdcSource, hOld);
    DeleteDC(hdcSource);
    return hbm;
}

namespace {

const int kMinimumThumb = 9;

// The fade steps lighten the thumb until it is gone.
COLORREF ThumbColour(UINT nImageId)
{
    static const COLORREF kSteps[] = {RGB(150, 150, 150), RGB(180, 180, 180), RGB(205, 205, 205), RGB(230, 230, 230)};
    // Ids 265 to 268 map to steps 0 to 3, so 266 gives grey 180. Other ids, including the 0 passed
    // for a plain thumb, give the darker 120.
    if (nImageId >= 265 && nImageId <= 268)
        return kSteps[nImageId - 265];
    return RGB(120, 120, 120);
}

void FillThumb(HDC hdc, RECT rc, bool bVertical, COLORREF cr)
{
    // The references pick the axis to stretch. They point into rc, which is a copy, so the
    // caller's rectangle stays unchanged.
    LONG& nStart = bVertical ? rc.top : rc.left;
    LONG& nEnd = bVertical ? rc.bottom : rc.right;
    // A short thumb grows around its middle: 100 to 104 has its middle at 102 and becomes 98 to
    // 107.
    if (nEnd - nStart < kMinimumThumb) {
        LONG nMiddle = (nStart + nEnd) / 2;
        nStart = nMiddle - kMinimumThumb / 2;
        nEnd = nStart + kMinimumThumb;
    }
    HBRUSH hBrush = CreateSolidBrush(cr);
    HGDIOBJ hOldBrush = SelectObject(hdc, hBrush);
    HGDIOBJ hOldPen = SelectObject(hdc, GetStockObject(NULL_PEN));
    // With the null pen the shape comes out one pixel smaller at the right and bottom, which the +
    // 1 makes up for.
    RoundRect(hdc, rc.left, rc.top, rc.right + 1, rc.bottom + 1, 8, 8);
    SelectObject(hdc, hOldPen);
    SelectObject(hdc, hOldBrush);
    DeleteObject(hBrush);
}

} // namespace

void DrawVScrollThumb(HDC hdc, const RECT* prc)
{
    FillThumb(hdc, *prc, true, ThumbColour(0));
}

void DrawHScrollThumb(HDC hdc, const RECT* prc)
{
    FillThumb(hdc, *prc, false, ThumbColour(0));
}

void DrawVScrollThumbImage(HDC hdc, const RECT* prc, UINT nImageId)
{
    FillThumb(hdc, *prc, true, ThumbColour(nImageId));
}

void DrawThumbDragTrack(HDC hdc, const RECT* prcWin)
{
    const int kTrackWidth = 12;
    // For a window from 0 to 240 the track covers 226 to 238.
    RECT rc{prcWin->right - kTrackWidth - 2, prcWin->top, prcWin->right - 2, prcWin->bottom};
    HBRUSH hBrush = CreateSolidBrush(RGB(225, 225, 225));
    FillRect(hdc, &rc, hBrush);
    DeleteObject(hBrush);
}
