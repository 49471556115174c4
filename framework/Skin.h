// Skin libraries and screen pictures used by window transitions and snapshots.
#pragma once

#include <windows.h>

void FreeResModule();
void FreeResV2Module();

// A copy of that area of the screen (the whole screen for NULL); the caller deletes it.
HBITMAP CaptureScreen(const RECT* prc);
// A new screen-compatible bitmap with that part of hbmSource; NULL rectangle: hbmSource itself.
HBITMAP CopyBitmapRect(HBITMAP hbmSource, const RECT* prc);
