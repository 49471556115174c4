// Waits, events, mutexes, semaphores, critical sections, Sleep and CloseHandle.
#include <algorithm>
#include <atomic>
#include <mutex>
#include <sched.h>
#include <time.h>
#include <unistd.h>

#include "KernelThreadState.h"
#include "SyncObjects.h"
#include "jxplat/clock.h"
#include "jxplat/parker.h"
#include "jxplat/spin.h"
#include "winbase.h"

namespace jxplat {

// What one wait has been given: the thread and the events pulsed while it waited on them (a wait
// satisfied once by each).
struct CWaitState
{
    DWORD m_dwTid = 0;
    // One entry for each pulse not yet used, so an object may appear twice; changed only under the
    // wait lock.
    std::vector<CWaitableObject*> m_pulsed;
};

// One thread blocked in a wait; lives on its stack. It parks without holding the wait lock; its wakes
// are given under that lock while it is registered with the objects it waits on, and delivered once
// the lock is released. It leaves only when no delivery is still on its way to it.
struct CWaiter : CWaitState
{
    CParker m_parker;
    std::atomic<int> m_nInFlight{0}; // wakes given but not delivered yet
};

namespace {

// A few wakes per release are the rule; more (a manual event many threads wait on) go to the heap.
constexpr size_t kInlineWakes = 8;
constexpr int kLockSpins = 64;

// Mark must come before the count drops, because it writes to the waiter. Kick comes after and
// hands the kernel only the word's address, without reading the waiter, which may be gone by then.
void Deliver(CWaiter* w)
{
    const void* pWord = w->m_parker.Mark();
    // The last touch of w: from here on it may leave its wait and its stack.
    w->m_nInFlight.fetch_sub(1, std::memory_order_release);
    if (pWord)
        CParker::Kick(pWord);
}

// The acquire load pairs with the release decrement in Deliver, so the deliverer's writes to w are
// finished when this returns. Call it after w has left every waiter list; until then the count can
// rise again.
void AwaitDeliveries(CWaiter& w)
{
    while (w.m_nInFlight.load(std::memory_order_acquire) != 0)
        sched_yield();
}

} // namespace

// The caller holds the lock. Relaxed order is enough for the count, since the waiter removes
// itself under the same lock before it reads the count.
void Defer(CWaitLock& lock, CWaiter* w)
{
    w->m_nInFlight.fetch_add(1, std::memory_order_relaxed);
    lock.m_deferred.push_back(w);
}

void CWaitLock::lock()
{
    // Holders keep it for a few hundred instructions: a short spin beats sleeping and being woken.
    for (int i = 0; i < kLockSpins; ++i) {
        if (m_mutex.try_lock())
            return;
        CpuRelax();
    }
    m_mutex.lock();
}

// Moves the list of wakes out while the mutex is still held, then delivers them after releasing
// it, so that a woken thread does not run straight into a lock its waker still holds.
void CWaitLock::unlock()
{
    if (m_deferred.empty()) {
        m_mutex.unlock();
        return;
    }
    CWaiter* inlineWakes[kInlineWakes];
    std::vector<CWaiter*> manyWakes;
    CWaiter** wakes = inlineWakes;
    const size_t n = m_deferred.size();
    // With 3 wakes the pointers are copied to the stack and the vector keeps its capacity for the
    // next holder; with 9 the whole vector is swapped out, which avoids copying under the lock.
    if (n <= kInlineWakes) {
        std::copy(m_deferred.begin(), m_deferred.end(), inlineWakes);
        m_deferred.clear();
    } else {
        manyWakes.swap(m_deferred);
        wakes = manyWakes.data();
    }
    m_mutex.unlock();
    for (size_t i = 0; i < n; ++i)
        Deliver(wakes[i]);
}

// Never deleted, so threads still waiting or signalling while the process exits find the lock
// intact.
CWaitLock& WaitLock()
{
    static CWaitLock* lock = new CWaitLock;
    return *lock;
}

// The caller holds WaitLock(). Every waiter is woken, even where only one can succeed: each tries
// again under the lock, and the losers park again.
void NotifyWaiters(CWaitableObject* obj)
{
    for (CWaiter* w : obj->m_waiters)
        Defer(WaitLock(), w);
}

// The caller holds WaitLock(). The entry in m_pulsed is what satisfies the wait, since the event
// itself is reset by the time the waiter looks. With all false only the waiter registered first
// gets it; with nobody registered the pulse has no effect.
void PulseWaiters(CWaitableObject* obj, bool all)
{
    for (CWaiter* w : obj->m_waiters) {
        w->m_pulsed.push_back(obj);
        Defer(WaitLock(), w);
        if (!all)
            break;
    }
}

void CEvent::Pulse()
{
    // The threads waiting now are released (all, or one for auto reset); the event stays reset.
    NoteSetter();
    PulseWaiters(this, m_bManual);
    m_bSignaled = false;
}

void CEvent::NoteSetter()
{
    const std::shared_ptr<CThreadObject>& self = ThisThread().m_self;
    // Comparing first spares the reference counting when the same thread signals again and again.
    if (m_pSetter != self)
        m_pSetter = self;
}

namespace {

// Uses up one pulse of obj, if there is one; HasPulse only looks.
bool TakePulse(CWaitState& w, CWaitableObject* obj)
{
    auto it = std::find(w.m_pulsed.begin(), w.m_pulsed.end(), obj);
    if (it == w.m_pulsed.end())
        return false;
    w.m_pulsed.erase(it);
    return true;
}

bool HasPulse(const CWaitState& w, CWaitableObject* obj)
{
    return std::find(w.m_pulsed.begin(), w.m_pulsed.end(), obj) != w.m_pulsed.end();
}

// The lowest index that can be taken wins: if objects 2 and 4 are both signaled, object 2 is
// taken, object 4 is left alone and the result is WAIT_OBJECT_0 + 2. On false, *result is
// unchanged.
bool TryAny(CWaitState& w, const std::vector<std::shared_ptr<CWaitableObject>>& objects, DWORD* result)
{
    for (size_t i = 0; i < objects.size(); ++i) {
        CWaitableObject* obj = objects[i].get();
        if (TakePulse(w, obj)) {
            *result = WAIT_OBJECT_0 + (DWORD)i;
            return true;
        }
        if (!obj->IsSignaled(w.m_dwTid))
            continue;
        CWaitableObject::Take take = obj->TryTake(w.m_dwTid);
        // Possible even after IsSignaled said yes: the wait lock does not keep other processes
        // away from a named object.
        if (take == CWaitableObject::Take::Failed)
            continue;
        *result = (take == CWaitableObject::Take::Abandoned ? WAIT_ABANDONED_0 : WAIT_OBJECT_0) + (DWORD)i;
        return true;
    }
    return false;
}

// Works in two passes under the wait lock: the first only looks, so a wait that lacks one object
// takes none of them and keeps its pulses; the second takes them in order.
bool TryAll(CWaitState& w, const std::vector<std::shared_ptr<CWaitableObject>>& objects, DWORD* result)
{
    for (auto& obj : objects)
        if (!HasPulse(w, obj.get()) && !obj->IsSignaled(w.m_dwTid))
            return false;
    // Remembers how each object was obtained, because a pulse and a real take are given back
    // differently.
    std::vector<bool> byPulse(objects.size(), false);
    DWORD abandoned = WAIT_FAILED;
    for (size_t i = 0; i < objects.size(); ++i) {
        CWaitableObject* obj = objects[i].get();
        if (TakePulse(w, obj)) {
            byPulse[i] = true;
            continue;
        }
        CWaitableObject::Take take = obj->TryTake(w.m_dwTid);
        if (take == CWaitableObject::Take::Failed) {
            // Another process took it between the check and the take: give back what was taken.
            for (size_t j = i; j-- > 0;) {
                // If object 2 fails, objects 1 and 0 are given back in that order. A pulse returns
                // to this wait's own list, since the event was never changed by it.
                if (byPulse[j])
                    w.m_pulsed.push_back(objects[j].get());
                else
                    objects[j]->Untake(w.m_dwTid);
            }
            return false;
        }
        // Only the first abandoned mutex is reported: with objects 1 and 3 abandoned, the result
        // is WAIT_ABANDONED_0 + 1. WAIT_FAILED stands for none found.
        if (take == CWaitableObject::Take::Abandoned && abandoned == WAIT_FAILED)
            abandoned = WAIT_ABANDONED_0 + (DWORD)i;
    }
    *result = abandoned != WAIT_FAILED ? abandoned : WAIT_OBJECT_0;
    return true;
}

// Passed to the park when a polled object is in the wait: a change made by another process does
// not unpark threads here, so the state has to be looked at again periodically.
constexpr std::chrono::milliseconds kPollPeriod(2);

} // namespace

// Tries once, then registers a waiter with each object and alternates between parking without the
// lock and trying again under it. Both ways out of the loop unregister the waiter first. The
// caller's shared pointers must keep the objects alive throughout.
DWORD WaitForObjects(const std::vector<std::shared_ptr<CWaitableObject>>& objects, bool waitAll,
                     DWORD milliseconds)
{
    if (objects.empty() || objects.size() > MAXIMUM_WAIT_OBJECTS) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    // Each object lists the waiter once even if it was passed twice, so one erase per object
    // removes it completely. The size check above keeps the array within bounds.
    CWaitableObject* distinct[MAXIMUM_WAIT_OBJECTS];
    size_t nDistinct = 0;
    for (auto& obj : objects) {
        if (std::find(distinct, distinct + nDistinct, obj.get()) == distinct + nDistinct)
            distinct[nDistinct++] = obj.get();
    }
    // As on the platform, a wait for all may not name one object twice.
    if (waitAll && nDistinct != objects.size()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    DWORD tid = CurrentThreadId();
    DWORD result = WAIT_TIMEOUT;
    if (milliseconds == 0) {
        // A poll: nothing to wake, so no waiter is set up.
        CWaitState poll;
        // No object knows of this state, so it holds no pulses and only the present signaled
        // states count.
        poll.m_dwTid = tid;
        std::lock_guard<CWaitLock> lock(WaitLock());
        return (waitAll ? TryAll(poll, objects, &result) : TryAny(poll, objects, &result)) ? result
                                                                                           : WAIT_TIMEOUT;
    }
    CWaiter w;
    w.m_dwTid = tid;
    DWORD deadline = TickDeadline(milliseconds);
    bool polled = std::any_of(objects.begin(), objects.end(), [](auto& o) { return o->IsPolled(); });
    auto tryNow = [&] { return waitAll ? TryAll(w, objects, &result) : TryAny(w, objects, &result); };

    std::unique_lock<CWaitLock> lock(WaitLock());
    // Most waits (an owned-by-nobody mutex, a set event) are satisfied at once and need no waiter.
    if (tryNow())
        return result;
    // The lock has been held since the failed try, so no change can fall between that try and the
    // registration unnoticed.
    for (size_t i = 0; i < nDistinct; ++i)
        distinct[i]->m_waiters.push_back(&w);
    // A single wait on a local object whose waits are usually short spins first, while the thread
    // that is likely to satisfy it is awake.
    CSpinHistory* history = objects.size() == 1 && !polled ? objects[0]->SpinHistory() : nullptr;
    std::shared_ptr<CThreadObject> peer = history ? objects[0]->SpinPeer() : nullptr;
    // No spinning when the likely signaller is the waiting thread itself, which cannot signal
    // while it spins.
    uint32_t spinNs = history && peer.get() != ThisThread().m_self.get() ? history->BudgetNs() : 0;
    const uint64_t waitStart = history ? SpinClockNs() : 0;
    bool satisfied = false;
    for (;;) {
        // Reached only after a failed try, so an object that became available just before the
        // deadline is still taken.
        if (TickReached(deadline)) {
            result = WAIT_TIMEOUT;
            break;
        }
        // A change made while the lock is free unparks w, and the wake is kept until it parks.
        lock.unlock();
        // A wake given while w spins costs its giver no system call and w no sleep.
        SpinUntil(spinNs, [&] { return w.m_parker.Woken() || (peer && peer->m_nAsleep.load() != 0); });
        // Spins once per wait; later rounds go straight to parking.
        spinNs = 0;
        // The wake is used up before the objects are tried, so a change after that try leaves a
        // new wake and the next park returns at once.
        if (w.m_parker.Woken()) {
            w.m_parker.Park(std::chrono::milliseconds(0)); // takes the wake at once
        } else if (polled) {
            TickParkUntil(w.m_parker, deadline, kPollPeriod);
        } else {
            TickParkUntil(w.m_parker, deadline);
        }
        lock.lock();
        if (tryNow()) {
            satisfied = true;
            break;
        }
    }
    // A timeout counts as the longest noted wait, four times the spin cap. From a usual wait of 0,
    // one timeout raises it to the cap and a second to 1.75 times the cap, where the budget
    // becomes 0.
    if (history)
        history->Note(satisfied ? SpinClockNs() - waitStart : UINT64_MAX);
    // Under the lock, so no list can hand out w once this is done.
    for (size_t i = 0; i < nDistinct; ++i) {
        auto& list = distinct[i]->m_waiters;
        list.erase(std::find(list.begin(), list.end(), &w));
    }
    lock.unlock();
    // Has to follow the unlock: giving back a named mutex in TryAll can queue a wake for w itself
    // in this lock's list, and only unlock delivers it. Waiting with the lock held would then
    // never end.
    AwaitDeliveries(w);
    return result;
}

// ---- Local objects ----

bool CEvent::IsSignaled(DWORD)
{
    return m_bSignaled;
}

CWaitableObject::Take CEvent::TryTake(DWORD)
{
    if (!m_bSignaled)
        return Take::Failed;
    // Auto reset lets one wait through per signal; a manual event stays signaled for the others.
    if (!m_bManual)
        m_bSignaled = false;
    return Take::Taken;
}

// Gives no wake: TryAll takes and gives back within one hold of the wait lock, so no other thread
// saw the event reset.
void CEvent::Untake(DWORD)
{
    if (!m_bManual)
        m_bSignaled = true;
}

// Also true for the owner, whose repeated wait succeeds at once and is counted.
bool CMutex::IsSignaled(DWORD tid)
{
    return m_dwOwner == 0 || m_dwOwner == tid;
}

CWaitableObject::Take CMutex::TryTake(DWORD tid)
{
    if (m_dwOwner == tid) {
        ++m_nCount;
        return Take::Taken;
    }
    if (m_dwOwner != 0)
        return Take::Failed;
    m_dwOwner = tid;
    m_pOwner = ThisThread().m_self;
    m_nCount = 1;
    NoteOwned(this);
    // Abandonment is reported once, to the first thread that takes the mutex afterwards.
    if (!m_bAbandoned)
        return Take::Taken;
    m_bAbandoned = false;
    return Take::Abandoned;
}

void CMutex::Untake(DWORD tid)
{
    if (m_dwOwner == tid && --m_nCount == 0) {
        m_dwOwner = 0;
        m_pOwner.reset();
    }
}

// Each take needs its own release: after two takes the first call lowers the count from 2 to 1,
// and only the second frees the mutex and wakes waiters. False means that tid does not own it.
bool CMutex::Release(DWORD tid)
{
    if (m_dwOwner != tid || m_nCount == 0)
        return false;
    if (--m_nCount == 0) {
        m_dwOwner = 0;
        m_pOwner.reset();
        NotifyWaiters(this);
    }
    return true;
}

// Frees the mutex whatever its count, without matching releases, and marks it for the next taker.
void CMutex::AbandonBy(DWORD tid)
{
    if (m_dwOwner != tid)
        return;
    m_dwOwner = 0;
    m_pOwner.reset();
    m_nCount = 0;
    m_bAbandoned = true;
    NotifyWaiters(this);
}

bool CSemaphore::IsSignaled(DWORD)
{
    return m_nCount > 0;
}

CWaitableObject::Take CSemaphore::TryTake(DWORD)
{
    if (m_nCount <= 0)
        return Take::Failed;
    --m_nCount;
    return Take::Taken;
}

// Cannot pass the maximum, as it only undoes a TryTake made under the same hold of the lock.
void CSemaphore::Untake(DWORD)
{
    ++m_nCount;
}

} // namespace jxplat

using namespace jxplat;

namespace {

// The current-thread pseudo handle is resolved apart from the handle table. Callers turn a null
// result into ERROR_INVALID_HANDLE.
std::shared_ptr<CWaitableObject> WaitableFromHandle(HANDLE h)
{
    if (h == CurrentThreadPseudoHandle())
        return ThreadObjectFromHandle(h);
    return LookupHandleAs<CWaitableObject>(h);
}

template <class T> std::shared_ptr<T> ObjectOrError(HANDLE h)
{
    auto obj = LookupHandleAs<T>(h);
    if (!obj)
        SetLastError(ERROR_INVALID_HANDLE);
    return obj;
}

} // namespace

BOOL WINAPI CloseHandle(HANDLE hObject)
{
    // Pseudo handles own nothing, so closing one succeeds and removes nothing.
    if (hObject == CurrentThreadPseudoHandle() || hObject == CurrentProcessPseudoHandle())
        return TRUE;
    if (!RemoveHandle(hObject)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

// Works only within this process; the access, inheritance and other options are ignored.
// Duplicating the current-thread pseudo handle gives a real handle to that thread's object.
BOOL WINAPI DuplicateHandle(HANDLE hSourceProcessHandle, HANDLE hSourceHandle, HANDLE hTargetProcessHandle,
                            LPHANDLE lpTargetHandle, DWORD, BOOL, DWORD dwOptions)
{
    if (hSourceProcessHandle != CurrentProcessPseudoHandle() ||
        hTargetProcessHandle != CurrentProcessPseudoHandle() || !lpTargetHandle) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::shared_ptr<CKernelObject> obj = hSourceHandle == CurrentThreadPseudoHandle()
                                             ? ThreadObjectFromHandle(hSourceHandle)
                                             : LookupHandle(hSourceHandle);
    if (!obj) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    *lpTargetHandle = InsertHandle(obj);
    if (dwOptions & DUPLICATE_CLOSE_SOURCE)
        CloseHandle(hSourceHandle);
    return TRUE;
}

DWORD WINAPI WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds)
{
    // This reference keeps the object alive for the whole wait, even if another thread closes the
    // handle meanwhile.
    auto obj = WaitableFromHandle(hHandle);
    if (!obj) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    return WaitForObjects({obj}, false, dwMilliseconds);
}

DWORD WINAPI WaitForMultipleObjects(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll,
                                    DWORD dwMilliseconds)
{
    if (nCount == 0 || nCount > MAXIMUM_WAIT_OBJECTS || !lpHandles) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    std::vector<std::shared_ptr<CWaitableObject>> objects;
    objects.reserve(nCount);
    for (DWORD i = 0; i < nCount; ++i) {
        auto obj = WaitableFromHandle(lpHandles[i]);
        if (!obj) {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
        objects.push_back(std::move(obj));
    }
    return WaitForObjects(objects, bWaitAll != FALSE, dwMilliseconds);
}

HANDLE WINAPI CreateEventW(LPSECURITY_ATTRIBUTES, BOOL bManualReset, BOOL bInitialState, LPCWSTR lpName)
{
    if (lpName && *lpName)
        return CreateNamedEvent(bManualReset != FALSE, bInitialState != FALSE, lpName);
    auto ev = std::make_shared<CEvent>(bManualReset != FALSE, bInitialState != FALSE);
    // Clears an old error, so a caller that tests for ERROR_ALREADY_EXISTS is not misled.
    SetLastError(ERROR_SUCCESS);
    return InsertHandle(ev);
}

BOOL WINAPI SetEvent(HANDLE hEvent)
{
    auto ev = ObjectOrError<CEventBase>(hEvent);
    if (!ev)
        return FALSE;
    // Set queues its wakes in this lock, and they go out when the guard releases it.
    std::lock_guard<CWaitLock> lock(WaitLock());
    ev->Set();
    return TRUE;
}

BOOL WINAPI ResetEvent(HANDLE hEvent)
{
    auto ev = ObjectOrError<CEventBase>(hEvent);
    if (!ev)
        return FALSE;
    std::lock_guard<CWaitLock> lock(WaitLock());
    ev->Reset();
    return TRUE;
}

BOOL WINAPI PulseEvent(HANDLE hEvent)
{
    auto ev = ObjectOrError<CEventBase>(hEvent);
    if (!ev)
        return FALSE;
    std::lock_guard<CWaitLock> lock(WaitLock());
    ev->Pulse();
    return TRUE;
}

HANDLE WINAPI CreateMutexW(LPSECURITY_ATTRIBUTES, BOOL bInitialOwner, LPCWSTR lpName)
{
    if (lpName && *lpName)
        return CreateNamedMutex(bInitialOwner != FALSE, lpName);
    auto mutex = std::make_shared<CMutex>();
    if (bInitialOwner) {
        std::lock_guard<CWaitLock> lock(WaitLock());
        // Cannot fail on a new mutex; the creator then owes one ReleaseMutex.
        mutex->TryTake(CurrentThreadId());
    }
    SetLastError(ERROR_SUCCESS);
    return InsertHandle(mutex);
}

BOOL WINAPI ReleaseMutex(HANDLE hMutex)
{
    auto mutex = ObjectOrError<CMutexBase>(hMutex);
    if (!mutex)
        return FALSE;
    DWORD tid = CurrentThreadId();
    std::lock_guard<CWaitLock> lock(WaitLock());
    if (!mutex->Release(tid)) {
        SetLastError(ERROR_NOT_OWNER);
        return FALSE;
    }
    return TRUE;
}

HANDLE WINAPI CreateSemaphoreW(LPSECURITY_ATTRIBUTES, LONG lInitialCount, LONG lMaximumCount, LPCWSTR lpName)
{
    if (lMaximumCount <= 0 || lInitialCount < 0 || lInitialCount > lMaximumCount) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (lpName && *lpName) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    SetLastError(ERROR_SUCCESS);
    return InsertHandle(std::make_shared<CSemaphore>(lInitialCount, lMaximumCount));
}

BOOL WINAPI ReleaseSemaphore(HANDLE hSemaphore, LONG lReleaseCount, LPLONG lpPreviousCount)
{
    auto sem = ObjectOrError<CSemaphore>(hSemaphore);
    if (!sem)
        return FALSE;
    std::lock_guard<CWaitLock> lock(WaitLock());
    // Written as a subtraction so that the sum cannot overflow. With a maximum of 10 and a count
    // of 8, releasing 3 fails (8 > 7) and releasing 2 gives 10. Nothing is added on failure.
    if (lReleaseCount <= 0 || sem->m_nCount > sem->m_nMaximum - lReleaseCount) {
        SetLastError(ERROR_TOO_MANY_POSTS);
        return FALSE;
    }
    if (lpPreviousCount)
        *lpPreviousCount = sem->m_nCount;
    sem->m_nCount += lReleaseCount;
    NotifyWaiters(sem.get());
    return TRUE;
}

void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION cs)
{
    cs->LockImpl = new std::recursive_mutex;
    cs->OwnerThread = 0;
    cs->LockCount = 0;
}

void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION cs)
{
    delete static_cast<std::recursive_mutex*>(cs->LockImpl);
    cs->LockImpl = nullptr;
}

void WINAPI EnterCriticalSection(LPCRITICAL_SECTION cs)
{
    // Owner and count are changed only while the mutex is held, so they need no lock of their own.
    static_cast<std::recursive_mutex*>(cs->LockImpl)->lock();
    cs->OwnerThread = CurrentThreadId();
    ++cs->LockCount;
}

BOOL WINAPI TryEnterCriticalSection(LPCRITICAL_SECTION cs)
{
    if (!static_cast<std::recursive_mutex*>(cs->LockImpl)->try_lock())
        return FALSE;
    cs->OwnerThread = CurrentThreadId();
    ++cs->LockCount;
    return TRUE;
}

void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION cs)
{
    // Must come before the unlock, after which another thread may already be writing its own id
    // here.
    if (--cs->LockCount == 0)
        cs->OwnerThread = 0;
    static_cast<std::recursive_mutex*>(cs->LockImpl)->unlock();
}

