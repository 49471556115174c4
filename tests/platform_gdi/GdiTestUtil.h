// A memory DC over a top-down 32-bit DIB whose pixels a test reads and writes directly.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include <windows.h>

// Gives a test an off-screen surface that GDI draws on and plain code reads back. The constructor
// selects a DIB section into a memory DC, so drawing through dc() lands in the same memory that
// the pixel accessors address. at(), fill() and inkBox() treat a pixel as 32 bits, while index()
// treats it as one byte and suits an 8-bit canvas. The accessors check no bounds, and the object
// owns its DC and bitmap.
class CTestCanvas
{
public:
    CTestCanvas(int w, int h, int bpp = 32, const std::vector<uint32_t>& palette = {})
        : m_nWidth(w), m_nHeight(h)
    {
        // Room for the header and the largest colour table, so palette may hold at most 256
        // entries.
        std::vector<uint8_t> buf(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD));
        auto* bmi = reinterpret_cast<BITMAPINFO*>(buf.data());
        bmi->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bmi->bmiHeader.biWidth = w;
        // The negative height makes the rows run top-down, which lets y * m_nRowBytes reach row y.
        bmi->bmiHeader.biHeight = -h;
        bmi->bmiHeader.biPlanes = 1;
        bmi->bmiHeader.biBitCount = WORD(bpp);
        bmi->bmiHeader.biCompression = BI_RGB;
        bmi->bmiHeader.biClrUsed = DWORD(palette.size());
        for (size_t i = 0; i < palette.size(); ++i) {
            bmi->bmiColors[i].rgbRed = BYTE(palette[i] >> 16);
            bmi->bmiColors[i].rgbGreen = BYTE(palette[i] >> 8);
            bmi->bmiColors[i].rgbBlue = BYTE(palette[i]);
        }
        m_hdc = CreateCompatibleDC(nullptr);
        m_hbm = CreateDIBSection(m_hdc, bmi, DIB_RGB_COLORS, &m_pBits, nullptr, 0);
        m_hOld = SelectObject(m_hdc, m_hbm);
        // DIB rows are padded to four bytes: 5 pixels at 8 bits give (40 + 31) / 32 * 4 = 8 bytes.
        m_nRowBytes = ((w * bpp + 31) / 32) * 4;
    }
    ~CTestCanvas()
    {
        // A bitmap must not be deleted while a DC has it selected, so the old one goes back first.
        SelectObject(m_hdc, m_hOld);
        DeleteObject(m_hbm);
        DeleteDC(m_hdc);
    }
    CTestCanvas(const CTestCanvas&) = delete;
    CTestCanvas& operator=(const CTestCanvas&) = delete;

    HDC dc() const { return m_hdc; }
    HBITMAP bitmap() const { return m_hbm; }
    uint32_t& at(int x, int y)
    {
        return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(m_pBits) + y * m_nRowBytes)[x];
    }
    uint8_t& index(int x, int y) { return (static_cast<uint8_t*>(m_pBits) + y * m_nRowBytes)[x]; }
    void fill(uint32_t px)
    {
        for (int y = 0; y < m_nHeight; ++y)
            for (int x = 0; x < m_nWidth; ++x)
                at(x, y) = px;
    }
    // Pixels that differ from bg inside the canvas, as a bounding box (empty when none).
    RECT inkBox(uint32_t bg)
    {
        // Starts inside out, so the first differing pixel sets all four sides. Right and bottom
        // are exclusive: a lone pixel at (3, 2) gives {3, 2, 4, 3}.
        RECT r{m_nWidth, m_nHeight, 0, 0};
        for (int y = 0; y < m_nHeight; ++y)
            for (int x = 0; x < m_nWidth; ++x)
                if ((at(x, y) & 0xFFFFFF) != (bg & 0xFFFFFF)) {
                    r.left = std::min<LONG>(r.left, x);
                    r.top = std::min<LONG>(r.top, y);
                    r.right = std::max<LONG>(r.right, x + 1);
                    r.bottom = std::max<LONG>(r.bottom, y + 1);
                }
        if (r.right <= r.left)
            r = RECT{0, 0, 0, 0};
        return r;
    }
    int width() const { return m_nWidth; }
    int height() const { return m_nHeight; }

private:
    int m_nWidth, m_nHeight, m_nRowBytes;
    HDC m_hdc = nullptr;
    HBITMAP m_hbm = nullptr;
    HGDIOBJ m_hOld = nullptr;
    void* m_pBits = nullptr;
};
