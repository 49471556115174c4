/*
 * Holds one decoded GIF block and presents a selected frame of it: size, delay, control data and a
 * DIB stretch onto a device context. The load methods decode first and then hand the block to
 * Take, which frees the old block and selects frame 1. Frame numbers start at 1, so the block's
 * arrays are indexed with the number minus 1. After SetCurrentFrame, SelectFrame must run before
 * the size and delay match the new frame, and Draw depends on that size.
 */
#include "draw/GifAnimation.h"

#include <cstring>

namespace {

// The three logical-screen bytes follow the 6-byte signature and the two 16-bit sizes.
void ReadScreenBytes(const BYTE* pData, size_t cbData, BYTE* pFlags, BYTE* pBackground, BYTE* pAspect)
{
    if (cbData < 13)
        return;
    *pFlags = pData[10];
    *pBackground = pData[11];
    *pAspect = pData[12];
}

} // namespace

BOOL CGifAnimation::LoadFromFile(const WCHAR* pszPath)
{
    // Decoding comes before Take, so a failed load leaves the previous animation in place.
    GifFrameBlock* pBlock = DecodeGifFile(pszPath);
    if (!pBlock)
        return FALSE;
    // The block does not carry the screen bytes, so the first 13 bytes are read again. If that
    // fails, dwRead stays 0 and the three fields keep the zeros set by Reset.
    HANDLE hFile = CreateFileW(pszPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    BYTE header[13] = {};
    DWORD dwRead = 0;
    if (hFile != INVALID_HANDLE_VALUE) {
        ReadFile(hFile, header, sizeof(header), &dwRead, nullptr);
        CloseHandle(hFile);
    }
    Take(pBlock);
    // This must follow Take, whose Free call resets these fields.
    ReadScreenBytes(header, dwRead, &m_nScreenFlags, &m_nBackground, &m_nAspect);
    return TRUE;
}

BOOL CGifAnimation::LoadFromBuffer(const BYTE* pData, size_t cbData)
{
    GifFrameBlock* pBlock = DecodeGifBuffer(pData, cbData);
    if (!pBlock)
        return FALSE;
    Take(pBlock);
    ReadScreenBytes(pData, cbData, &m_nScreenFlags, &m_nBackground, &m_nAspect);
    return TRUE;
}

BOOL CGifAnimation::Take(GifFrameBlock* pBlock)
{
    // The object owns pBlock from here on and releases it with LocalFree.
    Free();
    m_pBlock = pBlock;
    m_nFrameCount = pBlock->nFrameCount;
    m_nCurFrame = 1;
    SelectFrame();
    return TRUE;
}

void CGifAnimation::Free()
{
    if (m_pBlock)
        LocalFree(m_pBlock);
    Reset();
}

void CGifAnimation::Reset()
{
    m_pBlock = nullptr;
    m_nHeight = m_nWidth = m_nBitsPerPixel = m_nFrameCount = m_nCurFrame = 0;
    m_dwDelay = 0;
    m_nScreenFlags = m_nBackground = m_nAspect = 0;
}

void CGifAnimation::SelectFrame()
{
    if (!m_pBlock || m_nCurFrame < 1 || m_nCurFrame > m_nFrameCount) {
        m_nWidth = m_nHeight = m_nBitsPerPixel = 0;
        m_dwDelay = 0;
        return;
    }
    const GifFrameRecord& record = GifFrameRecords(m_pBlock)[m_nCurFrame - 1];
    m_nWidth = static_cast<int>(record.nWidth);
    m_nHeight = static_cast<int>(record.nHeight);
    m_nBitsPerPixel = record.nBitsPerPixel;
    m_dwDelay = GifFrameTable(m_pBlock)[m_nCurFrame - 1].nDelayMs;
}

int CGifAnimation::GetFrameInfo(int nFrame, GifFrameInfo* pInfo) const
{
    if (!m_pBlock)
        return GIF_ERROR_NOT_LOADED;
    if (nFrame < 1 || nFrame > m_nFrameCount || !pInfo)
        return GIF_ERROR_BAD_FRAME;
    const GifFrameRecord& record = GifFrameRecords(m_pBlock)[nFrame - 1];
    pInfo->dwDelayMs = GifFrameTable(m_pBlock)[nFrame - 1].nDelayMs;
    pInfo->nControlFlags = static_cast<BYTE>(record.control.nPacked);
    pInfo->nTransparentIndex = static_cast<BYTE>(record.control.nTransparentIndex);
    pInfo->bHasControl = record.control.bPresent;
    pInfo->crTransparent = record.control.crTransparent;
    pInfo->nLeft = record.nLeft;
    pInfo->nTop = record.nTop;
    return 0;
}

int CGifAnimation::Draw(HDC hdc, int x, int y, int w, int h, int xSrc, int ySrc, int wSrc, int hSrc) const
{
    if (!m_pBlock || m_nCurFrame < 1 || m_nCurFrame > m_nFrameCount)
        return 0;
    struct
    {
        BITMAPINFOHEADER header;
        RGBQUAD colors[256];
    } info = {};
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = m_nWidth;
    info.header.biHeight = m_nHeight;
    info.header.biPlanes = 1;
    info.header.biBitCount = 8;
    info.header.biCompression = BI_RGB;
    info.header.biSizeImage = static_cast<DWORD>(GifRowBytes(m_nWidth) * m_nHeight);
    // Without a colour table the zeroed entries stay, so the frame is drawn black.
    if (const RGBQUAD* pTable = GifFrameColorTable(m_pBlock, m_nCurFrame))
        std::memcpy(info.colors, pTable, sizeof(info.colors));
    // The positive biHeight declares a bottom-up DIB, which matches the block's row order.
    return StretchDIBits(hdc, x, y, w, h, xSrc, ySrc, wSrc, hSrc, GifFramePixels(m_pBlock, m_nCurFrame),
                         reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, SRCCOPY);
}
