// The one engine behind every blit: maps destination pixels to (possibly stretched) source pixels,
// walks the clip rectangles and applies a raster operation, a mask, alpha blending or a colour key.
#pragma once

#include "DrawTarget.h"

namespace jxgdi {

struct CBlitSource
{
    const CSurface* m_pSurf = nullptr;
    // Source rectangle in surface coordinates; a negative size mirrors.
    int m_nX = 0, m_nY = 0, m_nW = 0, m_nH = 0;
    bool m_bScreen = false;
    uint32_t m_nBkPixel =
        0xFFFFFF; // the source DC's background: colour pixels equal to it become white in mono
};

enum class BlitOp
{
    Rop,
    Mask,
    Alpha,
    ColorKey
};

struct CBlitParams
{
    BlitOp m_op = BlitOp::Rop;
    uint8_t m_nRop = 0xCC;     // ternary code (bits 16-23 of a ROP)
    uint8_t m_nBackRop = 0xCC; // MaskBlt: where the mask bit is 0
    uint32_t m_nPattern = 0;   // brush pixel
    const CSurface* m_pMask = nullptr;
    int m_nMaskX = 0, m_nMaskY = 0; // mask pixel of the destination rectangle's top-left
    BLENDFUNCTION m_blend{};
    uint32_t m_nKey = 0; // colour key pixel (0x00RRGGBB)
    bool m_bSmooth = false;
};

// Draws into dc at the logical rectangle (x, y, w, h; a negative size mirrors). src may be null for
// operations without a source. Returns false for a DC that does not exist.
bool RunBlit(HDC dest, int x, int y, int w, int h, const CBlitSource* src, const CBlitParams& params);

inline bool RopUsesSource(uint8_t code)
{
    return ((code >> 2) ^ code) & 0x33;
}
inline bool RopUsesPattern(uint8_t code)
{
    return ((code >> 4) ^ code) & 0x0F;
}

// Straight-alpha blend of one pixel: s over d with weight a (0..255), on all four channels.
inline uint32_t BlendPixel(uint32_t s, uint32_t d, uint32_t a)
{
    uint32_t ia = 255 - a;
    uint32_t rb = (s & 0xFF00FF) * a + (d & 0xFF00FF) * ia + 0x800080;
    rb = ((rb + ((rb >> 8) & 0xFF00FF)) >> 8) & 0xFF00FF;
    uint32_t ag = ((s >> 8) & 0xFF00FF) * a + ((d >> 8) & 0xFF00FF) * ia + 0x800080;
    ag = (ag + ((ag >> 8) & 0xFF00FF)) & 0xFF00FF00;
    return rb | ag;
}

// fg over the n pixels of d, each weighted by its coverage byte (0 leaves it, 255 replaces it), with
// BlendPixel's rounding.
void CoverageSpan(uint32_t fg, const uint8_t* cov, uint32_t* d, int n);

} // namespace jxgdi
