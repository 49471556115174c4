// The skin: the two skin libraries, the background painter DrawBackground with its separators, thumbs,
// frames and selection band, and the screen pictures used by window transitions and snapshots.
#pragma once

#include <windows.h>

// The first ("jxres.dll") and second ("JxResV2.dll") skin libraries, loaded on first use from the
// theme's folder, else from the default search path; NULL when missing. Found or not, the answer holds
// until the library is freed, so a changed theme or a skin installed later is seen after FreeRes*Module.
HMODULE GetResModule();
HMODULE GetResV2Module();
void FreeResModule();
void FreeResV2Module();

// The picture at its natural size centred in the rectangle; FALSE when it is missing.
BOOL DrawResImage(HDC hdc, const RECT* prc, HMODULE hModule, UINT nId);
// The picture as a horizontal 3-slice across the rectangle at its own height, centred vertically.
BOOL DrawHSliceImage(HDC hdc, const RECT* prc, HMODULE hModule, UINT nId, int nCapLeft, int nCapRight,
                     BOOL bStretch);

// Scroll thumbs, at least 9 pixels long, centred in the rectangle.
void DrawHScrollThumb(HDC hdc, const RECT* prc);
void DrawVScrollThumb(HDC hdc, const RECT* prc);
// The vertical thumb drawn with another picture of the second library (its fade steps).
void DrawVScrollThumbImage(HDC hdc, const RECT* prc, UINT nImageId);
// The track that marks a dragged vertical thumb, along the right edge of prcWin.
void DrawThumbDragTrack(HDC hdc, const RECT* prcWin);

enum
{
    SEPARATOR_SOLID = 525,
    SEPARATOR_SOLID_PRESSED = 526,
    SEPARATOR_DASHED = 527,
    SEPARATOR_DASHED_PRESSED = 528,
    SEPARATOR_LIGHT = 529,
    SEPARATOR_DARK = 530,
    SEPARATOR_LIGHT_PRESSED = 531,
    SEPARATOR_DARK_PRESSED = 532,
    SEPARATOR_PICTURE = 533,
};

// A separator of type 525 to 533 from (x1, y1) to (x2, y2); its second line lies one pixel below
// (bHorizontal) or to the right. Other types draw nothing. Always 1.
int DrawSeparator(HDC hdc, int x1, int y1, int x2, int y2, UINT nType, BOOL bHorizontal);
// The border of the picture frame (the centre is not drawn).
BOOL DrawImageFrame(HDC hdc, const RECT* prc);
// The framed box; without bEdges only its centre is tiled over the rectangle.
BOOL DrawTiledFrame(HDC hdc, const RECT* prc, BOOL bEdges);
// The selection band in the theme's selection colours; the second form reaches one pixel lower.
BOOL DrawSelectionGradient(HDC hdc, const RECT* prc);
void DrawSelectionBackground(HDC hdc, const RECT* prc);
// A row of a rounded list group: type 256 single, 257 first, 258 last, 259 middle, 260 plain; state 1
// is pressed.
BOOL DrawGroupedRowBackground(HDC hdc, const RECT* prc, UINT nType, int nState);
// The background of skin type 1 to 549 in the given press state (0 not pressed); with bNoPressed the
// selection band is left out. Types without a drawing draw nothing; FALSE when a picture is missing.
BOOL DrawBackground(HDC hdc, const RECT* prc, UINT nType, int nState, BOOL bNoPressed);
// DrawTextW of the whole text; 0 for NULL or empty text.
int DrawTextString(HDC hdc, const WCHAR* pszText, RECT* prc, UINT nFormat);

// A copy of that area of the screen (the whole screen for NULL); the caller deletes it.
HBITMAP CaptureScreen(const RECT* prc);
// A new screen-compatible bitmap with that part of hbmSource; NULL rectangle: hbmSource itself.
HBITMAP CopyBitmapRect(HBITMAP hbmSource, const RECT* prc);
