// A 32-bit top-down canvas to draw on in tests, and its picture for the reference comparisons.
#pragma once

#include <windows.h>

#include <cstdint>

#include "jxtest/harness.h"

// Wraps a memory DC with a 32-bit DIB section selected into it, so that GDI calls draw through the
// DC while the tests read the same pixels directly from memory. Rows are stored top first, and
// reads drop the top byte of each pixel, leaving 0x00RRGGBB. The canvas owns the DC and the bitmap
// and cannot be copied, so they are released once.
class CCanvas
{
public:
    CCanvas(int nWidth, int nHeight, COLORREF crFill = RGB(255, 255, 255))
        : m_nWidth(nWidth), m_nHeight(nHeight)
    {
        BITMAPINFO bmi = {};
        bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bmi.bmiHeader.biWidth = nWidth;
        // A negative height makes row 0 the top row, which the index y * width + x relies on.
        bmi.bmiHeader.biHeight = -nHeight;
        bmi.bmiHeader.biPlanes = 1;
        bmi.bmiHeader.biBitCount = 32;
        bmi.bmiHeader.biCompression = BI_RGB;
        void* pBits = nullptr;
        m_hdc = CreateCompatibleDC(nullptr);
        m_hbm = CreateDIBSection(m_hdc, &bmi, DIB_RGB_COLORS, &pBits, nullptr, 0);
        m_pBits = static_cast<uint32_t*>(pBits);
        m_hOld = SelectObject(m_hdc, m_hbm);
        Fill(crFill);
    }
    ~CCanvas()
    {
        // The bitmap has to leave the DC before it is deleted, so the first object goes back in.
        SelectObject(m_hdc, m_hOld);
        DeleteObject(m_hbm);
        DeleteDC(m_hdc);
    }
    CCanvas(const CCanvas&) = delete;
    CCanvas& operator=(const CCanvas&) = delete;

    HDC Dc() const { return m_hdc; }
    int Width() const { return m_nWidth; }
    int Height() const { return m_nHeight; }
    bool Valid() const { return m_pBits != nullptr; }

    void Fill(COLORREF cr)
    {
        RECT rc = {0, 0, m_nWidth, m_nHeight};
        FillRectColour(rc, cr);
    }
    void FillRectColour(const RECT& rc, COLORREF cr)
    {
        HBRUSH h = CreateSolidBrush(cr);
        FillRect(m_hdc, &rc, h);
        DeleteObject(h);
    }
    // 0x00RRGGBB, as the pixels are kept.
    uint32_t Rgb(int x, int y) const { return m_pBits[static_cast<size_t>(y) * m_nWidth + x] & 0xFFFFFF; }
    // Whether every pixel of rc is rgb.
    bool AllOf(const RECT& rc, uint32_t rgb) const
    {
        // Right and bottom are exclusive as in GDI, and an empty rectangle yields true. The
        // rectangle must lie inside the canvas, since no bounds are checked.
        for (int y = rc.top; y < rc.bottom; ++y)
            for (int x = rc.left; x < rc.right; ++x)
                if (Rgb(x, y) != rgb)
                    return false;
        return true;
    }
    jxtest::ScreenImage Image() const
    {
        jxtest::ScreenImage image;
        image.nWidth = m_nWidth;
        image.nHeight = m_nHeight;
        image.pixels.resize(static_cast<size_t>(m_nWidth) * m_nHeight);
        // GDI drawing gives no dependable value in the fourth byte, so it is cleared before
        // pictures are compared.
        for (size_t i = 0; i < image.pixels.size(); ++i)
            image.pixels[i] = m_pBits[i] & 0xFFFFFF;
        return image;
    }

private:
    int m_nWidth;
    int m_nHeight;
    HDC m_hdc = nullptr;
    HBITMAP m_hbm = nullptr;
    HGDIOBJ m_hOld = nullptr;
    uint32_t* m_pBits = nullptr;
};
