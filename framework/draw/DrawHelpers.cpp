/*
 * Paints gradients, outlined shapes and lines, and fits small pictures to larger rectangles by
 * keeping their edges and repeating or stretching the middle. Picture calls are broken into slices
 * along one axis and those into pieces, for which DrawPiece picks the blit. Fills with cut corners
 * are painted into a memory bitmap first and reach the target through a monochrome mask, which
 * comes from a process-wide cache keyed by radius and guarded by a mutex. Pens, brushes and
 * bitmaps made here are selected out of their DC before they are deleted, an order new code must
 * keep.
 */
#include "draw/DrawHelpers.h"

#include "draw/DcScope.h"

#include <algorithm>
#include <functional>
#include <map>
#include <mutex>

namespace {

const DWORD kMaskCopyRop = 0xAACC0020; // source where the mask is white, destination where it is black

COLOR16 Channel(BYTE b)
{
    // GradientFill takes 16-bit channels with the 8-bit value in the high byte, so 0xFF becomes
    // 0xFF00.
    return static_cast<COLOR16>(b << 8);
}

// One piece of a picture: a plain or stretched copy, or a per-pixel alpha blend.
void DrawPiece(HDC hdcDest, int x, int y, int w, int h, HDC hdcSrc, int xSrc, int ySrc, int wSrc, int hSrc,
               BOOL bAlpha)
{
    // Empty pieces are normal here: a cap of 0 gives one, and the nine-grid's side columns rely on
    // it.
    if (w <= 0 || h <= 0 || wSrc <= 0 || hSrc <= 0)
        return;
    if (bAlpha) {
        // The constant alpha of 255 leaves the blend to the pixels' own alpha. AC_SRC_ALPHA
        // expects a 32-bit source whose colours are already multiplied by that alpha. AlphaBlend
        // scales by itself, so this branch needs no size check.
        BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
        AlphaBlend(hdcDest, x, y, w, h, hdcSrc, xSrc, ySrc, wSrc, hSrc, blend);
    } else if (w == wSrc && h == hSrc) {
        BitBlt(hdcDest, x, y, w, h, hdcSrc, xSrc, ySrc, SRCCOPY);
    } else {
        StretchBlt(hdcDest, x, y, w, h, hdcSrc, xSrc, ySrc, wSrc, hSrc, SRCCOPY);
    }
}

// Rectangles along the strip's axis: "pos" runs along the strip, "cross" across it.
struct Span
{
    int nPos;
    int nLength;
    int nCross;
    int nThickness;
};

// Maps strip coordinates back to x and y, so the slicing code is written once for both directions.
// For a vertical strip the position becomes y and the length becomes the height.
void DrawSpan(HDC hdcDest, const Span& dst, HDC hdcSrc, const Span& src, bool bVertical, BOOL bAlpha)
{
    if (bVertical)
        DrawPiece(hdcDest, dst.nCross, dst.nPos, dst.nThickness, dst.nLength, hdcSrc, src.nCross, src.nPos,
                  src.nThickness, src.nLength, bAlpha);
    else
        DrawPiece(hdcDest, dst.nPos, dst.nCross, dst.nLength, dst.nThickness, hdcSrc, src.nPos, src.nCross,
                  src.nLength, src.nThickness, bAlpha);
}

// Draws start cap, middle and end cap along one axis. With a 30-pixel source, caps of 10 and a
// 95-pixel destination, the middles are 10 and 75 pixels: tiling takes seven whole copies and one
// of 5 pixels, stretching takes one blit.
int DrawImage3Slice(HDC hdcDest, const RECT* prcDest, HDC hdcSrc, const RECT* prcSrc, int nMode,
                    int nCapStart, int nCapEnd, BOOL bAlpha, bool bVertical)
{
    if (!prcDest || !prcSrc || nCapStart < 0 || nCapEnd < 0)
        return 1;
    int nDestStart = bVertical ? prcDest->top : prcDest->left;
    int nDestLength = bVertical ? prcDest->bottom - prcDest->top : prcDest->right - prcDest->left;
    int nSrcStart = bVertical ? prcSrc->top : prcSrc->left;
    int nSrcLength = bVertical ? prcSrc->bottom - prcSrc->top : prcSrc->right - prcSrc->left;
    // Across the strip nothing is scaled: the smaller of the two thicknesses is drawn, from the
    // top or left edge, and the rest of a thicker destination is left as it was.
    int nThickness = std::min(bVertical ? prcDest->right - prcDest->left : prcDest->bottom - prcDest->top,
                              bVertical ? prcSrc->right - prcSrc->left : prcSrc->bottom - prcSrc->top);
    int nDestCross = bVertical ? prcDest->left : prcDest->top;
    int nSrcCross = bVertical ? prcSrc->left : prcSrc->top;
    // A destination exactly as long as its two caps passes, and then only the caps are drawn.
    if (nDestLength < nCapStart + nCapEnd || nSrcLength < nCapStart + nCapEnd || nThickness <= 0)
        return 1;
    int nSrcMiddle = nSrcLength - nCapStart - nCapEnd;
    int nDestMiddle = nDestLength - nCapStart - nCapEnd;
    // A source middle of 0 would also keep the tiling loop below from ever advancing.
    if (nDestMiddle > 0 && nSrcMiddle <= 0)
        return 1;

    auto piece = [&](int nDestPos, int nDestLen, int nSrcPos, int nSrcLen) {
        DrawSpan(hdcDest, {nDestPos, nDestLen, nDestCross, nThickness}, hdcSrc,
                 {nSrcPos, nSrcLen, nSrcCross, nThickness}, bVertical, bAlpha);
    };
    piece(nDestStart, nCapStart, nSrcStart, nCapStart);
    if (nDestMiddle > 0) {
        if (nMode == SLICE_MODE_STRETCH) {
            piece(nDestStart + nCapStart, nDestMiddle, nSrcStart + nCapStart, nSrcMiddle);
        } else {
            for (int nDone = 0; nDone < nDestMiddle; nDone += nSrcMiddle) {
                // The last tile is cut to what is left rather than squeezed, so the pattern keeps
                // its scale.
                int nLen = std::min(nSrcMiddle, nDestMiddle - nDone);
                piece(nDestStart + nCapStart + nDone, nLen, nSrcStart + nCapStart, nLen);
            }
        }
    }
    piece(nDestStart + nDestLength - nCapEnd, nCapEnd, nSrcStart + nSrcLength - nCapEnd, nCapEnd);
    return 1;
}

// Guards MaskCache. Both objects are allocated once and not destroyed, so they stay usable while
// other statics are torn down at exit.
std::mutex& MaskLock()
{
    static std::mutex* s_pLock = new std::mutex;
    return *s_pLock;
}

std::map<int, HBITMAP>& MaskCache()
{
    static auto* s_pCache = new std::map<int, HBITMAP>;
    return *s_pCache;
}

// Which corners of a rounded fill are cut.
enum RoundCorners
{
    // Bits, tested one by one when the corners are copied; ROUND_ALL also changes how far the
    // radius is limited.
    ROUND_TOP = 1,
    ROUND_BOTTOM = 2,
    ROUND_ALL = ROUND_TOP | ROUND_BOTTOM,
};

// Paints into a memory bitmap of the rectangle's size, then copies it to hdc with the chosen corners
// masked and the rest copied as it is.
void FillRoundShape(HDC hdc, const RECT* prc, int nRadius, int nCorners,
                    const std::function<void(HDC, const RECT*)>& paint)
{
    if (!prc)
        return;
    int w = prc->right - prc->left;
    int h = prc->bottom - prc->top;
    if (w <= 0 || h <= 0)
        return;
    // Corners larger than the rectangle would overlap; they are cut down to fit.
    int r = std::min(nRadius, w / 2);
    // With both ends cut, two corners share the height; with one end cut, a corner may take all of
    // it. A 20 x 10 rectangle with radius 8 gets 5 for all corners, but keeps 8 for the top alone.
    r = std::min(r, nCorners == ROUND_ALL ? h / 2 : h);
    HBITMAP hMask = r > 0 ? GetCircleMask(r) : nullptr;
    // Without a mask the fill still happens, with square corners: both corner bands become 0 high
    // and the plain copy below covers the whole rectangle.
    if (!hMask)
        r = 0;

    HDC hdcMem = CreateCompatibleDC(hdc);
    // Made compatible with hdc, not hdcMem: a new memory DC holds a monochrome bitmap, and a
    // bitmap made to match it would lose the colours.
    HBITMAP hbm = hdcMem ? CreateCompatibleBitmap(hdc, w, h) : nullptr;
    if (!hbm) {
        if (hdcMem)
            DeleteDC(hdcMem);
        return;
    }
    HGDIOBJ hOld = SelectObject(hdcMem, hbm);
    RECT rcMem = {0, 0, w, h};
    // The painter sees a rectangle that starts at 0,0, wherever the target lies.
    paint(hdcMem, &rcMem);

    int x = prc->left;
    int y = prc->top;
    int nTop = (nCorners & ROUND_TOP) ? r : 0;
    int nBottom = (nCorners & ROUND_BOTTOM) ? r : 0;
    if (nTop > 0) {
        // The mask is 2r x 2r and each of its r x r quarters serves one corner: this one from 0,0,
        // the top right from r,0, the bottom ones from 0,r and r,r. Where the mask is black, the
        // pixels already in hdc stay.
        MaskBlt(hdc, x, y, r, r, hdcMem, 0, 0, hMask, 0, 0, kMaskCopyRop);
        MaskBlt(hdc, x + w - r, y, r, r, hdcMem, w - r, 0, hMask, r, 0, kMaskCopyRop);
        BitBlt(hdc, x + r, y, w - 2 * r, r, hdcMem, r, 0, SRCCOPY);
    }
    // Everything between the corner bands, at full width; a side that isn't cut has a band of 0
    // and is covered here.
    BitBlt(hdc, x, y + nTop, w, h - nTop - nBottom, hdcMem, 0, nTop, SRCCOPY);
    if (nBottom > 0) {
        MaskBlt(hdc, x, y + h - r, r, r, hdcMem, 0, h - r, hMask, 0, r, kMaskCopyRop);
        MaskBlt(hdc, x + w - r, y + h - r, r, r, hdcMem, w - r, h - r, hMask, r, r, kMaskCopyRop);
        BitBlt(hdc, x + r, y + h - r, w - 2 * r, r, hdcMem, r, h - r, SRCCOPY);
    }
    // A bitmap can't be deleted while a DC has it selected, so the old one goes back first.
    SelectObject(hdcMem, hOld);
    DeleteObject(hbm);
    DeleteDC(hdcMem);
}

// The gradient runs over the full height before the corners are cut, so cutting doesn't shift its
// colours.
void FillRoundGradientCorners(HDC hdc, const RECT* prc, int nRadius, COLORREF crFrom, COLORREF crTo,
                              int nCorners)
{
    FillRoundShape(hdc, prc, nRadius, nCorners, [&](HDC hdcMem, const RECT* prcMem) {
        GradientFillRect(hdcMem, prcMem, crFrom, crTo, GRADIENT_MODE_VERTICAL);
    });
}

void FillRoundRectCorners(HDC hdc, const RECT* prc, int nRadius, COLORREF crPen, COLORREF crBrush,
                          int nCorners)
{
    // The uncut side runs past the bitmap, so its own rounded corners never show.
    FillRoundShape(hdc, prc, nRadius, nCorners, [&](HDC hdcMem, const RECT* prcMem) {
        RECT rc = *prcMem;
        // For a 20-pixel-high fill with only the top cut and radius 8, the shape is drawn 28 high.
        // Its bottom outline falls outside the bitmap too, so the uncut side shows no pen line.
        if (!(nCorners & ROUND_TOP))
            rc.top -= nRadius;
        if (!(nCorners & ROUND_BOTTOM))
            rc.bottom += nRadius;
        FillRoundRect(hdcMem, &rc, nRadius, crPen, crBrush);
    });
}

} // namespace

