// CGifAnimation: a decoded GIF's frame block, its selected frame and the drawing of that frame.
#pragma once

#include <windows.h>

#include "draw/GifDecoder.h"

// What GetFrameInfo reports of a frame.
struct GifFrameInfo
{
    DWORD dwDelayMs;
    BYTE nControlFlags; // the graphic-control extension's packed flags
    BYTE nTransparentIndex;
    BOOL bHasControl; // the frame has a graphic-control extension of its own
    COLORREF crTransparent;
    WORD nLeft;
    WORD nTop;
};

enum
{
    GIF_ERROR_BAD_FRAME = 87, // a frame number of 0 or above the count
    GIF_ERROR_NOT_LOADED = 1359,
};

class CGifAnimation
{
public:
    CGifAnimation() = default;
    ~CGifAnimation() { Free(); }
    CGifAnimation(const CGifAnimation&) = delete;
    CGifAnimation& operator=(const CGifAnimation&) = delete;

    BOOL LoadFromFile(const WCHAR* pszPath);
    BOOL LoadFromBuffer(const BYTE* pData, size_t cbData);
    void Free();
    // Empties the record without freeing the block.
    void Reset();
    // Takes the current frame's size and delay (all 0 for a frame outside 1 to the count).
    void SelectFrame();
    void SetCurrentFrame(int nFrame) { m_nCurFrame = nFrame; }
    int GetFrameInfo(int nFrame, GifFrameInfo* pInfo) const;
    // StretchDIBits of the current frame; 0 without a block.
    int Draw(HDC hdc, int x, int y, int w, int h, int xSrc, int ySrc, int wSrc, int hSrc) const;

    GifFrameBlock* GetBlock() const { return m_pBlock; }
    int GetFrameCount() const { return m_nFrameCount; }
    int GetCurrentFrame() const { return m_nCurFrame; }
    int GetWidth() const { return m_nWidth; }
    int GetHeight() const { return m_nHeight; }
    DWORD GetDelay() const { return m_dwDelay; }
    BYTE GetScreenFlags() const { return m_nScreenFlags; }
    BYTE GetBackgroundIndex() const { return m_nBackground; }
    BYTE GetAspectRatio() const { return m_nAspect; }

private:
    BOOL Take(GifFrameBlock* pBlock);

    GifFrameBlock* m_pBlock = nullptr;
    int m_nHeight = 0;
    int m_nWidth = 0;
    int m_nBitsPerPixel = 0;
    int m_nFrameCount = 0;
    int m_nCurFrame = 0;
    DWORD m_dwDelay = 0;
    BYTE m_nScreenFlags = 0;
    BYTE m_nBackground = 0;
    BYTE m_nAspect = 0;
};
