// DirectDraw: the primary surface is the screen; overlay surfaces are 32-bit DIB sections (16-bit RGB
// 565 as far as their pixels show: the layer keeps them in that format). One overlay at a time is shown;
// the presenter composes a copy of its front buffer, taken whenever that buffer changes, so the
// drawing thread and the presenter never share pixels. All state is under one lock.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <set>

#include "ddraw.h"
#include "jxplat/overlay.h"
#include "jxplat/screen.h"
#include "wingdi.h"
#include "winuser.h"

namespace jxplat {

namespace {

// Largest width or height of an overlay. At 4 bytes per pixel a buffer stays within 4096 * 4096 *
// 4 = 64 MiB, and the sizes fit an int.
constexpr int kMaxSide = 4096;

class COverlaySurface;

// What all surfaces share, guarded by lock. The pointers here own nothing: surfaces enter and
// leave live in their constructors and destructors, and an overlay clears pShown before it goes
// away.
struct CDirectDrawState
{
    std::mutex lock;
    OverlayCaps caps;
    std::set<IDirectDrawSurface*> live;
    COverlaySurface* pShown = nullptr;
    OverlayLayer layer;
};

// The state is allocated once and not freed, so surfaces released while the program is shutting
// down still find a working lock.
CDirectDrawState& DD()
{
    static CDirectDrawState* s_pState = new CDirectDrawState;
    return *s_pState;
}

// Shows an 8-bit-per-channel pixel as a 565 surface would hold it: each channel is cut to 5 or 6
// bits and its top bits are repeated below. Red 0x87 becomes 0x10 in 5 bits and comes back as
// 0x84.
uint32_t Expand565(uint32_t rgb)
{
    uint32_t r = (rgb >> 19) & 0x1F;
    uint32_t g = (rgb >> 10) & 0x3F;
    uint32_t b = (rgb >> 3) & 0x1F;
    return ((r << 3 | r >> 2) << 16) | ((g << 2 | g >> 4) << 8) | (b << 3 | b >> 2);
}

// Widens a 565 word with the same bit repetition as Expand565, so a colour key and a pixel of the
// same 565 value come out equal. 0xF800 gives 0xFF0000.
uint32_t Word565ToRgb(DWORD w)
{
    uint32_t r = (w >> 11) & 0x1F;
    uint32_t g = (w >> 5) & 0x3F;
    uint32_t b = w & 0x1F;
    return ((r << 3 | r >> 2) << 16) | ((g << 2 | g >> 4) << 8) | (b << 3 | b >> 2);
}

// An empty rectangle is ignored, not merged; otherwise the default RECT would stretch the result
// to the origin.
RECT Union(const RECT& a, const RECT& b)
{
    if (a.left >= a.right || a.top >= a.bottom)
        return b;
    if (b.left >= b.right || b.top >= b.bottom)
        return a;
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

// Damage found under the lock is reported once it is released (the damage observer may capture the
// screen): a CReportDamage made before the lock reports it when the call ends.
thread_local RECT t_rcDamage = {};

// Collects damage for the current thread, which needs a CReportDamage in scope to pass it on.
void AddDamageLocked(const RECT& rc)
{
    t_rcDamage = Union(t_rcDamage, rc);
}

struct CReportDamage
{
    ~CReportDamage()
    {
        // The collected area is copied and cleared before the call, so an observer that comes back
        // into this code on the same thread starts with an empty record.
        RECT rc = t_rcDamage;
        t_rcDamage = RECT{};
        if (rc.left < rc.right && rc.top < rc.bottom)
            ScreenDamaged(rc);
    }
};

// Reference counting and QueryInterface for the objects here. The count starts at 1, which is the
// creator's reference, and the protected destructor keeps outside code from deleting an object
// instead of releasing it.
template <class Interface> class CComObject : public Interface
{
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (out == nullptr)
            return E_POINTER;
        *out = nullptr;
        // IUnknown is the one interface given out by this method; other identifiers return
        // E_NOINTERFACE with the out pointer null.
        if (!(iid == IID_IUnknown))
            return E_NOINTERFACE;
        this->AddRef();
        *out = static_cast<IUnknown*>(this);
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_nRefs; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // The result is kept in a local because the member no longer exists after the delete.
        ULONG n = --m_nRefs;
        if (n == 0)
            delete this;
        return n;
    }

protected:
    virtual ~CComObject() = default;
    std::atomic<ULONG> m_nRefs{1};
};

// The screen as a DirectDraw surface. It holds no pixels, just a lost flag: GetDC hands out the
// screen DC, and flipping and overlay calls are refused.
class CPrimarySurface : public CComObject<IDirectDrawSurface>
{
public:
    CPrimarySurface()
    {
        std::lock_guard<std::mutex> guard(DD().lock);
        DD().live.insert(this);
    }
    HRESULT STDMETHODCALLTYPE GetDC(HDC* phdc) override
    {
        if (phdc == nullptr)
            return DDERR_INVALIDPARAMS;
        // IsLost takes and drops the lock itself, so the lock is free again when the screen DC is
        // requested. The mutex is not recursive, so this call must not be made with the lock held.
        if (IsLost() != DD_OK)
            return DDERR_SURFACELOST;
        *phdc = ::GetDC(nullptr);
        return *phdc != nullptr ? DD_OK : DDERR_GENERIC;
    }
    HRESULT STDMETHODCALLTYPE ReleaseDC(HDC hdc) override
    {
        return ::ReleaseDC(nullptr, hdc) ? DD_OK : DDERR_GENERIC;
    }
    HRESULT STDMETHODCALLTYPE Flip(IDirectDrawSurface*, DWORD) override { return DDERR_NOTFLIPPABLE; }
    HRESULT STDMETHODCALLTYPE UpdateOverlay(RECT*, IDirectDrawSurface*, RECT*, DWORD, DDOVERLAYFX*) override
    {
        return DDERR_INVALIDPARAMS;
    }
    HRESULT STDMETHODCALLTYPE SetOverlayPosition(LONG, LONG) override { return DDERR_INVALIDPARAMS; }
    HRESULT STDMETHODCALLTYPE Restore() override
    {
        std::lock_guard<std::mutex> guard(DD().lock);
        m_bLost = false;
        return DD_OK;
    }
    HRESULT STDMETHODCALLTYPE IsLost() override
    {
        std::lock_guard<std::mutex> guard(DD().lock);
        return m_bLost ? DDERR_SURFACELOST : DD_OK;
    }
    HRESULT STDMETHODCALLTYPE EnumAttachedSurfaces(void*, LPDDENUMSURFACESCALLBACK) override { return DD_OK; }
    HRESULT STDMETHODCALLTYPE GetSurfaceDesc(DDSURFACEDESC* pDesc) override
    {
        // The caller must set dwSize to the exact structure size before the call; a mismatch is
        // refused before anything is written.
        if (pDesc == nullptr || pDesc->dwSize != sizeof(DDSURFACEDESC))
            return DDERR_INVALIDPARAMS;
        pDesc->dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
        pDesc->dwWidth = static_cast<DWORD>(Screen().width);
        pDesc->dwHeight = static_cast<DWORD>(Screen().height);
        pDesc->ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
        return DD_OK;
    }
    void Lose() { m_bLost = true; } // with the lock held

private:
    ~CPrimarySurface() override
    {
        // The destructor takes the lock, so the last reference must not be released by code that
        // already holds it.
        std::lock_guard<std::mutex> guard(DD().lock);
        DD().live.erase(this);
    }
    bool m_bLost = false;
};

// One buffer of an overlay: the front (the overlay itself, which owns its back buffer) or the back.
class COverlaySurface : public CComObject<IDirectDrawSurface>
{
public:
    // Creates the pixels as a 32-bit DIB section, whatever format the surface reports. A failure
    // shows as a null m_pBits, which the creator has to check through Valid. pFront is null for
    // the overlay itself.
    COverlaySurface(int w, int h, bool b565, COverlaySurface* pFront)
        : m_nWidth(w), m_nHeight(h), m_b565(b565), m_pFront(pFront)
    {
        BITMAPINFO bmi = {};
        bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bmi.bmiHeader.biWidth = w;
        // A negative height puts the top row first, so row y starts y * width pixels into m_pBits.
        bmi.bmiHeader.biHeight = -h;
        bmi.bmiHeader.biPlanes = 1;
        bmi.bmiHeader.biBitCount = 32;
        bmi.bmiHeader.biCompression = BI_RGB;
        void* pBits = nullptr;
        m_hBitmap = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &pBits, nullptr, 0);
        m_pBits = static_cast<uint32_t*>(pBits);
        std::lock_guard<std::mutex> guard(DD().lock);
        DD().live.insert(this);
    }
    // On a front surface this covers the back buffer too, so one check decides about the pair.
    bool Valid() const { return m_pBits != nullptr && (m_pBack == nullptr || m_pBack->Valid()); }
    // Hands over ownership: the front's destructor deletes the back buffer.
    void AttachBack(COverlaySurface* pBack) { m_pBack = pBack; }

