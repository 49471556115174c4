/*
 * Loads a picture from a resource, a buffer or a file and paints it into a rectangle. Ordinary
 * pictures go through the imaging factory to FinishLoad, which can render them into a bitmap
 * selected in a memory DC; files ending in .gif go to CGifAnimation and can be rendered into one
 * bitmap per frame. Each load first releases what was held before. Draw then picks the path: the
 * current GIF frame, the source image directly, or the prepared DC. Bitmaps have to be deselected
 * from the memory DC before they are deleted, which fixes the order of the cleanup methods.
 */
#include "draw/Image.h"

#include <cstring>
#include <vector>

#include "draw/DrawHelpers.h"
#include "draw/ImageCache.h"

namespace {

const BLENDFUNCTION kPerPixelAlpha = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
// Used for frames whose file gives a delay of 0, so that an animation does not advance without
// pause.
const WORD kDefaultGifDelayMs = 80;
// Transparent pixels are kept as transparent white.
const uint32_t kTransparentPixel = 0x00FFFFFF;

HDC CreateScreenCompatibleDC()
{
    HDC hdcScreen = ::GetDC(nullptr);
    if (!hdcScreen)
        return nullptr;
    HDC hdc = CreateCompatibleDC(hdcScreen);
    ReleaseDC(nullptr, hdcScreen);
    return hdc;
}

// The bitmap is made from the screen DC because a new memory DC holds a monochrome bitmap, and a
// bitmap compatible with it would be monochrome too.
HBITMAP CreateScreenCompatibleBitmap(int w, int h)
{
    HDC hdcScreen = ::GetDC(nullptr);
    if (!hdcScreen)
        return nullptr;
    HBITMAP hbm = CreateCompatibleBitmap(hdcScreen, w, h);
    ReleaseDC(nullptr, hdcScreen);
    return hbm;
}

} // namespace

CImage::~CImage()
{
    ReleaseAll();
    // ReleaseAll only empties the animation object so that it can be reused; the object itself
    // goes here.
    delete m_pGif;
}

// Returns the object to its empty state. It can be called repeatedly, since the methods it uses
// clear the handles and pointers they release.
void CImage::ReleaseAll()
{
    ReleaseSource();
    FreeDC();
    FreeGifFrames();
    m_nWidth = m_nHeight = 0;
    m_bHasAlpha = FALSE;
    m_bGif = 0;
}

// Returns FALSE with the object emptied if the resource is not found or cannot be decoded.
// BufferDisposalFlagNone leaves the resource memory to the module.
BOOL CImage::LoadFromResource(HMODULE hModule, LPCWSTR pszType, UINT nId, BOOL bPrepare, BOOL bReleaseSource,
                              BOOL bAlpha)
{
    ReleaseAll();
    IImagingFactory* pFactory = GetImagingFactory();
    if (!pFactory || !hModule)
        return FALSE;
    HRSRC hInfo = FindResourceW(hModule, MAKEINTRESOURCEW(nId), pszType);
    HGLOBAL hData = hInfo ? LoadResource(hModule, hInfo) : nullptr;
    DWORD cbData = hInfo ? SizeofResource(hModule, hInfo) : 0;
    const void* pData = hData ? LockResource(hData) : nullptr;
    if (!pData || cbData == 0)
        return FALSE;
    IImage* pImage = nullptr;
    if (FAILED(pFactory->CreateImageFromBuffer(pData, cbData, BufferDisposalFlagNone, &pImage)) || !pImage)
        return FALSE;
    return FinishLoad(pImage, bPrepare, bReleaseSource, bAlpha);
}

// Data from memory goes to the imaging factory whatever its format; the GIF path is chosen only by
// file name in LoadFromFile. Freeing the buffer remains the caller's job.
BOOL CImage::LoadFromBuffer(const void* pData, UINT cbData, BOOL bPrepare, BOOL bReleaseSource, BOOL bAlpha)
{
    ReleaseAll();
    if (!pData || cbData == 0)
        return FALSE;
    IImagingFactory* pFactory = GetImagingFactory();
    IImage* pImage = nullptr;
    if (!pFactory ||
        FAILED(pFactory->CreateImageFromBuffer(pData, cbData, BufferDisposalFlagNone, &pImage)) || !pImage)
        return FALSE;
    return FinishLoad(pImage, bPrepare, bReleaseSource, bAlpha);
}

