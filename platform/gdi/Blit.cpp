// Blits, pattern fills, gradients and single pixels.
#include <algorithm>
#include <cstring>

#include "BlitEngine.h"

using namespace jxgdi;

namespace {

// Describes the area to read for RunBlit. src borrows the surface pointer held by holder, so
// callers declare the two side by side and keep both until the blit has returned. Width and height
// are passed on with their signs, because RunBlit works out mirroring from them.
bool MakeSource(HDC hdc, int xs, int ys, int ws, int hs, CTarget* holder, CBlitSource* src)
{
    auto dc = LookupDC(hdc);
    if (!dc || !MakeTarget(*dc, holder))
        return false;
    src->m_pSurf = holder->m_pSurf;
    // The range check comes before the DC offset is added, so the sums below start from accepted
    // coordinates.
    if (!CoordOk(xs) || !CoordOk(ys))
        return false;
    src->m_nX = xs + holder->m_ptOffset.x;
    src->m_nY = ys + holder->m_ptOffset.y;
    src->m_nW = ws;
    src->m_nH = hs;
    src->m_bScreen = holder->m_bScreen;
    // Background colour of the source DC, not of the destination. RunBlit needs it when a colour
    // source goes to a monochrome bitmap: pixels of this colour become white, the others black.
    src->m_nBkPixel = FromColorRef(dc->m_state.m_crBk);
    return true;
}

// A DC without a brush, or with a BS_NULL brush, yields 0, so an operation that uses the pattern
// then computes with zero bits instead of failing.
uint32_t BrushPixel(HDC hdc)
{
    auto dc = LookupDC(hdc);
    if (!dc || !dc->m_state.m_brush || dc->m_state.m_brush->m_nStyle == BS_NULL)
        return 0;
    return FromColorRef(dc->m_state.m_brush->m_cr);
}

// The stretch mode is read from the destination DC. RunBlit looks at the result only when the blit
// really stretches or mirrors.
bool SmoothMode(HDC hdc)
{
    auto dc = LookupDC(hdc);
    return dc && (dc->m_state.m_nStretchMode == HALFTONE || dc->m_state.m_nStretchMode == BILINEAR);
}

// Common path of BitBlt, StretchBlt and PatBlt. The operation code sits in bits 16 to 23 of rop:
// SRCCOPY is 0x00CC0020, which gives 0xCC.
BOOL RopBlit(HDC dest, int x, int y, int w, int h, HDC src, int xs, int ys, int ws, int hs, DWORD rop)
{
    CBlitParams p;
    p.m_nRop = uint8_t(rop >> 16);
    p.m_nPattern = BrushPixel(dest);
    p.m_bSmooth = SmoothMode(dest);
    // Operations that ignore the source never look at src, so a null source DC is fine for them,
    // and PatBlt depends on that.
    if (!RopUsesSource(p.m_nRop))
        return RunBlit(dest, x, y, w, h, nullptr, p) ? TRUE : FALSE;
    CTarget holder;
    CBlitSource s;
    if (!MakeSource(src, xs, ys, ws, hs, &holder, &s))
        return FALSE;
    return RunBlit(dest, x, y, w, h, &s, p) ? TRUE : FALSE;
}

// A surface over caller-owned DIB bits (no copy); false for a header this layer does not draw.
bool DibSurface(const BITMAPINFO* info, const void* bits, CSurface* s)
{
    if (!info || !bits)
        return false;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    int bpp = h.biBitCount;
    // Zero height has no rows, and INT32_MIN has no positive counterpart, so it must be refused
    // before std::abs sees it. The 16384 limit also keeps the size arithmetic below small.
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN ||
        h.biWidth > 16384 || std::abs(h.biHeight) > 16384)
        return false;
    if ((bpp != 1 && bpp != 8 && bpp != 24 && bpp != 32) ||
        (h.biCompression != BI_RGB && !(h.biCompression == BI_BITFIELDS && bpp == 32)))
        return false;
    int height = std::abs(h.biHeight);
    // DIB rows are padded to a multiple of four bytes. A 24-bit image 3 pixels wide has 72 bits
    // per row: (72 + 31) / 32 is 3, times 4 gives 12 bytes.
    ptrdiff_t rowBytes = ptrdiff_t((size_t(h.biWidth) * size_t(bpp) + 31) / 32 * 4);
    uint8_t* base = static_cast<uint8_t*>(const_cast<void*>(bits));
    s->m_nWidth = h.biWidth;
    s->m_nHeight = height;
    s->m_nBpp = bpp;
    // A negative height means the top row comes first in memory. Otherwise the bottom row comes
    // first, so row 0 is set to the last stored row and the stride runs backwards; callers can
    // then count rows from the top in both cases.
    if (h.biHeight < 0) {
        s->m_pRow0 = base;
        s->m_nStride = rowBytes;
    } else {
        s->m_pRow0 = base + rowBytes * (height - 1);
        s->m_nStride = -rowBytes;
    }
    if (bpp <= 8) {
        // The colour table follows the header, whose real length is biSize and may exceed
        // sizeof(BITMAPINFOHEADER).
        const RGBQUAD* colors =
            reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const uint8_t*>(info) + h.biSize);
        size_t full = size_t(1) << bpp;
        // biClrUsed of 0 means a full table, and larger values are cut to what the bit depth can
        // index. The palette still gets all entries, so an index past a short table finds black
        // instead of running off the end.
        size_t n = h.biClrUsed ? std::min<size_t>(h.biClrUsed, full) : full;
        s->m_palette.assign(full, 0);
        for (size_t i = 0; i < n; ++i)
            s->m_palette[i] =
                uint32_t(colors[i].rgbRed) << 16 | uint32_t(colors[i].rgbGreen) << 8 | colors[i].rgbBlue;
    }
    return true;
}

} // namespace