void WINAPI Sleep(DWORD dwMilliseconds)
{
    if (dwMilliseconds == 0) {
        sched_yield();
        return;
    }
    if (dwMilliseconds == INFINITE) {
        for (;;)
            pause();
    }
    DWORD deadline = TickDeadline(dwMilliseconds);
    if (TickIsManual() && TickSleepAdvances()) {
        // The signed difference survives the wrap of the 32-bit tick: a deadline of 5 at tick
        // 0xFFFFFFFB leaves 10. On this path the sleeper moves the clock forward itself instead of
        // blocking.
        int32_t left = (int32_t)(deadline - TickNow());
        if (left > 0)
            TickAdvance((DWORD)left);
        return;
    }
    CParker parker; // only the clock wakes it, under the clock's lock
    while (TickParkUntil(parker, deadline)) {
    }
}

DWORD WINAPI GetTickCount()
{
    return TickNow();
}

BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER* lpPerformanceCount)
{
    if (!lpPerformanceCount)
        return FALSE;
    if (TickIsManual()) {
        // Scaled to the fixed frequency of 1000000 per second: 25 ticks give 25000.
        lpPerformanceCount->QuadPart = (LONGLONG)TickNow() * 1000;
        return TRUE;
    }
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Whole microseconds, the rest cut off: 3 s and 500900 ns give 3000500.
    lpPerformanceCount->QuadPart = (LONGLONG)ts.tv_sec * 1000000 + ts.tv_nsec / 1000;
    return TRUE;
}

BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER* lpFrequency)
{
    if (!lpFrequency)
        return FALSE;
    // Both branches of QueryPerformanceCounter scale to this value, so all three must change
    // together.
    lpFrequency->QuadPart = 1000000;
    return TRUE;
}