void GradientFillRect(HDC hdc, const RECT* prc, COLORREF crFrom, COLORREF crTo, int nMode)
{
    if (!prc)
        return;
    TRIVERTEX vertices[2] = {
        {prc->left, prc->top, Channel(GetRValue(crFrom)), Channel(GetGValue(crFrom)),
         Channel(GetBValue(crFrom)), 0},
        {prc->right, prc->bottom, Channel(GetRValue(crTo)), Channel(GetGValue(crTo)),
         Channel(GetBValue(crTo)), 0},
    };
    // Indexes into vertices: one rectangle spanned by its top-left and bottom-right corners.
    GRADIENT_RECT mesh = {0, 1};
    GradientFill(hdc, vertices, 2, &mesh, 1,
                 nMode == GRADIENT_MODE_VERTICAL ? GRADIENT_FILL_RECT_V : GRADIENT_FILL_RECT_H);
}

void FillRoundRect(HDC hdc, const RECT* prc, int nRadius, COLORREF crPen, COLORREF crBrush)
{
    if (!prc)
        return;
    HPEN hPen = CreatePen(PS_SOLID, 1, crPen);
    HBRUSH hBrush = CreateSolidBrush(crBrush);
    {
        CSelectScope pen(hdc, hPen);
        CSelectScope brush(hdc, hBrush);
        RoundRect(hdc, prc->left, prc->top, prc->right, prc->bottom, nRadius, nRadius);
    }
    DeleteObject(hBrush);
    DeleteObject(hPen);
}