    // A back buffer passes the call to its front, so holding either one keeps both alive.
    ULONG STDMETHODCALLTYPE AddRef() override { return m_pFront != nullptr ? m_pFront->AddRef() : ++m_nRefs; }
    // The back buffer lives as long as its overlay: its references are the overlay's.
    ULONG STDMETHODCALLTYPE Release() override
    {
        if (m_pFront != nullptr)
            return m_pFront->Release();
        return CComObject<IDirectDrawSurface>::Release();
    }

    HRESULT STDMETHODCALLTYPE GetDC(HDC* phdc) override
    {
        if (phdc == nullptr)
            return DDERR_INVALIDPARAMS;
        std::lock_guard<std::mutex> guard(DD().lock);
        if (m_bLost)
            return DDERR_SURFACELOST;
        // One DC at a time per buffer; the next GetDC fails until ReleaseDC has been called.
        if (m_hdc != nullptr)
            return DDERR_GENERIC;
        m_hdc = CreateCompatibleDC(nullptr);
        if (m_hdc == nullptr)
            return DDERR_GENERIC;
        // The bitmap that was in the DC is remembered so that ReleaseDC can put it back.
        m_hOld = SelectObject(m_hdc, m_hBitmap);
        *phdc = m_hdc;
        return DD_OK;
    }
    HRESULT STDMETHODCALLTYPE ReleaseDC(HDC hdc) override
    {
        // Declared before the guard, so it is destroyed after it: the lock is released first and
        // the damage is reported then. Swapping the two lines would call the observer with the
        // lock held.
        CReportDamage report;
        std::lock_guard<std::mutex> guard(DD().lock);
        if (hdc == nullptr || hdc != m_hdc)
            return DDERR_INVALIDPARAMS;
        // Our bitmap is taken out of the DC before the DC is deleted, since the surface goes on
        // using it.
        SelectObject(m_hdc, m_hOld);
        DeleteDC(m_hdc);
        m_hdc = nullptr;
        // This is when drawing on a visible front buffer reaches the presenter. Drawing on a back
        // buffer waits for Flip.
        if (DD().pShown == this)
            SnapshotLocked();
        return DD_OK;
    }
    HRESULT STDMETHODCALLTYPE Flip(IDirectDrawSurface*, DWORD) override
    {
        CReportDamage report;
        std::lock_guard<std::mutex> guard(DD().lock);
        if (m_pBack == nullptr)
            return DDERR_NOTFLIPPABLE;
        if (m_bLost || m_pBack->m_bLost)
            return DDERR_SURFACELOST;
        // An open DC has one of the two bitmaps selected, and after a swap it would draw into the
        // other surface's buffer, so both must be closed.
        if (m_hdc != nullptr || m_pBack->m_hdc != nullptr)
            return DDERR_GENERIC;
        // Only the pixels change places. The surface objects stay the same, so a program's pointer
        // to the back buffer remains the back buffer after each flip. Bitmap and pixel pointer
        // must move together.
        std::swap(m_hBitmap, m_pBack->m_hBitmap);
        std::swap(m_pBits, m_pBack->m_pBits);
        if (DD().pShown == this)
            SnapshotLocked();
        return DD_OK;
    }
    // SHOW sets the colour key from the flags (keyed only with DDOVER_KEYDESTOVERRIDE); without SHOW
    // or HIDE only what the call names changes: the key with DDOVER_KEYDESTOVERRIDE, the opacity with
    // an effects record.
    HRESULT STDMETHODCALLTYPE UpdateOverlay(RECT* prcSrc, IDirectDrawSurface* pDest, RECT* prcDest,
                                            DWORD dwFlags, DDOVERLAYFX* pFx) override
    {
        if (m_pFront != nullptr)
            return DDERR_INVALIDPARAMS;
        if (pFx != nullptr && pFx->dwSize != sizeof(DDOVERLAYFX))
            return DDERR_INVALIDPARAMS;
        CReportDamage report;
        std::lock_guard<std::mutex> guard(DD().lock);
        if (m_bLost)
            return DDERR_SURFACELOST;
        // The place on screen before the change, or an empty rectangle if this overlay is not
        // shown. It is read before anything is altered so that the area being left is redrawn too.
        RECT rcOld = DD().pShown == this ? DD().layer.rcDest : RECT{};
        // Hiding is handled before the rectangles, key and opacity, which are all ignored in that
        // case, and it wins if SHOW is given as well.
        if ((dwFlags & DDOVER_HIDE) != 0) {
            if (DD().pShown == this)
                HideLocked();
            return DD_OK;
        }
        if (pDest == nullptr && (dwFlags & DDOVER_SHOW) != 0)
            return DDERR_INVALIDPARAMS;
        // Rectangles are remembered, so a later call with null keeps the previous source, size and
        // position. They are stored even while the overlay is hidden.
        if (prcSrc != nullptr)
            m_rcSrc = *prcSrc;
        if (prcDest != nullptr) {
            m_nDestWidth = prcDest->right - prcDest->left;
            m_nDestHeight = prcDest->bottom - prcDest->top;
            m_ptPos = POINT{prcDest->left, prcDest->top};
        }
        bool bKeyOverride = (dwFlags & DDOVER_KEYDESTOVERRIDE) != 0 && pFx != nullptr;
        // The key is brought to the 0x00RRGGBB form of the layer's pixels, because ComposeOverlay
        // compares the two exactly.
        if (bKeyOverride)
            m_nKey = m_b565 ? Word565ToRgb(pFx->dckDestColorkey.dwColorSpaceLowValue)
                            : pFx->dckDestColorkey.dwColorSpaceLowValue & 0xFFFFFF;
        if ((dwFlags & DDOVER_SHOW) != 0)
            m_bKeyed = bKeyOverride;
        else if (bKeyOverride)
            m_bKeyed = true;
        // Keeps the low four bits, so the opacity runs from 0, invisible, to 15, opaque.
        if (pFx != nullptr)
            m_nOpacity = static_cast<int>(pFx->dwAlphaConst & 0xF);
        if ((dwFlags & DDOVER_SHOW) != 0) {
            // The previous overlay is hidden first, which also records its area as damaged.
            if (DD().pShown != nullptr && DD().pShown != this)
                DD().pShown->HideLocked();
            DD().pShown = this;
        }
        if (DD().pShown == this)
            SnapshotLocked(rcOld);
        return DD_OK;
    }
    HRESULT STDMETHODCALLTYPE SetOverlayPosition(LONG x, LONG y) override
    {
        if (m_pFront != nullptr)
            return DDERR_INVALIDPARAMS;
        CReportDamage report;
        std::lock_guard<std::mutex> guard(DD().lock);
        if (m_bLost)
            return DDERR_SURFACELOST;
        RECT rcOld = DD().pShown == this ? DD().layer.rcDest : RECT{};
        // A hidden overlay just remembers the position and uses it when it is next shown.
        m_ptPos = POINT{x, y};
        if (DD().pShown == this)
            SnapshotLocked(rcOld);
        return DD_OK;
    }
    HRESULT STDMETHODCALLTYPE Restore() override
    {
        // Either buffer may be asked, and both are restored, starting from the front. A buffer
        // that was not lost keeps its pixels.
        COverlaySurface* pFront = m_pFront != nullptr ? m_pFront : this;
        std::lock_guard<std::mutex> guard(DD().lock);
        for (COverlaySurface* p : {pFront, pFront->m_pBack}) {
            if (p == nullptr || !p->m_bLost)
                continue;
            // Restoring does not bring the overlay back on screen. Lose has hidden it, and it
            // takes an UpdateOverlay call with SHOW to display it again.
            p->m_bLost = false;
            // What a lost surface held is gone: the program draws it again.
            std::memset(p->m_pBits, 0, static_cast<size_t>(p->m_nWidth) * p->m_nHeight * sizeof(uint32_t));
        }
        return DD_OK;
    }
    HRESULT STDMETHODCALLTYPE IsLost() override
    {
        std::lock_guard<std::mutex> guard(DD().lock);
        return m_bLost ? DDERR_SURFACELOST : DD_OK;
    }
    // The back buffer is handed without a reference of its own (it lives as long as the overlay).
    HRESULT STDMETHODCALLTYPE EnumAttachedSurfaces(void* pContext,
                                                   LPDDENUMSURFACESCALLBACK pCallback) override
    {
        if (pCallback == nullptr)
            return DDERR_INVALIDPARAMS;
        if (m_pBack == nullptr)
            return DD_OK;
        DDSURFACEDESC desc = {};
        desc.dwSize = sizeof(desc);
        m_pBack->GetSurfaceDesc(&desc);
        // Called at most once, as there is one back buffer at most, and without the lock, so the
        // callback may call methods of the surface.
        pCallback(m_pBack, &desc, pContext);
        return DD_OK;
    }
    HRESULT STDMETHODCALLTYPE GetSurfaceDesc(DDSURFACEDESC* pDesc) override
    {
        if (pDesc == nullptr || pDesc->dwSize != sizeof(DDSURFACEDESC))
            return DDERR_INVALIDPARAMS;
        pDesc->dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
        pDesc->dwWidth = static_cast<DWORD>(m_nWidth);
        pDesc->dwHeight = static_cast<DWORD>(m_nHeight);
        pDesc->ddsCaps.dwCaps = DDSCAPS_OVERLAY | (m_pFront != nullptr ? DDSCAPS_BACKBUFFER : 0);
        pDesc->ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
        pDesc->ddpfPixelFormat.dwFlags = DDPF_RGB;
        pDesc->ddpfPixelFormat.dwRGBBitCount = m_b565 ? 16 : 32;
        return DD_OK;
    }

