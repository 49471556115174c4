#include "window/JxWnd.h"

#include "DebugZone.h"
#include "services/InputPanel.h"
#include "window/JxMessages.h"
#include "JxSettings.h"
#include "window/MessageLoop.h"
#include "draw/Skin.h"
#include "draw/Theme.h"
#include "motion/Transition.h"

namespace {

// The last pointer point of any window, to drop repeated moves; a popup's thread uses it too.
std::atomic<uint64_t> g_lastPointer{0};

uint64_t PackPoint(int x, int y)
{
    return (static_cast<uint64_t>(static_cast<uint32_t>(x)) << 32) | static_cast<uint32_t>(y);
}

struct CaretMap
{
    std::mutex lock;
    std::map<HWND, int> counts;
};

CaretMap& Carets()
{
    static CaretMap* s_pCarets = new CaretMap;
    return *s_pCarets;
}

UINT HandleValue(HWND hWnd)
{
    return static_cast<UINT>(reinterpret_cast<UINT_PTR>(hWnd));
}

int Width(const RECT& rc)
{
    return rc.right - rc.left;
}

int Height(const RECT& rc)
{
    return rc.bottom - rc.top;
}

bool HasArea(const RECT& rc)
{
    return rc.right > rc.left && rc.bottom > rc.top;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// WindowMap

WindowMap& WindowMap::Instance()
{
    // Never deleted: windows are still destroyed after WinMain has returned.
    static WindowMap* s_pMap = new WindowMap;
    return *s_pMap;
}

CJxWnd* WindowMap::Lookup(HWND hWnd) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = m_windows.find(hWnd);
    return it == m_windows.end() ? nullptr : it->second;
}

BOOL WindowMap::GetHandles(HWND* pOut, UINT* pnCount) const
{
    if (!pnCount)
        return FALSE;
    std::lock_guard<std::mutex> guard(m_lock);
    if (!pOut) {
        *pnCount = static_cast<UINT>(m_windows.size());
        return TRUE;
    }
    UINT n = 0;
    for (auto it = m_windows.begin(); it != m_windows.end() && n < *pnCount; ++it)
        pOut[n++] = it->first;
    *pnCount = n;
    return TRUE;
}

void WindowMap::Insert(HWND hWnd, CJxWnd* pWnd)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_windows[hWnd] = pWnd;
}

void WindowMap::Erase(HWND hWnd)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_windows.erase(hWnd);
}

LRESULT CALLBACK JxWndProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg != WM_GETTEXT)
        JxTraceZone(ZONE_JXWND_MESSAGE,
                    u"**ZONE_JXWND_MESSAGE** JxWndProc: hWnd(0x%08X), Messge(0x%08X), wParam(0x%08X), "
                    u"lParam(0x%08X)\n",
                    HandleValue(hWnd), msg, static_cast<UINT>(wParam), static_cast<UINT>(lParam));
    if (msg == WM_GETTEXT || msg == WM_GETTEXTLENGTH)
        return DefWindowProcW(hWnd, msg, wParam, lParam);
    CJxWnd* pWnd = WindowMap::Instance().Lookup(hWnd);
    if (!pWnd)
        return DefWindowProcW(hWnd, msg, wParam, lParam);
    return pWnd->OnMessage(msg, wParam, lParam);
}

// ---------------------------------------------------------------------------------------------------------
// Construction and creation

CJxWnd::CJxWnd()
    : m_hWnd(nullptr), m_crText(GetThemeColor(SYSCLR_WINDOW_TEXT)),
      m_crBackground(GetThemeColor(SYSCLR_WINDOW_BG)), m_nHomeKeyBehavior(0), m_dwModalFlags(0),
      m_nModalResult(0), m_bEraseBackground(TRUE), m_nShowAnimation(0), m_nHideAnimation(0), m_nMarginTop(0),
      m_nMarginBottom(0), m_nMarginLeft(0), m_nMarginRight(0), m_bQuitOnSlideAway(1),
      m_bSlideOthers(1), m_ptTaskbarPress{0, 0}, m_ptTaskbarLast{0, 0}, m_bTaskbarDragging(0)
{
}

