// Thread queues: posting, sending across threads, retrieving in Win32's order (sent, posted, quit,
// input, paint, timer), timers, dispatching and the idle test.
#include <algorithm>
#include <utility>
#include <thread>

#include "UserState.h"
#include "jxplat/clock.h"
#include "jxplat/input.h"
#include "jxplat/thread.h"

namespace jxuser {

// Takes the window manager's lock itself, so it must be called without it; NoteRetrievedInput, by
// contrast, is called with the lock held.
bool TranslateKey(UINT vk, WCHAR* out, const MSG& msg);
void NoteRetrievedInput(const MSG& msg);

namespace {

// As a window filter, selects just the messages that belong to no window, such as those from
// PostThreadMessageW.
const HWND kThreadMessagesOnly = reinterpret_cast<HWND>(-1);

bool InRange(UINT msg, UINT first, UINT last)
{
    // Two zeros mean no filter. Otherwise both ends are included, so equal values select a single
    // message.
    return (first == 0 && last == 0) || (msg >= first && msg <= last);
}

// A null filter takes everything, thread messages included. A window filter takes that window and
// its descendants; if either window is gone, only an equal handle still matches.
bool MatchesWindow(HWND msgWnd, HWND filter) REQUIRES(State().m_lock)
{
    if (!filter)
        return true;
    if (filter == kThreadMessagesOnly)
        return msgWnd == nullptr;
    if (msgWnd == filter)
        return true;
    CWindow* win = FindWindowObject(msgWnd);
    CWindow* root = FindWindowObject(filter);
    return win && root && IsInTree(root, win);
}

void Reply(const std::shared_ptr<CSentMessage>& sent, LRESULT result) REQUIRES(State().m_lock)
{
    // The first reply counts. After ReplyMessage has answered early, the value the window
    // procedure returns later comes through here and is dropped.
    if (sent->m_bReplied)
        return;
    sent->m_bReplied = true;
    sent->m_lResult = result;
    // The sender of a notification is not waiting, so there is nobody to wake.
    if (!sent->m_bNotify)
        WakeQueue(QueueOf(sent->m_dwSenderThreadId, false));
}

// Handles the oldest message sent to this thread. Called and returns with the lock held.
bool ServeOneSent(Lock& lock, CThreadQueue* queue) REQUIRES(State().m_lock) NO_THREAD_SAFETY_ANALYSIS
{
    if (queue->m_sent.empty())
        return false;
    // The copy keeps the message alive while the lock is released, even if the sender gives up and
    // drops its own reference.
    std::shared_ptr<CSentMessage> sent = queue->m_sent.front();
    queue->m_sent.pop_front();
    // Set before the lock is released. From here on the message is out of m_sent, so a sender can
    // no longer withdraw it, and CallOnWindowThread waits for it to its end.
    sent->m_bStarted = true;
    // Served messages nest when a procedure waits in turn, so the innermost one is at the back,
    // where ReplyMessage and InSendMessageEx look.
    queue->m_receiving.push_back(sent);
    DWORD threadId = queue->m_dwThreadId;
    // The procedure may send, post or create windows, and all of that takes this lock.
    lock.unlock();
    LRESULT result = sent->m_fnCall
                         ? sent->m_fnCall()
                         : CallWindowProcOf(sent->m_hWnd, sent->m_uMsg, sent->m_wParam, sent->m_lParam);
    lock.lock();
    Reply(sent, result);
    // Looked up again by thread id, because the pointer from before the call may be stale once the
    // lock has been released.
    if (CThreadQueue* q = QueueOf(threadId, false)) {
        auto& receiving = q->m_receiving;
        auto it = std::find(receiving.begin(), receiving.end(), sent);
        if (it != receiving.end())
            receiving.erase(it);
    }
    return true;
}

// Also serves what arrives while it is running. The caller's queue pointer is passed by reference
// and renewed, since each served message releases the lock.
void ServeAllSent(Lock& lock, CThreadQueue*& queue) REQUIRES(State().m_lock)
{
    DWORD threadId = queue->m_dwThreadId;
    while (ServeOneSent(lock, queue))
        queue = QueueOf(threadId, true);
    queue = QueueOf(threadId, true);
}

// Finds the first matching message among the first limit ones; returns its index or -1.
long FindIn(const std::deque<MSG>& list, size_t limit, HWND filter, UINT first, UINT last)
    REQUIRES(State().m_lock)
{
    for (size_t i = 0; i < list.size() && i < limit; ++i)
        if (InRange(list[i].message, first, last) && MatchesWindow(list[i].hwnd, filter))
            return long(i);
    return -1;
}

bool TakeFrom(std::deque<MSG>& list, MSG* out, HWND filter, UINT first, UINT last, bool remove)
    REQUIRES(State().m_lock)
{
    // Searches the whole list; TakePosted, in contrast, must stop at the quit mark.
    long i = FindIn(list, list.size(), filter, first, last);
    if (i < 0)
        return false;
    *out = list[size_t(i)];
    if (remove)
        list.erase(list.begin() + i);
    return true;
}

bool TakePosted(CThreadQueue* queue, MSG* out, HWND filter, UINT first, UINT last, bool remove)
    REQUIRES(State().m_lock)
{
    // While a quit is pending, messages posted after PostQuitMessage stay hidden. With three
    // posted before and two after, the three come first, then WM_QUIT, then the other two.
    size_t limit = queue->m_bQuit ? queue->m_nPostedBeforeQuit : queue->m_posted.size();
    long i = FindIn(queue->m_posted, limit, filter, first, last);
    if (i < 0)
        return false;
    *out = queue->m_posted[size_t(i)];
    if (remove) {
        queue->m_posted.erase(queue->m_posted.begin() + i);
        // Keeps the mark on the same message: removing index 1 with a mark of 3 leaves 2. An index
        // at or past the mark does not move it, so the unsigned count cannot drop below zero.
        if (size_t(i) < queue->m_nPostedBeforeQuit)
            queue->m_nPostedBeforeQuit--;
    }
    return true;
}

// A parent is found before its children, and a hidden window hides its whole subtree. Windows of
// other threads are not returned, but their children are still searched, since a child may belong
// to this thread.
CWindow* FindPaintWindow(CWindow* win, DWORD threadId, HWND filter) REQUIRES(State().m_lock)
{
    if (!(win->m_dwStyle & WS_VISIBLE))
        return nullptr;
    if (win->m_bUpdate && win->m_dwThreadId == threadId && MatchesWindow(win->m_hWnd, filter))
        return win;
    for (CWindow* child : win->m_children)
        if (CWindow* found = FindPaintWindow(child, threadId, filter))
            return found;
    return nullptr;
}

bool TakePaint(CThreadQueue* queue, MSG* out, HWND filter, UINT first, UINT last) REQUIRES(State().m_lock)
{
    // The count spares a walk over the window tree when no window of the thread is waiting to be
    // painted.
    if (queue->m_nPaintWindows <= 0 || !InRange(WM_PAINT, first, last))
        return false;
    for (CWindow* top : State().m_topLevels) {
        // The message is made up on the spot and the window's update stays, whether or not the
        // caller removes messages. WM_PAINT therefore keeps coming until the window is validated.
        if (CWindow* win = FindPaintWindow(top, queue->m_dwThreadId, filter)) {
            *out = MSG{win->m_hWnd, WM_PAINT, 0, 0, jxplat::TickNow(), State().m_ptCursor};
            return true;
        }
    }
    // With a filter, finding nothing may just mean that the window to paint was filtered out, so
    // only an unfiltered search may clear updates.
    if (!filter) {
        // Nothing to paint after all (a window with an update went out of sight): forget those updates, so
        // the count never keeps a waiting thread awake.
        for (auto& [handle, win] : State().m_windows)
            if (win->m_bUpdate && win->m_dwThreadId == queue->m_dwThreadId && !IsShown(win))
                ValidateLocked(win);
    }
    return false;
}

bool Earlier(DWORD a, DWORD b)
{
    // The signed difference orders ticks across a wrap: 0xFFFFFFF0 against 0x10 gives -32, so it
    // is the earlier one. This holds while the two are less than 2^31 ticks apart.
    return int32_t(a - b) < 0;
}

bool TakeTimer(CThreadQueue* queue, MSG* out, HWND filter, UINT first, UINT last, bool remove)
    REQUIRES(State().m_lock)
{
    if (queue->m_timers.empty() || !InRange(WM_TIMER, first, last))
        return false;
    CTimer* best = nullptr;
    for (CTimer& timer : queue->m_timers) {
        if (!jxplat::TickReached(timer.m_dwDue) || !MatchesWindow(timer.m_hWnd, filter))
            continue;
        // The timer that has been due longest wins, and among equals the one set first. With
        // several timers due at once, a short period therefore cannot starve a long one.
        if (!best || Earlier(timer.m_dwDue, best->m_dwDue) ||
            (timer.m_dwDue == best->m_dwDue && timer.m_nSequence < best->m_nSequence))
            best = &timer;
    }
    if (!best)
        return false;
    DWORD now = jxplat::TickNow();
    *out = MSG{best->m_hWnd, WM_TIMER,          best->m_nId, reinterpret_cast<LPARAM>(best->m_pfnProc),
               now,          State().m_ptCursor};
    // The next period counts from now and not from the old due time, so missed periods are not
    // made up: with a period of 100, due at 1000 and taken at 1250, the next is 1350. A peek that
    // does not remove leaves the timer due.
    if (remove)
        best->m_dwDue = now + best->m_uElapse;
    return true;
}

// Everything but sent messages, in Win32's order of priority.
bool FindMessage(CThreadQueue* queue, MSG* out, HWND filter, UINT first, UINT last, bool remove)
    REQUIRES(State().m_lock)
{
    // Each source is tried only after the ones before it had no match for the filter, so a steady
    // flow of posted messages holds back input, painting and timers.
    if (TakePosted(queue, out, filter, first, last, remove))
        return true;
    // The pending quit is a flag and not a list entry. Taking it also lifts the limit in
    // TakePosted, so messages posted after it become reachable.
    if (queue->m_bQuit && InRange(WM_QUIT, first, last)) {
        *out = MSG{nullptr, WM_QUIT, WPARAM(queue->m_nQuitCode), 0, jxplat::TickNow(), State().m_ptCursor};
        if (remove)
            queue->m_bQuit = false;
        return true;
    }
    if (TakeFrom(queue->m_input, out, filter, first, last, remove)) {
        // Noted only on removal, so a peeked key press does not replace the one TranslateKey
        // compares with.
        if (remove)
            NoteRetrievedInput(*out);
        return true;
    }
    if (TakePaint(queue, out, filter, first, last))
        return true;
    return TakeTimer(queue, out, filter, first, last, remove);
}

bool AnyTimerDue(const CThreadQueue* queue)
{
    for (const CTimer& timer : queue->m_timers)
        if (jxplat::TickReached(timer.m_dwDue))
            return true;
    return false;
}

// Looks at everything regardless of any filter: a thread that waits for one kind of message while
// another kind lies in its queue is not idle for IsThreadIdle.
bool HasAnything(const CThreadQueue* queue)
{
    return !queue->m_sent.empty() || !queue->m_posted.empty() || queue->m_bQuit || !queue->m_input.empty() ||
           queue->m_nPaintWindows > 0 || AnyTimerDue(queue);
}

// The caller's window and message range, carried into the wait so that it wakes for timers that
// caller can take.
struct CFilter
{
    HWND hWnd;
    UINT first;
    UINT last;
};

// The next tick at which a timer the caller can take becomes due (timers it cannot take do not wake it).
DWORD NextTimerDeadline(const CThreadQueue* queue, DWORD caretDue, const CFilter& filter)
    REQUIRES(State().m_lock)
{
    // The caret's next blink is the starting point and stands alone when timers are filtered out.
    DWORD deadline = caretDue;
    if (!InRange(WM_TIMER, filter.first, filter.last))
        return deadline;
    for (const CTimer& timer : queue->m_timers) {
        if (!MatchesWindow(timer.m_hWnd, filter.hWnd))
            continue;
        // A timer that came due after the queue was last looked at (the clock moved while the lock was
        // let go) ends the wait at once, so it is taken on the next look instead of being slept over.
        if (jxplat::TickReached(timer.m_dwDue))
            return timer.m_dwDue;
        // kNoDeadline is a special value and not a tick, so it is tested separately before Earlier
        // compares anything with it.
        if (deadline == jxplat::kNoDeadline || Earlier(timer.m_dwDue, deadline))
            deadline = timer.m_dwDue;
    }
    return deadline;
}

// Blocks until something arrives after arrivalsSeen, or a timer the caller can take becomes due. The
// caret blinks on its own schedule meanwhile.
void WaitForWork(Lock& lock, CThreadQueue*& queue, const CFilter& filter, uint64_t arrivalsSeen)
    REQUIRES(State().m_lock) NO_THREAD_SAFETY_ANALYSIS
{
    DWORD threadId = queue->m_dwThreadId;
    // CaretService runs without the lock, here as in RetrieveMessage.
    lock.unlock();
    DWORD caretDue = CaretService();
    lock.lock();
    queue = QueueOf(threadId, true);
    // Something may have arrived while the lock was released. Returning at once sends the caller
    // back to look, where parking now would sleep over it.
    if (queue->m_nArrivals != arrivalsSeen)
        return;
    // Tells IsThreadIdle that the thread is parked. It is set and cleared under the lock around
    // the wait.
    queue->m_bWaiting = true;
    const DWORD deadline = NextTimerDeadline(queue, caretDue, filter);
    jxplat::CParker& parker = *queue->m_pParker;
    lock.unlock();
    // Parked without the lock, since others need it to post to this queue. Why the wait ended is
    // not reported; the callers loop and look again.
    jxplat::TickParkUntil(parker, deadline);
    lock.lock();
    queue = QueueOf(threadId, true);
    queue->m_bWaiting = false;
}

// The common core of GetMessageW and PeekMessageW. Each round serves sent messages, then searches
// the other sources, and then either gives up or waits, depending on wait.
bool RetrieveMessage(MSG* msg, HWND filter, UINT first, UINT last, UINT flags, bool wait)
{
    CaretService();
    Lock lock(State().m_lock);
    CThreadQueue* queue = CurrentQueue();
    for (;;) {
        ServeAllSent(lock, queue);
        // Read after the sent messages are served and before the search, so whatever arrives later
        // makes the count differ and WaitForWork return at once.
        uint64_t arrivals = queue->m_nArrivals;
        // Marks all that is queued as looked at, even if the filter rejects it. WaitMessage then
        // sleeps until something newer comes.
        queue->m_nArrivalsSeen = arrivals;
        if (FindMessage(queue, msg, filter, first, last, (flags & PM_REMOVE) != 0)) {
            // Kept for GetMessageTime and GetMessagePos, and updated by a peek as well.
            queue->m_dwLastMessageTime = msg->time;
            queue->m_ptLastMessage = msg->pt;
            return true;
        }
        // Even a peek that finds nothing has served the sent messages by now, so a polling loop
        // does not leave senders hanging.
        if (!wait)
            return false;
        WaitForWork(lock, queue, CFilter{filter, first, last}, arrivals);
    }
}

// Checked once on entry. A window destroyed during the wait does not end it.
bool IsLiveFilter(HWND filter)
{
    if (!filter || filter == kThreadMessagesOnly)
        return true;
    Lock lock(State().m_lock);
    return FindWindowObject(filter) != nullptr;
}

// A null queue means there is no thread to post to. The last error is left to the callers, which
// know what to report.
bool PostToQueue(CThreadQueue* queue, HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
    REQUIRES(State().m_lock)
{
    if (!queue)
        return false;
    queue->m_posted.push_back(MSG{hWnd, msg, wParam, lParam, jxplat::TickNow(), State().m_ptCursor});
    WakeQueue(queue);
    return true;
}

bool PostBroadcast(UINT msg, WPARAM wParam, LPARAM lParam)
{
    Lock lock(State().m_lock);
    // One message for each top-level window, visible or not; child windows get none. The lock is
    // held throughout, so the list cannot change meanwhile.
    for (CWindow* top : State().m_topLevels)
        PostToQueue(QueueOf(top->m_dwThreadId, true), top->m_hWnd, msg, wParam, lParam);
    return true;
}

// A message that another process may post to one of our windows: none of them carries a pointer.
bool IsSafeFromPeer(UINT msg)
{
    // 0xC000 to 0xFFFF is the range from which RegisterWindowMessageW hands out its numbers.
    return msg == WM_NULL || msg == WM_CLOSE || (msg >= 0xC000 && msg <= 0xFFFF);
}

// A timer is identified by window and id together, so two windows may use the same id. The pointer
// leads into the queue's own list and is good only until that list changes or the lock is
// released.
CTimer* FindTimer(CThreadQueue* queue, HWND hWnd, UINT_PTR id)
{
    for (CTimer& timer : queue->m_timers)
        if (timer.m_hWnd == hWnd && timer.m_nId == id)
            return &timer;
    return nullptr;
}

} // namespace

LRESULT CallWindowProcOf(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    WNDPROC proc;
    {
        Lock lock(State().m_lock);
        CWindow* win = FindWindowObject(hWnd);
        if (!win)
            return 0;
        // The procedure is copied under the lock and called after its release, because it may call
        // back into any function here. A window that is gone answers 0.
        proc = win->m_pfnWndProc;
    }
    return proc ? proc(hWnd, msg, wParam, lParam) : DefWindowProcW(hWnd, msg, wParam, lParam);
}

// Names, for IsThreadAwaitingAnswer, the sent message this thread waits for while it lives (sends nest
// when a thread serves a message sent to it meanwhile). Created and destroyed with the lock held.
class CAwaiting
{
public:
    CAwaiting(Lock&, std::shared_ptr<CSentMessage> pSent) NO_THREAD_SAFETY_ANALYSIS : m_pQueue(CurrentQueue())
    {
        // The message awaited until now is kept here and put back by the destructor, so nested
        // sends unwind in order.
        if (m_pQueue)
            m_pOuter = std::exchange(m_pQueue->m_pAwaited, std::move(pSent));
    }
    ~CAwaiting() NO_THREAD_SAFETY_ANALYSIS
    {
        // The queue is fetched anew and compared before it is touched, since the lock was released
        // many times during the wait.
        if (CThreadQueue* queue = CurrentQueue(); queue == m_pQueue && queue)
            queue->m_pAwaited = std::move(m_pOuter);
    }
    CAwaiting(const CAwaiting&) = delete;
    CAwaiting& operator=(const CAwaiting&) = delete;

private:
    CThreadQueue* m_pQueue;
    std::shared_ptr<CSentMessage> m_pOuter;
};

// Calls the procedure directly for a window of this thread and otherwise queues the message and
// waits. ok tells a genuine result of 0 from a failed send.
LRESULT SendCore(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT flags, DWORD timeout, bool* ok)
{
    *ok = false;
    Lock lock(State().m_lock);
    CWindow* win = FindWindowObject(hWnd);
    if (!win) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    DWORD self = jxplat::CurrentThreadId();
    DWORD target = win->m_dwThreadId;
    if (target == self) {
        lock.unlock();
        *ok = true;
        // Runs as a plain call: the timeout does not apply, and m_receiving is not touched, so
        // InSendMessage does not count it.
        return CallWindowProcOf(hWnd, msg, wParam, lParam);
    }
    CThreadQueue* targetQueue = QueueOf(target, true);
    if (!targetQueue)
        return 0;
    // Shared between both threads, because after a timeout the sender leaves while the receiver
    // may still be working on it.
    auto sent = std::make_shared<CSentMessage>();
    *sent = CSentMessage{hWnd, msg, wParam, lParam, self};
    targetQueue->m_sent.push_back(sent);
    WakeQueue(targetQueue);

    CThreadQueue* queue = CurrentQueue();
    DWORD deadline = timeout == INFINITE ? jxplat::kNoDeadline : jxplat::TickDeadline(timeout);
    // Declared after lock, so it is destroyed first and its destructor still runs with the lock
    // held.
    CAwaiting awaiting(lock, sent);
    while (!sent->m_bReplied) {
        // Serving while waiting is what keeps two threads that send to each other from blocking
        // for good. SMTO_BLOCK turns it off. After each served message the loop checks for the
        // reply again before it parks.
        if (!(flags & SMTO_BLOCK) && ServeOneSent(lock, queue)) {
            queue = CurrentQueue();
            continue;
        }
        jxplat::CParker& parker = *queue->m_pParker;
        lock.unlock();
        const bool bInTime = jxplat::TickParkUntil(parker, deadline);
        lock.lock();
        // A reply that came in between the end of the wait and the return of the lock still counts
        // as in time.
        if (!bInTime && !sent->m_bReplied) {
            // Not yet started: withdraw it, so its parameters (which may point into our stack) are never
            // used.
            if (CThreadQueue* q = QueueOf(target, false)) {
                auto it = std::find(q->m_sent.begin(), q->m_sent.end(), sent);
                if (it != q->m_sent.end())
                    q->m_sent.erase(it);
            }
            sent->m_bNotify = true; // a late reply wakes nobody
            SetLastError(ERROR_TIMEOUT);
            return 0;
        }
        queue = CurrentQueue();
    }
    *ok = true;
    return sent->m_lResult;
}

// Waits for the reply to sent, serving what is sent to this thread meanwhile. Called and returns with the
// lock held.
LRESULT WaitServing(Lock& lock, const std::shared_ptr<CSentMessage>& sent)
    REQUIRES(State().m_lock) NO_THREAD_SAFETY_ANALYSIS
{
    CThreadQueue* queue = CurrentQueue();
    // The same loop as in SendCore, without a time limit and without SMTO_BLOCK. A message that is
    // already answered returns at once.
    while (!sent->m_bReplied) {
        if (ServeOneSent(lock, queue)) {
            queue = CurrentQueue();
            continue;
        }
        jxplat::CParker& parker = *queue->m_pParker;
        lock.unlock();
        jxplat::TickParkUntil(parker, jxplat::kNoDeadline);
        lock.lock();
        queue = CurrentQueue();
    }
    return sent->m_lResult;
}

// Runs fn on the window's own thread, travelling as a sent message that carries a function instead
// of a procedure call. There is no time limit: the caller stays until it is answered, so fn may
// refer to the caller's locals.
LRESULT RunOnWindowThread(HWND hWnd, std::function<LRESULT()> fn, bool* ok)
{
    *ok = false;
    Lock lock(State().m_lock);
    CWindow* win = FindWindowObject(hWnd);
    if (!win)
        return 0;
    DWORD self = jxplat::CurrentThreadId();
    DWORD target = win->m_dwThreadId;
    if (target == self) {
        lock.unlock();
        *ok = true;
        return fn();
    }
    CThreadQueue* targetQueue = QueueOf(target, true);
    if (!targetQueue)
        return 0;
    auto sent = std::make_shared<CSentMessage>();
    // Needed although no procedure is called: PurgeWindowMessages finds the entry by this handle
    // and answers it when the window goes.
    sent->m_hWnd = hWnd;
    sent->m_dwSenderThreadId = self;
    sent->m_fnCall = std::move(fn);
    targetQueue->m_sent.push_back(sent);
    WakeQueue(targetQueue);
    LRESULT result = WaitServing(lock, sent);
    // A window destroyed, or a thread that ended, first answers 0 without running it.
    *ok = sent->m_bStarted;
    return result;
}

// Runs fn on a helper thread while this one goes on serving sent messages. If fn sends to a window
// of the calling thread, it gets its answer, where running it here in a blocking call would stall
// both.
LRESULT RunAsideServingSent(std::function<LRESULT()> fn)
{
    // Never put in a queue; it serves only as the place for the result and as the flag that
    // WaitServing watches.
    auto done = std::make_shared<CSentMessage>();
    const DWORD self = jxplat::CurrentThreadId();
    done->m_dwSenderThreadId = self;
    {
        Lock lock(State().m_lock);
        CurrentQueue(); // made now, so the helper finds it to wake
    }
    std::thread helper([done, self, fn = std::move(fn)] {
        LRESULT result = fn();
        // Taken after fn has finished, so fn itself may use the window functions. Result and flag
        // then change under the lock that WaitServing checks them with.
        Lock lock(State().m_lock);
        done->m_lResult = result;
        done->m_bReplied = true;
        if (CThreadQueue* queue = QueueOf(self, false))
            WakeQueue(queue);
    });
    LRESULT result;
    {
        Lock lock(State().m_lock);
        result = WaitServing(lock, done);
    }
    // Short, because the reply is the helper's last act. It also ends the thread before the
    // std::thread object goes out of scope, as that class requires.
    helper.join();
    return result;
}

// Delivers without waiting for an answer. A window of this thread is called on the spot unless
// forceQueue asks for the queue even then.
bool NotifyCore(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, bool forceQueue)
{
    Lock lock(State().m_lock);
    CWindow* win = FindWindowObject(hWnd);
    if (!win)
        return false;
    DWORD self = jxplat::CurrentThreadId();
    if (win->m_dwThreadId == self && !forceQueue) {
        lock.unlock();
        CallWindowProcOf(hWnd, msg, wParam, lParam);
        return true;
    }
    CThreadQueue* queue = QueueOf(win->m_dwThreadId, true);
    if (!queue)
        return false;
    auto sent = std::make_shared<CSentMessage>();
    *sent = CSentMessage{hWnd, msg, wParam, lParam, self, true};
    queue->m_sent.push_back(sent);
    WakeQueue(queue);
    return true;
}

// The caller holds the window manager's lock. The message goes to the thread that owns the window,
// and is dropped if that thread has no queue.
void QueueInputLocked(CWindow* win, UINT msg, WPARAM wParam, LPARAM lParam, POINT ptScreen)
{
    CThreadQueue* queue = QueueOf(win->m_dwThreadId, true);
    if (!queue)
        return;
    // As on the handset, only the latest of a run of moves waits in the queue.
    if (msg == WM_MOUSEMOVE && !queue->m_input.empty()) {
        // Only the last entry is compared, so moves on either side of a press stay apart: move,
        // down, move, move is kept as move, down and the latest move.
        MSG& lastMsg = queue->m_input.back();
        if (lastMsg.message == WM_MOUSEMOVE && lastMsg.hwnd == win->m_hWnd) {
            lastMsg = MSG{win->m_hWnd, msg, wParam, lParam, jxplat::TickNow(), ptScreen};
            WakeQueue(queue);
            return;
        }
    }
    queue->m_input.push_back(MSG{win->m_hWnd, msg, wParam, lParam, jxplat::TickNow(), ptScreen});
    WakeQueue(queue);
}

// Removes everything still queued for one window from its thread: posted messages, input, timers
// and unserved sent messages.
void PurgeWindowMessages(CWindow* win) REQUIRES(State().m_lock)
{
    CThreadQueue* queue = QueueOf(win->m_dwThreadId, false);
    if (!queue)
        return;
    HWND hWnd = win->m_hWnd;
    auto ofWindow = [hWnd](const MSG& m) { return m.hwnd == hWnd; };
    // Must be counted before the erase. With A, B, A posted before the quit and another A after
    // it, the mark is 3; two of A's messages lie before it, so it becomes 1 and still covers B.
    size_t before = size_t(std::count_if(
        queue->m_posted.begin(),
        queue->m_posted.begin() + long(std::min(queue->m_nPostedBeforeQuit, queue->m_posted.size())),
        ofWindow));
    queue->m_nPostedBeforeQuit -= std::min(before, queue->m_nPostedBeforeQuit);
    queue->m_posted.erase(std::remove_if(queue->m_posted.begin(), queue->m_posted.end(), ofWindow),
                          queue->m_posted.end());
    queue->m_input.erase(std::remove_if(queue->m_input.begin(), queue->m_input.end(), ofWindow),
                         queue->m_input.end());
    auto& timers = queue->m_timers;
    timers.erase(
        std::remove_if(timers.begin(), timers.end(), [hWnd](const CTimer& t) { return t.m_hWnd == hWnd; }),
        timers.end());
    for (auto it = queue->m_sent.begin(); it != queue->m_sent.end();) {
        if ((*it)->m_hWnd == hWnd) {
            // Answering 0 releases a sender on another thread, which would otherwise wait for a
            // message that no longer exists. m_bStarted stays false, so RunOnWindowThread reports
            // that its function did not run.
            Reply(*it, 0);
            it = queue->m_sent.erase(it);
        } else {
            ++it;
        }
    }
}

bool PeerPostAllowed(UINT msg)
{
    return IsSafeFromPeer(msg);
}

} // namespace jxuser

using namespace jxuser;

BOOL WINAPI GetMessageW(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax)
{
    if (!lpMsg || !IsLiveFilter(hWnd)) {
        SetLastError(lpMsg ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_PARAMETER);
        // An error gives -1, which is true as a BOOL, so a message loop has to test for greater
        // than 0.
        return -1;
    }
    RetrieveMessage(lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, PM_REMOVE, true);
    // Decided by the message and not by the quit flag, so a WM_QUIT posted with PostThreadMessageW
    // ends a loop as well. StopPanelWindows uses that to end the panel thread from outside.
    return lpMsg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL WINAPI PeekMessageW(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg)
{
    if (!lpMsg)
        return FALSE;
    // Differs from GetMessageW in not waiting and in taking the removal flag from the caller.
    return RetrieveMessage(lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, wRemoveMsg, false) ? TRUE : FALSE;
}

// Returns when something arrived that the thread has not looked at yet (or a timer became due).
BOOL WINAPI WaitMessage()
{
    Lock lock(State().m_lock);
    CThreadQueue* queue = CurrentQueue();
    for (;;) {
        ServeAllSent(lock, queue);
        // Compares with what the last retrieval has seen and not with what is queued: a message
        // that was peeked at and left in place does not end the wait.
        if (queue->m_nArrivals != queue->m_nArrivalsSeen || AnyTimerDue(queue)) {
            queue->m_nArrivalsSeen = queue->m_nArrivals;
            return TRUE;
        }
        // The empty filter lets any timer of the thread end the wait.
        WaitForWork(lock, queue, CFilter{nullptr, 0, 0}, queue->m_nArrivals);
    }
}

BOOL WINAPI PostMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    // Without a window the message goes to the calling thread itself.
    if (!hWnd)
        return PostThreadMessageW(jxplat::CurrentThreadId(), Msg, wParam, lParam);
    if (hWnd == HWND_BROADCAST)
        return PostBroadcast(Msg, wParam, lParam);
    {
        Lock lock(State().m_lock);
        // Windows of this process are looked up first. The lock is released at the end of this
        // block, before the other process is asked.
        if (CWindow* win = FindWindowObject(hWnd))
            return PostToQueue(QueueOf(win->m_dwThreadId, true), hWnd, Msg, wParam, lParam) ? TRUE : FALSE;
    }
    CPeerWindow peer;
    if (FindPeerWindow(hWnd, &peer)) {
        if (!IsSafeFromPeer(Msg)) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        return PeerRequest(peer, PEER_OP_POST, Msg, wParam, lParam, nullptr) ? TRUE : FALSE;
    }
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
}

BOOL WINAPI PostThreadMessageW(DWORD idThread, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    // The message carries no window, so DispatchMessageW ignores it; the receiving thread has to
    // pick it out of its own loop.
    Lock lock(State().m_lock);
    if (PostToQueue(QueueOf(idThread, true), nullptr, Msg, wParam, lParam))
        return TRUE;
    SetLastError(ERROR_INVALID_THREAD_ID);
    return FALSE;
}

void WINAPI PostQuitMessage(int nExitCode)
{
    Lock lock(State().m_lock);
    CThreadQueue* queue = CurrentQueue();
    // The mark is set by the first call only. A second call before the quit is taken changes the
    // exit code but not which messages come before it.
    if (!queue->m_bQuit)
        queue->m_nPostedBeforeQuit = queue->m_posted.size();
    queue->m_bQuit = true;
    queue->m_nQuitCode = nExitCode;
    WakeQueue(queue);
}

LRESULT WINAPI SendMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    if (!hWnd)
        return 0;
    // A broadcast is posted and not sent, so the caller does not wait for any window and gets 0.
    if (hWnd == HWND_BROADCAST) {
        PostBroadcast(Msg, wParam, lParam);
        return 0;
    }
    bool ok;
    return SendCore(hWnd, Msg, wParam, lParam, SMTO_NORMAL, INFINITE, &ok);
}