    // With the lock held.
    void Lose()
    {
        // Only the flag changes; the bitmap stays allocated, which lets Restore clear the same
        // memory and go on using it.
        m_bLost = true;
        if (DD().pShown == this)
            HideLocked();
    }

private:
    ~COverlaySurface() override
    {
        // Deleted directly because the back buffer's Release would go to this object, and before
        // the guard below because its destructor takes the same lock.
        if (m_pBack != nullptr)
            delete m_pBack;
        CReportDamage report;
        std::lock_guard<std::mutex> guard(DD().lock);
        // Must happen before the object is gone, or pShown would keep pointing at it.
        if (DD().pShown == this)
            HideLocked();
        DD().live.erase(this);
        // A DC left open by the program goes first, since the bitmap may still be selected in it.
        if (m_hdc != nullptr)
            DeleteDC(m_hdc);
        if (m_hBitmap != nullptr)
            DeleteObject(m_hBitmap);
    }

    // Callers check that this overlay is the shown one, because it clears the shared layer. The
    // rectangle is saved first, as the reset wipes it.
    void HideLocked()
    {
        RECT rc = DD().layer.rcDest;
        DD().pShown = nullptr;
        DD().layer = OverlayLayer{};
        AddDamageLocked(rc);
    }

    // The layer takes a copy of the front buffer's source rect, as the overlay's format holds it.
    void SnapshotLocked(RECT rcOld = {})
    {
        OverlayLayer& layer = DD().layer;
        // The source is clamped to the surface for copying. On a surface 320 wide, -10 to 400
        // becomes 0 to 320, and a reversed 200 to 100 becomes 200 to 200, which is empty. m_rcSrc
        // keeps what the program gave, and the destination keeps its size.
        RECT src = m_rcSrc;
        src.left = std::clamp<LONG>(src.left, 0, m_nWidth);
        src.right = std::clamp<LONG>(src.right, src.left, m_nWidth);
        src.top = std::clamp<LONG>(src.top, 0, m_nHeight);
        src.bottom = std::clamp<LONG>(src.bottom, src.top, m_nHeight);
        layer.bShown = true;
        layer.nWidth = src.right - src.left;
        layer.nHeight = src.bottom - src.top;
        layer.rcDest = RECT{m_ptPos.x, m_ptPos.y, m_ptPos.x + m_nDestWidth, m_ptPos.y + m_nDestHeight};
        layer.pixels.resize(static_cast<size_t>(layer.nWidth) * layer.nHeight);
        for (int y = 0; y < layer.nHeight; ++y) {
            const uint32_t* row = m_pBits + static_cast<size_t>(src.top + y) * m_nWidth + src.left;
            uint32_t* out = layer.pixels.data() + static_cast<size_t>(y) * layer.nWidth;
            // The top byte is cleared, so whatever a program leaves there cannot disturb the
            // comparison with the key.
            for (int x = 0; x < layer.nWidth; ++x)
                out[x] = m_b565 ? Expand565(row[x]) : row[x] & 0xFFFFFF;
        }
        layer.bKeyed = m_bKeyed;
        layer.nKey = m_nKey;
        layer.nOpacity = m_nOpacity;
        // Covers the old place as well as the new one, so a moved or shrunk overlay leaves no
        // remains on the screen.
        AddDamageLocked(Union(rcOld, layer.rcDest));
    }