BOOL WINAPI BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, DWORD rop)
{
    return RopBlit(dest, x, y, width, height, src, xSrc, ySrc, width, height, rop);
}

// Negative sizes are allowed on either side. RunBlit mirrors the image when exactly one of the two
// lengths on an axis is negative.
BOOL WINAPI StretchBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc,
                       int widthSrc, int heightSrc, DWORD rop)
{
    return RopBlit(dest, x, y, width, height, src, xSrc, ySrc, widthSrc, heightSrc, rop);
}

// There is no source DC here, so codes that need one are refused before RopBlit is entered.
BOOL WINAPI PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop)
{
    uint8_t code = uint8_t(rop >> 16);
    if (RopUsesSource(code))
        return FALSE;
    return RopBlit(hdc, x, y, width, height, nullptr, 0, 0, 0, 0, rop);
}

// Chooses between two operations for each pixel by a 1-bit mask. With rop4 0xAACC0020, pixels
// under a set mask bit get 0xCC (copy the source) and the others get 0xAA (keep the destination).
// Without a mask it is a BitBlt using the low 24 bits.
BOOL WINAPI MaskBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, HBITMAP mask,
                    int xMask, int yMask, DWORD rop4)
{
    if (!mask)
        return BitBlt(dest, x, y, width, height, src, xSrc, ySrc, rop4 & 0xFFFFFF);
    auto m = Lookup<CGdiBitmap>(mask);
    if (!m || m->m_surface.m_nBpp != 1)
        return FALSE;
    CBlitParams p;
    p.m_op = BlitOp::Mask;
    p.m_nRop = uint8_t(rop4 >> 16);
    p.m_nBackRop = uint8_t(rop4 >> 24);
    p.m_nPattern = BrushPixel(dest);
    // This points into the bitmap object, so m has to stay in scope until RunBlit returns.
    p.m_pMask = &m->m_surface;
    p.m_nMaskX = xMask;
    p.m_nMaskY = yMask;
    CTarget holder;
    CBlitSource s;
    bool needSource = RopUsesSource(p.m_nRop) || RopUsesSource(p.m_nBackRop);
    if (needSource && !MakeSource(src, xSrc, ySrc, width, height, &holder, &s))
        return FALSE;
    return RunBlit(dest, x, y, width, height, needSource ? &s : nullptr, p) ? TRUE : FALSE;
}

