// The window manager's state: classes, windows, per-thread queues and the input state, all guarded by
// one lock. Window procedures are always called with the lock released; code that released it looks a
// window up again by its handle, since the window may have gone meanwhile.
#pragma once

#include <array>
#include <condition_variable>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "jxplat/parker.h"
#include "jxthreadsafety.h"
#include "windows.h"

namespace jxuser {

// The state's mutex, as the lock analysis knows it; only Lock takes it. Its holders keep it for a
// moment only, so a thread that finds it taken tries again for a while before it sleeps: a window
// thread woken by a post would otherwise go straight back to sleep while the poster posts its next
// message, and wait a whole wake-up more.
class CAPABILITY("mutex") CStateMutex
{
private:
    friend class Lock;
    class CSpinningMutex
    {
    public:
        void lock();
        bool try_lock() { return m_mutex.try_lock(); }
        void unlock() { m_mutex.unlock(); }

    private:
        std::mutex m_mutex;
    };
    CSpinningMutex m_mutex;
};

// Holds the state's mutex for a scope and may let it go and take it again (std::unique_lock alone is
// opaque to the lock analysis). The threads woken under it are unparked once it is let go, so they do
// not wake only to block on the mutex.
class SCOPED_CAPABILITY Lock
{
public:
    explicit Lock(CStateMutex& mutex) ACQUIRE(mutex) : m_lock(mutex.m_mutex) { t_pHolder = this; }
    ~Lock() RELEASE()
    {
        if (m_lock.owns_lock())
            unlock();
    }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

    void lock() ACQUIRE()
    {
        m_lock.lock();
        t_pHolder = this;
    }
    void unlock() RELEASE();

    // Called with the state's mutex held: the parker is unparked when the lock holding it is let go.
    static void UnparkAfterUnlock(const std::shared_ptr<jxplat::CParker>& pParker);

private:
    static constexpr size_t MAX_DEFERRED = 4;
    static thread_local Lock* t_pHolder; // the Lock holding the mutex on this thread, if any
    std::unique_lock<CStateMutex::CSpinningMutex> m_lock;
    std::array<std::shared_ptr<jxplat::CParker>, MAX_DEFERRED> m_deferred;
    size_t m_nDeferred = 0;
};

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
    std::shared_ptr<CSentMessage> m_pAwaited;               // what this thread's SendMessage waits for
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
    // The queue's own thread parks here (with the state lock released); WakeQueue unparks it once the
    // waker lets the lock go, when the queue itself may already be gone.
    std::shared_ptr<jxplat::CParker> m_pParker = std::make_shared<jxplat::CParker>();
};

struct CUserState
{
    CStateMutex m_lock;
    std::vector<std::shared_ptr<CWindowClass>> m_classes GUARDED_BY(m_lock);
    ATOM m_nextAtom GUARDED_BY(m_lock) = 0xC000;
    std::unordered_map<uintptr_t, CWindow*> m_windows GUARDED_BY(m_lock);
    std::vector<CWindow*> m_topLevels GUARDED_BY(m_lock); // z-order, top first
    std::unordered_map<DWORD, CThreadQueue*> m_queues GUARDED_BY(m_lock);
    uint64_t m_nTimerSequence GUARDED_BY(m_lock) = 0;
    UINT_PTR m_nextThreadTimerId GUARDED_BY(m_lock) = 1;
    HWND m_hWndActive GUARDED_BY(m_lock) = nullptr;
    HWND m_hWndFocus GUARDED_BY(m_lock) = nullptr;
    HWND m_hWndCapture GUARDED_BY(m_lock) = nullptr;
    POINT m_ptCursor GUARDED_BY(m_lock){};
    std::vector<RECT>
        m_desktopDamage GUARDED_BY(m_lock); // exposed screen parts, to be checked for bare desktop
};

CUserState& State();

// Under the lock.
CWindow* FindWindowObject(HWND hWnd) REQUIRES(State().m_lock);
CThreadQueue* QueueOf(DWORD threadId, bool create) REQUIRES(State().m_lock);
CThreadQueue* CurrentQueue() REQUIRES(State().m_lock);
void WakeQueue(CThreadQueue* queue) REQUIRES(State().m_lock);

// Handles are small integers from a machine-wide counter (see HandleCounter).
HWND AllocateWindowHandle();
// The desktop window: a fixed handle that stands for the whole screen.
HWND DesktopHandle();

// Geometry, under the lock.
RECT ScreenRectOf(const CWindow* win) REQUIRES(State().m_lock);
POINT ClientOriginOf(const CWindow* win) REQUIRES(State().m_lock);
bool IsShown(const CWindow* win) REQUIRES(State().m_lock); // it and every ancestor visible
bool IsInTree(const CWindow* root, const CWindow* win) REQUIRES(State().m_lock);
CWindow* TopLevelOf(CWindow* win) REQUIRES(State().m_lock);

// Painting helpers, under the lock.
void InvalidateLocked(CWindow* win, const RECT* rcClient, bool erase, bool children) REQUIRES(State().m_lock);
// Marks the visible children under rcClient (the parent's client coordinates) and their own children.
void InvalidateChildrenLocked(CWindow* win, const RECT& rcClient, bool erase) REQUIRES(State().m_lock);
void ValidateLocked(CWindow* win) REQUIRES(State().m_lock);
void ExposeScreenRect(const RECT& rcScreen, const CWindow* except) REQUIRES(State().m_lock);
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
std::vector<RECT> VisibleRectsLocked(const CWindow* win) REQUIRES(State().m_lock);
// After a change of z-order: invalidates what of the window was hidden before and shows now.
void InvalidateNewlyVisible(CWindow* win, const std::vector<RECT>& before) REQUIRES(State().m_lock);

// Sending. Same thread: a direct call. Another thread: queued to it and waited for (serving messages
// sent to this thread meanwhile). ok is false when the window is gone or the time-out passed.
LRESULT SendCore(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT flags, DWORD timeout, bool* ok);
// Never blocks: a direct call on the same thread (unless forceQueue), else queued to the window's thread.
bool NotifyCore(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, bool forceQueue);
LRESULT CallWindowProcOf(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Runs fn on the window's thread (as a sent message is served) and waits for it as SendMessage does,
// serving what is sent to this thread meanwhile; ok is false when the window went before fn ran.
LRESULT RunOnWindowThread(HWND hWnd, std::function<LRESULT()> fn, bool* ok);
// Runs fn (which may block, e.g. on a socket) on a thread of its own and waits for it, serving what is
// sent to this thread meanwhile: two threads that wait on each other through fn never deadlock.
LRESULT RunAsideServingSent(std::function<LRESULT()> fn);
// Queues an input message (the time and point are filled in) for the window's thread.
void QueueInputLocked(CWindow* win, UINT msg, WPARAM wParam, LPARAM lParam, POINT ptScreen)
    REQUIRES(State().m_lock);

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
    std::string m_strSocket; // the owner's abstract socket name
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