LRESULT WINAPI SendMessageTimeoutW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam, UINT fuFlags,
                                   UINT uTimeout, PDWORD_PTR lpdwResult)
{
    bool ok;
    LRESULT result = SendCore(hWnd, Msg, wParam, lParam, fuFlags, uTimeout, &ok);
    // The caller's result is written only on success; after a timeout it keeps its old value.
    if (ok && lpdwResult)
        *lpdwResult = DWORD_PTR(result);
    return ok ? TRUE : FALSE;
}

BOOL WINAPI SendNotifyMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    if (hWnd == HWND_BROADCAST)
        return PostBroadcast(Msg, wParam, lParam);
    return NotifyCore(hWnd, Msg, wParam, lParam, false) ? TRUE : FALSE;
}

// Lets the sender go on before the procedure returns. The value the procedure returns afterwards
// no longer reaches it.
BOOL WINAPI ReplyMessage(LRESULT lResult)
{
    Lock lock(State().m_lock);
    CThreadQueue* queue = CurrentQueue();
    if (queue->m_receiving.empty())
        return FALSE;
    auto& sent = queue->m_receiving.back();
    // A notification has no waiting sender, and a second reply would change nothing, so both
    // report FALSE.
    if (sent->m_bNotify || sent->m_bReplied)
        return FALSE;
    Reply(sent, lResult);
    return TRUE;
}

