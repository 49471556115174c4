/*
 * Routes a host window's messages into a tree of UiWin controls whose root is the manager itself.
 * Pointer input goes to the capture control or else to the one under the point, in that control's
 * coordinates; key and IME input goes to the focused control. A drag begun on a control that
 * scrolls with its container is handed over by replaying the press to the container. Host timers
 * drive long presses and scroll bar fades. The manager keeps plain pointers to controls, so
 * ForgetControls has to run before a control is destroyed.
 */
#include "window/WinManager.h"

#include <atomic>
#include <cstdlib>

#include "DebugZone.h"
#include "window/JxMessages.h"
#include "services/ShellNotify.h"

namespace {

// A fade shows images 265, 266, 267 and 268: the first at its start, the others on the next three
// ticks. The fourth tick sets image 0 and ends it.
const UINT kFadeFirstImage = 265;
const int kFadeSteps = 4;

// The last pointer point dispatched by any manager, so repeated moves are dropped (one per process).
std::atomic<int64_t> g_nLastPointerPoint{INT64_MIN};

// y is made unsigned first, or a negative y would spread its sign bits over x. (1, -1) gives 1 in
// the upper half and 0xFFFFFFFF in the lower. The initial INT64_MIN stands for an x that no 16-bit
// message coordinate can reach.
int64_t PackPoint(int x, int y)
{
    return (static_cast<int64_t>(x) << 32) | static_cast<uint32_t>(y);
}

UINT InputPanelMessage()
{
    static const UINT s_nMessage = RegisterWindowMessageW(u"WM_P3_Z2");
    return s_nMessage;
}

UINT ClickTaskbarMessage()
{
    static const UINT s_nMessage = RegisterWindowMessageW(u"ShellNotifyMsg/ClickTaskbar");
    return s_nMessage;
}

// FALSE maps from the window to the control; InvalidateControl uses TRUE for the other way. The
// separate ints are needed because POINT holds LONGs, which an int pointer cannot address.
POINT ToControl(const UiWin* pControl, int x, int y)
{
    POINT pt{x, y};
    int nX = x;
    int nY = y;
    UiWin::MapToWindow(pControl, &nX, &nY, FALSE);
    pt.x = nX;
    pt.y = nY;
    return pt;
}

// The right and bottom edges are outside: a width of 40 accepts x from 0 to 39.
bool IsInside(const UiWin* pControl, POINT pt)
{
    return pt.x >= 0 && pt.y >= 0 && pt.x < pControl->GetWidth() && pt.y < pControl->GetHeight();
}

} // namespace

WinManager::WinManager()
    : m_hWndHost(nullptr), m_pCapture(nullptr), m_pFocus(nullptr), m_pDefaultFocus(nullptr),
      m_pLongPress(nullptr), m_ptLast{0, 0}, m_bRestoreFocus(1), m_pDragHandOver(nullptr)
{
}

// The timers belong to the host window, which would otherwise go on receiving them without this
// manager.
WinManager::~WinManager()
{
    if (m_hWndHost != nullptr) {
        KillTimer(m_hWndHost, TIMER_LONG_PRESS);
        KillTimer(m_hWndHost, TIMER_SCROLLBAR_FADE);
    }
}

// Defers a call to the target until the host passes the message back to DispatchMessage, which
// calls OnPostedCall with lValue. Without a host the call is dropped.
void WinManager::PostCall(UiWin* pTarget, LPARAM lValue)
{
    if (m_hWndHost != nullptr)
        PostMessageW(m_hWndHost, JX_WM_POSTED_CALL, reinterpret_cast<WPARAM>(pTarget), lValue);
}

void WinManager::PaintWindow(HDC hdc, const RECT* prcPaint)
{
    RECT rcClient;
    if (!m_bVisible || m_hWndHost == nullptr || !::GetClientRect(m_hWndHost, &rcClient))
        return;
    Paint(hdc, &rcClient, prcPaint);
}

