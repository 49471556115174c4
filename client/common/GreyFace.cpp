/*
 * Keeps a grey rendering of a face in a memory DC, so that later paints are a plain copy. Create
 * starts with Release, so it can be called again for another face; the DC handle doubles as the
 * ready flag that Draw tests.
 */
#include "common/GreyFace.h"

#include "draw/DrawHelpers.h"

namespace {

constexpr COLORREF GREY_FACE_GROUND = 0xECECEC;

struct GreyBitmapInfo
{
    BITMAPINFOHEADER header;
    RGBQUAD palette[256];
};

} // namespace

BOOL CGreyFace::Create(CImage* pFace)
{
    Release();
    if (pFace == nullptr)
        return FALSE;
    GreyBitmapInfo info{};
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = GREY_FACE_SIZE;
    info.header.biHeight = -GREY_FACE_SIZE; // top-down
    info.header.biPlanes = 1;
    info.header.biBitCount = 8;
    info.header.biCompression = BI_RGB;
    info.header.biClrUsed = 256;
    // Entry j is the grey of level j, so a pixel's byte value is its brightness.
    for (int j = 0; j < 256; ++j) {
        BYTE v = static_cast<BYTE>(j);
        info.palette[j] = RGBQUAD{v, v, v, 0};
    }
    HDC hdcScreen = GetDC(nullptr);
    m_hdc = CreateCompatibleDC(hdcScreen);
    ReleaseDC(nullptr, hdcScreen);
    if (m_hdc == nullptr)
        return FALSE;
    void* pBits = nullptr;
    m_hBitmap =
        CreateDIBSection(m_hdc, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &pBits, nullptr, 0);
    if (m_hBitmap == nullptr) {
        // Deletes the DC too, so that IsReady reports FALSE after this failure.
        Release();
        return FALSE;
    }
    m_hOldBitmap = SelectObject(m_hdc, m_hBitmap);
    RECT rc{0, 0, GREY_FACE_SIZE, GREY_FACE_SIZE};
    // The ground is painted first, so it shows wherever the face leaves pixels undrawn.
    FillRectangle(m_hdc, &rc, GREY_FACE_GROUND, GREY_FACE_GROUND);
    pFace->Draw(m_hdc, &rc, FALSE, FALSE);
    return TRUE;
}

void CGreyFace::Draw(HDC hdc, const RECT& rc) const
{
    if (m_hdc == nullptr)
        return;
    RECT rcFace{0, 0, GREY_FACE_SIZE, GREY_FACE_SIZE};
    CenterRect(&rc, &rcFace);
    BitBlt(hdc, rcFace.left, rcFace.top, GREY_FACE_SIZE, GREY_FACE_SIZE, m_hdc, 0, 0, SRCCOPY);
}

void CGreyFace::Release()
{
    // GDI does not delete a bitmap that is still selected into a DC, so the old one goes back
    // first.
    if (m_hdc != nullptr && m_hOldBitmap != nullptr)
        SelectObject(m_hdc, m_hOldBitmap);
    if (m_hBitmap != nullptr)
        DeleteObject(m_hBitmap);
    if (m_hdc != nullptr)
        DeleteDC(m_hdc);
    m_hdc = nullptr;
    m_hBitmap = nullptr;
    m_hOldBitmap = nullptr;
}
