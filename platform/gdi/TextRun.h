// A run of text laid out on one line with one font: code points, their advances and the glyph drawing.
#pragma once

#include <vector>

#include "DrawTarget.h"
#include "FontEngine.h"

namespace jxgdi {

struct CTextRun
{
    std::vector<char32_t> m_cps;
    std::vector<int> m_adv;
    std::vector<bool> m_underline; // per code point: the '&' prefix of DrawText
    int Width() const
    {
        int w = 0;
        for (int a : m_adv)
            w += a;
        return w;
    }
};

// The DC's font, never null while a face is installed.
std::shared_ptr<CFontInstance> FontOf(const CGdiDC& dc);

CTextRun MakeRun(const CFontInstance& font, const WCHAR* text, int count, const int* dx);

// True when nothing drawn inside the logical rectangle rc can show through the DC's clip.
bool IsClippedOut(const CGdiDC& dc, const RECT& rc);
// Draws the run with the reference point (x, y) (logical) and the DC's alignment, colours and mode.
// clip (logical) limits the drawing further when given; opaqueRect is filled with the background first.
void DrawRun(CGdiDC& dc, const CFontInstance& font, int x, int y, const CTextRun& run, const RECT* clip,
             const RECT* opaqueRect);

} // namespace jxgdi