CJxWnd::~CJxWnd()
{
    Destroy();
}

const WCHAR* CJxWnd::GetClassName()
{
    return u"CJxWnd";
}

BOOL CJxWnd::RegisterWindowClass()
{
    WNDCLASSW wc = {};
    wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
    wc.lpfnWndProc = JxWndProc;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = GetClassName();
    return RegisterClassW(&wc) != 0;
}

BOOL CJxWnd::Create(int x, int y, int nWidth, int nHeight, HWND hParent, UINT nId, DWORD dwStyle,
                    DWORD dwExStyle)
{
    if (m_hWnd)
        return FALSE;
    // A class registered before fails again; that is expected.
    RegisterWindowClass();
    HWND hWnd = CreateWindowExW(dwExStyle, GetClassName(), nullptr, dwStyle, x, y, nWidth, nHeight, hParent,
                                reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nId)), nullptr, nullptr);
    if (!hWnd)
        return FALSE;
    m_hWnd = hWnd;
    WindowMap::Instance().Insert(hWnd, this);
    SetWindowLongW(hWnd, GWL_STYLE, static_cast<LONG>(dwStyle & 0xFF3FFFFFu));
    return ::SendMessageW(hWnd, WM_INITDIALOG, 0, 0) != 0;
}

BOOL CJxWnd::CreatePopup(int x, int y, int nWidth, int nHeight, HWND hParent, UINT nId, DWORD dwExStyle)
{
    return Create(x, y, nWidth, nHeight, hParent, nId, static_cast<DWORD>(WS_POPUP), dwExStyle);
}

BOOL CJxWnd::CreateChild(int x, int y, int nWidth, int nHeight, HWND hParent, UINT nId, DWORD dwExStyle)
{
    return Create(x, y, nWidth, nHeight, hParent, nId, static_cast<DWORD>(WS_CHILD), dwExStyle);
}

void CJxWnd::Destroy()
{
    if (!m_hWnd)
        return;
    WindowMap::Instance().Erase(m_hWnd);
    DestroyWindow(m_hWnd);
    m_hWnd = nullptr;
}

void CJxWnd::AdjustWindowStyle()
{
    LONG lStyle = GetWindowLongW(m_hWnd, GWL_STYLE);
    SetWindowLongW(m_hWnd, GWL_STYLE, lStyle | 0xB);
    LONG lExStyle = GetWindowLongW(m_hWnd, GWL_EXSTYLE);
    SetWindowLongW(m_hWnd, GWL_EXSTYLE, lExStyle & ~static_cast<LONG>(WS_EX_CLIENTEDGE));
}

// ---------------------------------------------------------------------------------------------------------
// Messages

