// CJxWnd: the window map, the window procedure, creation and the dispatch of messages. The back
// buffer is in JxWndPaint.cpp, snapshots and transitions in JxWndAnimation.cpp, the modal loop in
// JxWndModal.cpp.
#include "window/JxWnd.h"

#include "DebugZone.h"
#include "window/JxMessages.h"
#include "JxSettings.h"
#include "draw/Theme.h"
#include "window/JxWndInternal.h"
#include "window/MessageLoop.h"

using jxwnd::HandleValue;
using jxwnd::Height;
using jxwnd::Width;

namespace {

// The last pointer point of any window, to drop repeated moves; a popup's thread uses it too.
std::atomic<uint64_t> g_lastPointer{0};

// The casts through uint32_t keep a negative y from spreading its sign into the half that holds x:
// (5, -1) packs to 0x00000005FFFFFFFF.
uint64_t PackPoint(int x, int y)
{
    return (static_cast<uint64_t>(static_cast<uint32_t>(x)) << 32) | static_cast<uint32_t>(y);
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

// The lock covers the map, not the window found. The pointer is used after the lock is released,
// so the callers have to keep the object alive meanwhile.
CJxWnd* WindowMap::Lookup(HWND hWnd) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = m_windows.find(hWnd);
    return it == m_windows.end() ? nullptr : it->second;
}

// With a null pOut this only reports the number of windows. Otherwise *pnCount is the room in pOut
// on entry and the number written on return: room for 2 with 5 windows open gives 2 and still
// TRUE. Windows can come and go between the two calls, so the first count is no promise.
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

// A handle already in the map gets the new object, which matters because the system reuses handle
// values.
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

// Finds the object for a handle and lets its OnMessage answer. Messages sent while CreateWindowExW
// runs, such as WM_CREATE, come before Insert and so get default handling; set-up work belongs in
// OnInitDialog.
LRESULT CALLBACK JxWndProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg != WM_GETTEXT)
        JxTraceZone(ZONE_JXWND_MESSAGE,
                    u"**ZONE_JXWND_MESSAGE** JxWndProc: hWnd(0x%08X), Messge(0x%08X), wParam(0x%08X), "
                    u"lParam(0x%08X)\n",
                    HandleValue(hWnd), msg, static_cast<UINT>(wParam), static_cast<UINT>(lParam));
    // Text queries get the default answer even for a mapped window, so an OnMessage override does
    // not see them.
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
      m_crBackground(GetThemeColor(SYSCLR_WINDOW_BG)), m_nHomeKeyBehavior(HOMEKEY_QUIT), m_dwModalFlags(0),
      m_nModalResult(0), m_bEraseBackground(TRUE), m_nShowAnimation(0), m_nHideAnimation(0), m_szBack{0, 0},
      m_nMarginTop(0),
      m_nMarginBottom(0), m_nMarginLeft(0), m_nMarginRight(0), m_bQuitOnSlideAway(1),
      m_bSlideOthers(1), m_ptTaskbarPress{0, 0}, m_ptTaskbarLast{0, 0}, m_bTaskbarDragging(0)
{
}

CJxWnd::~CJxWnd()
{
    // A derived class whose handlers use its own members has to call Destroy in its own
    // destructor, as CJxManagerWnd does. This call then finds no window and does nothing.
    Destroy();
}

const WCHAR* CJxWnd::GetClassName()
{
    return u"CJxWnd";
}

BOOL CJxWnd::RegisterWindowClass()
{
    WNDCLASSW wc = {};
    // Without CS_DBLCLKS the window would get no WM_LBUTTONDBLCLK.
    wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
    wc.lpfnWndProc = JxWndProc;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = GetClassName();
    return RegisterClassW(&wc) != 0;
}

// FALSE can mean that no window was made or that OnInitDialog refused. In the second case the
// window still exists, and Create fails again until Destroy is called.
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
    // The entry has to be in the map before WM_INITDIALOG is sent below, or the message would miss
    // OnMessage and the result would be 0.
    WindowMap::Instance().Insert(hWnd, this);
    // The mask clears 0x00C00000, the two bits of WS_CAPTION, including any the system added
    // during creation.
    SetWindowLongW(hWnd, GWL_STYLE, static_cast<LONG>(dwStyle & 0xFF3FFFFFu));
    return ::SendMessageW(hWnd, WM_INITDIALOG, 0, 0) != 0;
}

// WS_VISIBLE is not among the styles, so the popup starts hidden.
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
    // Erasing first sends the messages of DestroyWindow, WM_DESTROY among them, to the default
    // handling and not to this object, which may be half destroyed.
    WindowMap::Instance().Erase(m_hWnd);
    DestroyWindow(m_hWnd);
    m_hWnd = nullptr;
}

void CJxWnd::AdjustWindowStyle()
{
    // Both styles are read, changed and written back, so their other bits survive.
    LONG lStyle = GetWindowLongW(m_hWnd, GWL_STYLE);
    SetWindowLongW(m_hWnd, GWL_STYLE, lStyle | 0xB);
    LONG lExStyle = GetWindowLongW(m_hWnd, GWL_EXSTYLE);
    SetWindowLongW(m_hWnd, GWL_EXSTYLE, lExStyle & ~static_cast<LONG>(WS_EX_CLIENTEDGE));
}

// ---------------------------------------------------------------------------------------------------------
// Messages

