// The one clock behind GetTickCount, Sleep, wait time-outs and window timers (implemented in kernel/).
// Tests switch it to a manual clock and advance it by hand, so long time-outs take no time and are exact.
//
// On the manual clock time stands still until TickAdvance: Sleep(n) and every wait with a time-out return
// exactly when the clock has been advanced past their deadline (and not before), so a test that waits for
// a 30 s time-out advances the clock by 30000 and the wait ends (see TickSetSleepAdvances for Sleep).
// Switching between the clocks wakes every waiter so it re-reads the clock.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "windef.h"

namespace jxplat {

constexpr DWORD kNoDeadline = INFINITE;

DWORD TickNow();
bool TickIsManual();
// Switches to the manual clock, which then reads start.
void TickSetManual(DWORD start);
// Back to the real clock (which continues from the real time, not from the manual value).
void TickSetReal();
// Manual clock only: moves time forward and wakes every TickWaitUntil whose deadline is reached.
void TickAdvance(DWORD ms);

// The deadline for a time-out of ms from now: kNoDeadline for INFINITE. A deadline is never kNoDeadline
// otherwise (it is moved by one tick), so it is always safe to compare; time-outs above 0x7FFFFFFF ms
// are cut to that, the furthest a signed difference reaches.
DWORD TickDeadline(DWORD ms);
// True when the clock has reached deadline (signed difference, survives the 32-bit wrap).
bool TickReached(DWORD deadline);

// Waits on cv (with lock held) until notified or until the clock reaches deadline (an absolute tick,
// compared by signed difference so it survives the wrap). Returns false when the deadline was reached.
// May return true without a notification: callers re-check their condition in a loop.
// Whoever changes the condition must notify cv while holding the mutex of lock (or after changing it
// under that mutex), as with any condition variable.
bool TickWaitUntil(std::condition_variable_any& cv, std::unique_lock<std::mutex>& lock, DWORD deadline);
// The same, but also returns after at most realLimit of real time (for conditions that change in another
// process and cannot notify cv).
bool TickWaitUntil(std::condition_variable_any& cv, std::unique_lock<std::mutex>& lock, DWORD deadline,
                   std::chrono::milliseconds realLimit);

class CParker;
// The same for a thread that parks instead (jxplat/parker.h), holding no lock: whoever changes its
// condition unparks it. The clock unparks it when its deadline is reached on the manual clock.
bool TickParkUntil(CParker& parker, DWORD deadline);
bool TickParkUntil(CParker& parker, DWORD deadline, std::chrono::milliseconds realLimit);

// Manual clock only, off by default: when on, Sleep(n) does not wait for TickAdvance but moves the clock
// on to its own end at once (as if the time had passed), waking the waits that fall due. For tests that
// drive code which polls with short sleeps (Sleep(1) until a window exists) on the manual clock.
void TickSetSleepAdvances(bool on);
bool TickSleepAdvances();

// How many threads are in a timed wait on the clock now (Sleep, waits with a time-out, TickWaitUntil with
// a deadline). Lets tests and the harness advance the manual clock only once a waiter is really blocked.
size_t TickTimedWaiters();

// Wall clock (GetLocalTime, GetSystemTime): real, or for tests a fixed start that moves with TickAdvance
// while the tick clock is manual. unixMs: milliseconds since 1970-01-01 UTC.
void WallClockSetManual(int64_t unixMs);
void WallClockSetReal();
int64_t WallClockNowUnixMs();

} // namespace jxplat
