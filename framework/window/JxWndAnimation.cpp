// CJxWnd's pictures of itself and what is drawn with them: snapshots, show and hide transitions on
// the screen overlay, and the shell's taskbar pull-down slide.
#include "window/JxWnd.h"

#include "draw/Skin.h"
#include "motion/Transition.h"
#include "services/SipPanel.h"
#include "window/JxMessages.h"
#include "window/JxWndInternal.h"

using jxwnd::Height;
using jxwnd::Width;

// Draws the whole window, children included, at the origin of hdcTarget. The answer is 100 even
// when no snapshot could be made.
LRESULT CJxWnd::OnPaintSnapshot(HDC hdcTarget)
{
    CMemDC snapshot;
    if (snapshot.Attach(SnapshotRect(nullptr), nullptr, TRUE))
        snapshot.BitBlt(hdcTarget, 0, 0, snapshot.GetWidth(), snapshot.GetHeight(), 0, 0, SRCCOPY);
    snapshot.Release();
    return 100;
}

// Paints the window into a new bitmap of the client size instead of copying the screen, so a
// hidden or covered window still gives its full picture. Each registered child window goes through
// the same method and is laid over the result. An empty client or a GDI failure gives nullptr;
// otherwise the caller owns the bitmap.
HBITMAP CJxWnd::Snapshot()
{
    RECT rcClient = {};
    GetClientRect(&rcClient);
    int w = Width(rcClient);
    int h = Height(rcClient);
    if (w <= 0 || h <= 0)
        return nullptr;
    HDC hdcWnd = ::GetDC(m_hWnd);
    // Made from the window's DC because a fresh memory DC holds a monochrome bitmap, and a bitmap
    // compatible with that would be monochrome too.
    HBITMAP hbm = CreateCompatibleBitmap(hdcWnd, w, h);
    HDC hdcMem = hbm ? CreateCompatibleDC(hdcWnd) : nullptr;
    ReleaseDC(m_hWnd, hdcWnd);
    if (!hdcMem) {
        if (hbm)
            DeleteObject(hbm);
        return nullptr;
    }
    HGDIOBJ hOld = SelectObject(hdcMem, hbm);

    ::InvalidateRect(m_hWnd, nullptr, FALSE);
    PAINTSTRUCT ps = {};
    BeginPaint(m_hWnd, &ps);
    // OnPaint gets a copy with the memory DC and the full client as its paint rectangle, whatever
    // BeginPaint reported. EndPaint still needs the untouched original.
    PAINTSTRUCT psMem = ps;
    psMem.hdc = hdcMem;
    psMem.rcPaint = rcClient;
    OnPaint(hdcMem, &psMem);
    EndPaint(m_hWnd, &ps);

    // Child windows bottom-up, each drawing its own picture over ours.
    HWND hChild = GetWindow(m_hWnd, GW_CHILD);
    if (hChild)
        hChild = GetWindow(hChild, GW_HWNDLAST);
    for (; hChild; hChild = GetWindow(hChild, GW_HWNDPREV)) {
        CJxWnd* pChild = WindowMap::Instance().Lookup(hChild);
        // The child's own visible bit: a snapshot for a show transition is taken while this window is hidden.
        if (!pChild || !(GetWindowLongW(hChild, GWL_STYLE) & WS_VISIBLE))
            continue;
        HBITMAP hbmChild = pChild->Snapshot();
        if (!hbmChild)
            continue;
        CMemDC child;
        if (child.Attach(hbmChild, hdcMem, TRUE)) {
            POINT pt = pChild->GetPosInParent();
            child.BitBlt(hdcMem, pt.x, pt.y, pChild->GetClientWidth(), pChild->GetClientHeight(), 0, 0,
                         SRCCOPY);
        }
    }
    // The bitmap has to leave the DC before it is returned, since a bitmap can be selected into
    // only one DC at a time.
    SelectObject(hdcMem, hOld);
    DeleteDC(hdcMem);
    return hbm;
}

