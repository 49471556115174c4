// Update regions, WM_PAINT, window DCs and the visible area a window DC may draw on.
#include <algorithm>

#include "UserState.h"
#include "jxplat/screen.h"
#include "jxplat/thread.h"

namespace jxuser {

namespace {

// The size of m_rc moved to a 0,0 origin, the coordinates in which m_rcUpdate is kept: a window at
// {10,20,110,70} gives {0,0,100,50}.
RECT ClientRectOf(const CWindow* win)
{
    return RECT{0, 0, win->m_rc.right - win->m_rc.left, win->m_rc.bottom - win->m_rc.top};
}

// rects minus cut, as up to four pieces per rectangle.
void Subtract(std::vector<RECT>& rects, const RECT& cut)
{
    std::vector<RECT> out;
    out.reserve(rects.size() + 4);
    // The top and bottom strips take the full width and the side pieces only the height of the
    // overlap, so pieces of one rectangle never overlap. {0,0,100,100} minus {20,30,60,70} leaves
    // {0,0,100,30}, {0,70,100,100}, {0,30,20,70} and {60,30,100,70}.
    for (const RECT& r : rects) {
        RECT overlap;
        if (!IntersectRect(&overlap, &r, &cut)) {
            out.push_back(r);
            continue;
        }
        if (r.top < overlap.top)
            out.push_back(RECT{r.left, r.top, r.right, overlap.top});
        if (overlap.bottom < r.bottom)
            out.push_back(RECT{r.left, overlap.bottom, r.right, r.bottom});
        if (r.left < overlap.left)
            out.push_back(RECT{r.left, overlap.top, overlap.left, overlap.bottom});
        if (overlap.right < r.right)
            out.push_back(RECT{overlap.right, overlap.top, r.right, overlap.bottom});
    }
    rects.swap(out);
}

void UpdateTree(HWND hWnd);

} // namespace

// Starts from one rectangle clipped to ancestors and screen, then cuts out whatever lies in front.
// The result is in screen coordinates, and empty for a window that is hidden or fully covered. It
// walks the shared window lists, so the caller must hold State().m_lock.
std::vector<RECT> VisibleRectsLocked(const CWindow* win)
{
    std::vector<RECT> visible;
    if (!IsShown(win))
        return visible;
    const jxplat::ScreenSurface& screen = jxplat::Screen();
    RECT rcScreen{0, 0, screen.width, screen.height};
    RECT area = ScreenRectOf(win);
    for (const CWindow* w = win->m_pParent; w; w = w->m_pParent) {
        RECT rcParent = ScreenRectOf(w);
        if (!IntersectRect(&area, &area, &rcParent))
            return visible;
    }
    if (!IntersectRect(&area, &area, &rcScreen))
        return visible;
    visible.push_back(area);
    // Windows in front of this window's top-level window hide it.
    const CWindow* top = win;
    while (top->m_pParent)
        top = top->m_pParent;
    // m_topLevels runs front to back, so the walk stops at this window's own top-level window;
    // those after it are behind and hide nothing.
    for (CWindow* other : State().m_topLevels) {
        if (other == top)
            break;
        if (other->m_dwStyle & WS_VISIBLE)
            Subtract(visible, ScreenRectOf(other));
    }
    // Siblings in front of it (and, with WS_CLIPCHILDREN, its own children) hide it too.
    for (const CWindow* w = win; w->m_pParent; w = w->m_pParent) {
        // m_children is also ordered front first. Climbing to each ancestor matters because a
        // window in front of the parent covers the parent's children as well.
        for (CWindow* sibling : w->m_pParent->m_children) {
            if (sibling == w)
                break;
            if (sibling->m_dwStyle & WS_VISIBLE)
                Subtract(visible, ScreenRectOf(sibling));
        }
    }
    if (win->m_dwStyle & WS_CLIPCHILDREN)
        for (CWindow* child : win->m_children)
            if (child->m_dwStyle & WS_VISIBLE)
                Subtract(visible, ScreenRectOf(child));
    return visible;
}

void InvalidateNewlyVisible(CWindow* win, const std::vector<RECT>& before)
{
    // What is visible now minus what was visible before is the part with no valid pixels yet. The
    // before list must be in screen coordinates, as VisibleRectsLocked returns it.
    std::vector<RECT> pieces = VisibleRectsLocked(win);
    for (const RECT& r : before)
        Subtract(pieces, r);
    POINT origin = ClientOriginOf(win);
    for (RECT piece : pieces) {
        OffsetRect(&piece, -origin.x, -origin.y);
        InvalidateLocked(win, &piece, true, true);
    }
}

// Adds a client rectangle, or the whole client area for null, to the pending update. Hidden
// windows and rectangles outside the client area leave no trace.
void InvalidateLocked(CWindow* win, const RECT* rcClient, bool erase, bool children)
{
    if (!IsShown(win))
        return;
    RECT client = ClientRectOf(win);
    RECT rc = client;
    if (rcClient && !IntersectRect(&rc, rcClient, &client))
        return;
    if (IsRectEmpty(&rc))
        return;
    // m_nPaintWindows counts windows with m_bUpdate set, so it goes up only on the change from
    // false to true. ValidateLocked makes the matching decrement.
    if (!win->m_bUpdate) {
        win->m_bUpdate = true;
        win->m_rcUpdate = rc;
        if (CThreadQueue* queue = QueueOf(win->m_dwThreadId, true)) {
            queue->m_nPaintWindows++;
            WakeQueue(queue);
        }
    } else {
        // The union is a bounding box: {0,0,10,10} and {90,90,100,100} become {0,0,100,100}, so
        // areas nobody invalidated may be repainted.
        UnionRect(&win->m_rcUpdate, &win->m_rcUpdate, &rc);
    }
    // Once requested, an erase stays pending; a later call with erase false does not cancel it.
    if (erase)
        win->m_bErase = true;
    if (children)
        InvalidateChildrenLocked(win, rc, erase);
}

// A parent's painting covers its children, so they paint again after it. This holds at the time the parent
// paints too: a child painted out of turn (by UpdateWindow) while its parent still had an update pending is
// covered again by that later paint.
void InvalidateChildrenLocked(CWindow* win, const RECT& rcClient, bool erase)
{
    // A child's m_rc is relative to its parent's client area. For a child at {50,50,150,150} and
    // rcClient {0,0,100,100}, the overlap {50,50,100,100} becomes {0,0,50,50} in the child.
    // InvalidateLocked then calls back here, which carries the update down the whole subtree.
    for (CWindow* child : win->m_children) {
        RECT part;
        if (!(child->m_dwStyle & WS_VISIBLE) || !IntersectRect(&part, &rcClient, &child->m_rc))
            continue;
        OffsetRect(&part, -child->m_rc.left, -child->m_rc.top);
        InvalidateLocked(child, &part, erase, true);
    }
}

void ValidateLocked(CWindow* win)
{
    // Without this return a second call would decrement the queue's count twice. m_rcUpdate keeps
    // its old value afterwards, so it means something only while m_bUpdate is set.
    if (!win->m_bUpdate)
        return;
    win->m_bUpdate = false;
    win->m_bErase = false;
    if (CThreadQueue* queue = QueueOf(win->m_dwThreadId, false))
        queue->m_nPaintWindows--;
}

namespace {

void UpdateTree(HWND hWnd)
{
    bool pending;
    std::vector<HWND> children;
    {
        Lock lock(State().m_lock);
        CWindow* win = FindWindowObject(hWnd);
        if (!win)
            return;
        pending = win->m_bUpdate && IsShown(win);
    }
    // The lock is released before sending, because the WM_PAINT handler comes back through
    // BeginPaint, which takes it.
    if (pending) {
        bool ok;
        SendCore(hWnd, WM_PAINT, 0, 0, SMTO_NORMAL, INFINITE, &ok);
    }
    {
        Lock lock(State().m_lock);
        // The handler may have destroyed the window, so it is looked up again. Children are copied
        // as handles, not pointers, for the same reason: each recursive call does its own lookup.
        CWindow* win = FindWindowObject(hWnd);
        if (!win)
            return;
        for (CWindow* child : win->m_children)
            children.push_back(child->m_hWnd);
    }
    // Reverse order paints the rearmost child first. Running after the parent's WM_PAINT also
    // picks up children that BeginPaint has just invalidated.
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        UpdateTree(*it);
}

} // namespace

CDesktopRepaint::~CDesktopRepaint()
{
    // Damage is collected and cleared under the state lock, filled under the screen lock, and
    // reported with neither held by this function.
    std::vector<RECT> bare;
    {
        Lock lock(State().m_lock);
        if (State().m_desktopDamage.empty())
            return;
        const jxplat::ScreenSurface& screen = jxplat::Screen();
        RECT rcScreen{0, 0, screen.width, screen.height};
        for (const RECT& rc : State().m_desktopDamage) {
            RECT part;
            // Clipping to the screen keeps the fill below inside the pixel buffer, since that loop
            // has no bounds check.
            if (IntersectRect(&part, &rc, &rcScreen))
                bare.push_back(part);
        }
        State().m_desktopDamage.clear();
        for (CWindow* top : State().m_topLevels)
            if (top->m_dwStyle & WS_VISIBLE)
                Subtract(bare, ScreenRectOf(top));
    }
    if (bare.empty())
        return;
    {
        std::lock_guard<std::mutex> screenLock(jxplat::ScreenLock());
        jxplat::ScreenSurface& screen = jxplat::Screen();
        if (!screen.pixels)
            return;
        // The stride counts pixels, not bytes: with stride 100, {10,2,14,3} fills four pixels from
        // index 210.
        for (const RECT& r : bare)
            for (int y = r.top; y < r.bottom; ++y)
                std::fill_n(screen.pixels + size_t(y) * size_t(screen.stride) + r.left, r.right - r.left, 0u);
    }
    for (const RECT& r : bare)
        jxplat::ScreenDamaged(r);
}

} // namespace jxuser