BOOL WINAPI AlphaBlend(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc,
                       int widthSrc, int heightSrc, BLENDFUNCTION blend)
{
    // Unlike StretchBlt, negative sizes are refused here, so an alpha blend never mirrors.
    if (blend.BlendOp != AC_SRC_OVER || width < 0 || height < 0 || widthSrc < 0 || heightSrc < 0 ||
        xSrc < 0 || ySrc < 0)
        return FALSE;
    CTarget holder;
    CBlitSource s;
    if (!MakeSource(src, xSrc, ySrc, widthSrc, heightSrc, &holder, &s))
        return FALSE;
    // The source rectangle must lie inside the source surface.
    if (s.m_nX < 0 || s.m_nY < 0 || int64_t(s.m_nX) + widthSrc > s.m_pSurf->m_nWidth ||
        int64_t(s.m_nY) + heightSrc > s.m_pSurf->m_nHeight)
        return FALSE;
    CBlitParams p;
    p.m_op = BlitOp::Alpha;
    p.m_blend = blend;
    p.m_bSmooth = SmoothMode(dest);
    return RunBlit(dest, x, y, width, height, &s, p) ? TRUE : FALSE;
}

BOOL WINAPI TransparentBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc,
                           int widthSrc, int heightSrc, UINT colorKey)
{
    CTarget holder;
    CBlitSource s;
    if (!MakeSource(src, xSrc, ySrc, widthSrc, heightSrc, &holder, &s))
        return FALSE;
    CBlitParams p;
    p.m_op = BlitOp::ColorKey;
    // The key is converted to the surface pixel layout and loses its top byte, because RunBlit
    // compares just the low 24 bits of each source pixel.
    p.m_nKey = FromColorRef(colorKey) & 0xFFFFFF;
    return RunBlit(dest, x, y, width, height, &s, p) ? TRUE : FALSE;
}

// Wraps the caller's bits in a temporary surface and blits from it; nothing is copied up front.
// The result is the number of source rows, or 0 on failure.
int WINAPI StretchDIBits(HDC hdc, int x, int y, int width, int height, int xSrc, int ySrc, int widthSrc,
                         int heightSrc, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop)
{
    CSurface surf;
    if (usage != DIB_RGB_COLORS || !DibSurface(info, bits, &surf) || !LookupDC(hdc))
        return 0;
    CBlitParams p;
    p.m_nRop = uint8_t(rop >> 16);
    p.m_nPattern = BrushPixel(hdc);
    p.m_bSmooth = SmoothMode(hdc);
    CBlitSource s;
    s.m_pSurf = &surf;
    s.m_nX = xSrc;
    // Rows of a bottom-up DIB are counted from its bottom edge.
    s.m_nY = info->bmiHeader.biHeight > 0 ? surf.m_nHeight - ySrc - heightSrc : ySrc;
    s.m_nW = widthSrc;
    s.m_nH = heightSrc;
    if (!RunBlit(hdc, x, y, width, height, RopUsesSource(p.m_nRop) ? &s : nullptr, p))
        return 0;
    return std::abs(heightSrc);
}

// Takes only whole images: the first scan must be 0 and every row must be present, so an image
// sent in bands gets 0. Source and destination sizes are equal, hence no stretching, and success
// reports scanLines, not the height drawn.
int WINAPI SetDIBitsToDevice(HDC hdc, int x, int y, DWORD width, DWORD height, int xSrc, int ySrc,
                             UINT startScan, UINT scanLines, const void* bits, const BITMAPINFO* info,
                             UINT usage)
{
    if (!info || startScan != 0 || scanLines < UINT(std::abs(info->bmiHeader.biHeight)))
        return 0;
    return StretchDIBits(hdc, x, y, int(width), int(height), xSrc, ySrc, int(width), int(height), bits, info,
                         usage, SRCCOPY)
               ? int(scanLines)
               : 0;
}