// The result is 1 in every case, a NULL rectangle included, so it says nothing about success.
int FillRectangle(HDC hdc, const RECT* prc, COLORREF crPen, COLORREF crBrush)
{
    if (!prc)
        return 1;
    HPEN hPen = CreatePen(PS_SOLID, 1, crPen);
    HBRUSH hBrush = CreateSolidBrush(crBrush);
    {
        CSelectScope pen(hdc, hPen);
        CSelectScope brush(hdc, hBrush);
        Rectangle(hdc, prc->left, prc->top, prc->right, prc->bottom);
    }
    DeleteObject(hBrush);
    DeleteObject(hPen);
    return 1;
}

void DrawLine(HDC hdc, int x1, int y1, int x2, int y2, COLORREF cr)
{
    HPEN hPen = CreatePen(PS_SOLID, 1, cr);
    {
        CSelectScope pen(hdc, hPen);
        MoveToEx(hdc, x1, y1, nullptr);
        // LineTo leaves out the end point: a line from 0,0 to 10,0 colours x 0 to 9. The DC's
        // current position stays moved.
        LineTo(hdc, x2, y2);
    }
    DeleteObject(hPen);
}

// Both pointers must be valid. A 44 x 44 box in a 1920 x 1080 area at 0,0 lands at 938,518; an
// inner rectangle larger than the outer one sticks out on both sides.
void CenterRect(const RECT* prcOuter, RECT* prcInner)
{
    int w = prcInner->right - prcInner->left;
    int h = prcInner->bottom - prcInner->top;
    prcInner->left = prcOuter->left + (prcOuter->right - prcOuter->left - w) / 2;
    prcInner->top = prcOuter->top + (prcOuter->bottom - prcOuter->top - h) / 2;
    prcInner->right = prcInner->left + w;
    prcInner->bottom = prcInner->top + h;
}

