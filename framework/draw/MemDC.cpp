/*
 * Pairs a memory DC with one bitmap and undoes the pairing in the order GDI asks for. Create makes
 * its own bitmap and Attach takes one from outside; both release the previous pair first, so an
 * object can be reused for a new size. Release, which the destructor calls too, returns it to the
 * empty state.
 */
#include "draw/MemDC.h"

CMemDC::CMemDC()
    : m_hBitmap(nullptr), m_hOldBitmap(nullptr), m_hDC(nullptr), m_nWidth(0), m_nHeight(0), m_bOwnsBitmap(1),
      m_bAttached(0)
{
}

CMemDC::~CMemDC()
{
    Release();
}

HDC CMemDC::CreateCompatible(HDC hdcRef)
{
    if (hdcRef)
        return CreateCompatibleDC(hdcRef);
    HDC hdcScreen = ::GetDC(nullptr);
    HDC hdc = CreateCompatibleDC(hdcScreen);
    ReleaseDC(nullptr, hdcScreen);
    return hdc;
}

HBITMAP CMemDC::Create(int nWidth, int nHeight, HDC hdcRef)
{
    Release();
    if (nWidth <= 0 || nHeight <= 0)
        return nullptr;
    HDC hdcScreen = hdcRef ? nullptr : ::GetDC(nullptr);
    HDC hdcBase = hdcRef ? hdcRef : hdcScreen;
    HDC hdc = CreateCompatibleDC(hdcBase);
    // Compatible with the reference, not with the new memory DC, which starts with a 1 x 1 monochrome bitmap.
    HBITMAP hbm = hdc ? CreateCompatibleBitmap(hdcBase, nWidth, nHeight) : nullptr;
    if (hdcScreen)
        ReleaseDC(nullptr, hdcScreen);
    if (!hbm) {
        if (hdc)
            DeleteDC(hdc);
        return nullptr;
    }
    m_hDC = hdc;
    m_hBitmap = hbm;
    m_hOldBitmap = static_cast<HBITMAP>(SelectObject(hdc, hbm));
    m_nWidth = nWidth;
    m_nHeight = nHeight;
    // This handle belongs to the DC and serves the caller as a success sign; Release needs it, so
    // it must not be deleted.
    return m_hOldBitmap;
}

BOOL CMemDC::Attach(HBITMAP hBitmap, HDC hdcRef, BOOL bOwn)
{
    Release();
    BITMAP bm = {};
    HDC hdc = nullptr;
    // GetObjectW both rejects a handle that is not a bitmap and supplies the size kept below.
    if (hBitmap && GetObjectW(hBitmap, sizeof(bm), &bm) != 0)
        hdc = CreateCompatible(hdcRef);
    if (!hdc) {
        if (hBitmap && bOwn)
            DeleteObject(hBitmap);
        return FALSE;
    }
    m_bAttached = 1;
    m_bOwnsBitmap = bOwn ? 1 : 0;
    m_hDC = hdc;
    m_hBitmap = hBitmap;
    m_hOldBitmap = static_cast<HBITMAP>(SelectObject(hdc, hBitmap));
    m_nWidth = bm.bmWidth;
    m_nHeight = bm.bmHeight;
    return TRUE;
}

void CMemDC::Release()
{
    if (m_hDC) {
        // A bitmap cannot be deleted while selected, so the old one goes back in first.
        SelectObject(m_hDC, m_hOldBitmap);
        // A bitmap from Create is deleted in any case, an attached one only when owned.
        if (m_hBitmap && (!m_bAttached || m_bOwnsBitmap))
            DeleteObject(m_hBitmap);
        DeleteDC(m_hDC);
    }
    m_hBitmap = nullptr;
    m_hOldBitmap = nullptr;
    m_hDC = nullptr;
    m_nWidth = 0;
    m_nHeight = 0;
    m_bOwnsBitmap = 1;
    m_bAttached = 0;
}

BOOL CMemDC::BitBlt(HDC hdcDest, int x, int y, int nWidth, int nHeight, int xSrc, int ySrc, DWORD dwRop) const
{
    if (!m_hDC)
        return FALSE;
    return ::BitBlt(hdcDest, x, y, nWidth, nHeight, m_hDC, xSrc, ySrc, dwRop);
}
