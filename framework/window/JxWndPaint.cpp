// CJxWnd's back buffer: painting through it and the fast-scroll blit inside it.
#include "window/JxWnd.h"

#include "draw/DcScope.h"

#include "window/JxWndInternal.h"

using jxwnd::Contains;
using jxwnd::HasArea;
using jxwnd::Height;
using jxwnd::Width;

RECT CJxWnd::EnsureBackBuffer(HDC hdcRef)
{
    int w = GetClientWidth();
    int h = GetClientHeight();
    if (m_memDC.GetDC() && m_szBack.cx == w && m_szBack.cy == h)
        return RECT{};
    SIZE szHeld = m_memDC.GetDC() ? m_szBack : SIZE{0, 0};
    // A window made smaller keeps its bitmap (a chat's two layouts differ only in height), so only a
    // bigger one is allocated, holding nothing yet.
    if (!m_memDC.GetDC() || m_memDC.GetWidth() < w || m_memDC.GetHeight() < h) {
        m_memDC.Create(w, h, hdcRef);
        szHeld = SIZE{0, 0};
    }
    m_szBack = SIZE{w, h};
    // The pixels at the top-left stay the window's last picture, as a resized window's do on the screen;
    // what is invalid of them the update region says.
    if (szHeld.cx >= w && szHeld.cy >= h)
        return RECT{};
    if (szHeld.cx >= w)
        return RECT{0, szHeld.cy, w, h};
    if (szHeld.cy >= h)
        return RECT{szHeld.cx, 0, w, h};
    return RECT{0, 0, w, h};
}

void CJxWnd::PaintClipped(HDC hdc, const RECT& rc)
{
    CSavedDcScope saved(hdc);
    IntersectClipRect(hdc, rc.left, rc.top, rc.right, rc.bottom);
    if (m_bEraseBackground) {
        HBRUSH hBrush = CreateSolidBrush(m_crBackground);
        FillRect(hdc, &rc, hBrush);
        DeleteObject(hBrush);
    }
    PaintContent(hdc, &rc);
}

void CJxWnd::OnPaint(HDC hdc, PAINTSTRUCT* pPaint)
{
    RECT rcPaint = pPaint->rcPaint;
    // Pixels the back buffer does not hold yet are painted too, so that every pixel of it stays current.
    RECT rcUnheld = EnsureBackBuffer(hdc);
    if (HasArea(rcUnheld) && m_memDC.GetDC())
        PaintClipped(m_memDC.GetDC(), rcUnheld);
    if (HasArea(rcPaint) && !Contains(rcUnheld, rcPaint) && m_memDC.GetDC())
        PaintClipped(m_memDC.GetDC(), rcPaint);
    m_memDC.BitBlt(hdc, rcPaint.left, rcPaint.top, Width(rcPaint), Height(rcPaint), rcPaint.left, rcPaint.top,
                   SRCCOPY);
}

void CJxWnd::ScrollBlit(const RECT* prcArea, int nIgnored, const POINT* pptSource, const RECT* prcKeep)
{
    if (!m_hWnd || !prcArea || !HasArea(*prcArea))
        return;
    const RECT& area = *prcArea;
    RECT rcUnheld = EnsureBackBuffer(nullptr);
    HDC hdcBack = m_memDC.GetDC();
    if (!hdcBack)
        return;
    if (HasArea(rcUnheld))
        PaintClipped(hdcBack, rcUnheld);
    // Pixels still waiting for a paint must not be moved as they are: the area is painted whole then.
    RECT rcUpdate, rcStale;
    bool bStale = ::GetUpdateRect(m_hWnd, &rcUpdate, FALSE) && ::IntersectRect(&rcStale, &rcUpdate, &area);
    if (HasArea(rcUnheld) || bStale || !pptSource || !prcKeep || !HasArea(*prcKeep)) {
        if (!Contains(rcUnheld, area))
            PaintClipped(hdcBack, area);
    } else {
        // The kept pixels come from the back buffer, which holds the whole last picture; the screen may
        // show other windows over parts of this one.
        const RECT& keep = *prcKeep;
        ::BitBlt(hdcBack, keep.left, keep.top, Width(keep), Height(keep), hdcBack, pptSource->x, pptSource->y,
                 SRCCOPY);
        const RECT strips[4] = {
            {keep.left, area.top, keep.right, keep.top},
            {keep.left, keep.bottom, keep.right, area.bottom},
            {area.left, area.top, keep.left, area.bottom},
            {keep.right, area.top, area.right, area.bottom},
        };
        for (const RECT& strip : strips)
            if (HasArea(strip))
                PaintClipped(hdcBack, strip);
    }
    CopyBackBufferToScreen(area);
}

void CJxWnd::CopyBackBufferToScreen(const RECT& rc)
{
    HDC hdcWnd = ::GetDC(m_hWnd);
    if (!hdcWnd)
        return;
    m_memDC.BitBlt(hdcWnd, rc.left, rc.top, Width(rc), Height(rc), rc.left, rc.top, SRCCOPY);
    ReleaseDC(m_hWnd, hdcWnd);
}