BOOL WINAPI InSendMessage()
{
    Lock lock(State().m_lock);
    CThreadQueue* queue = CurrentQueue();
    // Tells whether this thread is serving a message from the sent queue. Direct calls between
    // windows of one thread do not enter m_receiving.
    return queue->m_receiving.empty() ? FALSE : TRUE;
}

DWORD WINAPI InSendMessageEx(LPVOID)
{
    Lock lock(State().m_lock);
    CThreadQueue* queue = CurrentQueue();
    if (queue->m_receiving.empty())
        return ISMEX_NOSEND;
    auto& sent = queue->m_receiving.back();
    DWORD result = sent->m_bNotify ? ISMEX_NOTIFY : ISMEX_SEND;
    if (sent->m_bReplied && !sent->m_bNotify)
        result |= ISMEX_REPLIED;
    return result;
}

BOOL WINAPI TranslateMessage(const MSG* lpMsg)
{
    if (!lpMsg || lpMsg->message != WM_KEYDOWN)
        return FALSE;
    WCHAR ch;
    // Called before the lock is taken, because it takes the lock itself to read the key state.
    if (!TranslateKey(UINT(lpMsg->wParam), &ch, *lpMsg))
        return FALSE;
    Lock lock(State().m_lock);
    CWindow* win = FindWindowObject(lpMsg->hwnd);
    if (!win)
        return FALSE;
    CThreadQueue* queue = QueueOf(win->m_dwThreadId, true);
    if (!queue)
        return FALSE;
    // The character goes ahead of later input, as if it had been typed right after the key went down.
    queue->m_posted.push_back(MSG{lpMsg->hwnd, WM_CHAR, ch, lpMsg->lParam, lpMsg->time, lpMsg->pt});
    WakeQueue(queue);
    return TRUE;
}