LRESULT CJxWnd::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    int x = GET_X_LPARAM(lParam);
    int y = GET_Y_LPARAM(lParam);
    switch (msg) {
    case WM_SIZE:
        OnSize(LOWORD(lParam), HIWORD(lParam));
        return 0;
    case WM_ACTIVATE:
        PostMessageW(m_hWnd, JX_WM_ACTIVATE, wParam, lParam);
        PostMessageToDescendants(m_hWnd, JX_WM_ACTIVATE, wParam, lParam);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps = {};
        HDC hdc = BeginPaint(m_hWnd, &ps);
        if (hdc)
            OnPaint(hdc, &ps);
        EndPaint(m_hWnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;
    case WM_SETTINGCHANGE:
        OnSettingChange(wParam, lParam);
        return 0;
    case WM_INITDIALOG: {
        BeginTapFilter();
        BOOL bResult = OnInitDialog();
        StampTapFilter();
        return bResult;
    }
    case WM_COMMAND:
        OnCommand(HIWORD(wParam), LOWORD(wParam), lParam);
        return 0;
    case WM_TIMER:
        OnTimer(static_cast<UINT>(wParam));
        return 0;
    case WM_MOUSEMOVE:
        if (g_lastPointer.exchange(PackPoint(x, y)) != PackPoint(x, y))
            OnMouseMove(static_cast<UINT>(wParam), x, y);
        return 0;
    case WM_LBUTTONDOWN:
        g_lastPointer.store(PackPoint(x, y));
        JxTraceZone(ZONE_MOUSE, u"jxfc ZONE_MOUSE: CJxWnd::OnLButtonDown(%d, %d);\n", x, y);
        OnLButtonDown(static_cast<UINT>(wParam), x, y);
        return 0;
    case WM_LBUTTONDBLCLK:
        g_lastPointer.store(PackPoint(x, y));
        JxTraceZone(ZONE_MOUSE, u"jxfc ZONE_MOUSE: CJxWnd::OnLButtonDblClk(%d, %d);\n", x, y);
        OnLButtonDblClk(static_cast<UINT>(wParam), x, y);
        return 0;
    case WM_LBUTTONUP:
        JxTraceZone(ZONE_MOUSE, u"jxfc ZONE_MOUSE: CJxWnd::OnLButtonUp(%d, %d);\n", x, y);
        OnLButtonUp(static_cast<UINT>(wParam), x, y);
        return 0;
    case WM_DESTROY:
    case WM_CHAR:
    case WM_IME_STARTCOMPOSITION:
    case WM_IME_ENDCOMPOSITION:
    case WM_IME_COMPOSITION:
    case WM_IME_COMPOSITIONFULL:
        return 0;
    case JX_WM_COMMAND:
        OnJxCommand(wParam, lParam);
        return 0;
    case JX_WM_PAINT_SNAPSHOT:
        return OnPaintSnapshot(reinterpret_cast<HDC>(wParam));
    default:
        break;
    }
    if (msg == GetClickMKeyMessage())
        return OnHomeKey(msg, wParam, lParam);
    return DefWindowProcW(m_hWnd, msg, wParam, lParam);
}

LRESULT CJxWnd::OnHomeKey(UINT msg, WPARAM wParam, LPARAM lParam)
{
    HWND hShell = reinterpret_cast<HWND>(lParam);
    DWORD_PTR dwResult = 0;
    switch (GetHomeKeyBehavior(msg, wParam, lParam)) {
    case 0:
    case 1:
        SendMessageTimeoutW(hShell, JX_WM_CLICKMKEY_REPLY, 0, 2, 0, 200, &dwResult);
        PostQuitMessage(0);
        break;
    case 2:
        PostMessageW(hShell, JX_WM_CLICKMKEY_REPLY, 0, 1);
        break;
    case 3:
        // Keeps running in the background and gives back the back buffer's memory until the next paint.
        SendMessageTimeoutW(hShell, JX_WM_CLICKMKEY_REPLY, 0, 2, 0, 200, &dwResult);
        ReleaseWindowCaret(m_hWnd);
        m_memDC.Release();
        break;
    default:
        break;
    }
    return 0;
}

LRESULT CJxWnd::OnPaintSnapshot(HDC hdcTarget)
{
    CMemDC snapshot;
    if (snapshot.Attach(SnapshotRect(nullptr), nullptr, TRUE))
        snapshot.BitBlt(hdcTarget, 0, 0, snapshot.GetWidth(), snapshot.GetHeight(), 0, 0, SRCCOPY);
    snapshot.Release();
    return 100;
}

void CJxWnd::OnLButtonDblClk(UINT nKeys, int x, int y) {}
void CJxWnd::OnLButtonDown(UINT nKeys, int x, int y) {}
void CJxWnd::OnLButtonUp(UINT nKeys, int x, int y) {}
void CJxWnd::OnMouseMove(UINT nKeys, int x, int y) {}
void CJxWnd::OnTimer(UINT nId) {}
void CJxWnd::OnSize(int nWidth, int nHeight) {}
void CJxWnd::OnSettingChange(WPARAM wParam, LPARAM lParam) {}
void CJxWnd::PaintContent(HDC hdcBackBuffer, const RECT* prcPaint) {}
void CJxWnd::OnJxCommand(WPARAM wParam, LPARAM lParam) {}
void CJxWnd::OnCommand(UINT nCode, UINT nId, LPARAM lParam) {}

BOOL CJxWnd::OnInitDialog()
{
    return TRUE;
}

int CJxWnd::GetHomeKeyBehavior(UINT msg, WPARAM wParam, LPARAM lParam)
{
    return m_nHomeKeyBehavior;
}

