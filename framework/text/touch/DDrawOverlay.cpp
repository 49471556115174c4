/*
 * Manages a DirectDraw overlay from creation to release, drawing through a GDI device context.
 * Create sizes the surfaces to the hardware's limits, fills them with the key colour and leaves
 * the overlay hidden until Show. Each drawing is a BeginDraw and EndDraw pair on m_pDrawSurface,
 * which is the back buffer if there is one and the overlay itself otherwise. When a call reports a
 * lost surface, Restore brings the surfaces back and reapplies the stored rectangles, key and
 * position.
 */
#include "touch/DDrawOverlay.h"

#include <algorithm>

namespace {

// The low bits of each channel are dropped to fit 5, 6 and 5 bits: RGB(255, 0, 255) becomes
// 0xF81F.
WORD ToRgb565(COLORREF cr)
{
    return static_cast<WORD>(((GetRValue(cr) >> 3) << 11) | ((GetGValue(cr) >> 2) << 5) |
                             (GetBValue(cr) >> 3));
}

// An alignment of 0 means no restriction and would otherwise divide by zero. For example, 33
// aligned to 8 gives 40 / 8 * 8 = 40.
int RoundUp(int n, DWORD dwAlign)
{
    if (dwAlign == 0)
        return n;
    int a = static_cast<int>(dwAlign);
    return (n + a - 1) / a * a;
}

// Keeps the first attached surface and stops the enumeration; the chain is created with a single
// back buffer.
HRESULT CALLBACK KeepAttached(IDirectDrawSurface* pSurface, DDSURFACEDESC*, void* pContext)
{
    *static_cast<IDirectDrawSurface**>(pContext) = pSurface;
    return DDENUMRET_CANCEL;
}

template <class T> void ReleaseInto(T** pp)
{
    if (*pp != nullptr)
        (*pp)->Release();
    *pp = nullptr;
}

} // namespace

CDDrawOverlay::CDDrawOverlay()
    : m_fx{}, m_pDD(nullptr), m_pPrimary(nullptr), m_pOverlay(nullptr), m_pBackBuffer(nullptr),
      m_pDrawSurface(nullptr), m_hdcDraw(nullptr), m_nPositionAlign(0), m_rcSource{}, m_rcDest{}, m_nX(0),
      m_nY(0), m_bShown(0), m_bKeyed(0), m_crKey(0)
{
}

BOOL CDDrawOverlay::Create(HWND hWnd, int x, int y, int nWidth, int nHeight, COLORREF crKey, int nAlphaLow,
                           int nAlphaHigh, BOOL bBackBuffer, int nFormat)
{
    // Lets Create be called again on a live object: the earlier surfaces go first.
    Destroy();
    if (nFormat != OVERLAY_FORMAT_RGB565 || nWidth <= 0 || nHeight <= 0)
        return FALSE;
    if (DirectDrawCreate(nullptr, &m_pDD, nullptr) != DD_OK ||
        m_pDD->SetCooperativeLevel(hWnd, DDSCL_NORMAL) != DD_OK) {
        Destroy();
        return FALSE;
    }
    DDSURFACEDESC desc = {};
    desc.dwSize = sizeof(desc);
    desc.dwFlags = DDSD_CAPS;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    DDCAPS caps = {};
    caps.dwSize = sizeof(caps);
    if (m_pDD->CreateSurface(&desc, &m_pPrimary, nullptr) != DD_OK ||
        m_pDD->GetCaps(&caps, nullptr) != DD_OK || caps.dwOverlayCaps == 0 ||
        !CreateSurfaces(nWidth, nHeight, bBackBuffer, caps)) {
        Destroy();
        return FALSE;
    }
    // Stretch factors are in thousandths, so 1000 is original size and the overlay is never made
    // smaller than its source. At 1500, a source width of 101 gives (151500 + 999) / 1000 = 152,
    // rounded up so the width does not fall below the minimum.
    DWORD dwStretch = std::max<DWORD>(caps.dwMinOverlayStretch, 1000);
    int nDestWidth = static_cast<int>((static_cast<int64_t>(m_rcSource.right) * dwStretch + 999) / 1000);
    int nDestHeight = static_cast<int>(static_cast<int64_t>(nHeight) * dwStretch / 1000);
    m_rcDest = RECT{0, 0, RoundUp(nDestWidth, caps.dwAlignSizeDest), nDestHeight};

    m_fx = DDOVERLAYFX{};
    m_fx.dwSize = sizeof(m_fx);
    m_crKey = crKey;
    // Without destination keying in the hardware, KeyFlags returns 0 and the key in m_fx stays
    // unset. Low and high values are equal because the key is one exact colour, not a range.
    m_bKeyed = (caps.dwOverlayCaps & DDOVERLAYCAPS_CKEYDEST) != 0 ? 1 : 0;
    if (m_bKeyed) {
        m_fx.dckDestColorkey.dwColorSpaceLowValue = ToRgb565(crKey);
        m_fx.dckDestColorkey.dwColorSpaceHighValue = ToRgb565(crKey);
    }
    if (m_pOverlay->UpdateOverlay(&m_rcSource, m_pPrimary, &m_rcDest, KeyFlags(), &m_fx) != DD_OK) {
        Destroy();
        return FALSE;
    }
    // The two nibbles are packed into one byte: high 0xA and low 0x5 give 0xA5.
    m_fx.dwAlphaConst = static_cast<DWORD>(((nAlphaHigh << 4) & 0xF0) | (nAlphaLow & 0xF));
    if (m_pOverlay->UpdateOverlay(&m_rcSource, m_pPrimary, &m_rcDest, 0, &m_fx) != DD_OK) {
        Destroy();
        return FALSE;
    }
    m_nPositionAlign = static_cast<int>(caps.dwAlignBoundaryDest);
    FillKey();
    // The overlay is not shown yet, so this only stores the aligned position for Show to apply.
    SetPosition(x, y);
    return TRUE;
}