    int m_nWidth;
    int m_nHeight;
    bool m_b565;
    COverlaySurface* m_pFront; // set on a back buffer
    COverlaySurface* m_pBack = nullptr;
    HBITMAP m_hBitmap = nullptr;
    uint32_t* m_pBits = nullptr;
    HDC m_hdc = nullptr;
    HGDIOBJ m_hOld = nullptr;
    bool m_bLost = false;
    // This and the destination size take their defaults from m_nWidth and m_nHeight, which must
    // therefore stay declared above them.
    RECT m_rcSrc = {0, 0, m_nWidth, m_nHeight};
    int m_nDestWidth = m_nWidth;
    int m_nDestHeight = m_nHeight;
    POINT m_ptPos = {0, 0};
    bool m_bKeyed = false;
    uint32_t m_nKey = 0;
    int m_nOpacity = 15;
};

// Creates surfaces and reports capabilities. It holds no state of its own, and its surfaces keep
// no reference to it, so they may outlive it.
class CDirectDraw : public CComObject<IDirectDraw>
{
public:
    HRESULT STDMETHODCALLTYPE CreateSurface(DDSURFACEDESC* pDesc, IDirectDrawSurface** ppSurface,
                                            IUnknown* pOuter) override
    {
        if (pDesc == nullptr || ppSurface == nullptr || pOuter != nullptr ||
            pDesc->dwSize != sizeof(DDSURFACEDESC) || (pDesc->dwFlags & DDSD_CAPS) == 0)
            return DDERR_INVALIDPARAMS;
        *ppSurface = nullptr;
        DWORD dwCaps = pDesc->ddsCaps.dwCaps;
        // Tested first, so a request that names both a primary surface and an overlay gives the
        // primary.
        if ((dwCaps & DDSCAPS_PRIMARYSURFACE) != 0) {
            *ppSurface = new CPrimarySurface;
            return DD_OK;
        }
        if ((dwCaps & DDSCAPS_OVERLAY) == 0)
            return DDERR_INVALIDPARAMS;
        // Overlays exist only once SetOverlayCaps has set capabilities other than 0.
        if (GetOverlayCaps().dwOverlayCaps == 0)
            return DDERR_NOOVERLAYHW;
        return CreateOverlay(*pDesc, ppSurface);
    }
    HRESULT STDMETHODCALLTYPE GetCaps(DDCAPS* pDriverCaps, DDCAPS* pHelCaps) override
    {
        if (pDriverCaps == nullptr && pHelCaps == nullptr)
            return DDERR_INVALIDPARAMS;
        // Both structures are checked before either is written, so a refused call changes neither.
        for (DDCAPS* p : {pDriverCaps, pHelCaps}) {
            if (p != nullptr && p->dwSize != sizeof(DDCAPS))
                return DDERR_INVALIDPARAMS;
        }
        // Clears all but the leading dwSize, so the emulation layer reports that it can do
        // nothing.
        if (pHelCaps != nullptr)
            std::memset(reinterpret_cast<BYTE*>(pHelCaps) + sizeof(DWORD), 0, sizeof(DDCAPS) - sizeof(DWORD));
        if (pDriverCaps == nullptr)
            return DD_OK;
        OverlayCaps caps = GetOverlayCaps();
        std::memset(reinterpret_cast<BYTE*>(pDriverCaps) + sizeof(DWORD), 0, sizeof(DDCAPS) - sizeof(DWORD));
        pDriverCaps->dwOverlayCaps = caps.dwOverlayCaps;
        pDriverCaps->dwMaxVisibleOverlays = caps.dwOverlayCaps != 0 ? 1 : 0;
        pDriverCaps->dwAlignSizeSrc = caps.dwAlignSizeSrc;
        pDriverCaps->dwAlignBoundaryDest = caps.dwAlignBoundaryDest;
        pDriverCaps->dwAlignSizeDest = caps.dwAlignSizeDest;
        pDriverCaps->dwMinOverlayStretch = caps.dwMinOverlayStretch;
        // Stretch factors are in thousandths, with 1000 as original size. The maximum is at least
        // that and never below the minimum: a minimum of 500 gives 1000, one of 2000 gives 2000.
        pDriverCaps->dwMaxOverlayStretch = std::max<DWORD>(caps.dwMinOverlayStretch, 1000);
        return DD_OK;
    }
    HRESULT STDMETHODCALLTYPE SetCooperativeLevel(HWND, DWORD) override { return DD_OK; }

private:
    static HRESULT CreateOverlay(const DDSURFACEDESC& desc, IDirectDrawSurface** ppSurface)
    {
        const DWORD kSized = DDSD_WIDTH | DDSD_HEIGHT;
        // Both sizes must be stated and lie between 1 and kMaxSide, which also makes the casts to
        // int below exact.
        if ((desc.dwFlags & kSized) != kSized || desc.dwWidth < 1 || desc.dwHeight < 1 ||
            desc.dwWidth > kMaxSide || desc.dwHeight > kMaxSide)
            return DDERR_INVALIDPARAMS;
        bool b565 = false;
        if ((desc.dwFlags & DDSD_PIXELFORMAT) != 0) {
            const DDPIXELFORMAT& pf = desc.ddpfPixelFormat;
            // 16 bits count as 565 only with exactly these masks, so a 555 layout is refused.
            // Without a pixel format the surface is 32-bit.
            bool bIs565 = (pf.dwFlags & DDPF_RGB) != 0 && pf.dwRGBBitCount == 16 && pf.dwRBitMask == 0xF800 &&
                          pf.dwGBitMask == 0x07E0 && pf.dwBBitMask == 0x001F;
            bool bIs888 = (pf.dwFlags & DDPF_RGB) != 0 && pf.dwRGBBitCount == 32;
            if (!bIs565 && !bIs888)
                return DDERR_INVALIDPARAMS;
            b565 = bIs565;
        }
        DWORD dwBack = (desc.dwFlags & DDSD_BACKBUFFERCOUNT) != 0 ? desc.dwBackBufferCount : 0;
        // At most one back buffer, and only for a surface created as flippable.
        if (dwBack > 1 || (dwBack == 1 && (desc.ddsCaps.dwCaps & DDSCAPS_FLIP) == 0))
            return DDERR_INVALIDPARAMS;
        int w = static_cast<int>(desc.dwWidth);
        int h = static_cast<int>(desc.dwHeight);
        // The front comes first because the back buffer needs its pointer for reference counting.
        auto* pFront = new COverlaySurface(w, h, b565, nullptr);
        if (dwBack == 1)
            pFront->AttachBack(new COverlaySurface(w, h, b565, pFront));
        if (!pFront->Valid()) {
            // Drops the only reference, which deletes the front together with an attached back
            // buffer.
            pFront->Release();
            return DDERR_OUTOFMEMORY;
        }
        *ppSurface = pFront;
        return DD_OK;
    }
};

} // namespace

