// Drawing targets: surfaces, clip lists, the screen lock and pixel conversion.
#include "DrawTarget.h"

#include <algorithm>
#include <cstring>

#include <jxplat/screen.h>

namespace jxgdi {

// Edges that cross mark a miss: {0,0,10,10} against {20,0,30,10} gives left 20 and right 10. Such
// results are folded to all zeros, so callers can test them with RectEmpty and never see inverted
// coordinates.
RECT Intersect(const RECT& a, const RECT& b)
{
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    if (RectEmpty(r))
        return RECT{0, 0, 0, 0};
    return r;
}

RECT Normalized(const RECT& r)
{
    return RECT{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
                std::max(r.top, r.bottom)};
}

// Coordinates beyond the GDI range are clamped so that far-away rectangles cannot overflow.
RECT Offset(const RECT& r, LONG dx, LONG dy)
{
    // The sum is widened to 64 bits before clamping, since a LONG sum could overflow first. A
    // rectangle pushed wholly past the limit has both edges clamped to the same value and becomes
    // empty.
    auto add = [](LONG a, LONG b) {
        return LONG(std::clamp<int64_t>(int64_t(a) + b, -kCoordLimit, kCoordLimit));
    };
    return RECT{add(r.left, dx), add(r.top, dy), add(r.right, dx), add(r.bottom, dy)};
}

RECT BoundsOf(std::span<const RECT> rects)
{
    RECT b{0, 0, 0, 0};
    // The first non-empty rectangle seeds the result. Starting from the zero rectangle would drag
    // the origin in, turning {5,5,9,9} into {0,0,9,9}.
    bool first = true;
    for (const RECT& r : rects) {
        if (RectEmpty(r))
            continue;
        if (first) {
            b = r;
            first = false;
            continue;
        }
        b.left = std::min(b.left, r.left);
        b.top = std::min(b.top, r.top);
        b.right = std::max(b.right, r.right);
        b.bottom = std::max(b.bottom, r.bottom);
    }
    return b;
}

std::vector<RECT> ClipList(std::span<const RECT> list, const RECT& r)
{
    std::vector<RECT> out;
    for (const RECT& c : list) {
        RECT i = Intersect(c, r);
        if (!RectEmpty(i))
            out.push_back(i);
    }
    return out;
}

// Cuts each rectangle into up to four pieces around the hole: full-width bands above and below,
// then left and right pieces only as tall as the hole, so no pieces overlap. Taking {2,3,5,6} from
// {0,0,10,10} leaves {0,0,10,3}, {0,6,10,10}, {0,3,2,6} and {5,3,10,6}.
std::vector<RECT> SubtractRect(const std::vector<RECT>& list, const RECT& r)
{
    std::vector<RECT> out;
    for (const RECT& c : list) {
        RECT i = Intersect(c, r);
        if (RectEmpty(i)) {
            out.push_back(c);
            continue;
        }
        if (c.top < i.top)
            out.push_back(RECT{c.left, c.top, c.right, i.top});
        if (i.bottom < c.bottom)
            out.push_back(RECT{c.left, i.bottom, c.right, c.bottom});
        if (c.left < i.left)
            out.push_back(RECT{c.left, i.top, i.left, i.bottom});
        if (i.right < c.right)
            out.push_back(RECT{i.right, i.top, c.right, i.bottom});
    }
    return out;
}

// Tests every pair, so the result is disjoint only if both inputs are.
std::vector<RECT> IntersectLists(const std::vector<RECT>& a, const std::vector<RECT>& b)
{
    std::vector<RECT> out;
    for (const RECT& x : a)
        for (const RECT& y : b) {
            RECT i = Intersect(x, y);
            if (!RectEmpty(i))
                out.push_back(i);
        }
    return out;
}

void CRectList::push_back(const RECT& r)
{
    if (m_heap.empty() && m_nCount < kInline) {
        m_inline[m_nCount++] = r;
        return;
    }
    // The fifth rectangle moves the inline four to the heap first, because data() reads from one
    // place only: the heap whenever it is not empty.
    if (m_heap.empty())
        m_heap.assign(m_inline, m_inline + m_nCount);
    m_heap.push_back(r);
    ++m_nCount;
}

void CRectList::ClipTo(const RECT& r)
{
    // Compacts in place: kept never passes i, so no unread entry is overwritten.
    RECT* p = m_heap.empty() ? m_inline : m_heap.data();
    size_t kept = 0;
    for (size_t i = 0; i < m_nCount; ++i) {
        RECT c = Intersect(p[i], r);
        if (!RectEmpty(c))
            p[kept++] = c;
    }
    m_nCount = kept;
    // The heap size must match m_nCount. If nothing survives, the heap is empty and the inline
    // array takes over again with a count of zero.
    if (!m_heap.empty())
        m_heap.resize(kept);
}

bool MakeTarget(const CGdiDC& dc, CTarget* t)
{
    const DCState& st = dc.m_state;
    CRectList system; // the whole bitmap, or the visible part of a window
    if (dc.m_dcKind == DCKind::Memory) {
        if (!st.m_bitmap)
            return false;
        // Shares ownership, so the raw bitmap and surface pointers below stay valid for as long as
        // the target holds it.
        t->m_keep = st.m_bitmap;
        t->m_pBitmap = st.m_bitmap.get();
        t->m_pSurf = &st.m_bitmap->m_surface;
        t->m_ptDevice = POINT{0, 0};
        system.push_back(RECT{0, 0, t->m_pSurf->m_nWidth, t->m_pSurf->m_nHeight});
    } else {
        jxplat::ScreenSurface& scr = jxplat::Screen();
        t->m_screenSurf.m_pRow0 = reinterpret_cast<uint8_t*>(scr.pixels);
        // The screen's stride counts 32-bit pixels, while the surface's counts bytes.
        t->m_screenSurf.m_nStride = ptrdiff_t(scr.stride) * 4;
        t->m_screenSurf.m_nWidth = scr.width;
        t->m_screenSurf.m_nHeight = scr.height;
        t->m_screenSurf.m_nBpp = 32;
        // Points into t itself, so a copy of the target would still refer to the original's
        // surface.
        t->m_pSurf = &t->m_screenSurf;
        t->m_bScreen = true;
        RECT whole{0, 0, scr.width, scr.height};
        if (!dc.m_hWnd) {
            t->m_ptDevice = POINT{0, 0};
            system.push_back(whole);
        } else {
            POINT origin{0, 0};
            std::vector<RECT> visible;
            if (!jxplat::GetWindowDrawArea(dc.m_hWnd, dc.m_bClientOnly, &origin, &visible))
                return false;
            t->m_ptDevice = origin;
            for (const RECT& r : visible)
                system.push_back(r);
            // A window may hang over the screen edge; trimming here keeps later writes inside the
            // pixel buffer.
            system.ClipTo(whole);
        }
        // Without pixels the target is still valid, but its empty clip makes drawing loops do
        // nothing.
        if (!scr.pixels)
            system.clear();
    }
    t->m_ptOffset = POINT{st.m_ptViewport.x + t->m_ptDevice.x, st.m_ptViewport.y + t->m_ptDevice.y};
    t->m_clip.clear();
    if (!st.m_clip) {
        t->m_clip = std::move(system);
        return true;
    }
    for (const RECT& s : system)
        for (const RECT& u : *st.m_clip) {
            // The DC's clip is in device coordinates, so it moves by the window origin alone, not
            // by the viewport.
            RECT i = Intersect(s, Offset(u, t->m_ptDevice.x, t->m_ptDevice.y));
            if (!RectEmpty(i))
                t->m_clip.push_back(i);
        }
    return true;
}

// When not needed, m_lock owns nothing, and both Damage and the destructor do nothing.
CScreenGuard::CScreenGuard(bool needed)
{
    if (needed)
        m_lock = std::unique_lock<std::mutex>(jxplat::ScreenLock());
}

CScreenGuard::~CScreenGuard()
{
    if (!m_lock.owns_lock())
        return;
    // Released before reporting, so ScreenDamaged does not run under the lock held by this guard.
    m_lock.unlock();
    if (!RectEmpty(m_damage))
        jxplat::ScreenDamaged(m_damage);
}

void CScreenGuard::Damage(const RECT& rc)
{
    if (!m_lock.owns_lock() || RectEmpty(rc))
        return;
    const RECT both[] = {m_damage, rc};
    // Damage grows as one bounding box: {0,0,10,10} and then {90,90,100,100} reports
    // {0,0,100,100}.
    m_damage = RectEmpty(m_damage) ? rc : BoundsOf(both);
}

// Does no bounds checking; the caller must keep x to x + n and y inside the surface.
void ReadSurfaceSpan(const CSurface& s, int x, int y, int n, uint32_t* out)
{
    if (s.m_nBpp == 32) {
        std::memcpy(out, s.Row32(y) + x, size_t(n) * 4);
        return;
    }
    const uint8_t* row = s.Row(y);
    if (s.m_nBpp == 24) {
        for (int i = 0; i < n; ++i) {
            const uint8_t* p = row + size_t(x + i) * 3;
            // The first byte is the lowest: bytes 0x10, 0x20, 0x30 give 0x302010, with the top
            // byte zero.
            out[i] = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
        }
        return;
    }
    if (s.m_nBpp == 8) {
        for (int i = 0; i < n; ++i)
            out[i] = s.m_palette[row[x + i]];
        return;
    }
    for (int i = 0; i < n; ++i) {
        int bx = x + i;
        // The leftmost pixel is the high bit. For bx = 10 this reads byte 1 and shifts right by 5.
        out[i] = s.m_palette[(row[bx >> 3] >> (7 - (bx & 7))) & 1];
    }
}

uint32_t ReadSurfacePixel(const CSurface& s, int x, int y)
{
    uint32_t px;
    ReadSurfaceSpan(s, x, y, 1, &px);
    return px;
}

void CTarget::ReadSpan(int x, int y, int n, uint32_t* out) const
{
    ReadSurfaceSpan(*m_pSurf, x, y, n, out);
}

void CTarget::WriteSpan(int x, int y, int n, const uint32_t* px)
{
    CSurface& s = *m_pSurf;
    if (s.m_nBpp == 32) {
        // memmove allows px to overlap the destination row.
        std::memmove(s.Row32(y) + x, px, size_t(n) * 4);
        return;
    }
    uint8_t* row = s.Row(y);
    if (s.m_nBpp == 24) {
        for (int i = 0; i < n; ++i) {
            uint8_t* p = row + size_t(x + i) * 3;
            p[0] = uint8_t(px[i]);
            p[1] = uint8_t(px[i] >> 8);
            p[2] = uint8_t(px[i] >> 16);
        }
        return;
    }
    if (s.m_nBpp == 8) {
        for (int i = 0; i < n; ++i)
            row[x + i] = m_pBitmap ? m_pBitmap->NearestIndex(px[i]) : 0;
        return;
    }
    for (int i = 0; i < n; ++i) {
        int bx = x + i;
        uint8_t bit = m_pBitmap ? m_pBitmap->NearestIndex(px[i]) : 0;
        uint8_t mask = uint8_t(0x80 >> (bx & 7));
        // Changes just the masked bit, so the other seven pixels sharing the byte survive.
        row[bx >> 3] = bit ? (row[bx >> 3] | mask) : (row[bx >> 3] & ~mask);
    }
}

void FillSolid(CTarget& t, const RECT& surfRect, uint32_t px, CScreenGuard& guard)
{
    std::vector<uint32_t> line;
    for (const RECT& c : t.m_clip) {
        RECT r = Intersect(c, surfRect);
        if (RectEmpty(r))
            continue;
        int w = r.right - r.left;
        if (t.m_pSurf->Is32()) {
            for (int y = r.top; y < r.bottom; ++y)
                std::fill_n(t.m_pSurf->Row32(y) + r.left, w, px);
        } else {
            // Palette and 24-bit surfaces go through WriteSpan, with one prepared line reused for
            // every row of the clip rectangle.
            line.assign(size_t(w), px);
            for (int y = r.top; y < r.bottom; ++y)
                t.WriteSpan(r.left, y, w, line.data());
        }
        // Reports only the clipped part; for a guard without the lock this has no effect.
        guard.Damage(r);
    }
}

} // namespace jxgdi