// Takes the full client picture and cuts the wanted part out of it. With a client origin at screen
// (100, 50), the screen rectangle {100, 80, 340, 400} becomes {0, 30, 240, 350} in the picture.
HBITMAP CJxWnd::SnapshotRect(const RECT* prcScreen)
{
    RECT rc = {};
    if (prcScreen)
        rc = *prcScreen;
    else
        GetWindowRect(&rc);
    HBITMAP hbmFull = Snapshot();
    if (!hbmFull)
        return nullptr;
    POINT ptTopLeft = {rc.left, rc.top};
    POINT ptBottomRight = {rc.right, rc.bottom};
    ScreenToClient(m_hWnd, &ptTopLeft);
    ScreenToClient(m_hWnd, &ptBottomRight);
    RECT rcClient = {ptTopLeft.x, ptTopLeft.y, ptBottomRight.x, ptBottomRight.y};
    HBITMAP hbm = CopyBitmapRect(hbmFull, &rcClient);
    // CopyBitmapRect may hand back the bitmap it was given; deleting that one would destroy the
    // result.
    if (hbm != hbmFull)
        DeleteObject(hbmFull);
    return hbm;
}

// ---------------------------------------------------------------------------------------------------------
// Showing and animating

void CJxWnd::Show(BOOL bShow, BOOL bToTop)
{
    if (!bShow) {
        // The explicit WM_SHOWWINDOW reaches OnMessage even when ShowWindow changes nothing, so a
        // handler must cope with repeats.
        ShowWindow(m_hWnd, SW_HIDE);
        ::SendMessageW(m_hWnd, WM_SHOWWINDOW, 0, 0);
        return;
    }
    ShowWindow(m_hWnd, SW_SHOW);
    ::SendMessageW(m_hWnd, WM_SHOWWINDOW, 1, 0);
    if (bToTop)
        BringWindowToTop(m_hWnd);
}

// The order is bottom, top, left, right, unlike a RECT. AnimateWindow takes these margins off the
// window rectangle, so a top margin of 20 keeps the upper 20 rows out of the transition.
void CJxWnd::SetAnimationMargins(int nBottom, int nTop, int nLeft, int nRight)
{
    m_nMarginBottom = nBottom;
    m_nMarginTop = nTop;
    m_nMarginLeft = nLeft;
    m_nMarginRight = nRight;
}

CJxWnd* CJxWnd::SetShowAnimation(int nAnim)
{
    // Only stored here; DoModal plays it just before showing the window, and 0 means no
    // transition.
    m_nShowAnimation = nAnim;
    return this;
}

CJxWnd* CJxWnd::SetHideAnimation(int nAnim)
{
    m_nHideAnimation = nAnim;
    return this;
}

// Plays a transition from what the screen shows now to what it will show afterwards: this window's
// picture for a show, the parent's for a hide. It does not change the window's visibility, so the
// caller has to call Show afterwards, as DoModal does.
void CJxWnd::AnimateWindow(int nAnim, BOOL bShow)
{
    if (nAnim == 0)
        return;
    RECT rc = {};
    GetWindowRect(&rc);
    rc.top += m_nMarginTop;
    rc.bottom -= m_nMarginBottom;
    rc.left += m_nMarginLeft;
    rc.right -= m_nMarginRight;
    // Margins larger than the window end it here: a height of 100 with margins of 60 and 50 leaves
    // -10.
    if (Height(rc) < 0)
        return;
    // Captured before the overlay exists, or the overlay itself would be in the picture.
    HBITMAP hbmFrom = CaptureScreen(&rc);
    HBITMAP hbmTo = nullptr;
    if (bShow) {
        hbmTo = SnapshotRect(&rc);
    } else if (CJxWnd* pParent = WindowMap::Instance().Lookup(GetParent())) {
        hbmTo = pParent->SnapshotRect(&rc);
    }
    CScreenOverlay overlay;
    HDC hdcOverlay = overlay.Create(&rc);
    SipPanel::Hide();
    // The overlay already sits at rc on the screen, so the target rectangle starts at its own
    // origin.
    RECT rcTarget = {0, 0, Width(rc), Height(rc)};
    if (hdcOverlay)
        PlayTransition(hbmFrom, hbmTo, hdcOverlay, &rcTarget, static_cast<UINT>(nAnim));
    overlay.Release();
    if (hbmFrom)
        DeleteObject(hbmFrom);
    if (hbmTo)
        DeleteObject(hbmTo);
}