// Without a control, prc is in host coordinates and NULL means the whole client. With one, prc is
// in the control's coordinates: {0, 0, 50, 10} in a control at (20, 30) becomes {20, 30, 70, 40},
// and outer margins of 2 widen that to {18, 28, 72, 42}.
void WinManager::InvalidateControl(UiWin* pControl, const RECT* prc)
{
    if (m_hWndHost == nullptr)
        return;
    if (pControl == nullptr) {
        InvalidateRect(m_hWndHost, prc, FALSE);
        return;
    }
    RECT rc = prc != nullptr ? *prc : pControl->GetClientRect();
    int nLeft = rc.left, nTop = rc.top, nRight = rc.right, nBottom = rc.bottom;
    MapToWindow(pControl, &nLeft, &nTop, TRUE);
    MapToWindow(pControl, &nRight, &nBottom, TRUE);
    rc = RECT{nLeft, nTop, nRight, nBottom};
    if (pControl->IsPaintOutside()) {
        rc.left -= pControl->GetOuterMargin(0);
        rc.top -= pControl->GetOuterMargin(1);
        rc.right += pControl->GetOuterMargin(2);
        rc.bottom += pControl->GetOuterMargin(3);
    }
    InvalidateRect(m_hWndHost, &rc, FALSE);
}

void WinManager::UpdateHost()
{
    if (m_hWndHost != nullptr)
        UpdateWindow(m_hWndHost);
}

// An invisible manager lets nothing through, timers and posted calls included. A disabled one
// holds back only key down, key up and button or move messages; characters, IME input, timers and
// commands still pass.
void WinManager::DispatchMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (!m_bVisible)
        return;
    // These macros keep the sign, which matters under capture, where the pointer can be left of or
    // above the client area.
    int x = GET_X_LPARAM(lParam);
    int y = GET_Y_LPARAM(lParam);
    switch (msg) {
    case WM_KEYDOWN:
        if (m_bEnabled)
            OnWMKeyDown(wParam, lParam);
        return;
    case WM_KEYUP:
        if (m_bEnabled)
            OnWMKeyUp(wParam, lParam);
        return;
    case WM_CHAR:
        OnWMChar(static_cast<WCHAR>(wParam & 0xFFFF), lParam);
        return;
    case WM_IME_STARTCOMPOSITION:
        OnWMImeStartComposition();
        return;
    case WM_IME_ENDCOMPOSITION:
        OnWMImeEndComposition();
        return;
    case WM_IME_COMPOSITION:
        OnWMImeComposition(lParam);
        return;
    case WM_TIMER:
        OnWMTimer(static_cast<UINT>(wParam));
        return;
    case WM_MOUSEMOVE:
        // The exchange stores the new point and returns the old one in a single atomic step. A
        // disabled manager stops before it and leaves the stored point alone.
        if (!m_bEnabled || g_nLastPointerPoint.exchange(PackPoint(x, y)) == PackPoint(x, y))
            return;
        m_bMoved = 1;
        OnWMMouseMove(static_cast<UINT>(wParam), x, y);
        return;
    case WM_LBUTTONDOWN:
        if (!m_bEnabled)
            return;
        // Recording the press point drops a move reported at the same spot right after it, so a
        // finger held still does not count as moved.
        g_nLastPointerPoint = PackPoint(x, y);
        JxTraceZone(ZONE_MOUSE, u"jxfc ZONE_MOUSE: WinManager::OnWMLButtonDown(%d, %d);\n", x, y);
        m_bPressed = 1;
        EndScrollBarFades();
        OnWMLButtonDown(static_cast<UINT>(wParam), x, y);
        return;
    case WM_LBUTTONUP:
        if (!m_bEnabled)
            return;
        m_bPressed = 0;
        m_bDblClk = 0;
        JxTraceZone(ZONE_MOUSE, u"jxfc ZONE_MOUSE: WinManager::OnWMLButtonUp(%d, %d);\n", m_ptLast.x, m_ptLast.y);
        OnWMLButtonUp(static_cast<UINT>(wParam), x, y);
        return;
    case WM_LBUTTONDBLCLK:
        if (!m_bEnabled)
            return;
        g_nLastPointerPoint = PackPoint(x, y);
        JxTraceZone(ZONE_MOUSE, u"jxfc ZONE_MOUSE: WinManager::OnWMLButtonDblClk(%d, %d);\n", x, y);
        m_bDblClk = 1;
        EndScrollBarFades();
        OnWMLButtonDblClk(static_cast<UINT>(wParam), x, y);
        return;
    case WM_CAPTURECHANGED:
        OnCaptureLost(reinterpret_cast<HWND>(lParam));
        return;
    case WM_CUT:
    case WM_COPY:
    case WM_PASTE: {
        // OnActivate turns the focused control into the default one when the host is deactivated,
        // so a clipboard command arriving then still finds its control.
        UiWin* pTarget = m_pFocus != nullptr ? m_pFocus : m_pDefaultFocus;
        if (pTarget == nullptr)
            return;
        if (msg == WM_CUT)
            pTarget->Cut();
        else if (msg == WM_COPY)
            pTarget->Copy();
        else
            pTarget->Paste();
        return;
    }
    case JX_WM_POSTED_CALL: {
        // The target may have been removed or deleted since the call was posted.
        auto* pTarget = reinterpret_cast<UiWin*>(wParam);
        if (pTarget != nullptr && IsInLiveTree(pTarget))
            pTarget->OnPostedCall(lParam);
        return;
    }
    case JX_WM_FOCUS_COMMAND1:
        OnWMFocusCommand1(wParam);
        return;
    case JX_WM_FOCUS_COMMAND2:
        OnWMFocusCommand2(wParam);
        return;
    default:
        break;
    }
    // Registered messages get their numbers at run time and so cannot be switch cases. A failed
    // registration yields 0, which must not match.
    if (msg != 0 && msg == InputPanelMessage()) {
        UiWin* pTarget = m_pFocus != nullptr ? m_pFocus : m_pDefaultFocus;
        if (pTarget != nullptr)
            pTarget->OnInputPanelMessage(wParam, lParam);
    } else if (msg != 0 && msg == ClickTaskbarMessage()) {
        if (m_pFocus != nullptr)
            m_pFocus->SetFocus(FALSE);
    }
}