using namespace jxuser;

BOOL WINAPI InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase)
{
    Lock lock(State().m_lock);
    if (!hWnd) {
        for (CWindow* top : State().m_topLevels)
            InvalidateLocked(top, nullptr, bErase != FALSE, true);
        return TRUE;
    }
    CWindow* win = FindWindowObject(hWnd);
    if (!win) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    InvalidateLocked(win, lpRect, bErase != FALSE, true);
    return TRUE;
}

BOOL WINAPI ValidateRect(HWND hWnd, const RECT* lpRect)
{
    Lock lock(State().m_lock);
    CWindow* win = FindWindowObject(hWnd);
    if (!win)
        return FALSE;
    if (!win->m_bUpdate)
        return TRUE;
    // SubtractRect shrinks only when the cut spans the full width or height. From {0,0,100,100},
    // validating {0,0,100,40} leaves {0,40,100,100}, but {0,0,50,40} leaves everything pending.
    RECT rest;
    // The update region is kept as one rectangle: it goes when the validated part covers it.
    if (!lpRect || (SubtractRect(&rest, &win->m_rcUpdate, lpRect) == FALSE))
        ValidateLocked(win);
    else
        win->m_rcUpdate = rest;
    return TRUE;
}

BOOL WINAPI GetUpdateRect(HWND hWnd, LPRECT lpRect, BOOL)
{
    Lock lock(State().m_lock);
    CWindow* win = FindWindowObject(hWnd);
    if (!win)
        return FALSE;
    bool pending = win->m_bUpdate;
    if (lpRect)
        *lpRect = pending ? win->m_rcUpdate : RECT{0, 0, 0, 0};
    return pending ? TRUE : FALSE;
}