// ---------------------------------------------------------------------------------------------------------
// Painting

bool CJxWnd::EnsureBackBuffer(HDC hdcRef)
{
    int w = GetClientWidth();
    int h = GetClientHeight();
    if (m_memDC.GetDC() && m_memDC.GetWidth() == w && m_memDC.GetHeight() == h)
        return false;
    m_memDC.Create(w, h, hdcRef);
    return true;
}

void CJxWnd::PaintClipped(HDC hdc, const RECT& rc)
{
    int nSaved = SaveDC(hdc);
    IntersectClipRect(hdc, rc.left, rc.top, rc.right, rc.bottom);
    if (m_bEraseBackground) {
        HBRUSH hBrush = CreateSolidBrush(m_crBackground);
        FillRect(hdc, &rc, hBrush);
        DeleteObject(hBrush);
    }
    PaintContent(hdc, &rc);
    RestoreDC(hdc, nSaved);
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
    HDC hdcWnd = ::GetDC(m_hWnd);
    if (!hdcWnd)
        return;
    const RECT& area = *prcArea;
    bool bFresh = EnsureBackBuffer(hdcWnd);
    HDC hdcBack = m_memDC.GetDC();
    if (!hdcBack) {
        ReleaseDC(m_hWnd, hdcWnd);
        return;
    }
    if (bFresh || !pptSource || !prcKeep || !HasArea(*prcKeep)) {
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
    ::BitBlt(hdcWnd, area.left, area.top, Width(area), Height(area), hdcBack, area.left, area.top, SRCCOPY);
    ReleaseDC(m_hWnd, hdcWnd);
}

HBITMAP CJxWnd::Snapshot()
{
    RECT rcClient = {};
    GetClientRect(&rcClient);
    int w = Width(rcClient);
    int h = Height(rcClient);
    if (w <= 0 || h <= 0)
        return nullptr;
    HDC hdcWnd = ::GetDC(m_hWnd);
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
    SelectObject(hdcMem, hOld);
    DeleteDC(hdcMem);
    return hbm;
}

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
    if (hbm != hbmFull)
        DeleteObject(hbmFull);
    return hbm;
}

// ---------------------------------------------------------------------------------------------------------
// Showing, animating and the modal loop

void CJxWnd::Show(BOOL bShow, BOOL bToTop)
{
    if (!bShow) {
        ShowWindow(m_hWnd, SW_HIDE);
        ::SendMessageW(m_hWnd, WM_SHOWWINDOW, 0, 0);
        return;
    }
    ShowWindow(m_hWnd, SW_SHOW);
    ::SendMessageW(m_hWnd, WM_SHOWWINDOW, 1, 0);
    if (bToTop)
        BringWindowToTop(m_hWnd);
}

void CJxWnd::SetAnimationMargins(int nBottom, int nTop, int nLeft, int nRight)
{
    m_nMarginBottom = nBottom;
    m_nMarginTop = nTop;
    m_nMarginLeft = nLeft;
    m_nMarginRight = nRight;
}

CJxWnd* CJxWnd::SetShowAnimation(int nAnim)
{
    m_nShowAnimation = nAnim;
    return this;
}

CJxWnd* CJxWnd::SetHideAnimation(int nAnim)
{
    m_nHideAnimation = nAnim;
    return this;
}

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
    if (Height(rc) < 0)
        return;
    HBITMAP hbmFrom = CaptureScreen(&rc);
    HBITMAP hbmTo = nullptr;
    if (bShow) {
        hbmTo = SnapshotRect(&rc);
    } else if (CJxWnd* pParent = WindowMap::Instance().Lookup(GetParent())) {
        hbmTo = pParent->SnapshotRect(&rc);
    }
    CScreenOverlay overlay;
    HDC hdcOverlay = overlay.Create(&rc);
    HideSip();
    RECT rcTarget = {0, 0, Width(rc), Height(rc)};
    if (hdcOverlay)
        PlayTransition(hbmFrom, hbmTo, hdcOverlay, &rcTarget, static_cast<UINT>(nAnim));
    overlay.Release();
    if (hbmFrom)
        DeleteObject(hbmFrom);
    if (hbmTo)
        DeleteObject(hbmTo);
}

