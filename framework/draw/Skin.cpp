/*
 * Draws the skinned parts of the user interface: row backgrounds, separators, scroll thumbs and
 * frames, plus a few text and bitmap helpers. Pictures come from two resource libraries that are
 * loaded on first request; their handle and a picture number go to the image cache, and the cached
 * picture's memory DC is then sliced, tiled or centred into the target rectangle. A missing
 * library or picture ends as a NULL image, on which the drawing functions paint nothing.
 * DrawBackground is the broadest entry, turning a type number and a state into calls of the
 * others.
 */
#include "draw/Skin.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "draw/DrawHelpers.h"
#include "draw/ImageCache.h"
#include "JxSettings.h"
#include "draw/Theme.h"

namespace {

// A screen-compatible bitmap of w x h with the pixels of hdcSource at (x, y).
HBITMAP CopyFromDC(HDC hdcSource, int x, int y, int nWidth, int nHeight)
{
    if (nWidth <= 0 || nHeight <= 0)
        return nullptr;
    HDC hdcScreen = GetDC(nullptr);
    HBITMAP hbm = CreateCompatibleBitmap(hdcScreen, nWidth, nHeight);
    // Bitmap and DC are both made from the screen DC, because a bitmap made from the fresh memory
    // DC would be monochrome.
    HDC hdcMem = hbm ? CreateCompatibleDC(hdcScreen) : nullptr;
    ReleaseDC(nullptr, hdcScreen);
    if (!hdcMem) {
        if (hbm)
            DeleteObject(hbm);
        return nullptr;
    }
    HGDIOBJ hOld = SelectObject(hdcMem, hbm);
    BitBlt(hdcMem, 0, 0, nWidth, nHeight, hdcSource, x, y, SRCCOPY);
    // Taken out of the DC before the return, since the caller gets ownership and could not select
    // it elsewhere or delete it otherwise.
    SelectObject(hdcMem, hOld);
    DeleteDC(hdcMem);
    return hbm;
}

} // namespace