// ---------------------------------------------------------------------------------------------------------
// The shell's taskbar pull-down gesture

void CJxWnd::OnTaskbarMouseNotify(WPARAM wIgnored, UINT nCode, LPARAM lPoint)
{
    POINT pt = {GET_X_LPARAM(lPoint), GET_Y_LPARAM(lPoint)};
    RECT rc = {};
    GetWindowRect(&rc);
    if (nCode == JX_MN_LBUTTONDOWN) {
        m_taskbarSlide.Init(m_hWnd);
        m_taskbarSlide.Begin(pt.x, pt.y, rc.top);
        m_taskbarSlide.SetQuitAfterSlide(m_bQuitOnSlideAway);
        m_ptTaskbarPress = m_ptTaskbarLast = pt;
        m_bTaskbarDragging = 1;
        return;
    }
    if (nCode == JX_MN_MOUSEMOVE && m_bTaskbarDragging) {
        // Moves the window down or up by the distance since the last notification only: with the
        // last point at y 10 and this one at 25, the top goes down by 15. The horizontal position
        // stays.
        SetWindowPos(nullptr, rc.left, rc.top + pt.y - m_ptTaskbarLast.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        m_ptTaskbarLast = pt;
        if (!m_bSlideOthers)
            return;
        UINT nCount = 0;
        WindowMap::Instance().GetHandles(nullptr, &nCount);
        std::vector<HWND> handles(nCount);
        // The map can change between the two calls, since each takes the lock separately. The
        // second copies at most nCount handles and stores the real number, to which the vector is
        // then cut.
        WindowMap::Instance().GetHandles(handles.data(), &nCount);
        handles.resize(nCount);
        std::vector<HWND> others;
        for (HWND hWnd : handles)
            if (hWnd != m_hWnd)
                others.push_back(hWnd);
        m_taskbarSlide.Follow(pt.x, pt.y, &others, SipPanel::IsShown());
        return;
    }
    if (nCode == JX_MN_LBUTTONUP) {
        m_bTaskbarDragging = 0;
        OutputDebugStringW(u"$$ Received JX_WM_MOUSE_NOTIFY_SHELL_TASKBAR, JX_MN_LBUTTONUP\n");
        std::vector<HWND> companions;
        if (WindowMap::Instance().Lookup(m_hWnd)) {
            if (HWND hChild = GetWindow(m_hWnd, GW_CHILD))
                companions.push_back(hChild);
            companions.push_back(m_hWnd);
        }
        // rc was read at the start of this call, so its top is where the drag has left the window,
        // not where the press found it.
        m_taskbarSlide.Finish(pt.x, pt.y, rc.top, Height(rc), &companions);
    }
}

// ---------------------------------------------------------------------------------------------------------
// The overlay

HDC CScreenOverlay::Create(const RECT* prc)
{
    RECT rc = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (prc)
        rc = *prc;
    m_pWnd = new CJxOverlayWnd;
    if (!m_pWnd->Create(rc.left, rc.top, Width(rc), Height(rc), nullptr, 0, 0,
                        static_cast<DWORD>(WS_EX_TOPMOST | WS_EX_NOACTIVATE))) {
        // Both members stay null after a failure, so a following Release has nothing to do.
        delete m_pWnd;
        m_pWnd = nullptr;
        return nullptr;
    }
    m_pWnd->SetWindowPos(HWND_TOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    m_hDC = ::GetDC(m_pWnd->GetHwnd());
    return m_hDC;
}

// The DC goes back while its window still exists. Clearing both members makes a second call do
// nothing.
void CScreenOverlay::Release()
{
    if (m_pWnd && m_hDC)
        ReleaseDC(m_pWnd->GetHwnd(), m_hDC);
    delete m_pWnd;
    m_pWnd = nullptr;
    m_hDC = nullptr;
}