void CJxWnd::EndModal(int nResult)
{
    m_nModalResult.store(nResult);
    m_dwModalFlags.fetch_and(~JXWND_MODAL_WANTED);
    PostMessageW(m_hWnd, WM_NULL, 0, 0);
}

int CJxWnd::DoModal(BOOL bDisableParent)
{
    JxTraceZone(ZONE_JXWND, u"**ZONE_JXWND** CJxWnd::DoModal: m_hWnd=0x%X, enter...\n", HandleValue(m_hWnd));
    if (!m_hWnd)
        return -1;
    m_dwModalFlags.fetch_or(JXWND_MODAL_WANTED);
    ReleaseCapture();
    BeginTapFilter();
    if (m_nShowAnimation != 0) {
        JxTraceZone(ZONE_JXWND,
                    u"**ZONE_JXWND** CJxWnd::DoModal: m_hWnd=0x%X, AnimateWindow(nAnim=%d, true)...\n",
                    HandleValue(m_hWnd), m_nShowAnimation);
        AnimateWindow(m_nShowAnimation, TRUE);
    }
    Show(TRUE, FALSE);
    SetForegroundWindow(m_hWnd);
    InvalidateRect(nullptr, FALSE);
    UpdateWindow();
    HWND hParent = GetParent();
    bool bParentDisabled = hParent && bDisableParent;
    if (bParentDisabled)
        EnableWindow(hParent, FALSE);
    m_dwModalFlags.fetch_or(JXWND_MODAL_RUNNING);
    StampTapFilter();

    // The quit flag is tested before each read: a dialog opened after a WM_QUIT was read must not wait
    // for messages that will never come.
    MessageLoopState* pState = GetMessageLoopState();
    while (!pState->bQuit && (m_dwModalFlags.load() & JXWND_MODAL_WANTED)) {
        if (!ReadLoopMessage(pState))
            break;
        DispatchLoopMessage(pState);
    }

    BeginTapFilter();
    m_dwModalFlags.fetch_and(~JXWND_MODAL_RUNNING);
    if (bParentDisabled)
        EnableWindow(hParent, TRUE);
    if (m_nHideAnimation != 0 && !pState->bQuit && GetForegroundWindow() == m_hWnd) {
        JxTraceZone(ZONE_JXWND,
                    u"**ZONE_JXWND** CJxWnd::DoModal: m_hWnd=0x%X, AnimateWindow(nAnim=%d, false)...\n",
                    HandleValue(m_hWnd), m_nHideAnimation);
        AnimateWindow(m_nHideAnimation, FALSE);
    }
    Show(FALSE, FALSE);
    StampTapFilter();
    JxTraceZone(ZONE_JXWND, u"**ZONE_JXWND** CJxWnd::DoModal: m_hWnd=0x%X, exit...\n", HandleValue(m_hWnd));
    return m_nModalResult.load();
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
        SetWindowPos(nullptr, rc.left, rc.top + pt.y - m_ptTaskbarLast.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        m_ptTaskbarLast = pt;
        if (!m_bSlideOthers)
            return;
        UINT nCount = 0;
        WindowMap::Instance().GetHandles(nullptr, &nCount);
        std::vector<HWND> handles(nCount);
        WindowMap::Instance().GetHandles(handles.data(), &nCount);
        handles.resize(nCount);
        std::vector<HWND> others;
        for (HWND hWnd : handles)
            if (hWnd != m_hWnd)
                others.push_back(hWnd);
        m_taskbarSlide.Follow(pt.x, pt.y, &others, IsSipVisible());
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
        m_taskbarSlide.Finish(pt.x, pt.y, rc.top, Height(rc), &companions);
    }
}

// ---------------------------------------------------------------------------------------------------------
// Plain wrappers

HWND CJxWnd::GetParent() const
{
    return ::GetParent(m_hWnd);
}

BOOL CJxWnd::GetClientRect(RECT* prc) const
{
    *prc = RECT{};
    return ::GetClientRect(m_hWnd, prc);
}