HBITMAP CreateCircleMask(int nRadius)
{
    // Beyond this a mask is larger than any screen.
    if (nRadius < 1 || nRadius > 4096)
        return nullptr;
    int nSize = 2 * nRadius;
    HBITMAP hbm = CreateBitmap(nSize, nSize, 1, 1, nullptr);
    HDC hdc = hbm ? CreateCompatibleDC(nullptr) : nullptr;
    if (!hdc) {
        if (hbm)
            DeleteObject(hbm);
        return nullptr;
    }
    HGDIOBJ hOldBitmap = SelectObject(hdc, hbm);
    // CreateBitmap was given no bits, so the contents are undefined until this clears them to
    // black.
    PatBlt(hdc, 0, 0, nSize, nSize, BLACKNESS);
    HGDIOBJ hOldPen = SelectObject(hdc, GetStockObject(WHITE_PEN));
    HGDIOBJ hOldBrush = SelectObject(hdc, GetStockObject(WHITE_BRUSH));
    // The radius is passed as the ellipse's width and height, so the curve itself spans about half
    // of it: for 8, the mask is 16 x 16 and each arc covers about 4 pixels.
    RoundRect(hdc, 0, 0, nSize, nSize, nRadius, nRadius);
    SelectObject(hdc, hOldBrush);
    SelectObject(hdc, hOldPen);
    // The mask must leave this DC before it is returned, or the caller could neither select it
    // elsewhere nor delete it.
    SelectObject(hdc, hOldBitmap);
    DeleteDC(hdc);
    return hbm;
}

