// The window manager's state, thread queues, window handles and geometry helpers.
#include "UserState.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

#include "jxplat/device.h"
#include "jxplat/thread.h"

namespace jxuser {

namespace {

constexpr uint32_t kFirstHandle = 0x00010010;
constexpr uint32_t kLastHandle = 0x7FFF0000;
constexpr uint32_t kHandleBlock = 64;
constexpr uintptr_t kDesktopHandle = 0x00010000;

void OnThreadExit(DWORD threadId);

CUserState* CreateState()
{
    auto* state = new CUserState; // lives until the process ends: windows outlive WinMain
    jxplat::AddThreadExitHook(&OnThreadExit);
    return state;
}

// Ends a thread's user-side life: its windows go (as when a thread ends on the handset), messages sent
// to it are answered with 0 so their senders do not wait for ever, and its queue is dropped.
void OnThreadExit(DWORD threadId)
{
    // Handles are gathered first and destroyed after the lock is released, because DestroyWindow
    // takes the same lock and sends messages to window procedures. A child whose parent belongs to
    // this thread is left out: destroying the parent reaches it through DestroyTree.
    std::vector<HWND> windows;
    {
        Lock lock(State().m_lock);
        for (auto& [handle, win] : State().m_windows)
            if (win->m_dwThreadId == threadId &&
                (win->m_pParent == nullptr || win->m_pParent->m_dwThreadId != threadId))
                windows.push_back(win->m_hWnd);
    }
    for (HWND hWnd : windows)
        DestroyWindow(hWnd);

    Lock lock(State().m_lock);
    auto it = State().m_queues.find(threadId);
    if (it == State().m_queues.end())
        return;
    CThreadQueue* queue = it->second;
    // The queue leaves the map before the answers go out, so QueueOf finds nothing to wake for a
    // message this thread had sent to itself. The messages are held by shared pointers and outlive
    // the queue.
    State().m_queues.erase(it);
    auto answer = [](const std::shared_ptr<CSentMessage>& sent) REQUIRES(State().m_lock) {
        // A message that already has its reply keeps that result instead of having it overwritten
        // with 0.
        if (sent->m_bReplied)
            return;
        sent->m_bReplied = true;
        sent->m_lResult = 0;
        if (CThreadQueue* sender = QueueOf(sent->m_dwSenderThreadId, false))
            WakeQueue(sender);
    };
    for (auto& sent : queue->m_sent)
        answer(sent);
    for (auto& sent : queue->m_receiving)
        answer(sent);
    delete queue;
}

// Reserves a block of handles from the machine-wide counter, so handles stay unique across the
// processes of a device root and are not reused until the 31-bit range wraps.
uint32_t ReserveHandleBlock()
{
    static uint32_t s_fallback = kFirstHandle;
    std::string path = jxplat::ObjectsDir() + "/user-window-handles";
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        uint32_t first = s_fallback;
        s_fallback += kHandleBlock;
        return first;
    }
    // The exclusive file lock makes the read, the step and the write-back one operation for the
    // processes that share the counter file.
    flock(fd, LOCK_EX);
    uint8_t bytes[4] = {};
    uint32_t next = kFirstHandle;
    if (pread(fd, bytes, 4, 0) == 4)
        next = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
               uint32_t(bytes[3]) << 24;
    // A new or short file leaves next at kFirstHandle. The upper limit is 0x7FFF0000 - 64 =
    // 0x7FFEFFC0, so a whole block fits and the value written back does not pass kLastHandle.
    if (next < kFirstHandle || next > kLastHandle - kHandleBlock)
        next = kFirstHandle;
    uint32_t after = next + kHandleBlock;
    uint8_t out[4] = {uint8_t(after), uint8_t(after >> 8), uint8_t(after >> 16), uint8_t(after >> 24)};
    if (pwrite(fd, out, 4, 0) != 4)
        next = s_fallback;
    flock(fd, LOCK_UN);
    close(fd);
    return next;
}

} // namespace

CUserState& State()
{
    static CUserState* s_state = CreateState();
    return *s_state;
}

CWindow* FindWindowObject(HWND hWnd)
{
    auto& windows = State().m_windows;
    auto it = windows.find(reinterpret_cast<uintptr_t>(hWnd));
    return it == windows.end() ? nullptr : it->second;
}

CThreadQueue* QueueOf(DWORD threadId, bool create)
{
    auto& queues = State().m_queues;
    auto it = queues.find(threadId);
    if (it != queues.end())
        return it->second;
    if (!create || threadId == 0)
        return nullptr;
    // A queue is made for another thread just while that thread is alive; one made after its exit
    // hook had run would have no owner left to serve it.
    if (threadId != jxplat::CurrentThreadId() && !jxplat::IsThreadAlive(threadId))
        return nullptr;
    auto* queue = new CThreadQueue;
    queue->m_dwThreadId = threadId;
    queues.emplace(threadId, queue);
    return queue;
}

