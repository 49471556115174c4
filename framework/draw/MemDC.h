// CMemDC: a bitmap selected into a memory DC; the back buffer of every top-level window.
#pragma once

#include <windows.h>

class CMemDC
{
public:
    CMemDC();
    ~CMemDC();
    CMemDC(const CMemDC&) = delete;
    CMemDC& operator=(const CMemDC&) = delete;

    // A w x h bitmap compatible with hdcRef (the screen when NULL). Returns the bitmap the new DC held
    // before; NULL (and an empty object) when the DC or the bitmap could not be made.
    HBITMAP Create(int nWidth, int nHeight, HDC hdcRef);
    // Selects a bitmap made elsewhere; with bOwn the object deletes it on Release. FALSE on failure
    // (an owned bitmap is then deleted all the same).
    BOOL Attach(HBITMAP hBitmap, HDC hdcRef, BOOL bOwn);
    void Release();
    BOOL BitBlt(HDC hdcDest, int x, int y, int nWidth, int nHeight, int xSrc, int ySrc, DWORD dwRop) const;

    HDC GetDC() const { return m_hDC; }
    HBITMAP GetBitmap() const { return m_hBitmap; }
    int GetWidth() const { return m_nWidth; }
    int GetHeight() const { return m_nHeight; }

private:
    HDC CreateCompatible(HDC hdcRef);

    HBITMAP m_hBitmap;
    HBITMAP m_hOldBitmap;
    HDC m_hDC;
    int m_nWidth;
    int m_nHeight;
    int m_bOwnsBitmap;
    BYTE m_bAttached;
};
