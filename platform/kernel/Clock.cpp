// The platform's one clock: real (the monotonic clock) or manual (advanced by tests).
#include "jxplat/clock.h"

#include <algorithm>
#include <atomic>
#include <ctime>
#include <vector>

#include "KernelThreadState.h"
#include "jxplat/parker.h"

namespace jxplat {
namespace {

// Gives tick counts, deadlines, timed waits and wall-clock time from one shared state that can run
// on real time or stand still until moved by hand. A caller turns a time-out into a deadline with
// TickDeadline, then blocks in TickWaitUntil or TickParkUntil, which list the waiter under the
// clock's mutex before it sleeps. TickAdvance and the switches between clocks go through that list
// to wake sleepers, who then test their deadline again with TickReached. Deadlines are 32-bit
// ticks compared by signed difference, so they survive the wrap of the counter.
struct CClockState
{
    std::mutex m_mutex;
    std::atomic<bool> m_bManual{false};
    std::atomic<DWORD> m_dwManualNow{0};
    std::atomic<bool> m_bSleepAdvances{false};
    // Every thread in a timed TickWaitUntil, with its deadline; guarded by m_mutex.
    struct Waiter
    {
        std::condition_variable_any* cv; // one of the two
        CParker* parker;
        DWORD deadline;

        // Called with m_mutex held. The sleeper must take that mutex to leave the list, so the
        // pointer used here still refers to a live object.
        void Wake() const
        {
            if (cv)
                cv->notify_all();
            else
                parker->Unpark();
        }
    };
    // One entry per wait in progress, including waits that have no deadline but a real-time limit;
    // TickTimedWaiters reports its size.
    std::vector<Waiter> m_waiters;

    bool m_bWallManual = false;
    int64_t m_nWallBaseMs = 0;
    DWORD m_dwWallBaseTick = 0;
};

CClockState& State()
{
    // Never deleted, so threads and static destructors that still run while the process exits can
    // go on using the clock.
    static CClockState* state = new CClockState;
    return *state;
}

// Computed in 64 bits and then cut to 32, so it wraps about every 49.7 days: 4294968 seconds of
// uptime give 4294968000 ms, which becomes tick 704.
DWORD RealTick()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (DWORD)((uint64_t)ts.tv_sec * 1000u + (uint64_t)ts.tv_nsec / 1000000u);
}

// Holds the caller's lock and the clock's mutex together, so that entering the condition variable's wait
// and releasing both is one step for TickAdvance, which notifies under the clock's mutex.
struct CBothLocks
{
    std::unique_lock<std::mutex>& outer;
    std::unique_lock<std::mutex>& clock;
    // Same order as in WaitImpl, where the caller's lock is already held when the clock's is
    // taken; the reverse order could deadlock against another waiter.
    void lock()
    {
        outer.lock();
        clock.lock();
    }
    void unlock()
    {
        clock.unlock();
        outer.unlock();
    }
};

void WakeAllLocked(CClockState& s)
{
    for (auto& w : s.m_waiters)
        w.Wake();
}

// Returns false only when the deadline has been reached. True may mean a notification, a spurious
// wake, a switch of clocks or the end of realLimit, so the caller has to check its condition
// again.
bool WaitImpl(std::condition_variable_any& cv, std::unique_lock<std::mutex>& lock, DWORD deadline,
              std::chrono::milliseconds realLimit, bool bLimited)
{
    if (deadline == kNoDeadline && !bLimited) {
        cv.wait(lock);
        return true;
    }
    CClockState& s = State();
    std::unique_lock<std::mutex> clockLock(s.m_mutex);
    // Checked under the clock's mutex, so a TickAdvance cannot slip in between this test and the
    // registration below and leave the thread asleep past its deadline.
    if (deadline != kNoDeadline && TickReached(deadline))
        return false;
    s.m_waiters.push_back({&cv, nullptr, deadline});
    CBothLocks both{lock, clockLock};
    // On the manual clock no real time-out can stand for the deadline: the thread sleeps until a
    // notification, or until realLimit, which is always real time.
    if (s.m_bManual.load() || deadline == kNoDeadline) {
        if (bLimited)
            cv.wait_for(both, realLimit);
        else
            cv.wait(both);
    } else {
        // The signed difference holds across the wrap: deadline 5 seen at tick 0xFFFFFFFB leaves
        // 10 ms. It can be zero or negative if the deadline passed since the test above, and then
        // there is no sleep.
        auto remaining = std::chrono::milliseconds((int32_t)(deadline - RealTick()));
        if (bLimited)
            remaining = std::min(remaining, realLimit);
        if (remaining.count() > 0)
            cv.wait_for(both, remaining);
    }
    auto it = std::find_if(s.m_waiters.begin(), s.m_waiters.end(),
                           [&](const CClockState::Waiter& w) { return w.cv == &cv; });
    if (it != s.m_waiters.end())
        s.m_waiters.erase(it);
    return !(deadline != kNoDeadline && TickReached(deadline));
}

// The parker's counterpart of WaitImpl, with the same meaning of the result. There is no caller's
// lock to release, and the clock's mutex is not held while parked, since TickAdvance needs it to
// reach the parker.
bool ParkImpl(CParker& parker, DWORD deadline, std::chrono::milliseconds realLimit, bool bLimited)
{
    constexpr std::chrono::milliseconds kForever(-1);
    CAsleepScope asleep; // kernel waits, Sleep and the window message waits all park here
    if (deadline == kNoDeadline && !bLimited) {
        parker.Park(kForever);
        return true;
    }
    CClockState& s = State();
    std::chrono::milliseconds timeout = bLimited ? realLimit : kForever;
    {
        std::lock_guard<std::mutex> clockLock(s.m_mutex);
        if (deadline != kNoDeadline && TickReached(deadline))
            return false;
        s.m_waiters.push_back({nullptr, &parker, deadline});
        // On the manual clock TickAdvance unparks; a switch of clocks after this unparks too.
        if (!s.m_bManual.load() && deadline != kNoDeadline) {
            auto remaining = std::chrono::milliseconds((int32_t)(deadline - RealTick()));
            timeout = bLimited ? std::min(remaining, realLimit) : remaining;
        }
    }
    if (timeout == kForever || timeout.count() > 0)
        parker.Park(timeout);
    // The entry points at the caller's parker, so it must leave the list before this returns and
    // the parker may go away.
    std::lock_guard<std::mutex> clockLock(s.m_mutex);
    auto it = std::find_if(s.m_waiters.begin(), s.m_waiters.end(),
                           [&](const CClockState::Waiter& w) { return w.parker == &parker; });
    if (it != s.m_waiters.end())
        s.m_waiters.erase(it);
    return !(deadline != kNoDeadline && TickReached(deadline));
}

} // namespace

