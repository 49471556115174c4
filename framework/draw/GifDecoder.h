// The framework's GIF decoder: every frame of a GIF87a/GIF89a file composed into a full-screen 8-bit
// picture, all frames delivered in one LocalAlloc block with their colour tables and delays.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

// The block starts with this header, then frame-count GifFrameTableEntry, then frame-count
// GifFrameRecord, then the global colour table (GIF_COLOR_TABLE_BYTES, only when the file has one), then
// each frame's data at its offset: its local colour table when it has one, then screen-height rows of
// colour indices (each padded to 4 bytes), bottom row first.
struct GifFrameBlock
{
    uint32_t nTotalSize;
    uint16_t nFrameCount;
    uint16_t nFrameCount2;
    uint32_t nWidth;
    uint32_t nHeight;
    uint16_t nReserved;
    uint16_t nBitsPerPixel; // always 8
};

struct GifFrameTableEntry
{
    uint32_t nFrame; // from 1
    uint32_t nDelayMs;
};

// The graphic-control extension in force for a frame.
struct GifGraphicControl
{
    uint32_t bPresent;
    uint32_t nDisposal;
    uint32_t bUserInput;
    uint32_t bTransparent;
    uint32_t nDelay; // hundredths of a second
    uint32_t nTransparentIndex;
    uint32_t nPacked;
    uint32_t crTransparent; // 0x00BBGGRR from the colour table in force
};

struct GifFrameRecord
{
    uint32_t nWidth; // the logical screen's
    uint32_t nHeight;
    uint16_t nBitsPerPixel;
    uint16_t bLocalTable;
    uint16_t nReserved1;
    uint16_t nReserved2;
    uint32_t nDataOffset; // from the start of the block
    uint8_t nPacked;      // the image descriptor's flags
    uint8_t padding[3];
    GifGraphicControl control;
    uint16_t nLeft;
    uint16_t nTop;
};

static_assert(sizeof(GifFrameBlock) == 20 && sizeof(GifFrameTableEntry) == 8 && sizeof(GifFrameRecord) == 60,
              "the frame block's layout");

// 256 entries of 0x00RRGGBB (blue, green, red, reserved bytes, as a DIB colour table).
constexpr size_t GIF_COLOR_TABLE_BYTES = 256 * 4;

// Bytes of one row of a frame's picture.
inline size_t GifRowBytes(uint32_t nWidth)
{
    return ((static_cast<size_t>(nWidth) * 8 + 31) / 32) * 4;
}

inline GifFrameTableEntry* GifFrameTable(GifFrameBlock* pBlock)
{
    return reinterpret_cast<GifFrameTableEntry*>(pBlock + 1);
}

inline GifFrameRecord* GifFrameRecords(GifFrameBlock* pBlock)
{
    return reinterpret_cast<GifFrameRecord*>(GifFrameTable(pBlock) + pBlock->nFrameCount);
}

// The global colour table, or NULL when the file had none.
const RGBQUAD* GifGlobalColorTable(GifFrameBlock* pBlock);
// The colour table in force for the 1-based frame (its own, else the global one).
const RGBQUAD* GifFrameColorTable(GifFrameBlock* pBlock, int nFrame);
// The 1-based frame's picture, bottom row first.
const BYTE* GifFramePixels(GifFrameBlock* pBlock, int nFrame);

// The decoded file, or NULL when it is missing, malformed or too large; freed with LocalFree.
GifFrameBlock* DecodeGifFile(const WCHAR* pszPath);
GifFrameBlock* DecodeGifBuffer(const BYTE* pData, size_t cbData);
