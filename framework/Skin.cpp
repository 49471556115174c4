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
    if (!hdcMem) {
        if (hbm)
            DeleteObject(hbm);
        return nullptr;
    }
    HGDIOBJ hOld = SelectObject(hdcMem, hbm);
    BitBlt(hdcMem, 0, 0, nWidth, nHeight, hdcSource, x, y, SRCCOPY);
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
