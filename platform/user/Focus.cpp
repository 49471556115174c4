// Activation, focus, capture and enabling. One input state for the process, as on the handset; the
// notifications to windows of other threads are queued to them, so these calls never wait for anyone.
#include "UserState.h"
#include "jxplat/thread.h"

namespace jxuser {

// Moves the process-wide active, focus and capture handles between windows and tells the windows
// concerned. The changing calls follow one pattern: update the shared state under State().m_lock,
// remember who lost what in locals, release the lock, then notify through NotifyCore. A handler
// thus runs with the new state in place and can call back into these functions. Focus depends on
// activation: ChangeFocus activates the target's top-level window first, and ActivateWindow drops
// a focus that lies outside the new active window.
void RaiseLocked(CWindow* win);

namespace {

// Hides a handle owned by another thread, so GetFocus, GetCapture and GetActiveWindow return null
// there even though the process has such a window.
HWND OwnThreadOnly(HWND hWnd) REQUIRES(State().m_lock)
{
    CWindow* win = FindWindowObject(hWnd);
    return win && win->m_dwThreadId == jxplat::CurrentThreadId() ? hWnd : nullptr;
}

} // namespace

HWND ActivateWindow(HWND hWnd, WORD how, bool forceQueue)
{
    HWND old, lostFocus = nullptr;
    {
        Lock lock(State().m_lock);
        // A child handle stands for its top-level window; that one is activated and named in the
        // messages. A null hWnd deactivates, leaving no window active.
        CWindow* win = hWnd ? TopLevelOf(FindWindowObject(hWnd)) : nullptr;
        if (hWnd && !win)
            return nullptr;
        HWND active = win ? win->m_hWnd : nullptr;
        old = State().m_hWndActive;
        // Raised before the check for no change, so activating the already active window still
        // brings it to the front, without messages.
        if (win)
            RaiseLocked(win);
        if (old == active)
            return old;
        State().m_hWndActive = active;
        CWindow* focus = FindWindowObject(State().m_hWndFocus);
        // Focus inside the newly active window is kept. With win null, a focus window anywhere
        // loses it.
        if (focus && TopLevelOf(focus) != win) {
            lostFocus = State().m_hWndFocus;
            State().m_hWndFocus = nullptr;
        }
        hWnd = active;
    }
    // The old window hears of its deactivation first, then the focus window of its loss, and the
    // new window comes last.
    if (old)
        NotifyCore(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), reinterpret_cast<LPARAM>(hWnd), forceQueue);
    if (lostFocus)
        NotifyCore(lostFocus, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hWnd), 0, forceQueue);
    if (hWnd)
        NotifyCore(hWnd, WM_ACTIVATE, MAKEWPARAM(how, 0), reinterpret_cast<LPARAM>(old), forceQueue);
    return old;
}

HWND ChangeFocus(HWND hWnd)
{
    HWND top = nullptr;
    {
        Lock lock(State().m_lock);
        if (hWnd) {
            CWindow* win = FindWindowObject(hWnd);
            if (!win) {
                SetLastError(ERROR_INVALID_WINDOW_HANDLE);
                return nullptr;
            }
            top = TopLevelOf(win)->m_hWnd;
            // Null here means that no activation is needed.
            if (top == State().m_hWndActive)
                top = nullptr;
        }
    }
    if (top)
        ActivateWindow(top, WA_ACTIVE, false);
    HWND old;
    {
        Lock lock(State().m_lock);
        // The lock was released for the activation, whose handlers may have destroyed the window,
        // so it is looked up again. The old focus is also read only now, since ActivateWindow may
        // have cleared it and already sent WM_KILLFOCUS.
        if (hWnd && !FindWindowObject(hWnd))
            return nullptr;
        old = State().m_hWndFocus;
        if (old == hWnd)
            return old;
        State().m_hWndFocus = hWnd;
    }
    if (old)
        NotifyCore(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hWnd), 0, false);
    if (hWnd)
        NotifyCore(hWnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0, false);
    return old;
}

} // namespace jxuser

using namespace jxuser;

HWND WINAPI SetFocus(HWND hWnd)
{
    return ChangeFocus(hWnd);
}

HWND WINAPI GetFocus()
{
    Lock lock(State().m_lock);
    return OwnThreadOnly(State().m_hWndFocus);
}