// A captured control gets the point even when it lies outside it. The result can also be the
// manager itself or nullptr, which the callers have to sort out.
UiWin* WinManager::FindTarget(int x, int y)
{
    return m_pCapture != nullptr ? m_pCapture : HitTest(x, y);
}

// Tells the host synchronously, so its handler has finished when this returns. The id fills the
// lower 16 bits and the code the upper: id 5 with code 2 gives 0x20005. The point is in the
// control's coordinates.
void WinManager::Notify(UiWin* pControl, UINT nCode, int x, int y)
{
    if (!pControl->IsNotifyPointer() || m_hWndHost == nullptr)
        return;
    UINT nMessage = 0;
    LPARAM lParam = 0;
    PackPointNotify(x, y, &nMessage, &lParam);
    WPARAM wParam = static_cast<WPARAM>((static_cast<UINT>(pControl->GetId()) & 0xFFFF) | (nCode << 16));
    SendMessageW(m_hWndHost, nMessage, wParam, lParam);
}

// Starts the wait that OnWMTimer completes and OnWMLButtonUp cancels. Setting the timer again
// under the same id restarts it, so only one long press is awaited at a time.
void WinManager::ArmLongPress(UiWin* pTarget, int x, int y)
{
    if (!pTarget->IsLongPressEnabled() || pTarget->GetLongPressTime() <= 0)
        return;
    m_pLongPress = pTarget;
    SetTimer(m_hWndHost, TIMER_LONG_PRESS, static_cast<UINT>(pTarget->GetLongPressTime()), nullptr);
    pTarget->OnLongPressStart();
    pTarget->SetLongPressFired(FALSE);
    Notify(pTarget, JX_MN_LONGPRESS_BEGIN, x, y);
}

void WinManager::OnWMLButtonDown(UINT nKeys, int x, int y)
{
    m_ptPress = POINT{x, y};
    m_ptLast = POINT{x, y};
    UiWin* pTarget = FindTarget(x, y);
    if (pTarget == nullptr)
        return;
    UiWin* pContainer = pTarget->FindScrollContainer();
    bool bScrollsWithContainer = pTarget->IsScrollWithParent() && pContainer != nullptr;
    if (!pTarget->IsEnabled()) {
        // A disabled control gets no press, but it is remembered so that the next move can hand
        // the drag to its container.
        m_pDragHandOver = pTarget;
        if (bScrollsWithContainer && pContainer != pTarget)
            pContainer->StopScroll();
        return;
    }
    m_pDragHandOver = nullptr;
    // A tap on a control inside a running scroll stops the scroll instead of pressing the control.
    if (bScrollsWithContainer && pContainer != pTarget && pContainer->IsScrolling())
        pTarget = pContainer;
    if (pTarget == this)
        return;
    POINT pt = ToControl(pTarget, x, y);
    ArmLongPress(pTarget, pt.x, pt.y);
    // Read before the press handler and StopScroll run, since both can end the scroll and the
    // control could no longer tell that its press stopped one.
    pTarget->SetPressStoppedScroll(bScrollsWithContainer ? pContainer->IsScrolling() : pTarget->IsScrolling());
    pTarget->SetPressPoint(pt);
    pTarget->OnLButtonDown(nKeys, pt.x, pt.y);
    if (pTarget->IsHDragCapable()) {
        // While this is pending, OnWMMouseMove keeps the drag from going to the container; the
        // first moves decide its direction.
        pTarget->SetHDragPending(TRUE);
        pTarget->SetHDragging(FALSE);
    }
    // A container pressed itself has already stopped in its own press handler: one stop, not two.
    bool bStoppedItself = pContainer == pTarget && !pContainer->IsScrolling();
    if (bScrollsWithContainer && !bStoppedItself)
        pContainer->StopScroll();
    Notify(pTarget, JX_MN_LBUTTONDOWN, pt.x, pt.y);
}

