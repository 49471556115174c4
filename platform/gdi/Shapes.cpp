// Lines and filled shapes, rasterised at pixel centres without anti-aliasing as the handset's GDI does.
// Shapes cover their bounding box without its right and bottom edge; the pen is drawn inside.
#include <algorithm>
#include <cmath>

#include "DrawTarget.h"

using namespace jxgdi;

namespace {

// Dashes of PS_DASH pens: on and off lengths in pixels.
constexpr int kDashOn = 4;
constexpr int kDashOff = 4;

struct CPainter
{
    CTarget m_target;
    std::unique_ptr<CScreenGuard> m_guard;
    std::shared_ptr<CGdiDC> m_dc;

    bool Open(HDC hdc)
    {
        m_dc = LookupDC(hdc);
        if (!m_dc || !MakeTarget(*m_dc, &m_target))
            return false;
        m_guard = std::make_unique<CScreenGuard>(m_target.m_bScreen);
        return true;
    }
    // A span of one row in logical coordinates, [x0, x1).
    void Span(int x0, int x1, int y, uint32_t px)
    {
        if (x1 > x0)
            FillSolid(m_target, m_target.ToSurface(RECT{x0, y, x1, y + 1}), px, *m_guard);
    }
    void Block(int x, int y, int w, int h, uint32_t px)
    {
        FillSolid(m_target, m_target.ToSurface(RECT{x, y, x + w, y + h}), px, *m_guard);
    }
    // The rows and columns (logical) that can show anything.
    RECT Bounds() const
    {
        RECT b = BoundsOf(m_target.m_clip);
        return Offset(b, -m_target.m_ptOffset.x, -m_target.m_ptOffset.y);
    }
    const CGdiPen* Pen() const
    {
        const CGdiPen* p = m_dc->m_state.m_pen.get();
        return p && p->m_nStyle != PS_NULL ? p : nullptr;
    }
    const CGdiBrush* Brush() const
    {
        const CGdiBrush* b = m_dc->m_state.m_brush.get();
        return b && b->m_nStyle != BS_NULL ? b : nullptr;
    }
};

// Cuts the segment to the box (Liang-Barsky); false when nothing of it is inside. *skipped is how far
// along the major axis the new start lies, so that dashes keep their phase.
bool ClipSegment(const RECT& box, int64_t* x0, int64_t* y0, int64_t* x1, int64_t* y1, int64_t* skipped)
{
    double t0 = 0, t1 = 1, dx = double(*x1 - *x0), dy = double(*y1 - *y0);
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {double(*x0 - box.left), double(box.right - 1 - *x0), double(*y0 - box.top),
                         double(box.bottom - 1 - *y0)};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0)
                return false;
            continue;
        }
        double r = q[i] / p[i];
        if (p[i] < 0)
            t0 = std::max(t0, r);
        else
            t1 = std::min(t1, r);
    }
    if (t0 > t1)
        return false;
    int64_t major = std::max(std::llabs(*x1 - *x0), std::llabs(*y1 - *y0));
    *skipped = int64_t(std::floor(t0 * double(major)));
    int64_t nx0 = *x0 + int64_t(std::lround(t0 * dx)), ny0 = *y0 + int64_t(std::lround(t0 * dy));
    int64_t nx1 = *x0 + int64_t(std::lround(t1 * dx)), ny1 = *y0 + int64_t(std::lround(t1 * dy));
    // The last pixel inside stays drawn: the end moves one step past it unless it is the real end.
    if (t1 < 1) {
        nx1 += dx > 0 ? 1 : dx < 0 ? -1 : 0;
        ny1 += dy > 0 ? 1 : dy < 0 ? -1 : 0;
    }
    *x0 = nx0;
    *y0 = ny0;
    *x1 = nx1;
    *y1 = ny1;
    return true;
}