// Takes no lock, so it may be called with m_mutex held, as WaitImpl and WallClockSetManual do.
DWORD TickNow()
{
    CClockState& s = State();
    return s.m_bManual.load(std::memory_order_acquire) ? s.m_dwManualNow.load(std::memory_order_acquire)
                                                       : RealTick();
}

bool TickIsManual()
{
    return State().m_bManual.load();
}

void TickSetManual(DWORD start)
{
    CClockState& s = State();
    std::lock_guard<std::mutex> lock(s.m_mutex);
    // The start value is stored before the flag, so a reader in TickNow that sees the manual clock
    // also sees its time.
    s.m_dwManualNow.store(start);
    s.m_bManual.store(true);
    WakeAllLocked(s);
}

void TickSetReal()
{
    CClockState& s = State();
    std::lock_guard<std::mutex> lock(s.m_mutex);
    s.m_bManual.store(false);
    // Sleepers chose their way of waiting by the old clock; waking them lets their callers wait
    // again by the new one, with the same deadline.
    WakeAllLocked(s);
}

void TickAdvance(DWORD ms)
{
    CClockState& s = State();
    std::lock_guard<std::mutex> lock(s.m_mutex);
    if (!s.m_bManual.load())
        return;
    DWORD now = s.m_dwManualNow.load() + ms;
    s.m_dwManualNow.store(now);
    // Wakes just the waits that are now due. With the clock at 1000 and a deadline of 1500, an
    // advance of 499 wakes nobody and one of 500 wakes the thread.
    for (auto& w : s.m_waiters)
        if (w.deadline != kNoDeadline && (int32_t)(now - w.deadline) >= 0)
            w.Wake();
}

void TickSetSleepAdvances(bool on)
{
    State().m_bSleepAdvances.store(on);
}

bool TickSleepAdvances()
{
    return State().m_bSleepAdvances.load();
}

size_t TickTimedWaiters()
{
    CClockState& s = State();
    std::lock_guard<std::mutex> lock(s.m_mutex);
    return s.m_waiters.size();
}

DWORD TickDeadline(DWORD ms)
{
    // Tested before the cut below, which would otherwise turn INFINITE into a finite time-out.
    if (ms == INFINITE)
        return kNoDeadline;
    // Deadlines compare by signed difference, so a time-out beyond 24.8 days is cut to that.
    if (ms > 0x7FFFFFFFu)
        ms = 0x7FFFFFFFu;
    DWORD deadline = TickNow() + ms;
    // A sum that happens to equal the reserved value would mean waiting for ever, so it is moved
    // one millisecond later.
    return deadline == kNoDeadline ? deadline + 1 : deadline;
}

bool TickReached(DWORD deadline)
{
    if (deadline == kNoDeadline)
        return false;
    // Right only while the two ticks are less than 2^31 ms apart, which the cut in TickDeadline
    // ensures for a new deadline.
    return (int32_t)(TickNow() - deadline) >= 0;
}

bool TickWaitUntil(std::condition_variable_any& cv, std::unique_lock<std::mutex>& lock, DWORD deadline)
{
    return WaitImpl(cv, lock, deadline, std::chrono::milliseconds(0), false);
}

bool TickWaitUntil(std::condition_variable_any& cv, std::unique_lock<std::mutex>& lock, DWORD deadline,
                   std::chrono::milliseconds realLimit)
{
    return WaitImpl(cv, lock, deadline, realLimit, true);
}

bool TickParkUntil(CParker& parker, DWORD deadline)
{
    return ParkImpl(parker, deadline, std::chrono::milliseconds(0), false);
}

bool TickParkUntil(CParker& parker, DWORD deadline, std::chrono::milliseconds realLimit)
{
    return ParkImpl(parker, deadline, realLimit, true);
}

void WallClockSetManual(int64_t unixMs)
{
    CClockState& s = State();
    std::lock_guard<std::mutex> lock(s.m_mutex);
    s.m_bWallManual = true;
    s.m_nWallBaseMs = unixMs;
    // The wall time is tied to the tick clock from here on, so on the manual clock it moves only
    // with TickAdvance.
    s.m_dwWallBaseTick = TickNow();
}

void WallClockSetReal()
{
    CClockState& s = State();
    std::lock_guard<std::mutex> lock(s.m_mutex);
    s.m_bWallManual = false;
}

int64_t WallClockNowUnixMs()
{
    CClockState& s = State();
    {
        std::lock_guard<std::mutex> lock(s.m_mutex);
        if (s.m_bWallManual)
            return s.m_nWallBaseMs + (int64_t)(DWORD)(TickNow() - s.m_dwWallBaseTick);
    }
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return (int64_t)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

} // namespace jxplat