LRESULT CJxWnd::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    // These mean something only for the mouse messages. The macros keep the sign, so a captured
    // drag 10 px left of the window gives x = -10.
    int x = GET_X_LPARAM(lParam);
    int y = GET_Y_LPARAM(lParam);
    switch (msg) {
    case WM_SIZE:
        OnSize(LOWORD(lParam), HIWORD(lParam));
        return 0;
    case WM_ACTIVATE:
        // Posting lets the activation finish before anyone reacts to it. The child windows need
        // their own copy because WM_ACTIVATE goes only to top-level windows.
        PostMessageW(m_hWnd, JX_WM_ACTIVATE, wParam, lParam);
        PostMessageToDescendants(m_hWnd, JX_WM_ACTIVATE, wParam, lParam);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps = {};
        HDC hdc = BeginPaint(m_hWnd, &ps);
        if (hdc)
            OnPaint(hdc, &ps);
        // EndPaint has to follow BeginPaint even when nothing was drawn.
        EndPaint(m_hWnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        // Nonzero reports the background as erased, so the class's white brush does not flash
        // before the painting.
        return 1;
    case WM_SETTINGCHANGE:
        OnSettingChange(wParam, lParam);
        return 0;
    case WM_INITDIALOG: {
        BeginTapFilter();
        // The two filter calls enclose the whole of OnInitDialog; its result is kept across the
        // second one and becomes what Create returns.
        BOOL bResult = OnInitDialog();
        StampTapFilter();
        return bResult;
    }
    case WM_COMMAND:
        // The code is the high word and the id the low one: wParam 0x00050012 arrives as code 5,
        // id 0x12.
        OnCommand(HIWORD(wParam), LOWORD(wParam), lParam);
        return 0;
    case WM_TIMER:
        OnTimer(static_cast<UINT>(wParam));
        return 0;
    case WM_MOUSEMOVE:
        // The exchange stores the new point and yields the old one in a single step, so no other
        // thread can slip in between. A second move to the same point is dropped.
        if (g_lastPointer.exchange(PackPoint(x, y)) != PackPoint(x, y))
            OnMouseMove(static_cast<UINT>(wParam), x, y);
        return 0;
    case WM_LBUTTONDOWN:
        // Recording the press drops a move that follows at the same point; the press itself is
        // always delivered.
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
    // These end here without default handling. WM_DESTROY posts no quit message, so the loss of a
    // window does not end the message loop.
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
    // This number comes from a call at run time, so it cannot be a case label.
    if (msg == GetClickMKeyMessage())
        return OnHomeKey(msg, wParam, lParam);
    return DefWindowProcW(m_hWnd, msg, wParam, lParam);
}

// Answers the window given in lParam, then acts on the chosen behaviour. Leaving and going to the
// background both report LEAVE, but only the first ends the message loop.
LRESULT CJxWnd::OnHomeKey(UINT msg, WPARAM wParam, LPARAM lParam)
{
    HWND hShell = reinterpret_cast<HWND>(lParam);
    DWORD_PTR dwResult = 0;
    switch (GetHomeKeyBehavior(msg, wParam, lParam)) {
    case HOMEKEY_QUIT:
    case HOMEKEY_QUIT_TOO:
        // Sending waits for the answer to be taken before the program quits, and the 200 ms limit
        // keeps a hung receiver from blocking the exit. dwResult is not read.
        SendMessageTimeoutW(hShell, JX_WM_CLICKMKEY_REPLY, 0, CLICKMKEY_REPLY_LEAVE, 0, CLICKMKEY_REPLY_TIMEOUT_MS,
                            &dwResult);
        PostQuitMessage(0);
        break;
    case HOMEKEY_STAY:
        // The program keeps running, so a post without waiting is enough.
        PostMessageW(hShell, JX_WM_CLICKMKEY_REPLY, 0, CLICKMKEY_REPLY_STAY);
        break;
    case HOMEKEY_BACKGROUND:
        // Keeps running in the background and gives back the back buffer's memory until the next paint.
        SendMessageTimeoutW(hShell, JX_WM_CLICKMKEY_REPLY, 0, CLICKMKEY_REPLY_LEAVE, 0, CLICKMKEY_REPLY_TIMEOUT_MS,
                            &dwResult);
        ReleaseWindowCaret(m_hWnd);
        m_memDC.Release();
        break;
    default:
        break;
    }
    return 0;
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
// Plain wrappers

HWND CJxWnd::GetParent() const
{
    return ::GetParent(m_hWnd);
}

// The rectangle is zeroed first, so a failed call leaves it empty. GetClientWidth and
// GetClientHeight rely on this and give 0 when there is no window.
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

// Gives (0, 0) without a parent. A window at screen (130, 90) whose parent's client area starts at
// (100, 50) gives (30, 40).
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

// Returns only after the message was handled, as it goes through the window procedure and so
// through OnMessage.
LRESULT CJxWnd::SendMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    return ::SendMessageW(m_hWnd, msg, wParam, lParam);
}

// Only marks the area for painting, the whole client area when prc is null; UpdateWindow has it
// painted at once.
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
// Descendants

void PostMessageToDescendants(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Goes depth first and leaves out hWnd itself, which is why WM_ACTIVATE posts to its own
    // window separately. With children B and D, and C inside B, the order is B, C, D.
    for (HWND hChild = GetWindow(hWnd, GW_CHILD); hChild; hChild = GetWindow(hChild, GW_HWNDNEXT)) {
        // Posting runs no handler during the walk, so none can change the sibling chain under the
        // loop on this thread.
        PostMessageW(hChild, msg, wParam, lParam);
        PostMessageToDescendants(hChild, msg, wParam, lParam);
    }
}