// Sets m_rcSource, from which Create then works out the destination, so it has to run first. The
// source width is rounded up to the hardware's alignment and may exceed nWidth.
BOOL CDDrawOverlay::CreateSurfaces(int nWidth, int nHeight, BOOL bBackBuffer, const DDCAPS& caps)
{
    int nSourceWidth = RoundUp(nWidth, caps.dwAlignSizeSrc);
    m_rcSource = RECT{0, 0, nSourceWidth, nHeight};
    DDSURFACEDESC desc = {};
    desc.dwSize = sizeof(desc);
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    desc.ddsCaps.dwCaps = DDSCAPS_OVERLAY;
    if (bBackBuffer) {
        desc.dwFlags |= DDSD_BACKBUFFERCOUNT;
        desc.ddsCaps.dwCaps |= DDSCAPS_FLIP;
        desc.dwBackBufferCount = 1;
    }
    desc.dwWidth = static_cast<DWORD>(nSourceWidth);
    desc.dwHeight = static_cast<DWORD>(nHeight);
    desc.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
    desc.ddpfPixelFormat.dwFlags = DDPF_RGB;
    desc.ddpfPixelFormat.dwRGBBitCount = 16;
    // These masks describe the same 5-6-5 layout that ToRgb565 packs the key into.
    desc.ddpfPixelFormat.dwRBitMask = 0xF800;
    desc.ddpfPixelFormat.dwGBitMask = 0x07E0;
    desc.ddpfPixelFormat.dwBBitMask = 0x001F;
    if (m_pDD->CreateSurface(&desc, &m_pOverlay, nullptr) != DD_OK)
        return FALSE;
    m_pBackBuffer = nullptr;
    if (bBackBuffer)
        m_pOverlay->EnumAttachedSurfaces(&m_pBackBuffer, KeepAttached);
    m_pDrawSurface = m_pBackBuffer != nullptr ? m_pBackBuffer : m_pOverlay;
    return TRUE;
}

// Both buffers transparent: fill, flip, fill, flip.
void CDDrawOverlay::FillKey()
{
    // A flip exchanges the two buffers, so the second round reaches the one that was in front.
    // Without a back buffer one round is enough.
    for (int i = 0; i < 2; ++i) {
        if (HDC hdc = BeginDraw()) {
            HBRUSH hBrush = CreateSolidBrush(m_crKey);
            RECT rc = m_rcSource;
            if (hBrush != nullptr) {
                FillRect(hdc, &rc, hBrush);
                DeleteObject(hBrush);
            }
        }
        EndDraw(TRUE);
        if (m_pBackBuffer == nullptr)
            break;
    }
}

