// CImage: a picture decoded by the imaging component (PNG and its other formats) or by the framework's
// GIF decoder, rendered once into a bitmap held in a memory DC for fast repeated drawing.
#pragma once

#include <windows.h>

#include <imaging.h>

#include "draw/GifAnimation.h"

struct GifInfo
{
    WORD nWidth;
    WORD nHeight;
    BYTE nScreenFlags;
    BYTE nBackgroundIndex;
    BYTE nAspectRatio;
};

class CImage
{
public:
    CImage() = default;
    virtual ~CImage();
    CImage(const CImage&) = delete;
    CImage& operator=(const CImage&) = delete;

    // Each load first releases whatever the image held. prepare renders the bitmap; releaseSource then
    // drops the decoder's image. With bAlpha a picture with an alpha channel keeps it (a picture without
    // one is drawn opaque).
    virtual BOOL LoadFromResource(HMODULE hModule, LPCWSTR pszType, UINT nId, BOOL bPrepare,
                                  BOOL bReleaseSource, BOOL bAlpha);
    virtual BOOL LoadFromBuffer(const void* pData, UINT cbData, BOOL bPrepare, BOOL bReleaseSource,
                                BOOL bAlpha);
    // A path ending in ".gif" goes to the GIF decoder.
    BOOL LoadFromFile(const WCHAR* pszPath, BOOL bPrepare, BOOL bReleaseSource, BOOL bAlpha);
    BOOL LoadGifFromFile(const WCHAR* pszPath, BOOL bPrerender);
    BOOL PrepareDC(BOOL bAlpha);

    // Stretched into rc (with bKeepAspect the source is cut from its top-left to rc's proportions), or at
    // its natural size centred in rc. Nothing for a NULL or, when stretching, an empty rc.
    void Draw(HDC hdc, const RECT* prc, BOOL bStretch, BOOL bKeepAspect);

    BOOL IsDCReady() const { return m_bDCReady; }
    BOOL HasAlpha() const { return m_bHasAlpha; }
    BOOL IsGif() const { return m_bGif; }
    int GetWidth() const { return m_nWidth; }
    int GetHeight() const { return m_nHeight; }
    HDC GetMemDC() const { return m_hdcMem; }

    // 0, or 87 for a NULL pInfo.
    int GetGifInfo(GifInfo* pInfo) const;
    int GetGifFrameInfo(int nFrame, GifFrameInfo* pInfo) const;
    int GetCurrentFrame() const { return m_nCurFrame; }
    int GetFrameCount() const { return m_nFrameCount; }
    // n, or 1 when n is 0 or above the frame count.
    void SetCurrentFrame(UINT nFrame);
    // The current frame's delay in milliseconds; 0 without a delay table.
    DWORD GetFrameDelay() const;
    // The frame at its natural size at (0, 0); nothing for a frame number outside the animation.
    void RenderGifFrame(HDC hdc, int nFrame);

    void ReleaseSource();
    void FreeDC();
    void FreeGifFrames();

private:
    BOOL FinishLoad(IImage* pImage, BOOL bPrepare, BOOL bReleaseSource, BOOL bAlpha);
    HBITMAP RenderBitmap(BOOL bAlpha);
    HBITMAP RenderAlphaBitmap(IImagingFactory* pFactory);
    BOOL PrerenderGifFrames();
    void DrawGifFrame(HDC hdc, const RECT* prc, BOOL bStretch, BOOL bKeepAspect);
    BOOL IsGifPath(const WCHAR* pszPath);
    void ReleaseAll();
    // Source and destination for drawing a W x H picture into rc; false when nothing is to be drawn.
    bool Geometry(const RECT* prc, BOOL bStretch, BOOL bKeepAspect, RECT* prcSrc, RECT* prcDest) const;

    IImage* m_pImage = nullptr;
    HBITMAP m_hBitmap = nullptr;
    HGDIOBJ m_hOldBitmap = nullptr;
    HDC m_hdcMem = nullptr;
    BYTE m_bDCReady = 0;
    int m_nWidth = 0;
    int m_nHeight = 0;
    BOOL m_bHasAlpha = FALSE;
    BYTE m_bGif = 0;
    CGifAnimation* m_pGif = nullptr;
    HBITMAP* m_phFrames = nullptr;
    WORD* m_pDelays = nullptr;
    int m_nCurFrame = 1;
    GifInfo m_gifInfo = {};
    WORD m_nFrameCount = 0;
    BOOL m_bOwnsBitmap = TRUE;
};