BOOL CImage::LoadFromFile(const WCHAR* pszPath, BOOL bPrepare, BOOL bReleaseSource, BOOL bAlpha)
{
    ReleaseAll();
    if (!pszPath)
        return FALSE;
    if (IsGifPath(pszPath))
        return LoadGifFromFile(pszPath, bPrepare);
    IImagingFactory* pFactory = GetImagingFactory();
    IImage* pImage = nullptr;
    if (!pFactory || FAILED(pFactory->CreateImageFromFile(pszPath, &pImage)) || !pImage)
        return FALSE;
    return FinishLoad(pImage, bPrepare, bReleaseSource, bAlpha);
}

// Takes over the caller's reference to pImage. It is released here if the image information cannot
// be read, and otherwise kept in m_pImage, even when preparing the DC fails.
BOOL CImage::FinishLoad(IImage* pImage, BOOL bPrepare, BOOL bReleaseSource, BOOL bAlpha)
{
    ImageInfo info = {};
    if (FAILED(pImage->GetImageInfo(&info))) {
        pImage->Release();
        return FALSE;
    }
    m_pImage = pImage;
    m_nWidth = static_cast<int>(info.Width);
    m_nHeight = static_cast<int>(info.Height);
    m_bHasAlpha = info.PixelFormat == PixelFormat32bppARGB;
    if (bPrepare && !PrepareDC(bAlpha))
        return FALSE;
    // The source is dropped only once a rendered copy exists, as Draw would otherwise have nothing
    // to paint.
    if (m_bDCReady && bReleaseSource)
        ReleaseSource();
    return TRUE;
}

// Renders the source into a bitmap and keeps it selected in m_hdcMem for Draw. Needs m_pImage, so
// it cannot be repeated after the source has been released.
BOOL CImage::PrepareDC(BOOL bAlpha)
{
    FreeDC();
    HBITMAP hbm = RenderBitmap(bAlpha);
    if (!hbm)
        return FALSE;
    m_hdcMem = CreateScreenCompatibleDC();
    if (!m_hdcMem) {
        DeleteObject(hbm);
        return FALSE;
    }
    m_hBitmap = hbm;
    // The DC's original bitmap is kept so that FreeDC can put it back.
    m_hOldBitmap = SelectObject(m_hdcMem, hbm);
    m_bOwnsBitmap = TRUE;
    m_bDCReady = 1;
    return TRUE;
}

// Returns a bitmap that the caller owns, or null. It also settles m_bHasAlpha, which later decides
// between AlphaBlend and StretchBlt.
HBITMAP CImage::RenderBitmap(BOOL bAlpha)
{
    if (!m_pImage || m_nWidth <= 0 || m_nHeight <= 0)
        return nullptr;
    ImageInfo info = {};
    m_pImage->GetImageInfo(&info);
    IImagingFactory* pFactory = GetImagingFactory();
    // Only a picture with an alpha channel is blended; any other is drawn opaque.
    if (bAlpha && pFactory && GetPixelFormatSize(info.PixelFormat) == 32 &&
        IsAlphaPixelFormat(info.PixelFormat)) {
        m_bHasAlpha = TRUE;
        return RenderAlphaBitmap(pFactory);
    }
    m_bHasAlpha = FALSE;
    HBITMAP hbm = CreateScreenCompatibleBitmap(m_nWidth, m_nHeight);
    HDC hdc = hbm ? CreateScreenCompatibleDC() : nullptr;
    if (!hdc) {
        if (hbm)
            DeleteObject(hbm);
        return nullptr;
    }
    HGDIOBJ hOld = SelectObject(hdc, hbm);
    RECT rc = {0, 0, m_nWidth, m_nHeight};
    HRESULT hr = m_pImage->Draw(hdc, &rc, nullptr);
    // The bitmap must leave this DC before it is returned, because it can be selected into only
    // one DC at a time and PrepareDC selects it into another.
    SelectObject(hdc, hOld);
    DeleteDC(hdc);
    if (FAILED(hr)) {
        DeleteObject(hbm);
        return nullptr;
    }
    return hbm;
}