// The second press of a double tap arrives as this message instead of WM_LBUTTONDOWN, so the
// disabled target, the manager itself and the long press are dealt with here again.
void WinManager::OnWMLButtonDblClk(UINT nKeys, int x, int y)
{
    UiWin* pTarget = FindTarget(x, y);
    if (pTarget == nullptr)
        return;
    UiWin* pContainer = pTarget->FindScrollContainer();
    if (!pTarget->IsEnabled()) {
        m_pDragHandOver = pTarget;
        if (pTarget->IsScrollWithParent() && pContainer != nullptr && pContainer != pTarget) {
            pContainer->StopScroll();
            pContainer->StartScroll(0);
        }
        return;
    }
    if (pTarget == this)
        return;
    m_pDragHandOver = nullptr;
    POINT pt = ToControl(pTarget, x, y);
    ArmLongPress(pTarget, pt.x, pt.y);
    pTarget->OnLButtonDblClk(nKeys, pt.x, pt.y);
    Notify(pTarget, JX_MN_LBUTTONDBLCLK, pt.x, pt.y);
}

// The container takes the capture and is given the press at the previous point and the move to the
// current one, in window coordinates, so it starts its drag where the finger went down.
void WinManager::HandOverToContainer(UiWin* pContainer, POINT ptPrevious, POINT ptCurrent)
{
    // Capture comes first so that FindTarget picks the container for the replayed messages and not
    // the control under the finger. The replayed press also resets the last dispatched point to
    // the previous one; otherwise the move to the current point would be dropped as a repeat.
    SetCaptureControl(pContainer);
    SendMessageW(m_hWndHost, WM_LBUTTONDOWN, 0, MAKELPARAM(ptPrevious.x, ptPrevious.y));
    SendMessageW(m_hWndHost, WM_MOUSEMOVE, 0, MAKELPARAM(ptCurrent.x, ptCurrent.y));
}