void DrawLine(CPainter& p, const CGdiPen& pen, int ax, int ay, int bx, int by)
{
    uint32_t px = FromColorRef(pen.m_cr);
    int w = pen.m_nWidth, half = w / 2;
    RECT box = p.Bounds();
    box = RECT{box.left - w, box.top - w, box.right + w, box.bottom + w};
    int64_t x0 = ax, y0 = ay, x1 = bx, y1 = by, skipped = 0;
    if (RectEmpty(box) || !ClipSegment(box, &x0, &y0, &x1, &y1, &skipped))
        return;
    int64_t dx = std::llabs(x1 - x0), dy = -std::llabs(y1 - y0);
    if (pen.m_nStyle != PS_DASH && (dx == 0 || dy == 0)) {
        // A solid straight line (the separators of every list) is one block: the points from the first
        // up to, not including, the last, each a w x w square.
        int64_t nLeft = std::min(x0, x1 + (x1 > x0 ? -1 : 1)), nTop = std::min(y0, y1 + (y1 > y0 ? -1 : 1));
        if (dx == 0 && dy == 0)
            return;
        if (dy == 0)
            p.Block(int(nLeft) - half, int(y0) - half, int(dx) + w - 1, w, px);
        else
            p.Block(int(x0) - half, int(nTop) - half, w, int(-dy) + w - 1, px);
        return;
    }
    int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int64_t err = dx + dy, x = x0, y = y0;
    for (int64_t step = skipped; x != x1 || y != y1; ++step) {
        bool on = pen.m_nStyle != PS_DASH || step % (kDashOn + kDashOff) < kDashOn;
        if (on)
            p.Block(int(x) - half, int(y) - half, w, w, px);
        int64_t e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

// Horizontal extent [*x0, *x1) of a rounded rectangle (corner radii a, b; 0 for a plain rectangle)
// on row y; false when the row misses it.
bool RoundSpan(double l, double t, double r, double b, double a, double rb, int y, int* x0, int* x1)
{
    double cy = y + 0.5;
    if (r <= l || b <= t || cy < t || cy > b)
        return false;
    double dx = 0;
    if (a > 0 && rb > 0) {
        double d = 0;
        if (cy < t + rb)
            d = (t + rb) - cy;
        else if (cy > b - rb)
            d = cy - (b - rb);
        double q = 1.0 - (d / rb) * (d / rb);
        dx = a - a * std::sqrt(std::max(0.0, q));
    }
    *x0 = int(std::ceil(l + dx - 0.5));
    *x1 = int(std::floor(r - dx - 0.5)) + 1;
    return *x1 > *x0;
}

BOOL DrawRound(HDC hdc, int left, int top, int right, int bottom, double a, double b)
{
    CPainter p;
    if (!p.Open(hdc))
        return p.m_dc ? TRUE : FALSE;
    RECT rc = Normalized(RECT{left, top, right, bottom});
    const CGdiPen* pen = p.Pen();
    const CGdiBrush* brush = p.Brush();
    double pw = pen ? pen->m_nWidth : 0;
    double l = rc.left, t = rc.top, r = rc.right, bt = rc.bottom;
    if (!pen) {
        // Without a pen the filled area is one pixel smaller, as on the handset.
        r -= 1;
        bt -= 1;
    }
    a = std::min(a, (r - l) / 2);
    b = std::min(b, (bt - t) / 2);
    uint32_t penPx = pen ? FromColorRef(pen->m_cr) : 0, brushPx = brush ? FromColorRef(brush->m_cr) : 0;
    RECT bounds = p.Bounds();
    for (int y = std::max(rc.top, bounds.top); y < std::min(rc.bottom, bounds.bottom); ++y) {
        int o0, o1, i0 = 0, i1 = 0;
        if (!RoundSpan(l, t, r, bt, a, b, y, &o0, &o1))
            continue;
        bool inner = RoundSpan(l + pw, t + pw, r - pw, bt - pw, std::max(0.0, a - pw), std::max(0.0, b - pw),
                               y, &i0, &i1);
        if (!inner)
            i0 = i1 = o1;
        if (brush)
            p.Span(i0, i1, y, brushPx);
        if (pen) {
            p.Span(o0, i0, y, penPx);
            p.Span(i1, o1, y, penPx);
        }
    }
    return TRUE;
}

} // namespace

BOOL WINAPI MoveToEx(HDC hdc, int x, int y, LPPOINT oldPos)
{
    auto dc = LookupDC(hdc);
    if (!dc)
        return FALSE;
    if (oldPos)
        *oldPos = dc->m_state.m_ptCurrent;
    dc->m_state.m_ptCurrent = POINT{x, y};
    return TRUE;
}

BOOL WINAPI LineTo(HDC hdc, int x, int y)
{
    CPainter p;
    if (!p.Open(hdc)) {
        if (!p.m_dc)
            return FALSE;
        p.m_dc->m_state.m_ptCurrent = POINT{x, y};
        return TRUE;
    }
    POINT from = p.m_dc->m_state.m_ptCurrent;
    if (const CGdiPen* pen = p.Pen())
        DrawLine(p, *pen, from.x, from.y, x, y);
    p.m_dc->m_state.m_ptCurrent = POINT{x, y};
    return TRUE;
}

BOOL WINAPI Polyline(HDC hdc, const POINT* points, int count)
{
    if (!points || count < 2)
        return FALSE;
    CPainter p;
    if (!p.Open(hdc))
        return p.m_dc ? TRUE : FALSE;
    if (const CGdiPen* pen = p.Pen())
        for (int i = 1; i < count; ++i)
            DrawLine(p, *pen, points[i - 1].x, points[i - 1].y, points[i].x, points[i].y);
    return TRUE;
}

BOOL WINAPI Rectangle(HDC hdc, int left, int top, int right, int bottom)
{
    return DrawRound(hdc, left, top, right, bottom, 0, 0);
}

BOOL WINAPI RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height)
{
    return DrawRound(hdc, left, top, right, bottom, std::fabs(double(width)) / 2.0,
                     std::fabs(double(height)) / 2.0);
}