HBITMAP CImage::RenderAlphaBitmap(IImagingFactory* pFactory)
{
    IBitmapImage* pBitmap = nullptr;
    // A width and height of 0 keep the image's own size.
    if (FAILED(pFactory->CreateBitmapFromImage(m_pImage, 0, 0, PixelFormat32bppARGB, InterpolationHintDefault,
                                               &pBitmap)) ||
        !pBitmap)
        return nullptr;
    RECT rc = {0, 0, m_nWidth, m_nHeight};
    BitmapData data = {};
    HBITMAP hbm = nullptr;
    if (SUCCEEDED(
            pBitmap->LockBits(&rc, ImageLockModeRead | ImageLockModeWrite, PixelFormat32bppARGB, &data))) {
        std::vector<uint32_t> pixels(static_cast<size_t>(m_nWidth) * m_nHeight);
        for (int y = 0; y < m_nHeight; ++y) {
            // Rows are addressed by Stride in bytes, which need not equal the width times 4; the
            // copy in pixels is tightly packed.
            const auto* pRow = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(data.Scan0) +
                                                                 static_cast<ptrdiff_t>(y) * data.Stride);
            uint32_t* pOut = &pixels[static_cast<size_t>(y) * m_nWidth];
            for (int x = 0; x < m_nWidth; ++x)
                pOut[x] = (pRow[x] >> 24) == 0 ? kTransparentPixel : pRow[x];
        }
        pBitmap->UnlockBits(&data);
        // CreateBitmap copies the pixels, so the vector may be freed afterwards.
        hbm = CreateBitmap(m_nWidth, m_nHeight, 1, 32, pixels.data());
    }
    pBitmap->Release();
    return hbm;
}

// Works out which part of the picture goes where. Without stretching, both rectangles have the
// picture's size and CenterRect adjusts the destination to *prc. Returns false when there is
// nothing to draw.
bool CImage::Geometry(const RECT* prc, BOOL bStretch, BOOL bKeepAspect, RECT* prcSrc, RECT* prcDest) const
{
    *prcSrc = {0, 0, m_nWidth, m_nHeight};
    int nWidth = prc->right - prc->left;
    int nHeight = prc->bottom - prc->top;
    if (!bStretch) {
        *prcDest = {0, 0, m_nWidth, m_nHeight};
        CenterRect(prc, prcDest);
        return true;
    }
    if (nWidth <= 0 || nHeight <= 0)
        return false;
    *prcDest = *prc;
    // Proportions are kept by cropping the source at the right or bottom, not by leaving borders.
    // A 200 x 100 picture in a 100 x 100 target gives 100 x 100 / 100 = 100, so its left 100
    // columns are shown. The 64-bit products cannot overflow.
    if (bKeepAspect) {
        if (static_cast<int64_t>(m_nHeight) * nWidth < static_cast<int64_t>(m_nWidth) * nHeight)
            prcSrc->right = static_cast<LONG>(static_cast<int64_t>(m_nHeight) * nWidth / nHeight);
        else
            prcSrc->bottom = static_cast<LONG>(static_cast<int64_t>(m_nWidth) * nHeight / nWidth);
    }
    // Cropping can round down to nothing: a 1000 x 1 picture in a 1 x 100 target gives a width of
    // 1 / 100 = 0.
    return prcSrc->right > 0 && prcSrc->bottom > 0;
}

void CImage::Draw(HDC hdc, const RECT* prc, BOOL bStretch, BOOL bKeepAspect)
{
    if (!prc)
        return;
    if (m_bGif) {
        DrawGifFrame(hdc, prc, bStretch, bKeepAspect);
        return;
    }
    // Without a prepared DC the source draws itself. A stretched picture fills the whole rectangle
    // here, and bKeepAspect has no effect.
    if (m_pImage && !m_bDCReady) {
        if (bStretch) {
            if (prc->right > prc->left && prc->bottom > prc->top)
                m_pImage->Draw(hdc, prc, nullptr);
            return;
        }
        RECT rc = {0, 0, m_nWidth, m_nHeight};
        CenterRect(prc, &rc);
        m_pImage->Draw(hdc, &rc, nullptr);
        return;
    }
    if (!m_bDCReady)
        return;
    RECT rcSrc;
    RECT rcDest;
    if (!Geometry(prc, bStretch, bKeepAspect, &rcSrc, &rcDest))
        return;
    int w = rcDest.right - rcDest.left;
    int h = rcDest.bottom - rcDest.top;
    if (m_bHasAlpha)
        AlphaBlend(hdc, rcDest.left, rcDest.top, w, h, m_hdcMem, 0, 0, rcSrc.right, rcSrc.bottom,
                   kPerPixelAlpha);
    else
        StretchBlt(hdc, rcDest.left, rcDest.top, w, h, m_hdcMem, 0, 0, rcSrc.right, rcSrc.bottom, SRCCOPY);
}

