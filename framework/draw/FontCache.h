// The process-wide font cache: shared fonts by size and attributes, owned by the cache.
#pragma once

#include <windows.h>

// nSize: character height in pixels; nOrientation 0-3: 0, 90, 180, 270 degrees; nQuality 0 automatic
// (ClearType below 18 pixels, else antialiased), 1 draft, 2 antialiased, 3 not antialiased, 4 ClearType.
// Callers select the font and never delete it; NULL when it cannot be made (tried again next time).
HFONT GetFont(int nSize, int nWeight, BOOL bUnderline, BOOL bItalic, int nOrientation, int nQuality);
// At program exit: every cached font deleted.
void DeleteAllFonts();