// Replaces the capabilities for later queries and surface creation; overlays that already exist
// are left as they are.
void SetOverlayCaps(const OverlayCaps& caps)
{
    std::lock_guard<std::mutex> guard(DD().lock);
    DD().caps = caps;
}

OverlayCaps GetOverlayCaps()
{
    std::lock_guard<std::mutex> guard(DD().lock);
    return DD().caps;
}

// Returns a full copy, pixels included, so the caller can read it without the lock while drawing
// goes on.
OverlayLayer GetOverlayLayer()
{
    std::lock_guard<std::mutex> guard(DD().lock);
    return DD().layer;
}

// Marks all existing surfaces as lost and hides the shown overlay. Lose leaves the live set
// untouched, so it can be called while walking it.
void LoseOverlaySurfaces()
{
    CReportDamage report;
    std::lock_guard<std::mutex> guard(DD().lock);
    for (IDirectDrawSurface* p : DD().live) {
        if (auto* pOverlay = dynamic_cast<COverlaySurface*>(p))
            pOverlay->Lose();
        else if (auto* pPrimary = dynamic_cast<CPrimarySurface*>(p))
            pPrimary->Lose();
    }
}

// Draws the layer over a buffer holding the screen area rc. The stride is in pixels, and pixels
// points at the top left corner of rc. It reads the copied layer, not the surfaces.
void ComposeOverlay(uint32_t* pixels, int stride, const RECT& rc)
{
    std::lock_guard<std::mutex> guard(DD().lock);
    const OverlayLayer& layer = DD().layer;
    int dw = layer.rcDest.right - layer.rcDest.left;
    int dh = layer.rcDest.bottom - layer.rcDest.top;
    if (!layer.bShown || dw <= 0 || dh <= 0 || layer.nWidth <= 0 || layer.nHeight <= 0 || layer.nOpacity == 0)
        return;
    int x0 = std::max(rc.left, layer.rcDest.left);
    int x1 = std::min(rc.right, layer.rcDest.right);
    int y0 = std::max(rc.top, layer.rcDest.top);
    int y1 = std::min(rc.bottom, layer.rcDest.bottom);
    for (int y = y0; y < y1; ++y) {
        // Picks the nearest source row by scaling: with 100 rows shown at a height of 200, row 51
        // reads 51 * 100 / 200 = 25. The offset is below dh, so the result stays below nHeight,
        // and the 64-bit product cannot overflow.
        int sy = static_cast<int>(static_cast<int64_t>(y - layer.rcDest.top) * layer.nHeight / dh);
        // Shifted left by rc.left so that out can be indexed with the screen x directly.
        uint32_t* out = pixels + static_cast<size_t>(y - rc.top) * stride - rc.left;
        for (int x = x0; x < x1; ++x) {
            int sx = static_cast<int>(static_cast<int64_t>(x - layer.rcDest.left) * layer.nWidth / dw);
            uint32_t p = layer.pixels[static_cast<size_t>(sy) * layer.nWidth + sx];
            if (layer.bKeyed && p == layer.nKey)
                continue;
            // Full opacity copies the pixel and skips the blending.
            if (layer.nOpacity >= 15) {
                out[x] = p;
                continue;
            }
            uint32_t under = out[x];
            uint32_t mixed = 0;
            for (int shift = 0; shift <= 16; shift += 8) {
                uint32_t a = (p >> shift) & 0xFF;
                uint32_t b = (under >> shift) & 0xFF;
                // A weighted mean per channel in fifteenths: 200 over 50 at opacity 6 gives (1200
                // + 450) / 15 = 110. The result cannot exceed 255, so no channel spills into the
                // next.
                mixed |= ((a * layer.nOpacity + b * (15 - layer.nOpacity)) / 15) << shift;
            }
            out[x] = mixed;
        }
    }
}

} // namespace jxplat

// Only the default device can be opened, so a device GUID is refused, as is aggregation. In both
// cases the out pointer is already null.
HRESULT WINAPI DirectDrawCreate(GUID* pGuid, IDirectDraw** ppDD, IUnknown* pOuter)
{
    if (ppDD == nullptr)
        return DDERR_INVALIDPARAMS;
    *ppDD = nullptr;
    if (pGuid != nullptr || pOuter != nullptr)
        return DDERR_INVALIDPARAMS;
    *ppDD = new jxplat::CDirectDraw;
    return DD_OK;
}