LRESULT WINAPI DispatchMessageW(const MSG* lpMsg)
{
    if (!lpMsg)
        return 0;
    if (lpMsg->message == WM_TIMER && lpMsg->lParam) {
        // Only a procedure that a live timer names is called: the parameter may come from anyone.
        TIMERPROC proc = nullptr;
        {
            Lock lock(State().m_lock);
            // The timer is looked up by window and id at the time of dispatch, so one that was
            // killed after its message was retrieved is no longer called.
            CTimer* timer = FindTimer(CurrentQueue(), lpMsg->hwnd, lpMsg->wParam);
            if (timer && reinterpret_cast<LPARAM>(timer->m_pfnProc) == lpMsg->lParam)
                proc = timer->m_pfnProc;
        }
        // Called after the lock is released, so the procedure may itself set or kill timers.
        if (proc)
            proc(lpMsg->hwnd, WM_TIMER, lpMsg->wParam, jxplat::TickNow());
        return 0;
    }
    if (!lpMsg->hwnd)
        return 0;
    {
        Lock lock(State().m_lock);
        CWindow* win = FindWindowObject(lpMsg->hwnd);
        // A window belongs to one thread, so a message dispatched on another does nothing and
        // returns 0.
        if (!win || win->m_dwThreadId != jxplat::CurrentThreadId())
            return 0;
    }
    return CallWindowProcOf(lpMsg->hwnd, lpMsg->message, lpMsg->wParam, lpMsg->lParam);
}

