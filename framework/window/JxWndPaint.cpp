// CJxWnd's back buffer: painting through it and the fast-scroll blit inside it.
#include "window/JxWnd.h"

#include "draw/DcScope.h"

#include "window/JxWndInternal.h"

using jxwnd::HasArea;
using jxwnd::Height;
using jxwnd::Width;

bool CJxWnd::EnsureBackBuffer(HDC hdcRef)
{
    int w = GetClientWidth();
    int h = GetClientHeight();
    if (m_memDC.GetDC() && m_szBack.cx == w && m_szBack.cy == h)
        return false;
    // A window made smaller keeps its bitmap (a chat's two layouts differ only in height), so only a
    // bigger one is allocated; either way it is painted whole for the new size.
    if (!m_memDC.GetDC() || m_memDC.GetWidth() < w || m_memDC.GetHeight() < h)
        m_memDC.Create(w, h, hdcRef);
    m_szBack = SIZE{w, h};
    return true;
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
    if (EnsureBackBuffer(hdc)) {
        // A new back buffer holds nothing yet: paint all of it, so that every pixel of it stays current.
        RECT rcClient = {};
        GetClientRect(&rcClient);
        if (m_memDC.GetDC())
            PaintClipped(m_memDC.GetDC(), rcClient);
    } else if (HasArea(rcPaint)) {
        PaintClipped(m_memDC.GetDC(), rcPaint);
    }
    m_memDC.BitBlt(hdc, rcPaint.left, rcPaint.top, Width(rcPaint), Height(rcPaint), rcPaint.left, rcPaint.top,
                   SRCCOPY);
}

void CJxWnd::ScrollBlit(const RECT* prcArea, int nIgnored, const POINT* pptSource, const RECT* prcKeep)
{
    if (!m_hWnd || !prcArea || !HasArea(*prcArea))
        return;
    const RECT& area = *prcArea;
    bool bFresh = EnsureBackBuffer(nullptr);
    HDC hdcBack = m_memDC.GetDC();
    if (!hdcBack)
        return;
    // Pixels still waiting for a paint must not be moved as they are: the area is painted whole then.
    RECT rcUpdate, rcStale;
    bool bStale = ::GetUpdateRect(m_hWnd, &rcUpdate, FALSE) && ::IntersectRect(&rcStale, &rcUpdate, &area);
    if (bFresh || bStale || !pptSource || !prcKeep || !HasArea(*prcKeep)) {
        RECT rcClient = {};
        GetClientRect(&rcClient);
        PaintClipped(hdcBack, bFresh ? rcClient : area);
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
    if (m_nScrollBlitHolds > 0) {
        ::UnionRect(&m_rcScreenOwed, &m_rcScreenOwed, &area);
        return;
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

void CJxWnd::HoldScrollBlits()
{
    ++m_nScrollBlitHolds;
}

void CJxWnd::ReleaseScrollBlits()
{
    if (m_nScrollBlitHolds <= 0 || --m_nScrollBlitHolds > 0)
        return;
    RECT rcOwed = m_rcScreenOwed;
    m_rcScreenOwed = RECT{};
    if (m_hWnd && HasArea(rcOwed) && m_memDC.GetDC())
        CopyBackBufferToScreen(rcOwed);
}

CHeldScrollBlits::CHeldScrollBlits(HWND hWnd) : m_hWnd(hWnd)
{
    if (CJxWnd* pWnd = WindowMap::Instance().Lookup(m_hWnd))
        pWnd->HoldScrollBlits();
}

CHeldScrollBlits::~CHeldScrollBlits()
{
    // Looked up again: a window destroyed meanwhile has nothing left to show.
    if (CJxWnd* pWnd = WindowMap::Instance().Lookup(m_hWnd))
        pWnd->ReleaseScrollBlits();
}
