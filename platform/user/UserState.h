// The window manager's state: classes, windows, per-thread queues and the input state, all guarded by
// one lock. Window procedures are always called with the lock released; code that released it looks a
// window up again by its handle, since the window may have gone meanwhile.
#pragma once

#include <condition_variable>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "windows.h"

namespace jxuser {

using Lock = std::unique_lock<std::mutex>;

struct CWindowClass
{
    std::u16string m_strName;
    ATOM m_atom = 0;
    UINT m_uStyle = 0;
    WNDPROC m_pfnWndProc = nullptr;
    HBRUSH m_hbrBackground = nullptr;
    HINSTANCE m_hInstance = nullptr;
    HICON m_hIcon = nullptr;
    HCURSOR m_hCursor = nullptr;
    int m_cbWndExtra = 0;
    int m_nWindows = 0;
};

struct CWindow
{
    HWND m_hWnd = nullptr;
    DWORD m_dwThreadId = 0;
    std::shared_ptr<CWindowClass> m_pClass;
    WNDPROC m_pfnWndProc = nullptr;
    DWORD m_dwStyle = 0; // WS_VISIBLE and WS_DISABLED hold the window's state
    DWORD m_dwExStyle = 0;
    LONG_PTR m_nId = 0;
    LONG_PTR m_nUserData = 0;
    HINSTANCE m_hInstance = nullptr;
    RECT m_rc{};                      // in the parent's client coordinates (screen for top-level windows)
    CWindow* m_pParent = nullptr;     // NULL for top-level windows
    CWindow* m_pOwner = nullptr;      // top-level windows only
    std::vector<CWindow*> m_children; // z-order, top first
    std::u16string m_strText;
    std::vector<uint8_t> m_extra;
    bool m_bUpdate = false; // the update region is not empty
    RECT m_rcUpdate{};      // its bounding box, client coordinates
    bool m_bErase = false;
    bool m_bDestroying = false;
    bool m_bPublished = false; // listed in the machine-wide table of top-level windows
};

struct CSentMessage
{
    HWND m_hWnd = nullptr;
    UINT m_uMsg = 0;
    WPARAM m_wParam = 0;
    LPARAM m_lParam = 0;
    DWORD m_dwSenderThreadId = 0;
    bool m_bNotify = false; // no reply is awaited
    bool m_bStarted = false;
    bool m_bReplied = false;
    LRESULT m_lResult = 0;
    std::function<LRESULT()> m_fnCall; // instead of the window procedure (work done for a peer)
};

struct CTimer
{
    HWND m_hWnd = nullptr;
    UINT_PTR m_nId = 0;
    UINT m_uElapse = 0;
    DWORD m_dwDue = 0;
    TIMERPROC m_pfnProc = nullptr;
    uint64_t m_nSequence = 0; // the order of SetTimer, for timers due at the same tick
};

struct CThreadQueue
{
    DWORD m_dwThreadId = 0;
    std::deque<MSG> m_posted;
    std::deque<MSG> m_input;
    std::deque<std::shared_ptr<CSentMessage>> m_sent;
    std::vector<std::shared_ptr<CSentMessage>> m_receiving; // being handled, innermost last
    std::vector<CTimer> m_timers;
    bool m_bQuit = false;
    size_t m_nPostedBeforeQuit = 0; // the quit comes after these, and before what was posted later
    int m_nQuitCode = 0;
    bool m_bWaiting = false;      // blocked in GetMessage or WaitMessage
    uint64_t m_nArrivals = 0;     // counts everything that arrives (WakeQueue), so a wait notices new work
    uint64_t m_nArrivalsSeen = 0; // as of the last look into the queue (for WaitMessage)
    int m_nPaintWindows = 0;      // windows of this thread with a pending update
    DWORD m_dwLastMessageTime = 0;
    POINT m_ptLastMessage{};
    std::condition_variable_any m_cv;
};

struct CUserState
{
    std::mutex m_lock;
    std::vector<std::shared_ptr<CWindowClass>> m_classes;
    ATOM m_nextAtom = 0xC000;
    std::unordered_map<uintptr_t, CWindow*> m_windows;
    std::vector<CWindow*> m_topLevels; // z-order, top first
    std::unordered_map<DWORD, CThreadQueue*> m_queues;
    uint64_t m_nTimerSequence = 0;
    UINT_PTR m_nextThreadTimerId = 1;
    HWND m_hWndActive = nullptr;
    HWND m_hWndFocus = nullptr;
    HWND m_hWndCapture = nullptr;
    POINT m_ptCursor{};
    std::vector<RECT> m_desktopDamage; // exposed screen parts, to be checked for bare desktop
};

CUserState& State();

// Under the lock.
CWindow* FindWindowObject(HWND hWnd);
CThreadQueue* QueueOf(DWORD threadId, bool create);
CThreadQueue* CurrentQueue();
void WakeQueue(CThreadQueue* queue);

// Handles are small integers from a machine-wide counter (see HandleCounter).
HWND AllocateWindowHandle();
// The desktop window: a fixed handle that stands for the whole screen.
HWND DesktopHandle();

// Geometry, under the lock.
RECT ScreenRectOf(const CWindow* win);
POINT ClientOriginOf(const CWindow* win);
bool IsShown(const CWindow* win); // it and every ancestor visible
bool IsInTree(const CWindow* root, const CWindow* win);
CWindow* TopLevelOf(CWindow* win);

// Painting helpers, under the lock.
void InvalidateLocked(CWindow* win, const RECT* rcClient, bool erase, bool children);
void ValidateLocked(CWindow* win);
void ExposeScreenRect(const RECT& rcScreen, const CWindow* except);
// Paints the desktop (black) where an exposed part of the screen has no window any more. Declared first
// in the calls that hide or move windows, so it runs after they released the lock.
class CDesktopRepaint
{
public:
    CDesktopRepaint() = default;
    CDesktopRepaint(const CDesktopRepaint&) = delete;
    CDesktopRepaint& operator=(const CDesktopRepaint&) = delete;
    ~CDesktopRepaint();
};
// The screen parts a window may paint: its rectangle within its ancestors, less what is in front of it.
std::vector<RECT> VisibleRectsLocked(const CWindow* win);
// After a change of z-order: invalidates what of the window was hidden before and shows now.
void InvalidateNewlyVisible(CWindow* win, const std::vector<RECT>& before);

// Sending. Same thread: a direct call. Another thread: queued to it and waited for (serving messages
// sent to this thread meanwhile). ok is false when the window is gone or the time-out passed.
LRESULT SendCore(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT flags, DWORD timeout, bool* ok);
// Never blocks: a direct call on the same thread (unless forceQueue), else queued to the window's thread.
bool NotifyCore(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, bool forceQueue);
LRESULT CallWindowProcOf(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Runs fn on the window's thread (as a sent message is served) and waits at most limit of real time;
// ok is false when the window is gone or the time ran out (fn then still runs when the thread gets to it).
LRESULT RunOnWindowThread(HWND hWnd, std::function<LRESULT()> fn, std::chrono::milliseconds limit, bool* ok);
// Queues an input message (the time and point are filled in) for the window's thread.
void QueueInputLocked(CWindow* win, UINT msg, WPARAM wParam, LPARAM lParam, POINT ptScreen);

// Activation and focus changes that never block the caller; notifications are sent after the lock is
// released. Each returns the previous window.
HWND ActivateWindow(HWND hWnd, WORD how, bool forceQueue);
HWND ChangeFocus(HWND hWnd);

// Caret hooks (per thread, see Caret.cpp).
void CaretHideForPaint(HWND hWnd);
void CaretShowAfterPaint(HWND hWnd);
void CaretWindowDestroyed(HWND hWnd);
// The next blink of the calling thread's caret (kNoDeadline when none); blinks when due.
DWORD CaretService();

// The machine-wide table of top-level windows (PeerWindows.cpp).
void PublishTopLevel(HWND hWnd, const std::u16string& className, const std::u16string& title, DWORD threadId);
void UnpublishTopLevel(HWND hWnd);
struct CPeerWindow
{
    HWND m_hWnd = nullptr;
    DWORD m_dwProcessId = 0;
    DWORD m_dwThreadId = 0;
    std::u16string m_strClass;
    std::u16string m_strTitle;
};
bool FindPeerWindow(HWND hWnd, CPeerWindow* out);
HWND FindPeerWindowByName(const WCHAR* className, const WCHAR* title);
// Asks the process that owns a peer window to act on it. op: see PeerWindows.cpp.
bool PeerRequest(const CPeerWindow& peer, UINT op, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result);
enum : UINT
{
    PEER_OP_SHOW = 1,
    PEER_OP_FOREGROUND = 2,
    PEER_OP_BRINGTOTOP = 3,
    PEER_OP_POST = 4,
    PEER_OP_ISVISIBLE = 5,
};

// Case-insensitive comparison of class names, as the window manager matches them.
bool SameName(const std::u16string& a, const WCHAR* b);

} // namespace jxuser