void WinManager::OnWMMouseMove(UINT nKeys, int x, int y)
{
    // Kept before m_ptLast is overwritten, because a hand-over replays the press there.
    POINT ptPrevious = m_ptLast;
    m_ptLast = POINT{x, y};
    if (m_pDragHandOver != nullptr) {
        UiWin* pDisabled = m_pDragHandOver;
        if (!pDisabled->IsScrollWithParent())
            return;
        UiWin* pContainer = pDisabled->FindScrollContainer();
        if (pContainer == nullptr || pContainer == pDisabled)
            return;
        // Cleared before the replay, which re-enters this method through SendMessage and would
        // otherwise find the same hand-over waiting.
        m_pDragHandOver = nullptr;
        HandOverToContainer(pContainer, ptPrevious, m_ptLast);
        return;
    }
    UiWin* pTarget = FindTarget(x, y);
    if (pTarget == nullptr || pTarget == this)
        return;
    POINT pt = ToControl(pTarget, x, y);
    // Taken before OnMouseMove, whose handling may change the flag.
    bool bHadMoved = pTarget->IsMoved() != FALSE;
    if (!pTarget->IsPressed())
        return;
    pTarget->OnMouseMove(nKeys, pt.x, pt.y);
    Notify(pTarget, JX_MN_MOUSEMOVE, pt.x, pt.y);
    if (!bHadMoved && pTarget->IsHDragCapable() && !pTarget->IsHDragging()) {
        POINT ptPress = pTarget->GetPressPoint();
        int dx = pt.x - ptPress.x;
        int dy = pt.y - ptPress.y;
        // A drag is horizontal when it goes at least three times as far sideways as up or down: 12
        // by 4 is, 11 by 4 is not. Clearing the pending flag lets the container take the drag
        // further down.
        if (std::abs(dx) < 3 * std::abs(dy)) {
            pTarget->SetHDragPending(FALSE);
        } else {
            pTarget->SetHDragging(TRUE);
            UINT nMessage = 0;
            LPARAM lParam = 0;
            PackHDragStart(pt.x, pt.y, &nMessage, &lParam);
            PostMessageW(m_hWndHost, nMessage, static_cast<WPARAM>(pTarget->GetId()), lParam);
        }
    }
    UiWin* pContainer = pTarget->FindScrollContainer();
    // The press is tested again because the move handler or the host's answer to the notification
    // may have ended it.
    if (!pTarget->IsPressed() || !pTarget->IsScrollWithParent() || pTarget->IsHDragPending() ||
        pContainer == nullptr || pContainer == pTarget)
        return;
    // Set before the release so that the control's OnLButtonUp can tell this from a tap.
    pTarget->SetPressCancelled(TRUE);
    // The release is given in window coordinates: OnWMLButtonUp converts them itself.
    OnWMLButtonUp(nKeys, x, y);
    HandOverToContainer(pContainer, ptPrevious, m_ptLast);
}

void WinManager::OnWMLButtonUp(UINT nKeys, int x, int y)
{
    m_ptLast = POINT{x, y};
    UiWin* pTarget = FindTarget(x, y);
    // The hand-over and the long-press wait end with any release, so both are cleared before the
    // returns for a missing or unpressed target.
    m_pDragHandOver = nullptr;
    if (m_hWndHost != nullptr)
        KillTimer(m_hWndHost, TIMER_LONG_PRESS);
    if (pTarget == nullptr || pTarget == this)
        return;
    POINT pt = ToControl(pTarget, x, y);
    if (!pTarget->IsPressed())
        return;
    pTarget->OnLButtonUp(nKeys, pt.x, pt.y);
    // Focus follows a tap only: a press that became a drag leaves it where it was.
    if (pTarget->IsFocusOnTap() && !pTarget->IsMoved() && !pTarget->HasFocus())
        SetFocusedControl(pTarget);
    Notify(pTarget, JX_MN_LBUTTONUP, pt.x, pt.y);
}

// Two timer ids are the manager's own; any other is offered to the whole tree, where each control
// compares the id itself.
void WinManager::OnWMTimer(UINT nId)
{
    if (nId == TIMER_SCROLLBAR_FADE) {
        StepScrollBarFades();
        return;
    }
    if (nId != TIMER_LONG_PRESS) {
        BroadcastTimerToTree(this, nId);
        return;
    }
    if (m_pLongPress == nullptr)
        return;
    // A window timer repeats until killed, and a long press is to fire once per press.
    KillTimer(m_hWndHost, TIMER_LONG_PRESS);
    UiWin* pControl = m_pLongPress;
    pControl->SetLongPressFired(TRUE);
    if (!pControl->IsLongPressEnabled() || !pControl->IsPressed())
        return;
    // WM_TIMER carries no position, so the last pointer point decides. A finger that has slid off
    // the control gives no long press.
    POINT pt = ToControl(pControl, m_ptLast.x, m_ptLast.y);
    if (!IsInside(pControl, pt))
        return;
    pControl->OnLongPress();
    Notify(pControl, JX_MN_LONGPRESS, pt.x, pt.y);
}

// Key, character and IME input is dropped when nothing has the focus; unlike the clipboard
// commands it does not fall back to m_pDefaultFocus.
void WinManager::OnWMKeyDown(WPARAM wParam, LPARAM lParam)
{
    if (m_pFocus != nullptr)
        m_pFocus->OnKeyDown(wParam, lParam);
}

void WinManager::OnWMKeyUp(WPARAM wParam, LPARAM lParam)
{
    if (m_pFocus != nullptr)
        m_pFocus->OnKeyUp(wParam, lParam);
}

void WinManager::OnWMChar(WCHAR ch, LPARAM lParam)
{
    if (m_pFocus != nullptr)
        m_pFocus->OnChar(ch, lParam);
}

