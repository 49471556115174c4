// Skin libraries and screen pictures used by window transitions and snapshots.
#pragma once

#include <windows.h>

void FreeResModule();
void FreeResV2Module();

// A copy of that area of the screen (the whole screen for NULL); the caller deletes it.
HBITMAP CaptureScreen(const RECT* prc);
// A new screen-compatible bitmap with that part of hbmSource; NULL rectangle: hbmSource itself.
HBITMAP CopyBitmapRect(HBITMAP hbmSource, const RECT* prc);

// Scroll thumbs. Until the skin pictures are drawn, each is a flat rounded bar centred in the
// rectangle, at least 9 pixels long.
void DrawVScrollThumb(HDC hdc, const RECT* prc);
void DrawHScrollThumb(HDC hdc, const RECT* prc);
void DrawVScrollThumbImage(HDC hdc, const RECT* prc, UINT nImageId);
// The track that marks a dragged vertical thumb, along the right edge of prcWin.
void DrawThumbDragTrack(HDC hdc, const RECT* prcWin);