// The point is moved to surface coordinates and must lie in one of the clip rectangles, whose
// right and bottom edges are exclusive. Outside them the result is CLR_INVALID.
COLORREF WINAPI GetPixel(HDC hdc, int x, int y)
{
    auto dc = LookupDC(hdc);
    CTarget t;
    if (!dc || !CoordOk(x) || !CoordOk(y) || !MakeTarget(*dc, &t))
        return CLR_INVALID;
    int sx = x + t.m_ptOffset.x, sy = y + t.m_ptOffset.y;
    for (const RECT& c : t.m_clip)
        if (sx >= c.left && sx < c.right && sy >= c.top && sy < c.bottom) {
            // The guard is taken before the pixel is read and is released when the function
            // returns.
            CScreenGuard guard(t.m_bScreen);
            return ToColorRef(ReadSurfacePixel(*t.m_pSurf, sx, sy));
        }
    return CLR_INVALID;
}

COLORREF WINAPI SetPixel(HDC hdc, int x, int y, COLORREF color)
{
    auto dc = LookupDC(hdc);
    CTarget t;
    if (!dc || !CoordOk(x) || !CoordOk(y) || !MakeTarget(*dc, &t))
        return CLR_INVALID;
    int sx = x + t.m_ptOffset.x, sy = y + t.m_ptOffset.y;
    for (const RECT& c : t.m_clip)
        if (sx >= c.left && sx < c.right && sy >= c.top && sy < c.bottom) {
            CScreenGuard guard(t.m_bScreen);
            uint32_t px = FromColorRef(color);
            t.WriteSpan(sx, sy, 1, &px);
            guard.Damage(RECT{sx, sy, sx + 1, sy + 1});
            // The pixel is read back so that the caller learns the colour the surface really
            // holds, which can differ from the requested one on a surface with fewer colours.
            return ToColorRef(ReadSurfacePixel(*t.m_pSurf, sx, sy));
        }
    return CLR_INVALID;
}

int WINAPI FillRect(HDC hdc, const RECT* rc, HBRUSH brush)
{
    auto dc = LookupDC(hdc);
    auto b = Lookup<CGdiBrush>(brush);
    if (!dc || !rc || !b)
        return 0;
    // A null brush paints nothing yet counts as success, as does a DC for which no target can be
    // made.
    if (b->m_nStyle == BS_NULL)
        return 1;
    CTarget t;
    if (!MakeTarget(*dc, &t))
        return 1;
    CScreenGuard guard(t.m_bScreen);
    FillSolid(t, t.ToSurface(*rc), FromColorRef(b->m_cr), guard);
    return 1;
}

int WINAPI FrameRect(HDC hdc, const RECT* rc, HBRUSH brush)
{
    if (!rc || RectEmpty(*rc))
        return rc ? 1 : 0;
    if (!CoordOk(rc->left) || !CoordOk(rc->top) || !CoordOk(rc->right) || !CoordOk(rc->bottom))
        return 0;
    // Four strips one pixel thick, drawn inside the rectangle. For 10,20,30,40 they are rows 20
    // and 39 and columns 10 and 29. The corners are covered twice, which is harmless with a solid
    // colour.
    RECT edges[4] = {{rc->left, rc->top, rc->right, rc->top + 1},
                     {rc->left, rc->bottom - 1, rc->right, rc->bottom},
                     {rc->left, rc->top, rc->left + 1, rc->bottom},
                     {rc->right - 1, rc->top, rc->right, rc->bottom}};
    for (const RECT& e : edges)
        if (!FillRect(hdc, &e, brush))
            return 0;
    return 1;
}