LRESULT WINAPI CallWindowProcW(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    if (!lpPrevWndFunc)
        return DefWindowProcW(hWnd, Msg, wParam, lParam);
    return lpPrevWndFunc(hWnd, Msg, wParam, lParam);
}

LONG WINAPI GetMessageTime()
{
    Lock lock(State().m_lock);
    return LONG(CurrentQueue()->m_dwLastMessageTime);
}

DWORD WINAPI GetMessagePos()
{
    Lock lock(State().m_lock);
    POINT pt = CurrentQueue()->m_ptLastMessage;
    // x goes in the low word and y in the high one, each as a signed 16-bit value: (-1, 5) gives
    // 0x0005FFFF.
    return DWORD(WORD(SHORT(pt.x))) | DWORD(WORD(SHORT(pt.y))) << 16;
}

UINT_PTR WINAPI SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc)
{
    constexpr UINT kMinimumElapse = 10;
    // Periods below 10 are raised to it, 0 included, so a timer cannot be due again the moment it
    // is taken.
    uElapse = std::max(uElapse, kMinimumElapse);
    Lock lock(State().m_lock);
    CThreadQueue* queue;
    if (hWnd) {
        CWindow* win = FindWindowObject(hWnd);
        if (!win) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        queue = QueueOf(win->m_dwThreadId, true);
    } else {
        queue = CurrentQueue();
        // Without a window the caller's id is honoured only if it names a live thread timer.
        // Otherwise a new id is drawn from a counter, and the return value is the only way to
        // learn it.
        CTimer* existing = nIDEvent ? FindTimer(queue, nullptr, nIDEvent) : nullptr;
        if (!existing)
            nIDEvent = State().m_nextThreadTimerId++;
    }
    if (!queue)
        return 0;
    DWORD due = jxplat::TickNow() + uElapse;
    // Setting a timer again restarts it in place, with the new period counted from now. Its new
    // sequence number also puts it behind the others due at the same tick.
    if (CTimer* timer = FindTimer(queue, hWnd, nIDEvent)) {
        timer->m_uElapse = uElapse;
        timer->m_dwDue = due;
        timer->m_pfnProc = lpTimerFunc;
        timer->m_nSequence = ++State().m_nTimerSequence;
    } else {
        queue->m_timers.push_back(
            CTimer{hWnd, nIDEvent, uElapse, due, lpTimerFunc, ++State().m_nTimerSequence});
    }
    // The owning thread may be parked until a later deadline, so it is woken to work out a new
    // one.
    WakeQueue(queue);
    // 0 means failure, so a window timer with id 0 returns 1. The timer itself keeps id 0, and
    // that is what KillTimer has to be given.
    return hWnd ? (nIDEvent ? nIDEvent : 1) : nIDEvent;
}