// The handle stays the cache's: callers don't delete it, and it is valid until
// ClearCircleMaskCache runs. The lock is held while a mask is made, so two threads asking for one
// radius share a single bitmap.
HBITMAP GetCircleMask(int nRadius)
{
    if (nRadius <= 0)
        return nullptr;
    std::lock_guard<std::mutex> guard(MaskLock());
    auto& cache = MaskCache();
    auto it = cache.find(nRadius);
    if (it != cache.end())
        return it->second;
    HBITMAP hbm = CreateCircleMask(nRadius);
    // A failure isn't stored, so the next call tries again.
    if (hbm)
        cache.emplace(nRadius, hbm);
    return hbm;
}

// Must not run while a fill is still using a mask, since the lock isn't held after GetCircleMask
// returns. Later calls build their masks anew.
void ClearCircleMaskCache()
{
    std::lock_guard<std::mutex> guard(MaskLock());
    for (auto& entry : MaskCache())
        DeleteObject(entry.second);
    MaskCache().clear();
}

int DrawImage3SliceH(HDC hdcDest, const RECT* prcDest, HDC hdcSrc, const RECT* prcSrc, int nMode,
                     int nCapLeft, int nCapRight, BOOL bAlpha)
{
    return DrawImage3Slice(hdcDest, prcDest, hdcSrc, prcSrc, nMode, nCapLeft, nCapRight, bAlpha, false);
}

int DrawImage3SliceV(HDC hdcDest, const RECT* prcDest, HDC hdcSrc, const RECT* prcSrc, int nMode, int nCapTop,
                     int nCapBottom, BOOL bAlpha)
{
    return DrawImage3Slice(hdcDest, prcDest, hdcSrc, prcSrc, nMode, nCapTop, nCapBottom, bAlpha, true);
}

