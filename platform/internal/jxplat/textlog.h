// A log of the texts the GDI draws (implemented in gdi/), so interface tests can assert what a
// screen shows without reading pixels. Off unless a test turns it on; each line of a DrawText is
// one record, with what it really drew (prefix '&' removed, ellipsis added).
#pragma once

#include <string>
#include <vector>

#include "windef.h"

namespace jxplat {

struct TextDrawRecord
{
    std::u16string strText;
    RECT rcSurface{};     // the line's box on its surface: screen pixels, or the memory bitmap's
    bool bScreen = false; // drawn straight onto the screen (a window DC), not into a bitmap
    COLORREF crText = 0;
    DWORD dwThreadId = 0;
};

// While on, every text drawn is kept, oldest first (at most 65536; older ones are dropped).
void SetTextDrawLogging(bool bOn);
std::vector<TextDrawRecord> LastTextDraws();
void ClearTextDraws();

} // namespace jxplat