BOOL CJxWnd::GetWindowRect(RECT* prc) const
{
    *prc = RECT{};
    return ::GetWindowRect(m_hWnd, prc);
}

int CJxWnd::GetClientWidth() const
{
    RECT rc;
    GetClientRect(&rc);
    return Width(rc);
}

int CJxWnd::GetClientHeight() const
{
    RECT rc;
    GetClientRect(&rc);
    return Height(rc);
}

POINT CJxWnd::GetPosInParent() const
{
    POINT pt = {0, 0};
    HWND hParent = GetParent();
    if (!hParent)
        return pt;
    RECT rc;
    GetWindowRect(&rc);
    pt = {rc.left, rc.top};
    ScreenToClient(hParent, &pt);
    return pt;
}

BOOL CJxWnd::SetWindowText(const WCHAR* pszText)
{
    return ::SetWindowTextW(m_hWnd, pszText);
}

LRESULT CJxWnd::SendMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    return ::SendMessageW(m_hWnd, msg, wParam, lParam);
}

BOOL CJxWnd::InvalidateRect(const RECT* prc, BOOL bErase)
{
    return ::InvalidateRect(m_hWnd, prc, bErase);
}

BOOL CJxWnd::UpdateWindow()
{
    return ::UpdateWindow(m_hWnd);
}

BOOL CJxWnd::IsWindowVisible() const
{
    return ::IsWindowVisible(m_hWnd);
}

BOOL CJxWnd::SetWindowPos(HWND hInsertAfter, int x, int y, int cx, int cy, UINT nFlags)
{
    return ::SetWindowPos(m_hWnd, hInsertAfter, x, y, cx, cy, nFlags);
}

// ---------------------------------------------------------------------------------------------------------
// Overlay, descendants and carets

HDC CScreenOverlay::Create(const RECT* prc)
{
    RECT rc = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (prc)
        rc = *prc;
    m_pWnd = new CJxOverlayWnd;
    if (!m_pWnd->Create(rc.left, rc.top, Width(rc), Height(rc), nullptr, 0, 0,
                        static_cast<DWORD>(WS_EX_TOPMOST | WS_EX_NOACTIVATE))) {
        delete m_pWnd;
        m_pWnd = nullptr;
        return nullptr;
    }
    m_pWnd->SetWindowPos(HWND_TOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    m_hDC = ::GetDC(m_pWnd->GetHwnd());
    return m_hDC;
}

void CScreenOverlay::Release()
{
    if (m_pWnd && m_hDC)
        ReleaseDC(m_pWnd->GetHwnd(), m_hDC);
    delete m_pWnd;
    m_pWnd = nullptr;
    m_hDC = nullptr;
}

void PostMessageToDescendants(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    for (HWND hChild = GetWindow(hWnd, GW_CHILD); hChild; hChild = GetWindow(hChild, GW_HWNDNEXT)) {
        PostMessageW(hChild, msg, wParam, lParam);
        PostMessageToDescendants(hChild, msg, wParam, lParam);
    }
}

void AcquireWindowCaret(HWND hWnd, int nHeight)
{
    CaretMap& carets = Carets();
    std::lock_guard<std::mutex> guard(carets.lock);
    int& nCount = carets.counts[hWnd];
    if (nCount != 0 && nHeight < 1) {
        ++nCount;
    } else {
        CreateCaret(hWnd, nullptr, 3, nHeight);
        nCount = 1;
    }
    SetCaretPos(-10, -10);
    ShowCaret(hWnd);
}

void ReleaseWindowCaret(HWND hWnd)
{
    CaretMap& carets = Carets();
    std::lock_guard<std::mutex> guard(carets.lock);
    auto it = carets.counts.find(hWnd);
    if (it == carets.counts.end() || it->second <= 1) {
        HideCaret(hWnd);
        if (it != carets.counts.end())
            carets.counts.erase(it);
        return;
    }
    --it->second;
}

int GetWindowCaretCount(HWND hWnd)
{
    CaretMap& carets = Carets();
    std::lock_guard<std::mutex> guard(carets.lock);
    auto it = carets.counts.find(hWnd);
    return it == carets.counts.end() ? 0 : it->second;
}