namespace {

// One resource library with its load state. The two atomics are read without the lock on the usual
// path; the lock only keeps loading and freeing apart.
struct SkinLibrary
{
    const WCHAR* pszFileName;
    std::atomic<HMODULE> hModule{nullptr};
    // Set once a load was tried, found or not: a missing skin would otherwise cost a registry read and a
    // search of the folders on every picture asked for. Only FreeSkinLibrary clears it.
    std::atomic<bool> bTried{false};
    std::mutex lock;
};

SkinLibrary& FirstLibrary()
{
    // Created on first use and never deleted, so the library's lock and flags outlast static
    // destruction.
    static auto* s_pLibrary = new SkinLibrary{u"jxres.dll"};
    return *s_pLibrary;
}

SkinLibrary& SecondLibrary()
{
    static auto* s_pLibrary = new SkinLibrary{u"JxResV2.dll"};
    return *s_pLibrary;
}

HMODULE LoadSkinLibrary(SkinLibrary& library)
{
    if (library.bTried.load())
        return library.hModule.load();
    std::lock_guard<std::mutex> guard(library.lock);
    // Asked again under the lock, as another thread may have finished the load while this one
    // waited.
    if (library.bTried.load())
        return library.hModule.load();
    HMODULE hModule = LoadThemeLibrary(library.pszFileName);
    // The fallback maps the file for its resources only and runs none of its code.
    if (!hModule)
        hModule = LoadLibraryExW(library.pszFileName, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    // The handle is stored before the flag: a thread that sees bTried set without taking the lock
    // then reads the final handle, not the initial NULL.
    library.hModule.store(hModule);
    library.bTried.store(true);
    return hModule;
}

void FreeSkinLibrary(SkinLibrary& library)
{
    std::lock_guard<std::mutex> guard(library.lock);
    HMODULE hModule = library.hModule.exchange(nullptr);
    // Lets the next request load the library again. Cached pictures are keyed by the module's
    // address, so they have to be cleared along with it, or a library loaded later at the same
    // address would be given the old ones.
    library.bTried.store(false);
    if (hModule)
        FreeLibrary(hModule);
}

const int kMinimumThumb = 9;
// Two caps of 4 take 8 pixels, which fits the minimum thumb of 9 and leaves one pixel for the
// middle.
const int kThumbCap = 4;
const int kDragTrackCap = 15;
const int kFrameEdge = 8;
const int kGroupRadius = 14;
// COLORREF keeps blue in the high byte and red in the low one: 0xF09036 below is red 0x36, green
// 0x90, blue 0xF0.
const COLORREF kGroupPen = 0x8E8A87;
const COLORREF kGroupBrush = 0xFAFAFA;
const COLORREF kGroupPressedFrom = 0xF09036;
const COLORREF kGroupPressedTo = 0xDB621A;

RECT PictureRect(const CImage* pImage)
{
    return {0, 0, pImage->GetWidth(), pImage->GetHeight()};
}

// The thumb's picture along the rectangle (at least the minimum long) at the picture's thickness,
// both centred.
void DrawThumb(HDC hdc, const RECT* prc, HMODULE hModule, UINT nId, bool bVertical)
{
    CImage* pImage = prc ? GetImage(hModule, nId, TRUE) : nullptr;
    if (!pImage)
        return;
    RECT rc = *prc;
    // References into rc, so the same arithmetic serves both directions and changes the rectangle
    // in place.
    LONG& nStart = bVertical ? rc.top : rc.left;
    LONG& nEnd = bVertical ? rc.bottom : rc.right;
    if (nEnd - nStart < kMinimumThumb) {
        // Grown about its middle: a thumb from 100 to 104 has its middle at 102 and becomes 98 to
        // 107.
        LONG nMiddle = nStart + (nEnd - nStart) / 2;
        nStart = nMiddle - kMinimumThumb / 2;
        nEnd = nStart + kMinimumThumb;
    }
    LONG& nCrossStart = bVertical ? rc.left : rc.top;
    LONG& nCrossEnd = bVertical ? rc.right : rc.bottom;
    int nThickness = bVertical ? pImage->GetWidth() : pImage->GetHeight();
    // Centres the picture across the track: a track from 0 to 20 with a picture 6 thick gives 7 to
    // 13. A picture thicker than the track sticks out on both sides.
    nCrossStart += (nCrossEnd - nCrossStart - nThickness) / 2;
    nCrossEnd = nCrossStart + nThickness;
    RECT rcSrc = PictureRect(pImage);
    if (bVertical)
        DrawImage3SliceV(hdc, &rc, pImage->GetMemDC(), &rcSrc, SLICE_MODE_STRETCH, kThumbCap, kThumbCap,
                         pImage->HasAlpha());
    else
        DrawImage3SliceH(hdc, &rc, pImage->GetMemDC(), &rcSrc, SLICE_MODE_STRETCH, kThumbCap, kThumbCap,
                         pImage->HasAlpha());
}

// The separators' pens, made once and kept for the process like stock objects: a list draws two
// lines per row, and a pen made and deleted for each was a visible share of a scroll step.
struct SeparatorPens
{
    HPEN hDark;
    HPEN hLight;
    HPEN hDarkPressed;
    HPEN hLightPressed;
    HPEN hDarkDashed;
    HPEN hLightDashed;
    HPEN hDarkPressedDashed;
    HPEN hLightPressedDashed;
};

// The initializer of the static runs once even when several threads arrive together. Theme colours
// are read at that moment only, so the theme must be ready before the first separator is drawn.
// Callers must not delete the pens.
const SeparatorPens& GetSeparatorPens()
{
    static const SeparatorPens s_pens = [] {
        COLORREF crDark = GetThemeColor(SYSCLR_LIST_GRIDLINE_DARK);
        COLORREF crLight = GetThemeColor(SYSCLR_LIST_GRIDLINE_LIGHT);
        COLORREF crDarkPressed = GetThemeColor(SYSCLR_LIST_GRIDLINE_DARK_PRESSED);
        COLORREF crLightPressed = GetThemeColor(SYSCLR_LIST_GRIDLINE_LIGHT_PRESSED);
        // The dashed pens depend on the width of 1; CreatePen draws wider ones solid.
        return SeparatorPens{CreatePen(PS_SOLID, 1, crDark),        CreatePen(PS_SOLID, 1, crLight),
                             CreatePen(PS_SOLID, 1, crDarkPressed), CreatePen(PS_SOLID, 1, crLightPressed),
                             CreatePen(PS_DASH, 1, crDark),         CreatePen(PS_DASH, 1, crLight),
                             CreatePen(PS_DASH, 1, crDarkPressed),  CreatePen(PS_DASH, 1, crLightPressed)};
    }();
    return s_pens;
}

// LineTo leaves out the end point, so a line ending at a rectangle's right or bottom stays inside
// it. The old pen is put back because the pens are shared and the DC belongs to the caller.
void PenLine(HDC hdc, int x1, int y1, int x2, int y2, HPEN hPen)
{
    HGDIOBJ hOld = SelectObject(hdc, hPen);
    MoveToEx(hdc, x1, y1, nullptr);
    LineTo(hdc, x2, y2);
    SelectObject(hdc, hOld);
}

// A line and its companion one pixel below (horizontal) or to the right.
void LinePair(HDC hdc, int x1, int y1, int x2, int y2, BOOL bHorizontal, HPEN hFirst, HPEN hSecond)
{
    PenLine(hdc, x1, y1, x2, y2, hFirst);
    int dx = bHorizontal ? 0 : 1;
    int dy = bHorizontal ? 1 : 0;
    PenLine(hdc, x1 + dx, y1 + dy, x2 + dx, y2 + dy, hSecond);
}

// Only the start point and the end along the line count; the thickness comes from the picture. A
// horizontal separator ignores y2, a vertical one x2.
BOOL DrawSeparatorPicture(HDC hdc, int x1, int y1, int x2, int y2, BOOL bHorizontal)
{
    CImage* pImage = GetImage(GetResV2Module(), bHorizontal ? 195 : 196, TRUE);
    if (!pImage)
        return FALSE;
    RECT rcSrc = PictureRect(pImage);
    if (bHorizontal) {
        RECT rc = {x1, y1, x2, y1 + pImage->GetHeight()};
        DrawImage3SliceH(hdc, &rc, pImage->GetMemDC(), &rcSrc, SLICE_MODE_STRETCH, 5, 5, pImage->HasAlpha());
    } else {
        RECT rc = {x1, y1, x1 + pImage->GetWidth(), y2};
        DrawImage3SliceV(hdc, &rc, pImage->GetMemDC(), &rcSrc, SLICE_MODE_STRETCH, 5, 5, pImage->HasAlpha());
    }
    return TRUE;
}

// Two gradients meeting at nSplit, an absolute y coordinate; both use crMiddle there, so no seam
// shows.
void GradientSplit(HDC hdc, const RECT* prc, int nSplit, COLORREF crTop, COLORREF crMiddle, COLORREF crBottom)
{
    RECT rcTop = {prc->left, prc->top, prc->right, nSplit};
    RECT rcBottom = {prc->left, nSplit, prc->right, prc->bottom};
    GradientFillRect(hdc, &rcTop, crTop, crMiddle, GRADIENT_MODE_VERTICAL);
    GradientFillRect(hdc, &rcBottom, crMiddle, crBottom, GRADIENT_MODE_VERTICAL);
}

int SelectionSplit(const RECT* prc)
{
    // About a third down, rounded towards the top: a row from 100 to 140 gives 13.6, cut to 13,
    // and splits at 113.
    return prc->top + static_cast<int>((prc->bottom - prc->top) * static_cast<double>(0.34f));
}

// Pictures, tiled by whole pieces and a last partial one, over [nStart, nEnd) of one axis.
template <typename F> void TileSpan(int nStart, int nEnd, int nPiece, F draw)
{
    // A piece of zero or less would never move the loop forward.
    if (nPiece <= 0)
        return;
    // With pieces of 93 the span 0 to 200 gives 93 at 0, 93 at 93 and the remaining 14 at 186.
    for (int n = nStart; n < nEnd; n += nPiece)
        draw(n, std::min(nPiece, nEnd - n));
}

} // namespace

// Loads the library on the first call. The result may be NULL, which GetImage answers with no
// picture, so callers here pass it on unchecked.
HMODULE GetResModule()
{
    return LoadSkinLibrary(FirstLibrary());
}

HMODULE GetResV2Module()
{
    return LoadSkinLibrary(SecondLibrary());
}

void FreeResModule()
{
    FreeSkinLibrary(FirstLibrary());
}

void FreeResV2Module()
{
    FreeSkinLibrary(SecondLibrary());
}

// Drawn at natural size and centred, so a picture smaller than the rectangle leaves its border
// unpainted. FALSE tells the caller that nothing was drawn.
BOOL DrawResImage(HDC hdc, const RECT* prc, HMODULE hModule, UINT nId)
{
    CImage* pImage = prc ? GetImage(hModule, nId, TRUE) : nullptr;
    if (!pImage)
        return FALSE;
    pImage->Draw(hdc, prc, FALSE, FALSE);
    return TRUE;
}

BOOL DrawHSliceImage(HDC hdc, const RECT* prc, HMODULE hModule, UINT nId, int nCapLeft, int nCapRight,
                     BOOL bStretch)
{
    CImage* pImage = prc ? GetImage(hModule, nId, TRUE) : nullptr;
    if (!pImage)
        return FALSE;
    // The picture keeps its own height and is centred: one 40 high in a row of 60 starts 10 below
    // the top. Only the width adapts to the rectangle.
    int nTop = prc->top + (prc->bottom - prc->top - pImage->GetHeight()) / 2;
    RECT rc = {prc->left, nTop, prc->right, nTop + pImage->GetHeight()};
    RECT rcSrc = PictureRect(pImage);
    DrawImage3SliceH(hdc, &rc, pImage->GetMemDC(), &rcSrc, bStretch ? SLICE_MODE_STRETCH : SLICE_MODE_TILE,
                     nCapLeft, nCapRight, pImage->HasAlpha());
    return TRUE;
}

void DrawHScrollThumb(HDC hdc, const RECT* prc)
{
    DrawThumb(hdc, prc, GetResModule(), 209, false);
}

void DrawVScrollThumb(HDC hdc, const RECT* prc)
{
    DrawThumb(hdc, prc, GetResV2Module(), 180, true);
}

void DrawVScrollThumbImage(HDC hdc, const RECT* prc, UINT nImageId)
{
    DrawThumb(hdc, prc, GetResV2Module(), nImageId, true);
}

void DrawThumbDragTrack(HDC hdc, const RECT* prcWin)
{
    CImage* pImage = prcWin ? GetImage(GetResModule(), 112, TRUE) : nullptr;
    if (!pImage)
        return;
    // Keeps the picture's width, runs the full height of the window rectangle and ends 2 pixels
    // short of its right edge.
    int nLeft = prcWin->right - pImage->GetWidth() - 2;
    RECT rc = {nLeft, prcWin->top, nLeft + pImage->GetWidth(), prcWin->bottom};
    RECT rcSrc = PictureRect(pImage);
    DrawImage3SliceV(hdc, &rc, pImage->GetMemDC(), &rcSrc, SLICE_MODE_STRETCH, kDragTrackCap, kDragTrackCap,
                     pImage->HasAlpha());
}

// The first four types draw a dark line with its light companion and so take two pixels; the next
// four draw one line. The result is 1 even for an unknown type or a missing picture, so it says
// nothing about success.
int DrawSeparator(HDC hdc, int x1, int y1, int x2, int y2, UINT nType, BOOL bHorizontal)
{
    const SeparatorPens& p = GetSeparatorPens();
    switch (nType) {
    case SEPARATOR_SOLID:
        LinePair(hdc, x1, y1, x2, y2, bHorizontal, p.hDark, p.hLight);
        break;
    case SEPARATOR_SOLID_PRESSED:
        LinePair(hdc, x1, y1, x2, y2, bHorizontal, p.hDarkPressed, p.hLightPressed);
        break;
    case SEPARATOR_DASHED:
        LinePair(hdc, x1, y1, x2, y2, bHorizontal, p.hDarkDashed, p.hLightDashed);
        break;
    case SEPARATOR_DASHED_PRESSED:
        LinePair(hdc, x1, y1, x2, y2, bHorizontal, p.hDarkPressedDashed, p.hLightPressedDashed);
        break;
    case SEPARATOR_LIGHT:
        PenLine(hdc, x1, y1, x2, y2, p.hLight);
        break;
    case SEPARATOR_DARK:
        PenLine(hdc, x1, y1, x2, y2, p.hDark);
        break;
    case SEPARATOR_LIGHT_PRESSED:
        PenLine(hdc, x1, y1, x2, y2, p.hLightPressed);
        break;
    case SEPARATOR_DARK_PRESSED:
        PenLine(hdc, x1, y1, x2, y2, p.hDarkPressed);
        break;
    case SEPARATOR_PICTURE:
        DrawSeparatorPicture(hdc, x1, y1, x2, y2, bHorizontal);
        break;
    default:
        break;
    }
    return 1;
}

// Paints just a border 8 pixels wide and leaves the inside alone. For a rectangle of 100 x 60 at
// the origin the strips cover rows 0 to 8 and 52 to 60, and the sides fill rows 8 to 52.
BOOL DrawImageFrame(HDC hdc, const RECT* prc)
{
    CImage* pImage = prc ? GetImage(GetResV2Module(), 134, TRUE) : nullptr;
    if (!pImage)
        return FALSE;
    HDC hdcSrc = pImage->GetMemDC();
    BOOL bAlpha = pImage->HasAlpha();
    int w = pImage->GetWidth();
    int h = pImage->GetHeight();
    const int e = kFrameEdge;
    RECT rcDest = {prc->left, prc->top, prc->right, prc->top + e};
    RECT rcSrc = {0, 0, w, e};
    DrawImage3SliceH(hdc, &rcDest, hdcSrc, &rcSrc, SLICE_MODE_TILE, e, e, bAlpha);
    rcDest = {prc->left, prc->bottom - e, prc->right, prc->bottom};
    rcSrc = {0, h - e, w, h};
    DrawImage3SliceH(hdc, &rcDest, hdcSrc, &rcSrc, SLICE_MODE_TILE, e, e, bAlpha);
    // The side columns between the corners, which the top and bottom edges drew already: only the
    // picture's side edges between its corners are repeated, so no corner shows twice.
    rcDest = {prc->left, prc->top + e, prc->left + e, prc->bottom - e};
    rcSrc = {0, e, e, h - e};
    // Caps of 0, since the source strip already excludes the corners.
    DrawImage3SliceV(hdc, &rcDest, hdcSrc, &rcSrc, SLICE_MODE_TILE, 0, 0, bAlpha);
    rcDest = {prc->right - e, prc->top + e, prc->right, prc->bottom - e};
    rcSrc = {w - e, e, w, h - e};
    DrawImage3SliceV(hdc, &rcDest, hdcSrc, &rcSrc, SLICE_MODE_TILE, 0, 0, bAlpha);
    return TRUE;
}

BOOL DrawTiledFrame(HDC hdc, const RECT* prc, BOOL bEdges)
{
    CImage* pImage = prc ? GetImage(GetResModule(), 116, TRUE) : nullptr;
    if (!pImage)
        return FALSE;
    HDC hdcSrc = pImage->GetMemDC();
    // The picture is read as a 3 x 3 grid: columns of 32, 93 and 33 and rows of 32, 96 and 34, so
    // it must measure at least 158 x 162.
    const int kLeft = 32, kRight = 33, kTop = 32, kBottom = 34, kTileW = 93, kTileH = 96;
    if (pImage->GetWidth() < kLeft + kTileW + kRight || pImage->GetHeight() < kTop + kTileH + kBottom)
        return FALSE; // a picture of another layout is not cut into pieces it does not have
    // Full constant alpha, so the pixels' own alpha decides; AlphaBlend expects their colours
    // premultiplied by it.
    const BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    // Copies one piece unscaled, as source and destination share w and h. Empty pieces are
    // skipped, which covers spans of no length.
    auto piece = [&](int x, int y, int w, int h, int xSrc, int ySrc) {
        if (w > 0 && h > 0)
            AlphaBlend(hdc, x, y, w, h, hdcSrc, xSrc, ySrc, w, h, blend);
    };
    int x0 = prc->left;
    int y0 = prc->top;
    int nWidth = prc->right - prc->left;
    int nHeight = prc->bottom - prc->top;
    // Without edges the centre tile alone is repeated over the whole rectangle, starting from its
    // top-left corner.
    if (!bEdges) {
        TileSpan(y0, prc->bottom, kTileH, [&](int y, int h) {
            TileSpan(x0, prc->right, kTileW, [&](int x, int w) { piece(x, y, w, h, kLeft, kTop); });
        });
        return TRUE;
    }
    // Too small for the four corners to fit without overlapping: nothing is drawn, yet the result
    // is still TRUE because the picture exists.
    if (nWidth < kLeft + kRight || nHeight < kTop + kBottom)
        return TRUE;
    // Trims the middle part to a multiple of 3: a width of 201 leaves 136 after the corners' 65,
    // so it shrinks by 1 to 200. Up to two pixels at the right and bottom stay unpainted. As 93
    // and 96 divide by 3, the last partial tile is a multiple of 3 too.
    nWidth -= (nWidth - (kLeft + kRight)) % 3;
    nHeight -= (nHeight - (kTop + kBottom)) % 3;
    int x1 = x0 + nWidth;
    int y1 = y0 + nHeight;
    piece(x0, y0, kLeft, kTop, 0, 0);
    piece(x1 - kRight, y0, kRight, kTop, kLeft + kTileW, 0);
    piece(x0, y1 - kBottom, kLeft, kBottom, 0, kTop + kTileH);
    piece(x1 - kRight, y1 - kBottom, kRight, kBottom, kLeft + kTileW, kTop + kTileH);
    // Top and bottom edges advance together, then the left and right ones, and last the centre. A
    // partial tile is cut from the start of its source piece.
    TileSpan(x0 + kLeft, x1 - kRight, kTileW, [&](int x, int w) {
        piece(x, y0, w, kTop, kLeft, 0);
        piece(x, y1 - kBottom, w, kBottom, kLeft, kTop + kTileH);
    });
    TileSpan(y0 + kTop, y1 - kBottom, kTileH, [&](int y, int h) {
        piece(x0, y, kLeft, h, 0, kTop);
        piece(x1 - kRight, y, kRight, h, kLeft + kTileW, kTop);
    });
    TileSpan(y0 + kTop, y1 - kBottom, kTileH, [&](int y, int h) {
        TileSpan(x0 + kLeft, x1 - kRight, kTileW, [&](int x, int w) { piece(x, y, w, h, kLeft, kTop); });
    });
    return TRUE;
}

BOOL DrawSelectionGradient(HDC hdc, const RECT* prc)
{
    if (!prc)
        return FALSE;
    GradientSplit(hdc, prc, SelectionSplit(prc), GetThemeColor(SYSCLR_LIST_SELECTED_BG_GRADIENT1),
                  GetThemeColor(SYSCLR_LIST_SELECTED_BG_GRADIENT2),
                  GetThemeColor(SYSCLR_LIST_SELECTED_BG_GRADIENT3));
    return TRUE;
}

void DrawSelectionBackground(HDC hdc, const RECT* prc)
{
    if (!prc)
        return;
    RECT rc = *prc;
    // Reaches one pixel row below the given rectangle, unlike DrawSelectionGradient on its own.
    rc.bottom += 1;
    DrawSelectionGradient(hdc, &rc);
}

// Rows of a rounded group: 256 is a row standing alone with all corners round, 257 the top row,
// 258 the bottom one and 259 a square one between them. The rounded types look pressed for state 1
// only, while 259 and 260 react to any state but 0.
BOOL DrawGroupedRowBackground(HDC hdc, const RECT* prc, UINT nType, int nState)
{
    if (!prc)
        return FALSE;
    const bool bPressed = nState == 1;
    switch (nType) {
    case 256:
        if (bPressed)
            FillRoundGradient(hdc, prc, kGroupRadius, kGroupPressedFrom, kGroupPressedTo);
        else
            FillRoundRect(hdc, prc, kGroupRadius, kGroupPen, kGroupBrush);
        break;
    case 257:
        if (bPressed)
            FillRoundGradientTop(hdc, prc, kGroupRadius, kGroupPressedFrom, kGroupPressedTo);
        else
            FillRoundRectTop(hdc, prc, kGroupRadius, kGroupPen, kGroupBrush);
        // Drawn after the fill, on the row's last pixel line, so the border towards the next row
        // shows in the pressed state as well.
        DrawLine(hdc, prc->left, prc->bottom - 1, prc->right, prc->bottom - 1, kGroupPen);
        break;
    case 258:
        if (bPressed)
            FillRoundGradientBottom(hdc, prc, kGroupRadius, kGroupPressedFrom, kGroupPressedTo);
        else
            FillRoundRectBottom(hdc, prc, kGroupRadius, kGroupPen, kGroupBrush);
        DrawLine(hdc, prc->left, prc->top, prc->right, prc->top, kGroupPen);
        break;
    case 259:
        if (nState != 0)
            DrawSelectionBackground(hdc, prc);
        else
            FillRectangle(hdc, prc, kGroupPen, kGroupBrush);
        break;
    // Has no normal look: in state 0 whatever lies underneath stays visible.
    case 260:
        if (nState != 0)
            GradientFillRect(hdc, prc, kGroupPressedFrom, kGroupPressedTo, GRADIENT_MODE_VERTICAL);
        break;
    default:
        break;
    }
    return TRUE;
}

// Type numbers pick either a picture pair, a separator with an optional selection gradient, or a
// plain gradient. FALSE means a NULL rectangle or a missing picture; a type that draws nothing
// still gives TRUE.
BOOL DrawBackground(HDC hdc, const RECT* prc, UINT nType, int nState, BOOL bNoPressed)
{
    if (!prc)
        return FALSE;
    // Picture types switch on any state but 0 and ignore bNoPressed. The selection gradient needs
    // state 1 exactly and is suppressed by bNoPressed.
    const bool p = nState != 0;
    const bool bSel = nState == 1 && !bNoPressed;
    const RECT& rc = *prc;
    // In these helpers a is the picture for state 0 and b the one for other states; h1 and c1 use
    // the first library, h2 and c2 the second.
    auto h1 = [&](UINT a, UINT b, int nCap, BOOL bStretch) {
        return DrawHSliceImage(hdc, prc, GetResModule(), p ? b : a, nCap, nCap, bStretch);
    };
    auto h2 = [&](UINT a, UINT b) {
        return DrawHSliceImage(hdc, prc, GetResV2Module(), p ? b : a, 24, 24, TRUE);
    };
    auto c1 = [&](UINT a, UINT b) { return DrawResImage(hdc, prc, GetResModule(), p ? b : a); };
    auto c2 = [&](UINT a, UINT b) { return DrawResImage(hdc, prc, GetResV2Module(), p ? b : a); };
    auto sel = [&](LONG nTop, LONG nBottom, LONG nRight) {
        RECT rcSel = {rc.left, nTop, nRight, nBottom};
        DrawSelectionGradient(hdc, &rcSel);
    };
    auto topLine = [&](UINT nType) { DrawSeparator(hdc, rc.left, rc.top, rc.right, rc.top, nType, TRUE); };
    auto bottomLine = [&](UINT nType) {
        // Starts 2 pixels above the bottom, so the line and its companion fill the last two rows
        // of the rectangle.
        DrawSeparator(hdc, rc.left, rc.bottom - 2, rc.right, rc.bottom - 2, nType, TRUE);
    };
    switch (nType) {
    case 1:
        return h1(205, 206, 24, TRUE);
    case 2:
        return h1(122, 204, 24, TRUE);
    case 5:
        return h1(178, 203, 24, TRUE);
    case 6:
        return h1(212, 213, 11, FALSE);
    case 7:
        return h1(214, 215, 11, FALSE);
    case 8:
        return h1(136, 211, 13, TRUE);
    case 9:
        return h1(253, 254, 11, TRUE);
    case 10: {
        CImage* pImage = GetImage(GetResModule(), p ? 259 : 258, TRUE);
        if (!pImage)
            return FALSE;
        RECT rcSrc = PictureRect(pImage);
        // Passes the whole rectangle as the destination, where h1 would use a strip of the
        // picture's own height centred in it.
        DrawImage3SliceH(hdc, prc, pImage->GetMemDC(), &rcSrc, SLICE_MODE_STRETCH, 19, 19,
                         pImage->HasAlpha());
        return TRUE;
    }
    case 11:
    case 544:
        return c2(125, 124);
    case 12:
        return c1(134, 135);
    case 256:
    case 257:
    case 258:
    case 259:
    case 260:
        return DrawGroupedRowBackground(hdc, prc, nType, nState);
    case 261:
        topLine(SEPARATOR_SOLID);
        // Begins on the second line of the pair, so a selected row keeps the dark line and the
        // gradient covers the light one. At the bottom, as in type 262, the gradient stops before
        // both lines.
        if (bSel)
            sel(rc.top + 1, rc.bottom, rc.right);
        return TRUE;
    case 262:
        bottomLine(SEPARATOR_SOLID);
        if (bSel)
            sel(rc.top, rc.bottom - 2, rc.right);
        return TRUE;
    case 263:
        topLine(SEPARATOR_SOLID);
        bottomLine(SEPARATOR_SOLID);
        if (bSel)
            sel(rc.top + 1, rc.bottom - 2, rc.right);
        return TRUE;
    case 264:
        if (bSel)
            sel(rc.top, rc.bottom, rc.right);
        return TRUE;
    case 265:
        return c1(102, 208);
    case 266:
        // A vertical pair on the last two columns; the selection ends at right - 2 and leaves both
        // visible.
        DrawSeparator(hdc, rc.right - 2, rc.top, rc.right - 2, rc.bottom, SEPARATOR_SOLID, FALSE);
        if (bSel)
            sel(rc.top, rc.bottom, rc.right - 2);
        return TRUE;
    case 513:
    case 514:
    case 515:
    case 516:
    case 517:
    case 518:
    case 519:
    case 520:
    case 521: {
        // Indexed from type 513, so 513 gives 139 and 521 gives 158. The table has one entry for
        // each case label above and has to grow with them. The picture is the same in every state.
        static const UINT kPictures[] = {139, 140, 102, 208, 207, 131, 134, 135, 158};
        UINT nId = kPictures[nType - 513];
        return c1(nId, nId);
    }
    case 522:
    case 523:
    case 524:
        // Split at half the height, with the same greys whatever the state.
        GradientSplit(hdc, prc, rc.top + (rc.bottom - rc.top) / 2, 0x4E4E4E, 0x343434, 0x1A1A1A);
        return TRUE;
    case 528:
        return h2(147, 146);
    case 529:
        return h2(144, 143);
    case 530:
        return h2(112, 113);
    case 531:
        return h2(145, 174);
    case 532:
        return h2(148, 173);
    case 533:
        return h2(175, 176);
    case 534:
        // The dashed types also change the pens when selected, while types 261 to 263 keep the
        // same solid pair.
        if (bSel) {
            topLine(SEPARATOR_DASHED_PRESSED);
            sel(rc.top + 1, rc.bottom, rc.right);
        } else {
            topLine(SEPARATOR_DASHED);
        }
        return TRUE;
    case 535:
        if (bSel) {
            bottomLine(SEPARATOR_DASHED_PRESSED);
            sel(rc.top, rc.bottom - 2, rc.right);
        } else {
            bottomLine(SEPARATOR_DASHED);
        }
        return TRUE;
    case 536:
        if (bSel) {
            topLine(SEPARATOR_DASHED_PRESSED);
            bottomLine(SEPARATOR_DASHED_PRESSED);
            sel(rc.top + 1, rc.bottom - 2, rc.right);
        } else {
            topLine(SEPARATOR_DASHED);
            bottomLine(SEPARATOR_DASHED);
        }
        return TRUE;
    case 546:
        return c2(152, 152);
    case 547:
        return c2(110, 111);
    case 549:
        return c2(171, 172);
    // Unknown types count as drawn, so a caller sees no failure and the background stays as it
    // was.
    default:
        return TRUE;
    }
}

// NULL or empty text returns 0 without calling DrawTextW, so prc keeps its old values even when
// nFormat asks for a measurement.
int DrawTextString(HDC hdc, const WCHAR* pszText, RECT* prc, UINT nFormat)
{
    if (!pszText || pszText[0] == 0)
        return 0;
    int nLength = 0;
    while (pszText[nLength] != 0)
        ++nLength;
    return DrawTextW(hdc, pszText, nLength, prc, nFormat);
}

HBITMAP CaptureScreen(const RECT* prc)
{
    // The default covers the primary monitor only; another area has to be passed in screen
    // coordinates. The caller owns the returned bitmap.
    RECT rc = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (prc)
        rc = *prc;
    HDC hdcScreen = GetDC(nullptr);
    HBITMAP hbm = CopyFromDC(hdcScreen, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
    ReleaseDC(nullptr, hdcScreen);
    return hbm;
}

HBITMAP CopyBitmapRect(HBITMAP hbmSource, const RECT* prc)
{
    // Without a rectangle the source handle itself comes back, not a copy. A caller that deletes
    // both source and result must first check that they differ.
    if (!prc)
        return hbmSource;
    if (!hbmSource)
        return nullptr;
    HDC hdcScreen = GetDC(nullptr);
    HDC hdcSource = CreateCompatibleDC(hdcScreen);
    ReleaseDC(nullptr, hdcScreen);
    if (!hdcSource)
        return nullptr;
    // A bitmap can be in one DC at a time, so the source must not be selected elsewhere during the
    // call. It is taken out again below and stays the caller's.
    HGDIOBJ hOld = SelectObject(hdcSource, hbmSource);
    HBITMAP hbm = CopyFromDC(hdcSource, prc->left, prc->top, prc->right - prc->left, prc->bottom - prc->top);
    SelectObject(hdcSource, hOld);
    DeleteDC(hdcSource);
    return hbm;
}