BOOL WINAPI KillTimer(HWND hWnd, UINT_PTR uIDEvent)
{
    Lock lock(State().m_lock);
    CThreadQueue* queue = CurrentQueue();
    if (hWnd) {
        CWindow* win = FindWindowObject(hWnd);
        if (!win)
            return FALSE;
        queue = QueueOf(win->m_dwThreadId, false);
    }
    if (!queue)
        return FALSE;
    auto& timers = queue->m_timers;
    auto it = std::find_if(timers.begin(), timers.end(),
                           [&](const CTimer& t) { return t.m_hWnd == hWnd && t.m_nId == uIDEvent; });
    if (it == timers.end())
        return FALSE;
    // WM_TIMER is made up at retrieval and not stored in the queue, so once the timer is erased no
    // further message for it can be retrieved.
    timers.erase(it);
    return TRUE;
}

bool jxplat::IsThreadIdle(DWORD threadId)
{
    Lock lock(State().m_lock);
    CThreadQueue* queue = QueueOf(threadId, false);
    // Being parked is not enough: between an arrival and the moment the thread runs again
    // m_bWaiting is still true, and HasAnything shows that work is pending.
    return queue && queue->m_bWaiting && !HasAnything(queue);
}

bool jxplat::IsThreadAwaitingAnswer(DWORD threadId)
{
    Lock lock(State().m_lock);
    CThreadQueue* queue = QueueOf(threadId, false);
    // True from the time a send is queued until its reply, for the innermost send of the thread.
    // It covers waits in SendCore, which are the ones that set m_pAwaited.
    return queue && queue->m_pAwaited && !queue->m_pAwaited->m_bReplied;
}

