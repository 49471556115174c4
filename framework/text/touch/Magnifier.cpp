/*
 * Draws an enlarged, ring-framed copy of the screen around a point onto a full-screen overlay. The
 * constructor prepares the mask, ring, work surfaces and overlay, then calls Update for the first
 * picture. Update turns a point of the target into a screen point, MagnifierGeometryAt derives two
 * rectangles from it, Compose builds the picture in memory and Present copies it to the overlay.
 * The surfaces are made once and reused for each move.
 */
#include "touch/Magnifier.h"

#include <algorithm>
#include <vector>

#include "controls/UiWin.h"
#include "draw/Image.h"
#include "draw/Skin.h"
#include "touch/DDrawOverlay.h"

namespace {

constexpr UINT IMG_RING = 216;
constexpr UINT IMG_MASK = 218;
// Where the mask is set the enlarged pixels stay (destination); elsewhere the screen shows (source).
constexpr DWORD ROP_KEEP_INSIDE_MASK = 0xCCAA0029;

// The mask picture as a 1-bit bitmap: its light pixels are set.
HBITMAP LoadMask(int nSize)
{
    CImage image;
    if (!image.LoadFromResource(GetResModule(), RT_RCDATA, IMG_MASK, TRUE, TRUE, FALSE) || !image.IsDCReady())
        return nullptr;
    // CreateBitmap wants rows padded to whole 16-bit words: 179 pixels need 12 words, so 24 bytes.
    int nStride = (nSize + 15) / 16 * 2;
    std::vector<BYTE> bits(static_cast<size_t>(nStride) * nSize, 0);
    HDC hdc = image.GetMemDC();
    // Stopping at the picture's edge matters because GetPixel returns CLR_INVALID outside it,
    // which would count as light. Pixels that a smaller picture lacks stay 0.
    for (int y = 0; y < nSize && y < image.GetHeight(); ++y) {
        for (int x = 0; x < nSize && x < image.GetWidth(); ++x) {
            COLORREF cr = GetPixel(hdc, x, y);
            // A sum of 384 is a mean of 128 per channel. The leftmost pixel is the highest bit, so
            // x = 10 sets 0x20 in byte 1.
            if (GetRValue(cr) + GetGValue(cr) + GetBValue(cr) >= 3 * 128)
                bits[static_cast<size_t>(y) * nStride + x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
        }
    }
    return CreateBitmap(nSize, nSize, 1, 1, bits.data());
}

HBITMAP CreateZoomBitmap(HDC hdcScreen, int nSize)
{
    BITMAPINFO bmi = {};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = nSize;
    bmi.bmiHeader.biHeight = nSize;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biCompression = BI_RGB;
    void* pBits = nullptr;
    return CreateDIBSection(hdcScreen, &bmi, DIB_RGB_COLORS, &pBits, nullptr, 0);
}

void FillColour(HDC hdc, const RECT& rc, COLORREF cr)
{
    if (HBRUSH hBrush = CreateSolidBrush(cr)) {
        FillRect(hdc, &rc, hBrush);
        DeleteObject(hBrush);
    }
}

} // namespace

// The source square is 68 px wide (179 * 0.7692308 / 2, cut to a whole number). It is pushed back
// inside the screen, while the loupe may hang over the sides. On a 480 x 800 screen the point (10,
// 100) gives a source at (0, 66) and a loupe at (-79, -55).
MagnifierGeometry MagnifierGeometryAt(int x, int y, int nScreenWidth, int nScreenHeight)
{
    const int s = MAGNIFIER_SOURCE_SIDE;
    MagnifierGeometry g = {};
    // The inner max keeps the upper bound from falling below the lower one on a screen smaller
    // than the square, which std::clamp does not allow.
    int nLeft = std::clamp(x - s / 2, 0, std::max(0, nScreenWidth - s));
    int nTop = std::clamp(y - s / 2, MAGNIFIER_SOURCE_MIN_TOP,
                          std::max(MAGNIFIER_SOURCE_MIN_TOP, nScreenHeight - s));
    g.rcSource = RECT{nLeft, nTop, nLeft + s, nTop + s};
    int nLoupeTop = std::max(y - MAGNIFIER_SIZE, MAGNIFIER_MIN_TOP);
    int nLoupeLeft = x - MAGNIFIER_SIZE / 2;
    g.rcLoupe = RECT{nLoupeLeft, nLoupeTop, nLoupeLeft + MAGNIFIER_SIZE, nLoupeTop + MAGNIFIER_SIZE};
    return g;
}

CMagnifier::CMagnifier(UiWin* pTarget, int x, int y)
    : m_pRing(nullptr), m_hMask(nullptr),
      m_pOverlay(nullptr), m_rcOverlay{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)},
      m_nWidth(MAGNIFIER_SIZE), m_nHeight(MAGNIFIER_SIZE), m_pTarget(pTarget)
{
    m_hMask = LoadMask(MAGNIFIER_SIZE);
    m_pRing = new CImage;
    if (!m_pRing->LoadFromResource(GetResModule(), RT_RCDATA, IMG_RING, TRUE, TRUE, TRUE)) {
        delete m_pRing;
        m_pRing = nullptr;
    }
    RECT rcLoupe = {0, 0, m_nWidth, m_nHeight};
    m_composeDC.Create(m_nWidth, m_nHeight, nullptr);
    if (m_composeDC.GetDC() != nullptr)
        FillColour(m_composeDC.GetDC(), rcLoupe, RGB(255, 255, 255));
    m_underDC.Create(m_nWidth, m_nHeight, nullptr);
    HDC hdcScreen = GetDC(nullptr);
    if (HBITMAP hbmZoom = CreateZoomBitmap(hdcScreen, m_nWidth))
        m_zoomDC.Attach(hbmZoom, hdcScreen, TRUE);
    ReleaseDC(nullptr, hdcScreen);
    // The stretch mode stays with the DC, so Compose need not set it again.
    if (m_zoomDC.GetDC() != nullptr)
        SetStretchBltMode(m_zoomDC.GetDC(), HALFTONE);

    m_pOverlay = new CDDrawOverlay;
    if (!m_pOverlay->Create(nullptr, 0, 0, m_rcOverlay.right, m_rcOverlay.bottom, MAGNIFIER_KEY, 15, 0, TRUE,
                            OVERLAY_FORMAT_RGB565)) {
        delete m_pOverlay;
        m_pOverlay = nullptr;
        return;
    }
    // The first picture is drawn before the overlay is shown.
    Update(x, y);
    m_pOverlay->Show();
}