BOOL WINAPI Ellipse(HDC hdc, int left, int top, int right, int bottom)
{
    return DrawRound(hdc, left, top, right, bottom, std::fabs(double(right) - left) / 2.0,
                     std::fabs(double(bottom) - top) / 2.0);
}

BOOL WINAPI Polygon(HDC hdc, const POINT* points, int count)
{
    if (!points || count < 2)
        return FALSE;
    CPainter p;
    if (!p.Open(hdc))
        return p.m_dc ? TRUE : FALSE;
    if (const CGdiBrush* brush = p.Brush()) {
        uint32_t px = FromColorRef(brush->m_cr);
        int ymin = points[0].y, ymax = points[0].y;
        for (int i = 1; i < count; ++i) {
            ymin = std::min<int>(ymin, points[i].y);
            ymax = std::max<int>(ymax, points[i].y);
        }
        std::vector<double> xs;
        RECT bounds = p.Bounds();
        for (int y = std::max<int>(ymin, bounds.top); y < std::min<int>(ymax, bounds.bottom); ++y) {
            double cy = y + 0.5;
            xs.clear();
            for (int i = 0; i < count; ++i) {
                const POINT& a = points[i];
                const POINT& b = points[(i + 1) % count];
                if ((a.y <= cy) == (b.y <= cy))
                    continue;
                xs.push_back(a.x + (cy - a.y) * double(b.x - a.x) / double(b.y - a.y));
            }
            std::sort(xs.begin(), xs.end());
            // Alternate filling: between the first and second crossing, the third and fourth, ...
            for (size_t k = 0; k + 1 < xs.size(); k += 2)
                p.Span(int(std::ceil(xs[k] - 0.5)), int(std::ceil(xs[k + 1] - 0.5)), y, px);
        }
    }
    if (const CGdiPen* pen = p.Pen())
        for (int i = 0; i < count; ++i)
            DrawLine(p, *pen, points[i].x, points[i].y, points[(i + 1) % count].x, points[(i + 1) % count].y);
    return TRUE;
}