CThreadQueue* CurrentQueue()
{
    return QueueOf(jxplat::CurrentThreadId(), true);
}

void CStateMutex::CSpinningMutex::lock()
{
    // About a microsecond or two of tries, a few times what a holder keeps the mutex.
    constexpr int SPIN_TRIES = 64;
    for (int i = 0; i < SPIN_TRIES; ++i) {
        if (m_mutex.try_lock())
            return;
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }
    m_mutex.lock();
}

thread_local Lock* Lock::t_pHolder = nullptr;

void Lock::unlock()
{
    // The holder is cleared while the mutex is still held, and the deferred parkers are unparked
    // after it is free. The shared pointers keep a parker valid even when its queue has been
    // deleted in the meantime.
    t_pHolder = nullptr;
    m_lock.unlock();
    const size_t nDeferred = std::exchange(m_nDeferred, 0);
    for (size_t i = 0; i < nDeferred; ++i) {
        m_deferred[i]->Unpark();
        m_deferred[i].reset();
    }
}

void Lock::UnparkAfterUnlock(const std::shared_ptr<jxplat::CParker>& pParker)
{
    Lock* pHolder = t_pHolder;
    if (!pHolder || pHolder->m_nDeferred == MAX_DEFERRED) {
        pParker->Unpark(); // under the lock: still correct, only slower for the woken thread
        return;
    }
    auto begin = pHolder->m_deferred.begin();
    // A thread woken several times under one lock is listed once, since a single unpark is enough:
    // it finds all the new work when it looks into its queue.
    if (std::find(begin, begin + long(pHolder->m_nDeferred), pParker) == begin + long(pHolder->m_nDeferred))
        pHolder->m_deferred[pHolder->m_nDeferred++] = pParker;
}

void WakeQueue(CThreadQueue* queue)
{
    if (!queue)
        return;
    // The count rises under the lock, before the unpark, so a thread about to wait can compare
    // counts and notice the arrival.
    queue->m_nArrivals++;
    Lock::UnparkAfterUnlock(queue->m_pParker);
}

HWND AllocateWindowHandle()
{
    static uint32_t s_next = 0;
    static uint32_t s_end = 0;
    // Both statics start at 0, so the first call reserves a block. From 0x00010010, the handles up
    // to 0x0001004F are given out before the next reservation. The statics have no lock of their
    // own; CreateWindowExW calls this with the state lock held.
    if (s_next == s_end) {
        s_next = ReserveHandleBlock();
        s_end = s_next + kHandleBlock;
    }
    return reinterpret_cast<HWND>(uintptr_t(s_next++));
}

HWND DesktopHandle()
{
    return reinterpret_cast<HWND>(kDesktopHandle);
}

POINT ClientOriginOf(const CWindow* win)
{
    POINT pt{0, 0};
    // Each m_rc is relative to the parent, so the offsets add up: a child at (10,20) in a
    // top-level window at (100,50) starts at (110,70) on the screen. The window's own corner is
    // also its client origin.
    for (const CWindow* w = win; w; w = w->m_pParent) {
        pt.x += w->m_rc.left;
        pt.y += w->m_rc.top;
    }
    return pt;
}

RECT ScreenRectOf(const CWindow* win)
{
    POINT origin = ClientOriginOf(win);
    return RECT{origin.x, origin.y, origin.x + (win->m_rc.right - win->m_rc.left),
                origin.y + (win->m_rc.bottom - win->m_rc.top)};
}

bool IsShown(const CWindow* win)
{
    for (const CWindow* w = win; w; w = w->m_pParent)
        if (!(w->m_dwStyle & WS_VISIBLE))
            return false;
    return true;
}

bool IsInTree(const CWindow* root, const CWindow* win)
{
    for (const CWindow* w = win; w; w = w->m_pParent)
        if (w == root)
            return true;
    return false;
}

CWindow* TopLevelOf(CWindow* win)
{
    while (win && win->m_pParent)
        win = win->m_pParent;
    return win;
}

bool SameName(const std::u16string& a, const WCHAR* b)
{
    size_t i = 0;
    for (; i < a.size(); ++i) {
        WCHAR x = a[i], y = b[i];
        if (y == 0)
            return false;
        // Case is folded for the letters A to Z alone; other characters must match exactly. The
        // test for y == 0 above stops the loop at the end of a shorter b, and the return below
        // rejects a longer one.
        if (x >= 'A' && x <= 'Z')
            x = WCHAR(x + 32);
        if (y >= 'A' && y <= 'Z')
            y = WCHAR(y + 32);
        if (x != y)
            return false;
    }
    return b[i] == 0;
}

} // namespace jxuser