// Looks at the text from the last dot and also stores the answer in m_bGif. The comparison is
// case-sensitive, so .GIF does not match.
BOOL CImage::IsGifPath(const WCHAR* pszPath)
{
    const WCHAR* pDot = nullptr;
    for (const WCHAR* p = pszPath; *p; ++p)
        if (*p == u'.')
            pDot = p;
    static const WCHAR kGif[] = u".gif";
    bool bGif = pDot != nullptr;
    // The fifth character compared is the terminator, so .gifx is rejected. Stopping at the first
    // difference keeps the loop from reading past a shorter extension.
    for (int i = 0; bGif && i < 5; ++i)
        bGif = pDot[i] == kGif[i];
    m_bGif = bGif ? 1 : 0;
    return m_bGif;
}

BOOL CImage::LoadGifFromFile(const WCHAR* pszPath, BOOL bPrerender)
{
    ReleaseSource();
    FreeGifFrames();
    // Stays set even if loading fails, in which case DrawGifFrame finds no frames and paints
    // nothing.
    m_bGif = 1;
    if (!m_pGif)
        m_pGif = new CGifAnimation;
    m_pGif->Free();
    if (!m_pGif->LoadFromFile(pszPath))
        return FALSE;
    GifFrameBlock* pBlock = m_pGif->GetBlock();
    m_gifInfo = {static_cast<WORD>(pBlock->nWidth), static_cast<WORD>(pBlock->nHeight),
                 m_pGif->GetScreenFlags(), m_pGif->GetBackgroundIndex(), m_pGif->GetAspectRatio()};
    m_nWidth = m_gifInfo.nWidth;
    m_nHeight = m_gifInfo.nHeight;
    m_nFrameCount = static_cast<WORD>(m_pGif->GetFrameCount());
    m_nCurFrame = m_nFrameCount > 0 ? 1 : 0;
    m_pDelays = new WORD[m_nFrameCount > 0 ? m_nFrameCount : 1];
    // The delays are copied so that GetFrameDelay does not need the block. Values are capped to
    // fit a WORD: 655350 ms becomes 65535, while 70 ms stays 70.
    for (int i = 0; i < m_nFrameCount; ++i) {
        DWORD dwDelay = GifFrameTable(pBlock)[i].nDelayMs;
        m_pDelays[i] =
            dwDelay == 0 ? kDefaultGifDelayMs : static_cast<WORD>(dwDelay > 0xFFFF ? 0xFFFF : dwDelay);
    }
    // Without prerendering there are no frame bitmaps, so Draw shows nothing for this GIF.
    return bPrerender ? PrerenderGifFrames() : TRUE;
}

BOOL CImage::PrerenderGifFrames()
{
    HDC hdc = CreateScreenCompatibleDC();
    if (!hdc)
        return FALSE;
    m_hdcMem = hdc;
    // The trailing parentheses set the handles to null, so FreeGifFrames can clean up after a
    // failure halfway through.
    m_phFrames = new HBITMAP[m_nFrameCount > 0 ? m_nFrameCount : 1]();
    for (int n = 1; n <= m_nFrameCount; ++n) {
        HBITMAP hbm = CreateScreenCompatibleBitmap(m_nWidth, m_nHeight);
        if (!hbm)
            return FALSE;
        HGDIOBJ hOld = SelectObject(m_hdcMem, hbm);
        // Only the first selection returns the DC's original bitmap; later ones return the
        // preceding frame.
        if (n == 1)
            m_hOldBitmap = hOld;
        m_phFrames[n - 1] = hbm;
        RenderGifFrame(m_hdcMem, n);
    }
    m_bOwnsBitmap = FALSE; // the frames are deleted with their array
    m_bDCReady = 1;
    return TRUE;
}