BOOL WINAPI UpdateWindow(HWND hWnd)
{
    if (!IsWindow(hWnd))
        return FALSE;
    UpdateTree(hWnd);
    return TRUE;
}

HDC WINAPI BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint)
{
    if (!lpPaint)
        return nullptr;
    *lpPaint = PAINTSTRUCT{};
    bool erase;
    {
        Lock lock(State().m_lock);
        CWindow* win = FindWindowObject(hWnd);
        if (!win) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        // Must be read before ValidateLocked clears it. Validating before any drawing means an
        // invalidation made during painting counts as a new update.
        erase = win->m_bErase;
        if (win->m_bUpdate)
            lpPaint->rcPaint = win->m_rcUpdate;
        ValidateLocked(win);
        // With no update pending rcPaint is empty, so no child is invalidated here and the clip
        // set below lets nothing through.
        if (!(win->m_dwStyle & WS_CLIPCHILDREN))
            InvalidateChildrenLocked(win, lpPaint->rcPaint, erase);
    }
    CaretHideForPaint(hWnd);
    HDC hdc = jxplat::CreateWindowSurfaceDC(hWnd, true);
    lpPaint->hdc = hdc;
    if (!hdc) {
        CaretShowAfterPaint(hWnd);
        return nullptr;
    }
    const RECT& rc = lpPaint->rcPaint;
    // The clip is set before WM_ERASEBKGND goes out, so the background erase is held to the update
    // rectangle too.
    IntersectClipRect(hdc, rc.left, rc.top, rc.right, rc.bottom);
    lpPaint->fErase = TRUE;
    if (erase) {
        bool ok;
        // A nonzero answer means the handler erased the background; zero leaves fErase TRUE,
        // telling the caller to do it.
        lpPaint->fErase =
            SendCore(hWnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0, SMTO_NORMAL, INFINITE, &ok)
                ? FALSE
                : TRUE;
    } else {
        lpPaint->fErase = FALSE;
    }
    return hdc;
}