BOOL WINAPI InvertRect(HDC hdc, const RECT* rc)
{
    if (!rc || !CoordOk(rc->left) || !CoordOk(rc->top) || !CoordOk(rc->right) || !CoordOk(rc->bottom))
        return FALSE;
    // Ordered edges matter because a negative width means something else to RunBlit: from x 10 a
    // width of -4 covers 7 to 10, while the rectangle between 10 and 6 covers 6 to 9.
    RECT r = Normalized(*rc);
    return PatBlt(hdc, r.left, r.top, r.right - r.left, r.bottom - r.top, DSTINVERT);
}

BOOL WINAPI GradientFill(HDC hdc, TRIVERTEX* vertices, ULONG numVertices, void* mesh, ULONG numMesh,
                         ULONG mode)
{
    auto dc = LookupDC(hdc);
    if (!dc || !vertices || !mesh || (mode != GRADIENT_FILL_RECT_H && mode != GRADIENT_FILL_RECT_V))
        return FALSE;
    CTarget t;
    if (!MakeTarget(*dc, &t))
        return TRUE;
    CScreenGuard guard(t.m_bScreen);
    const GRADIENT_RECT* rects = static_cast<const GRADIENT_RECT*>(mesh);
    for (ULONG m = 0; m < numMesh; ++m) {
        // Indices are checked as each mesh entry is reached, so rectangles ahead of a bad one have
        // been drawn by the time FALSE is returned.
        if (rects[m].UpperLeft >= numVertices || rects[m].LowerRight >= numVertices)
            return FALSE;
        TRIVERTEX a = vertices[rects[m].UpperLeft], b = vertices[rects[m].LowerRight];
        bool horizontal = mode == GRADIENT_FILL_RECT_H;
        // Makes a the vertex with the smaller coordinate along the gradient, so colours run from a
        // to b. The other axis plays no part in the colour and is put in order by Normalized.
        if (horizontal ? a.x > b.x : a.y > b.y)
            std::swap(a, b);
        RECT rc = t.ToSurface(Normalized(RECT{a.x, a.y, b.x, b.y}));
        int64_t n = horizontal ? int64_t(rc.right) - rc.left : int64_t(rc.bottom) - rc.top;
        if (n <= 0 || RectEmpty(rc))
            continue;
        // Linear step between two 16-bit channels, reduced to 8 bits. From 0 to 0xFF00 over n =
        // 256, step 128 gives 32640 >> 8 = 127. The last pixel is step n - 1, so the end colour is
        // approached but not reached.
        auto channel = [n](COLOR16 c0, COLOR16 c1, int64_t i) {
            return uint32_t((int64_t(c0) + (int64_t(c1) - int64_t(c0)) * i / n) >> 8) & 0xFF;
        };
        auto colour = [&](int64_t i) {
            return channel(a.Alpha, b.Alpha, i) << 24 | channel(a.Red, b.Red, i) << 16 |
                   channel(a.Green, b.Green, i) << 8 | channel(a.Blue, b.Blue, i);
        };
        std::vector<uint32_t> line;
        for (const RECT& c : t.m_clip) {
            RECT r = Intersect(c, rc);
            if (RectEmpty(r))
                continue;
            int w = r.right - r.left;
            line.resize(size_t(w));
            // Horizontally all rows are alike, so the line is computed once for each clip
            // rectangle. Steps count from rc.left, not from the clipped edge, which keeps the
            // gradient continuous across clip rectangles.
            if (horizontal)
                for (int xx = r.left; xx < r.right; ++xx)
                    line[size_t(xx - r.left)] = colour(xx - rc.left);
            for (int yy = r.top; yy < r.bottom; ++yy) {
                if (!horizontal)
                    std::fill(line.begin(), line.end(), colour(yy - rc.top));
                t.WriteSpan(r.left, yy, w, line.data());
            }
            guard.Damage(r);
        }
    }
    return TRUE;
}