void WinManager::OnWMImeComposition(LPARAM lParam)
{
    if (m_pFocus != nullptr)
        m_pFocus->OnImeComposition(lParam);
}

void WinManager::OnWMImeEndComposition()
{
    if (m_pFocus != nullptr)
        m_pFocus->OnImeEndComposition();
}

void WinManager::OnWMImeStartComposition()
{
    if (m_pFocus != nullptr)
        m_pFocus->OnImeStartComposition();
}

void WinManager::OnWMFocusCommand1(WPARAM wParam)
{
    if (m_pFocus != nullptr)
        m_pFocus->OnFocusCommand1(wParam);
}

void WinManager::OnWMFocusCommand2(WPARAM wParam)
{
    if (m_pFocus != nullptr)
        m_pFocus->OnFocusCommand2(wParam);
}

// The system captures for whole windows only; m_pCapture narrows that to one control inside the
// host.
void WinManager::SetCaptureControl(UiWin* pControl)
{
    m_pCapture = pControl;
    if (m_hWndHost != nullptr)
        ::SetCapture(m_hWndHost);
}

void WinManager::ReleaseCaptureControl()
{
    m_pCapture = nullptr;
    ::ReleaseCapture();
}

// When the host captures again for another control, the new capture window is the host itself and
// m_pCapture must survive. Any other window, or none, ends the control's capture.
void WinManager::OnCaptureLost(HWND hNewCapture)
{
    if (hNewCapture != m_hWndHost)
        m_pCapture = nullptr;
}

// Moves the focus in a fixed order: the old control loses it, the host takes the system focus, the
// new control gains it, and the host is told by a posted message. nullptr only removes the focus.
void WinManager::SetFocusedControl(UiWin* pControl)
{
    if (pControl == m_pFocus)
        return;
    // Dropped first so that the later SetFocus is a real change and the host gets a fresh
    // WM_SETFOCUS even when the focus moves between two of its controls.
    if (m_hWndHost != nullptr && ::GetFocus() == m_hWndHost)
        ::SetFocus(nullptr);
    UiWin* pOld = m_pFocus;
    // Switched before the callbacks, so a handler that asks for the same control again returns at
    // once instead of recursing.
    m_pFocus = pControl;
    if (pOld != nullptr)
        pOld->OnKillFocus(pControl);
    if (pControl != nullptr) {
        if (m_hWndHost != nullptr) {
            ::SetFocus(m_hWndHost);
            ShellNotifySet(m_hWndHost, SHELL_NOTIFY_FOCUSED_CONTROL);
        }
        pControl->OnSetFocus(pOld);
    }
    // The new control's id travels in wParam and the old one's in lParam, with 0 for none.
    if (m_hWndHost != nullptr)
        PostMessageW(m_hWndHost, JX_WM_FOCUS_CHANGED, pControl != nullptr ? pControl->GetId() : 0,
                     pOld != nullptr ? pOld->GetId() : 0);
}

void WinManager::RestoreFocus()
{
    if (m_pDefaultFocus == nullptr || !m_bRestoreFocus || m_hWndHost == nullptr || !IsWindowVisible(m_hWndHost))
        return;
    // A visible control inside a hidden parent cannot be seen either, so every ancestor is
    // checked.
    for (UiWin* p = m_pDefaultFocus; p != nullptr; p = p->GetParent())
        if (!p->IsVisible())
            return;
    m_pDefaultFocus->SetFocus(TRUE);
}

void WinManager::OnActivate(WPARAM wParam)
{
    WORD nState = LOWORD(wParam);
    if (nState == WA_INACTIVE) {
        if (m_pFocus == nullptr)
            return;
        // SetFocusedControl clears m_pFocus, so the control is held here and becomes the one
        // RestoreFocus returns to on activation.
        UiWin* pFocus = m_pFocus;
        SetFocusedControl(nullptr);
        m_pDefaultFocus = pFocus;
        return;
    }
    if (nState != WA_ACTIVE)
        return;
    if (m_pFocus != nullptr)
        m_pFocus->OnSetFocus(nullptr);
    else
        RestoreFocus();
}

void WinManager::PostCommand(WPARAM wParam, LPARAM lParam)
{
    if (m_hWndHost != nullptr)
        PostMessageW(m_hWndHost, JX_WM_COMMAND, wParam, lParam);
}

