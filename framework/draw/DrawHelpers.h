// GDI drawing helpers shared by every painter: gradients, filled and rounded shapes, lines, centring,
// 3-slice and nine-grid pictures, and rounded fills through cached corner masks.
#pragma once

#include <windows.h>

enum
{
    GRADIENT_MODE_HORIZONTAL = 1,
    GRADIENT_MODE_VERTICAL = 2, // top to bottom; any other mode is left to right
};

enum
{
    SLICE_MODE_TILE = 0,
    SLICE_MODE_STRETCH = 1,
};

// crFrom at the top-left, crTo at the bottom-right; nothing for a NULL rectangle.
void GradientFillRect(HDC hdc, const RECT* prc, COLORREF crFrom, COLORREF crTo, int nMode);
// RoundRect with corner ellipses nRadius x nRadius, a 1-pixel pen and a solid brush.
void FillRoundRect(HDC hdc, const RECT* prc, int nRadius, COLORREF crPen, COLORREF crBrush);
int FillRectangle(HDC hdc, const RECT* prc, COLORREF crPen, COLORREF crBrush);
void DrawLine(HDC hdc, int x1, int y1, int x2, int y2, COLORREF cr);
// Moves prcInner, keeping its size, to the middle of prcOuter.
void CenterRect(const RECT* prcOuter, RECT* prcInner);

// A monochrome 2r x 2r bitmap: white inside the rounded rectangle with r x r corner ellipses, black
// outside. The caller owns it; NULL for r below 1.
HBITMAP CreateCircleMask(int nRadius);
// The cached mask for r (made on a miss); NULL for r below 1 or when it cannot be made.
HBITMAP GetCircleMask(int nRadius);
void ClearCircleMaskCache();

// A picture strip drawn with fixed caps and a tiled (mode 0) or stretched (mode 1) middle, by blits or,
// with bAlpha, by per-pixel AlphaBlend. Nothing is drawn when the destination is shorter than its caps,
// or the source's caps leave no middle to repeat. The result is always 1.
int DrawImage3SliceH(HDC hdcDest, const RECT* prcDest, HDC hdcSrc, const RECT* prcSrc, int nMode,
                     int nCapLeft, int nCapRight, BOOL bAlpha);
int DrawImage3SliceV(HDC hdcDest, const RECT* prcDest, HDC hdcSrc, const RECT* prcSrc, int nMode, int nCapTop,
                     int nCapBottom, BOOL bAlpha);
int DrawImageNineGrid(HDC hdcDest, const RECT* prcDest, HDC hdcSrc, const RECT* prcSrc, int nMode,
                      int nCapLeft, int nCapRight, int nCapTop, int nCapBottom, BOOL bAlpha);

// A top-to-bottom gradient, or a filled rounded rectangle, whose corners are cut by the corner mask of r:
// all four corners, only the top two or only the bottom two.
void FillRoundGradient(HDC hdc, const RECT* prc, int nRadius, COLORREF crFrom, COLORREF crTo);
void FillRoundGradientTop(HDC hdc, const RECT* prc, int nRadius, COLORREF crFrom, COLORREF crTo);
void FillRoundGradientBottom(HDC hdc, const RECT* prc, int nRadius, COLORREF crFrom, COLORREF crTo);
void FillRoundRectTop(HDC hdc, const RECT* prc, int nRadius, COLORREF crPen, COLORREF crBrush);
void FillRoundRectBottom(HDC hdc, const RECT* prc, int nRadius, COLORREF crPen, COLORREF crBrush);
