// Where a drawing call lands: the surface behind a DC, the offset from logical to surface coordinates
// and the rectangles the call may touch. Window DCs draw on the screen under its lock.
#pragma once

#include <mutex>
#include <span>
#include <vector>

#include "GdiObjects.h"

namespace jxgdi {

// Logical and device coordinates are kept within +-2^28, as the handset's GDI keeps them within 27 bits.
constexpr int64_t kCoordLimit = int64_t(1) << 28;
inline bool CoordOk(int64_t v)
{
    return v >= -kCoordLimit && v <= kCoordLimit;
}

// Rectangle helpers (right and bottom exclusive).
inline bool RectEmpty(const RECT& r)
{
    return r.right <= r.left || r.bottom <= r.top;
}
RECT Intersect(const RECT& a, const RECT& b);
RECT Normalized(const RECT& r);
RECT Offset(const RECT& r, LONG dx, LONG dy);
RECT BoundsOf(std::span<const RECT> rects);
// Rectangles of list that lie inside r.
std::vector<RECT> ClipList(std::span<const RECT> list, const RECT& r);
// list minus r, still disjoint.
std::vector<RECT> SubtractRect(const std::vector<RECT>& list, const RECT& r);
std::vector<RECT> IntersectLists(const std::vector<RECT>& a, const std::vector<RECT>& b);

// A short list of rectangles kept inline: a drawing call's clip is nearly always one or two
// rectangles, and making its target must not go to the heap for them.
class CRectList
{
public:
    const RECT* begin() const { return data(); }
    const RECT* end() const { return data() + m_nCount; }
    const RECT* data() const { return m_heap.empty() ? m_inline : m_heap.data(); }
    size_t size() const { return m_nCount; }
    bool empty() const { return m_nCount == 0; }
    const RECT& operator[](size_t i) const { return data()[i]; }
    operator std::span<const RECT>() const { return {data(), m_nCount}; }

    void clear()
    {
        m_heap.clear();
        m_nCount = 0;
    }
    void push_back(const RECT& r);
    // Keeps only the parts of the rectangles that lie inside r.
    void ClipTo(const RECT& r);

private:
    static constexpr size_t kInline = 4;
    RECT m_inline[kInline];
    std::vector<RECT> m_heap; // all of them once there are more than kInline
    size_t m_nCount = 0;
};

class CTarget
{
public:
    CSurface* m_pSurf = nullptr;
    CGdiBitmap* m_pBitmap = nullptr; // null for the screen
    POINT m_ptOffset{0, 0};          // surface = logical + offset
    POINT m_ptDevice{0, 0};          // surface = device + this (the window's origin on the screen)
    CRectList m_clip;                // surface coordinates, disjoint
    bool m_bScreen = false;

    bool IsEmpty() const { return m_clip.empty(); }
    RECT ToSurface(const RECT& logical) const { return Offset(logical, m_ptOffset.x, m_ptOffset.y); }

    // Colour conversion for writes into 8- and 1-bit surfaces.
    void WriteSpan(int x, int y, int n, const uint32_t* px);
    void ReadSpan(int x, int y, int n, uint32_t* out) const;

private:
    CSurface m_screenSurf;
    std::shared_ptr<CGdiBitmap> m_keep;
    friend bool MakeTarget(const CGdiDC& dc, CTarget* t);
};

// Fills t for dc; false when the DC draws nowhere (a window that is gone).
bool MakeTarget(const CGdiDC& dc, CTarget* t);

// Holds the screen lock while a call touches screen pixels, and reports what it drew when it ends.
class CScreenGuard
{
public:
    explicit CScreenGuard(bool needed);
    ~CScreenGuard();
    void Damage(const RECT& rc);
    CScreenGuard(const CScreenGuard&) = delete;
    CScreenGuard& operator=(const CScreenGuard&) = delete;

private:
    std::unique_lock<std::mutex> m_lock;
    RECT m_damage{0, 0, 0, 0};
};

// Reads pixels of any surface as 32-bit words. Monochrome DDB bits become fg (0) and bg (1) when given.
void ReadSurfaceSpan(const CSurface& s, int x, int y, int n, uint32_t* out);
uint32_t ReadSurfacePixel(const CSurface& s, int x, int y);

// Solid fill of a surface rectangle (clipped by t) with a 32-bit pixel value.
void FillSolid(CTarget& t, const RECT& surfRect, uint32_t px, CScreenGuard& guard);

} // namespace jxgdi