HDC CDDrawOverlay::BeginDraw()
{
    if (m_pDrawSurface == nullptr)
        return nullptr;
    // A DirectDraw surface hands out one device context at a time, so one still open is released
    // first and the caller's earlier handle stops being valid.
    if (m_hdcDraw != nullptr) {
        m_pDrawSurface->ReleaseDC(m_hdcDraw);
        m_hdcDraw = nullptr;
    }
    HDC hdc = nullptr;
    HRESULT hr = m_pDrawSurface->GetDC(&hdc);
    // A lost surface is restored and tried once more; other errors end in null.
    if (hr == DDERR_SURFACELOST) {
        Restore();
        hr = m_pDrawSurface->GetDC(&hdc);
    }
    if (hr != DD_OK)
        return nullptr;
    m_hdcDraw = hdc;
    return hdc;
}

void CDDrawOverlay::EndDraw(BOOL bFlip)
{
    if (m_pDrawSurface == nullptr)
        return;
    // The device context has to go back before the flip, because the surface stays locked while it
    // is out.
    if (m_hdcDraw != nullptr) {
        m_pDrawSurface->ReleaseDC(m_hdcDraw);
        m_hdcDraw = nullptr;
    }
    // Flip swaps the memory behind the surfaces, not the interface pointers, so m_pDrawSurface
    // still names the back buffer afterwards.
    if (bFlip && m_pBackBuffer != nullptr)
        HandleLost(m_pOverlay->Flip(nullptr, 0));
}

void CDDrawOverlay::HandleLost(HRESULT hr)
{
    if (hr == DDERR_SURFACELOST)
        Restore();
}

void CDDrawOverlay::Show()
{
    if (m_pOverlay == nullptr)
        return;
    m_pOverlay->UpdateOverlay(&m_rcSource, m_pPrimary, &m_rcDest, DDOVER_SHOW | KeyFlags(), &m_fx);
    // Set before SetPosition, which moves the overlay only when this flag is on.
    m_bShown = 1;
    SetPosition(m_nX, m_nY);
}

void CDDrawOverlay::SetPosition(int x, int y)
{
    // Division truncates toward zero, so negative values need one more step down. With an
    // alignment of 4, 10 becomes 8, -3 becomes -4 and -8 stays.
    if (m_nPositionAlign > 0)
        x = x / m_nPositionAlign * m_nPositionAlign -
            (x < 0 && x % m_nPositionAlign != 0 ? m_nPositionAlign : 0);
    m_nX = x;
    m_nY = y;
    if (m_bShown && m_pOverlay != nullptr)
        HandleLost(m_pOverlay->SetOverlayPosition(x, y));
}

void CDDrawOverlay::Restore()
{
    if (m_pOverlay == nullptr)
        return;
    if (m_pPrimary != nullptr)
        m_pPrimary->Restore();
    m_pOverlay->Restore();
    // The restored buffers hold nothing: make them transparent before the overlay shows again.
    FillKey();
    if (m_bShown) {
        m_pOverlay->UpdateOverlay(&m_rcSource, m_pPrimary, &m_rcDest, DDOVER_SHOW | KeyFlags(), &m_fx);
        m_pOverlay->SetOverlayPosition(m_nX, m_nY);
    }
}

// Each step checks for null, so this also works after a partly failed Create or a second call. The
// order matters: the device context goes back to its surface, the overlay is hidden while the
// primary still exists, and the DirectDraw object is released last.
void CDDrawOverlay::Destroy()
{
    if (m_hdcDraw != nullptr && m_pDrawSurface != nullptr)
        m_pDrawSurface->ReleaseDC(m_hdcDraw);
    m_hdcDraw = nullptr;
    if (m_pOverlay != nullptr)
        m_pOverlay->UpdateOverlay(nullptr, m_pPrimary, nullptr, DDOVER_HIDE, nullptr);
    // The back buffer goes with its overlay.
    m_pBackBuffer = nullptr;
    m_pDrawSurface = nullptr;
    ReleaseInto(&m_pOverlay);
    ReleaseInto(&m_pPrimary);
    ReleaseInto(&m_pDD);
    m_bShown = 0;
}