LRESULT WinManager::SendToHostWindow(UINT msg, WPARAM wParam, LPARAM lParam)
{
    return m_hWndHost != nullptr ? SendMessageW(m_hWndHost, msg, wParam, lParam) : 0;
}

void WinManager::PostToHostWindow(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (m_hWndHost != nullptr)
        PostMessageW(m_hWndHost, msg, wParam, lParam);
}

// Calls a parent before its children. The child count is read anew on each pass because a timer
// handler may add or remove controls.
void WinManager::BroadcastTimerToTree(UiWin* pRoot, UINT nId)
{
    pRoot->OnTimer(nId);
    for (int i = 0; i < pRoot->GetChildCount(); ++i)
        BroadcastTimerToTree(pRoot->GetChild(i), nId);
}

// Drops every reference to pControl and the controls below it. It must run while pControl is alive
// and its children are still attached, since the test asks pControl about its descendants.
void WinManager::ForgetControls(UiWin* pControl)
{
    auto gone = [pControl](const UiWin* p) { return p != nullptr && (p == pControl || pControl->IsDescendant(p)); };
    if (gone(m_pCapture))
        m_pCapture = nullptr;
    if (gone(m_pFocus))
        m_pFocus = nullptr;
    if (gone(m_pDefaultFocus))
        m_pDefaultFocus = nullptr;
    if (gone(m_pLongPress)) {
        m_pLongPress = nullptr;
        if (m_hWndHost != nullptr)
            KillTimer(m_hWndHost, TIMER_LONG_PRESS);
    }
    if (gone(m_pDragHandOver))
        m_pDragHandOver = nullptr;
    // Goes backwards so that erasing an entry does not shift those still to be tested.
    for (size_t i = m_vecFades.size(); i-- > 0;)
        if (gone(m_vecFades[i].pControl))
            m_vecFades.erase(m_vecFades.begin() + static_cast<std::ptrdiff_t>(i));
}

// A control already fading starts over in its existing entry, so each has one at most. All fades
// share a single timer, and starting one restarts its interval for the others too.
void WinManager::StartScrollBarFade(UiWin* pControl)
{
    if (m_hWndHost == nullptr)
        return;
    bool bFound = false;
    for (FadeEntry& entry : m_vecFades) {
        if (entry.pControl != pControl)
            continue;
        entry.nStep = 0;
        bFound = true;
    }
    if (!bFound)
        m_vecFades.push_back(FadeEntry{pControl, 0});
    pControl->SetScrollBarFadeImage(kFadeFirstImage);
    SetTimer(m_hWndHost, TIMER_SCROLLBAR_FADE, SCROLLBAR_FADE_FRAME_MS, nullptr);
}

void WinManager::StepScrollBarFades()
{
    MSG msg;
    // Waiting pointer input ends all fades at once, so it is not delayed by their repaints.
    // PM_NOREMOVE leaves the message in the queue for the loop.
    if (PeekMessageW(&msg, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_NOREMOVE)) {
        EndScrollBarFades();
        return;
    }
    std::vector<FadeEntry> vecFades;
    // Works on a list moved out of the member, so a fade started during the loop cannot invalidate
    // the iteration. Unfinished entries are put back.
    vecFades.swap(m_vecFades);
    for (FadeEntry& entry : vecFades) {
        if (++entry.nStep >= kFadeSteps) {
            entry.pControl->SetScrollBarFadeImage(0);
            continue;
        }
        entry.pControl->SetScrollBarFadeImage(kFadeFirstImage + static_cast<UINT>(entry.nStep));
        m_vecFades.push_back(entry);
    }
    if (m_vecFades.empty())
        KillTimer(m_hWndHost, TIMER_SCROLLBAR_FADE);
}

// Sets every fading scroll bar to image 0 without the remaining steps. Presses call it before they
// are dispatched.
void WinManager::EndScrollBarFades()
{
    if (m_vecFades.empty())
        return;
    std::vector<FadeEntry> vecFades;
    vecFades.swap(m_vecFades);
    for (FadeEntry& entry : vecFades)
        entry.pControl->SetScrollBarFadeImage(0);
    KillTimer(m_hWndHost, TIMER_SCROLLBAR_FADE);
}

// The manager counts as part of its own tree, so calls posted to it pass as well.
bool WinManager::IsInLiveTree(const UiWin* pControl)
{
    return pControl == this || IsDescendant(pControl);
}