// Runs fn on the window's thread, or directly if that is the calling one. Returns false when fn
// did not run: no window, no queue, not taken within limitMs, or the window went first.
bool jxplat::CallOnWindowThread(HWND hWnd, const std::function<void()>& fn, DWORD limitMs)
{
    Lock lock(State().m_lock);
    CWindow* win = FindWindowObject(hWnd);
    if (!win)
        return false;
    const DWORD target = win->m_dwThreadId;
    if (target == jxplat::CurrentThreadId()) {
        lock.unlock();
        fn();
        return true;
    }
    CThreadQueue* targetQueue = QueueOf(target, true);
    if (!targetQueue)
        return false;
    auto sent = std::make_shared<CSentMessage>();
    sent->m_hWnd = hWnd;
    sent->m_dwSenderThreadId = jxplat::CurrentThreadId();
    // Runs only while the caller waits: a call not taken in time is withdrawn below.
    sent->m_fnCall = [&fn]() -> LRESULT {
        fn();
        return 0;
    };
    targetQueue->m_sent.push_back(sent);
    WakeQueue(targetQueue);
    // The limit is measured on the steady clock and not in ticks, so it passes even if the tick
    // clock stands still.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    CThreadQueue* queue = CurrentQueue();
    while (!sent->m_bReplied) {
        auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        // The limit applies only until the other thread takes the call. With a limit of 50, a call
        // taken at 40 is waited for however long it runs.
        if (left.count() <= 0 && !sent->m_bStarted) {
            if (CThreadQueue* q = QueueOf(target, false))
                q->m_sent.erase(std::remove(q->m_sent.begin(), q->m_sent.end(), sent), q->m_sent.end());
            return false;
        }
        // Once taken, the call is waited for to its end: it may use the caller's stack.
        const auto wait = sent->m_bStarted ? std::chrono::milliseconds(100) : left;
        jxplat::CParker& parker = *queue->m_pParker;
        lock.unlock();
        // No tick deadline is given; the last argument bounds the wait in real time. For a started
        // call it is 100 ms at a time, after which the loop checks for the reply again.
        jxplat::TickParkUntil(parker, jxplat::kNoDeadline, wait);
        lock.lock();
        queue = CurrentQueue();
    }
    return sent->m_bStarted; // not when the window went before its thread took the call
}