HWND WINAPI SetCapture(HWND hWnd)
{
    HWND old;
    {
        Lock lock(State().m_lock);
        if (!FindWindowObject(hWnd))
            return nullptr;
        old = State().m_hWndCapture;
        State().m_hWndCapture = hWnd;
    }
    // Taking the capture again for the same window sends nothing.
    if (old && old != hWnd)
        NotifyCore(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hWnd), false);
    return old;
}

BOOL WINAPI ReleaseCapture()
{
    HWND old;
    {
        Lock lock(State().m_lock);
        old = State().m_hWndCapture;
        State().m_hWndCapture = nullptr;
    }
    if (old)
        NotifyCore(old, WM_CAPTURECHANGED, 0, 0, false);
    return TRUE;
}

HWND WINAPI GetCapture()
{
    Lock lock(State().m_lock);
    return OwnThreadOnly(State().m_hWndCapture);
}

HWND WINAPI SetActiveWindow(HWND hWnd)
{
    return ActivateWindow(hWnd, WA_ACTIVE, false);
}

HWND WINAPI GetActiveWindow()
{
    Lock lock(State().m_lock);
    return OwnThreadOnly(State().m_hWndActive);
}

BOOL WINAPI SetForegroundWindow(HWND hWnd)
{
    {
        Lock lock(State().m_lock);
        if (!FindWindowObject(hWnd)) {
            // Not a window of this process: the lock is given up before looking for a peer, so the
            // request to it does not hold up this process's other window calls.
            lock.unlock();
            CPeerWindow peer;
            if (!FindPeerWindow(hWnd, &peer))
                return FALSE;
            return PeerRequest(peer, PEER_OP_FOREGROUND, 0, 0, 0, nullptr) ? TRUE : FALSE;
        }
    }
    ActivateWindow(hWnd, WA_ACTIVE, false);
    return TRUE;
}

HWND WINAPI GetForegroundWindow()
{
    Lock lock(State().m_lock);
    // Unlike GetActiveWindow, this returns the handle whichever thread owns it.
    return State().m_hWndActive;
}

BOOL WINAPI EnableWindow(HWND hWnd, BOOL bEnable)
{
    bool wasDisabled;
    HWND lostFocus = nullptr, lostCapture = nullptr;
    {
        Lock lock(State().m_lock);
        CWindow* win = FindWindowObject(hWnd);
        if (!win)
            return FALSE;
        wasDisabled = (win->m_dwStyle & WS_DISABLED) != 0;
        // Already in the wanted state, so no message is sent: a disabled window with bEnable FALSE
        // compares true with true. The result tells whether the window was disabled before, not
        // whether the call succeeded.
        if (wasDisabled == !bEnable)
            return wasDisabled ? TRUE : FALSE;
        if (bEnable) {
            win->m_dwStyle &= ~DWORD(WS_DISABLED);
        } else {
            win->m_dwStyle |= WS_DISABLED;
            // Disabling a window also takes focus and capture from its descendants. Neither is
            // handed to another window, and enabling it later does not give them back.
            if (CWindow* focus = FindWindowObject(State().m_hWndFocus); focus && IsInTree(win, focus)) {
                lostFocus = State().m_hWndFocus;
                State().m_hWndFocus = nullptr;
            }
            if (CWindow* capture = FindWindowObject(State().m_hWndCapture);
                capture && IsInTree(win, capture)) {
                lostCapture = State().m_hWndCapture;
                State().m_hWndCapture = nullptr;
            }
        }
    }
    if (lostFocus)
        NotifyCore(lostFocus, WM_KILLFOCUS, 0, 0, false);
    if (lostCapture)
        NotifyCore(lostCapture, WM_CAPTURECHANGED, 0, 0, false);
    NotifyCore(hWnd, WM_ENABLE, bEnable ? TRUE : FALSE, 0, false);
    return wasDisabled ? TRUE : FALSE;
}

BOOL WINAPI IsWindowEnabled(HWND hWnd)
{
    Lock lock(State().m_lock);
    CWindow* win = FindWindowObject(hWnd);
    // Looks at the window's own style only; a disabled parent does not count.
    return win && !(win->m_dwStyle & WS_DISABLED) ? TRUE : FALSE;
}