BOOL WINAPI EndPaint(HWND hWnd, const PAINTSTRUCT* lpPaint)
{
    // Ends what BeginPaint started: its DC goes first, then the caret hidden there is shown again,
    // even when lpPaint is null.
    if (lpPaint && lpPaint->hdc)
        DeleteDC(lpPaint->hdc);
    CaretShowAfterPaint(hWnd);
    return TRUE;
}

HDC WINAPI GetDC(HWND hWnd)
{
    if (hWnd && hWnd != DesktopHandle() && !IsWindow(hWnd))
        return nullptr;
    return jxplat::CreateWindowSurfaceDC(hWnd == DesktopHandle() ? nullptr : hWnd, true);
}

HDC WINAPI GetWindowDC(HWND hWnd)
{
    if (hWnd && hWnd != DesktopHandle() && !IsWindow(hWnd))
        return nullptr;
    return jxplat::CreateWindowSurfaceDC(hWnd == DesktopHandle() ? nullptr : hWnd, false);
}

int WINAPI ReleaseDC(HWND, HDC hDC)
{
    if (!hDC)
        return 0;
    return DeleteDC(hDC) ? 1 : 0;
}

// Either output pointer may be null. The list is cleared first, so a false return leaves it empty;
// true with an empty list means the window exists but none of it can be seen.
bool jxplat::GetWindowDrawArea(HWND hwnd, bool, POINT* origin, std::vector<RECT>* visible)
{
    const jxplat::ScreenSurface& screen = jxplat::Screen();
    if (visible)
        visible->clear();
    if (!hwnd || hwnd == DesktopHandle()) {
        if (origin)
            *origin = POINT{0, 0};
        if (visible)
            visible->push_back(RECT{0, 0, screen.width, screen.height});
        return true;
    }
    Lock lock(State().m_lock);
    CWindow* win = FindWindowObject(hwnd);
    if (!win)
        return false;
    if (origin)
        *origin = ClientOriginOf(win);
    if (visible)
        *visible = VisibleRectsLocked(win);
    return true;
}
