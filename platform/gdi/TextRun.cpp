// Drawing runs of glyphs: alignment, background, quarter-turn rotation, clipping and coverage blending.
#include "TextRun.h"

#include <algorithm>
#include <cstring>

#include "BlitEngine.h"
#include "TextLog.h"

namespace jxgdi {

// Turns text into runs of code points with advances and paints them on a DC's surface. MakeRun
// measures with the font or takes the caller's spacing; DrawRun then aligns the run in text space,
// maps each rectangle through the font's quarter turn to logical coordinates and from there to the
// surface, and blends glyph coverage inside the clip. Decorations and backgrounds take the same
// mapping, so they turn with the text.
std::shared_ptr<CFontInstance> FontOf(const CGdiDC& dc)
{
    if (dc.m_state.m_font && dc.m_state.m_font->m_inst)
        return dc.m_state.m_font->m_inst;
    return Lookup<CGdiFont>(StockObject(SYSTEM_FONT))->m_inst;
}

CTextRun MakeRun(const CFontInstance& font, const WCHAR* text, int count, const int* dx)
{
    CTextRun run;
    run.m_cps.reserve(size_t(std::max(0, count)));
    run.m_adv.reserve(size_t(std::max(0, count)));
    for (int i = 0; i < count;) {
        int start = i;
        // NextCodePoint moves i past the units it read, which is why the loop has no increment. A
        // surrogate pair with dx entries 7 and 0 becomes one code point with an advance of 7.
        char32_t cp = NextCodePoint(text, count, &i);
        run.m_cps.push_back(cp);
        int adv = 0;
        if (dx)
            for (int k = start; k < i; ++k)
                adv += dx[k];
        else
            adv = font.Advance(cp);
        run.m_adv.push_back(adv);
    }
    run.m_underline.assign(run.m_cps.size(), false);
    return run;
}

namespace {

// Maps a rectangle in text space (u along the line, v downwards from the cell top, both relative to the
// reference point) to logical coordinates for the rotation.
RECT MapRect(int rot, int x, int y, int u0, int v0, int u1, int v1)
{
    // With rot 1 the line runs upwards: for x 100, y 200, u 0 to 10 and v 0 to 5 the result is
    // left 100, top 190, right 105, bottom 200. The corners swap roles so that left stays below
    // right and top below bottom.
    switch (rot) {
    case 1:
        return RECT{x + v0, y - u1, x + v1, y - u0};
    case 2:
        return RECT{x - u1, y - v1, x - u0, y - v0};
    case 3:
        return RECT{x - v1, y + u0, x - v0, y + u1};
    default:
        return RECT{x + u0, y + v0, x + u1, y + v1};
    }
}

// Text-space pixel (u, v) inside a glyph box for the device pixel at (px, py) of its mapped box.
inline void Unmap(int rot, int px, int py, const RECT& box, int* u, int* v)
{
    switch (rot) {
    // Right and bottom are exclusive, hence the 1: in a box with bottom 200, row 199 is u 0. This
    // must stay the inverse of MapRect, or glyphs would be read mirrored or out of bounds.
    case 1:
        *u = box.bottom - 1 - py;
        *v = px - box.left;
        break;
    case 2:
        *u = box.right - 1 - px;
        *v = box.bottom - 1 - py;
        break;
    case 3:
        *u = py - box.top;
        *v = box.right - 1 - px;
        break;
    default:
        *u = px - box.left;
        *v = py - box.top;
        break;
    }
}

void FillLogical(CTarget& t, const RECT& rc, uint32_t px, CScreenGuard& guard)
{
    FillSolid(t, t.ToSurface(Normalized(rc)), px, guard);
}

} // namespace

bool IsClippedOut(const CGdiDC& dc, const RECT& rc)
{
    CTarget t;
    // A DC without a target counts as clipped out, as nothing could be drawn on it.
    if (!MakeTarget(dc, &t))
        return true;
    t.m_clip.ClipTo(t.ToSurface(Normalized(rc)));
    return t.m_clip.empty();
}

void DrawRun(CGdiDC& dc, const CFontInstance& font, int x, int y, const CTextRun& run, const RECT* clip,
             const RECT* opaqueRect)
{
    CTarget t;
    if (!MakeTarget(dc, &t))
        return;
    CScreenGuard guard(t.m_bScreen);
    const DCState& st = dc.m_state;
    const uint32_t bk = FromColorRef(st.m_crBk), fg = FromColorRef(st.m_crText);
    // Filled before clip narrows the target, so only the DC's own clip limits this rectangle. It
    // is painted even when the text itself is then clipped away.
    if (opaqueRect)
        FillLogical(t, *opaqueRect, bk, guard);
    if (clip)
        t.m_clip.ClipTo(t.ToSurface(Normalized(*clip)));
    if (t.m_clip.empty())
        return;

    const int rot = font.m_nRotation, width = run.Width(), height = font.Height();
    int u0 = 0, v0 = 0;
    UINT align = st.m_nTextAlign;
    // TA_CENTER contains the TA_RIGHT bit, so it is compared as a whole and tested first;
    // TA_BASELINE and TA_BOTTOM below overlap in the same way. A centred width of 15 starts at u
    // -7.
    if ((align & TA_CENTER) == TA_CENTER)
        u0 = -width / 2;
    else if (align & TA_RIGHT)
        u0 = -width;
    if ((align & TA_BASELINE) == TA_BASELINE)
        v0 = -font.m_nAscent;
    else if (align & TA_BOTTOM)
        v0 = -height;

    const RECT logicalBox = MapRect(rot, x, y, u0, v0, u0 + width, v0 + height);
    // Reached only when some clip is left; the logged rectangle is the whole text cell, not its
    // visible part.
    LogTextDraw(run.m_cps, t.ToSurface(logicalBox), t.m_bScreen, st.m_crText);
    if (st.m_nBkMode == OPAQUE)
        FillLogical(t, logicalBox, bk, guard);

    const int baseline = v0 + font.m_nAscent;
    const bool direct = t.m_pSurf->Is32();
    int pen = u0;
    for (size_t i = 0; i < run.m_cps.size(); ++i) {
        std::shared_ptr<const CGlyph> g = font.Glyph(run.m_cps[i]);
        if (g->m_nWidth > 0 && g->m_nHeight > 0) {
            int gu = pen + g->m_nLeft, gv = baseline - g->m_nTop;
            RECT box = t.ToSurface(MapRect(rot, x, y, gu, gv, gu + g->m_nWidth, gv + g->m_nHeight));
            for (const RECT& c : t.m_clip) {
                // box stays uncut because the coverage offsets count from its corner; r is the
                // part to paint.
                RECT r = Intersect(c, box);
                if (RectEmpty(r))
                    continue;
                if (rot == 0 && direct) {
                    for (int py = r.top; py < r.bottom; ++py) {
                        // Upright text has coverage rows in surface order, so whole spans can be
                        // blended. If the clip cuts 3 pixels off the left, the span starts at
                        // coverage column 3.
                        const uint8_t* cov = g->m_cov.data() + size_t(py - box.top) * size_t(g->m_nWidth) +
                                             size_t(r.left - box.left);
                        CoverageSpan(fg, cov, t.m_pSurf->Row32(py) + r.left, r.right - r.left);
                    }
                    guard.Damage(r);
                    continue;
                }
                for (int py = r.top; py < r.bottom; ++py) {
                    for (int px = r.left; px < r.right; ++px) {
                        int u, v;
                        Unmap(rot, px, py, box, &u, &v);
                        uint32_t cov = g->m_cov[size_t(v) * size_t(g->m_nWidth) + size_t(u)];
                        if (cov == 0)
                            continue;
                        if (direct) {
                            uint32_t* d = t.m_pSurf->Row32(py) + px;
                            *d = cov == 255 ? fg : BlendPixel(fg, *d, cov);
                        } else {
                            // Surfaces that are not 32-bit have no pixel to address directly, so
                            // each one is read, blended as a 32-bit colour and written back.
                            uint32_t d = ReadSurfacePixel(*t.m_pSurf, px, py);
                            d = cov == 255 ? fg : BlendPixel(fg, d, cov);
                            t.WriteSpan(px, py, 1, &d);
                        }
                    }
                }
                guard.Damage(r);
            }
        }
        // A fully underlined font gets one line across the run after the loop, so the prefix mark
        // would only repeat it.
        if (run.m_underline[i] && !font.m_lf.lfUnderline) {
            int uy = baseline + font.m_nUnderlinePos;
            FillLogical(t, MapRect(rot, x, y, pen, uy, pen + run.m_adv[i], uy + font.m_nUnderlineThickness),
                        fg, guard);
        }
        // Also runs for glyphs without pixels, so that blanks still take up their width.
        pen += run.m_adv[i];
    }
    if (font.m_lf.lfUnderline && width > 0) {
        int uy = baseline + font.m_nUnderlinePos;
        FillLogical(t, MapRect(rot, x, y, u0, uy, u0 + width, uy + font.m_nUnderlineThickness), fg, guard);
    }
    if (font.m_lf.lfStrikeOut && width > 0) {
        int sy = baseline - font.m_nAscent / 3;
        FillLogical(t, MapRect(rot, x, y, u0, sy, u0 + width, sy + font.m_nUnderlineThickness), fg, guard);
    }
}

} // namespace jxgdi