CMagnifier::~CMagnifier()
{
    delete m_pOverlay;
    delete m_pRing;
    if (m_hMask != nullptr)
        DeleteObject(m_hMask);
}

void CMagnifier::Update(int x, int y)
{
    if (m_pOverlay == nullptr || m_pTarget == nullptr)
        return;
    // The clamp comes before the mapping, while the point is still in the target's coordinates.
    x = std::clamp(x, 0, m_pTarget->GetWidth());
    y = std::clamp(y, 0, m_pTarget->GetHeight());
    UiWin::MapToWindow(m_pTarget, &x, &y, TRUE);
    POINT pt = {x, y};
    if (HWND hWnd = m_pTarget->GetHostWnd())
        ClientToScreen(hWnd, &pt);
    MagnifierGeometry geometry = MagnifierGeometryAt(pt.x, pt.y, m_rcOverlay.right, m_rcOverlay.bottom);
    HDC hdcScreen = GetDC(nullptr);
    if (hdcScreen == nullptr)
        return;
    Compose(hdcScreen, geometry);
    ReleaseDC(nullptr, hdcScreen);
    Present(geometry.rcLoupe);
}

void CMagnifier::Compose(HDC hdcScreen, const MagnifierGeometry& g)
{
    HDC hdcZoom = m_zoomDC.GetDC();
    HDC hdcCompose = m_composeDC.GetDC();
    HDC hdcUnder = m_underDC.GetDC();
    if (hdcZoom == nullptr || hdcCompose == nullptr || hdcUnder == nullptr)
        return;
    const RECT& src = g.rcSource;
    StretchBlt(hdcZoom, 0, 0, m_nWidth, m_nHeight, hdcScreen, src.left, src.top, src.right - src.left,
               src.bottom - src.top, SRCCOPY);
    BitBlt(hdcCompose, 0, 0, m_nWidth, m_nHeight, hdcZoom, 0, 0, SRCCOPY);
    // Outside the circle the loupe shows what lies under it; off the screen it is transparent.
    RECT rcAll = {0, 0, m_nWidth, m_nHeight};
    // The key colour goes in first, and the copy then covers just the part on the screen. A loupe
    // at left -79 copies its 100 visible columns to x = 79.
    FillColour(hdcUnder, rcAll, MAGNIFIER_KEY);
    RECT rcOnScreen = {};
    if (IntersectRect(&rcOnScreen, &g.rcLoupe, &m_rcOverlay))
        BitBlt(hdcUnder, rcOnScreen.left - g.rcLoupe.left, rcOnScreen.top - g.rcLoupe.top,
               rcOnScreen.right - rcOnScreen.left, rcOnScreen.bottom - rcOnScreen.top, hdcScreen,
               rcOnScreen.left, rcOnScreen.top, SRCCOPY);
    // Without a mask the enlarged square stays whole. The ring comes last so that it lies over the
    // seam.
    if (m_hMask != nullptr)
        MaskBlt(hdcCompose, 0, 0, m_nWidth, m_nHeight, hdcUnder, 0, 0, m_hMask, 0, 0, ROP_KEEP_INSIDE_MASK);
    if (m_pRing != nullptr)
        m_pRing->Draw(hdcCompose, &rcAll, FALSE, FALSE);
}

void CMagnifier::Present(const RECT& rcLoupe)
{
    HDC hdc = m_pOverlay->BeginDraw();
    if (hdc == nullptr) {
        OutputDebugStringW(u"BeginDraw fail\r\n");
        return;
    }
    HBRUSH hBrush = CreateSolidBrush(MAGNIFIER_KEY);
    if (hBrush == nullptr) {
        OutputDebugStringW(u"CreateSolidBrush fail\r\n");
    } else {
        // Clearing the whole overlay, not just the loupe's place, wipes the picture at the last
        // position.
        FillRect(hdc, &m_rcOverlay, hBrush);
        DeleteObject(hBrush);
    }
    BitBlt(hdc, rcLoupe.left, rcLoupe.top, m_nWidth, m_nHeight, m_composeDC.GetDC(), 0, 0, SRCCOPY);
    m_pOverlay->EndDraw(TRUE);
}