void CImage::DrawGifFrame(HDC hdc, const RECT* prc, BOOL bStretch, BOOL bKeepAspect)
{
    if (!m_phFrames || !m_bDCReady || m_nCurFrame < 1 || m_nCurFrame > m_nFrameCount)
        return;
    // Selecting another frame's bitmap is all it takes to switch frames, as they were rendered
    // beforehand.
    SelectObject(m_hdcMem, m_phFrames[m_nCurFrame - 1]);
    RECT rcSrc;
    RECT rcDest;
    if (!Geometry(prc, bStretch, bKeepAspect, &rcSrc, &rcDest))
        return;
    StretchBlt(hdc, rcDest.left, rcDest.top, rcDest.right - rcDest.left, rcDest.bottom - rcDest.top, m_hdcMem,
               0, 0, rcSrc.right, rcSrc.bottom, SRCCOPY);
}

int CImage::GetGifInfo(GifInfo* pInfo) const
{
    if (!pInfo)
        return 87;
    *pInfo = m_gifInfo;
    return 0;
}

int CImage::GetGifFrameInfo(int nFrame, GifFrameInfo* pInfo) const
{
    if (!m_pGif)
        return GIF_ERROR_NOT_LOADED;
    return m_pGif->GetFrameInfo(nFrame, pInfo);
}

void CImage::SetCurrentFrame(UINT nFrame)
{
    // Numbers out of range go back to the first frame, so a caller can simply count up: with 5
    // frames, 6 becomes 1.
    m_nCurFrame = (nFrame == 0 || nFrame > m_nFrameCount) ? 1 : static_cast<int>(nFrame);
}

DWORD CImage::GetFrameDelay() const
{
    if (!m_pDelays || m_nCurFrame < 1 || m_nCurFrame > m_nFrameCount)
        return 0;
    return m_pDelays[m_nCurFrame - 1];
}

void CImage::RenderGifFrame(HDC hdc, int nFrame)
{
    if (!m_pGif || nFrame < 1 || nFrame > m_pGif->GetFrameCount())
        return;
    // SelectFrame has to follow SetCurrentFrame, because it loads the width and height read below.
    // This moves the animation's own frame number and leaves m_nCurFrame alone.
    m_pGif->SetCurrentFrame(nFrame);
    m_pGif->SelectFrame();
    int w = m_pGif->GetWidth();
    int h = m_pGif->GetHeight();
    m_pGif->Draw(hdc, 0, 0, w, h, 0, 0, w, h);
}

// Releases the decoded source only. A prepared DC and rendered frames stay usable.
void CImage::ReleaseSource()
{
    if (m_pImage) {
        m_pImage->Release();
        m_pImage = nullptr;
    }
    if (m_pGif)
        m_pGif->Free();
}

void CImage::FreeDC()
{
    if (m_hdcMem) {
        // Putting the original bitmap back frees the rendered one from the DC, since a selected
        // bitmap cannot be deleted.
        SelectObject(m_hdcMem, m_hOldBitmap);
        DeleteDC(m_hdcMem);
    }
    if (m_hBitmap && m_bOwnsBitmap)
        DeleteObject(m_hBitmap);
    m_hdcMem = nullptr;
    m_hBitmap = nullptr;
    m_hOldBitmap = nullptr;
    m_bDCReady = 0;
}

void CImage::FreeGifFrames()
{
    if (m_phFrames) {
        // One of the frames is still selected in the DC, so the DC has to go before the bitmaps
        // are deleted.
        FreeDC();
        for (int i = 0; i < m_nFrameCount; ++i)
            if (m_phFrames[i])
                DeleteObject(m_phFrames[i]);
        delete[] m_phFrames;
        m_phFrames = nullptr;
    }
    delete[] m_pDelays;
    m_pDelays = nullptr;
    // Cleared only after the loop above, which needs the count to reach all the frames.
    m_nFrameCount = 0;
    m_bOwnsBitmap = TRUE;
}