// Draws the top and bottom rows with their corners, then the side columns, then the centre. For a
// 100 x 60 destination, a 30 x 30 source and caps of 10, the rows are 10 high, the columns 40
// high, and tiling fills the 80 x 40 centre with 8 x 4 copies.
int DrawImageNineGrid(HDC hdcDest, const RECT* prcDest, HDC hdcSrc, const RECT* prcSrc, int nMode,
                      int nCapLeft, int nCapRight, int nCapTop, int nCapBottom, BOOL bAlpha)
{
    if (!prcDest || !prcSrc || nCapLeft < 0 || nCapRight < 0 || nCapTop < 0 || nCapBottom < 0)
        return 1;
    const RECT& d = *prcDest;
    const RECT& s = *prcSrc;
    if (d.right - d.left < nCapLeft + nCapRight || d.bottom - d.top < nCapTop + nCapBottom)
        return 1;
    if (s.right - s.left < nCapLeft + nCapRight || s.bottom - s.top < nCapTop + nCapBottom)
        return 1;

    RECT rcDestRow = {d.left, d.top, d.right, d.top + nCapTop};
    RECT rcSrcRow = {s.left, s.top, s.right, s.top + nCapTop};
    DrawImage3SliceH(hdcDest, &rcDestRow, hdcSrc, &rcSrcRow, nMode, nCapLeft, nCapRight, bAlpha);
    rcDestRow = {d.left, d.bottom - nCapBottom, d.right, d.bottom};
    rcSrcRow = {s.left, s.bottom - nCapBottom, s.right, s.bottom};
    DrawImage3SliceH(hdcDest, &rcDestRow, hdcSrc, &rcSrcRow, nMode, nCapLeft, nCapRight, bAlpha);

    RECT rcDestColumn = {d.left, d.top + nCapTop, d.left + nCapLeft, d.bottom - nCapBottom};
    RECT rcSrcColumn = {s.left, s.top + nCapTop, s.left + nCapLeft, s.bottom - nCapBottom};
    // The corners are already drawn by the rows, so the columns pass caps of 0 and consist of
    // middle alone.
    DrawImage3SliceV(hdcDest, &rcDestColumn, hdcSrc, &rcSrcColumn, nMode, 0, 0, bAlpha);
    rcDestColumn = {d.right - nCapRight, d.top + nCapTop, d.right, d.bottom - nCapBottom};
    rcSrcColumn = {s.right - nCapRight, s.top + nCapTop, s.right, s.bottom - nCapBottom};
    DrawImage3SliceV(hdcDest, &rcDestColumn, hdcSrc, &rcSrcColumn, nMode, 0, 0, bAlpha);

    int nDestWidth = d.right - d.left - nCapLeft - nCapRight;
    int nDestHeight = d.bottom - d.top - nCapTop - nCapBottom;
    int nSrcWidth = s.right - s.left - nCapLeft - nCapRight;
    int nSrcHeight = s.bottom - s.top - nCapTop - nCapBottom;
    // Leaves out a centre with no area; a source size of 0 would also stop the loops below from
    // advancing.
    if (nDestWidth <= 0 || nDestHeight <= 0 || nSrcWidth <= 0 || nSrcHeight <= 0)
        return 1;
    int x0 = d.left + nCapLeft;
    int y0 = d.top + nCapTop;
    int xSrc = s.left + nCapLeft;
    int ySrc = s.top + nCapTop;
    if (nMode == SLICE_MODE_STRETCH) {
        DrawPiece(hdcDest, x0, y0, nDestWidth, nDestHeight, hdcSrc, xSrc, ySrc, nSrcWidth, nSrcHeight,
                  bAlpha);
        return 1;
    }
    for (int y = 0; y < nDestHeight; y += nSrcHeight) {
        int h = std::min(nSrcHeight, nDestHeight - y);
        for (int x = 0; x < nDestWidth; x += nSrcWidth) {
            int w = std::min(nSrcWidth, nDestWidth - x);
            DrawPiece(hdcDest, x0 + x, y0 + y, w, h, hdcSrc, xSrc, ySrc, w, h, bAlpha);
        }
    }
    return 1;
}

void FillRoundGradient(HDC hdc, const RECT* prc, int nRadius, COLORREF crFrom, COLORREF crTo)
{
    FillRoundGradientCorners(hdc, prc, nRadius, crFrom, crTo, ROUND_ALL);
}

void FillRoundGradientTop(HDC hdc, const RECT* prc, int nRadius, COLORREF crFrom, COLORREF crTo)
{
    FillRoundGradientCorners(hdc, prc, nRadius, crFrom, crTo, ROUND_TOP);
}

void FillRoundGradientBottom(HDC hdc, const RECT* prc, int nRadius, COLORREF crFrom, COLORREF crTo)
{
    FillRoundGradientCorners(hdc, prc, nRadius, crFrom, crTo, ROUND_BOTTOM);
}

void FillRoundRectTop(HDC hdc, const RECT* prc, int nRadius, COLORREF crPen, COLORREF crBrush)
{
    FillRoundRectCorners(hdc, prc, nRadius, crPen, crBrush, ROUND_TOP);
}

void FillRoundRectBottom(HDC hdc, const RECT* prc, int nRadius, COLORREF crPen, COLORREF crBrush)
{
    FillRoundRectCorners(hdc, prc, nRadius, crPen, crBrush, ROUND_BOTTOM);
}
