// Threads, events, mutexes, critical sections and waits, on the real and the manual clock.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <thread>
#include <vector>

#include "jxplat/clock.h"
#include "jxplat/spin.h"
#include "jxplat/thread.h"
#include "windows.h"

namespace {

// Puts the clock in manual mode for one test and back afterwards.
class ManualClock : public ::testing::Test
{
protected:
    // Every test of this fixture starts at tick 1000, so a wait of 30000 made at once is due at
    // 31000.
    void SetUp() override { jxplat::TickSetManual(1000); }
    // The clock is shared by the whole process; left in manual mode, the timed waits of later
    // tests would stand still.
    void TearDown() override { jxplat::TickSetReal(); }

    // Waits until another thread is blocked in a timed wait, so an advance cannot come too early.
    static void LetWaiterBlock()
    {
        // Polls in real time, which the manual clock does not stop. The count does not say which
        // thread waits, so this suits tests with a single timed waiter.
        while (jxplat::TickTimedWaiters() == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Gives a thread that should stay blocked the chance to show that it did not.
    static void Settle() { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }
};

// Makes the thread's exit code equal to its parameter, cut to 32 bits.
DWORD WINAPI ReturnParam(LPVOID param)
{
    return (DWORD)(uintptr_t)param;
}

TEST(Threads, ThreadExitCodeIsStillActiveUntilItEndsAndWaitSeesTheEnd)
{
    HANDLE gate = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    DWORD id = 0;
    // The gate goes in as the parameter because a lambda with captures cannot become the plain
    // function pointer CreateThread takes. It holds the thread alive while the checks below run.
    HANDLE h = CreateThread(
        nullptr, 0,
        [](LPVOID p) -> DWORD {
            WaitForSingleObject((HANDLE)p, INFINITE);
            return 42;
        },
        gate, 0, &id);
    ASSERT_NE(h, nullptr);
    EXPECT_NE(id, 0u);
    EXPECT_TRUE(jxplat::IsThreadAlive(id));
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeThread(h, &code));
    EXPECT_EQ(code, (DWORD)STILL_ACTIVE);
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_TIMEOUT);
    SetEvent(gate);
    EXPECT_EQ(WaitForSingleObject(h, INFINITE), WAIT_OBJECT_0);
    ASSERT_TRUE(GetExitCodeThread(h, &code));
    EXPECT_EQ(code, 42u);
    EXPECT_FALSE(jxplat::IsThreadAlive(id));
    EXPECT_TRUE(CloseHandle(h));
    // A closed handle must be recognised as stale and refused, not closed twice.
    EXPECT_FALSE(CloseHandle(h));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
    CloseHandle(gate);
}

TEST(Threads, SuspendedThreadRunsOnlyAfterResume)
{
    // Static so that the captureless lambda can reach it, and set again below because a static
    // keeps its value if the test is repeated in one process.
    static std::atomic<int> ran;
    ran = 0;
    HANDLE h = CreateThread(
        nullptr, 0,
        [](LPVOID) -> DWORD {
            ran = 1;
            return 0;
        },
        nullptr, CREATE_SUSPENDED, nullptr);
    EXPECT_EQ(WaitForSingleObject(h, 50), WAIT_TIMEOUT);
    EXPECT_EQ(ran.load(), 0);
    // The result is the suspend count before the call: 1 means this resume took it to 0 and let
    // the thread run.
    EXPECT_EQ(ResumeThread(h), 1u);
    EXPECT_EQ(WaitForSingleObject(h, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(ran.load(), 1);
    CloseHandle(h);
}

TEST(Threads, IdsAreSmallUniqueAndGivenToEveryThread)
{
    DWORD mainId = GetCurrentThreadId();
    DWORD otherId = 0;
    // This thread does not come from CreateThread, yet it must get an id of its own. The join
    // makes reading otherId free of a race and the thread surely ended.
    std::thread([&] { otherId = GetCurrentThreadId(); }).join();
    EXPECT_NE(mainId, 0u);
    EXPECT_NE(otherId, 0u);
    EXPECT_NE(mainId, otherId);
    EXPECT_LT(otherId, 100000u);
    EXPECT_FALSE(jxplat::IsThreadAlive(otherId));
    EXPECT_TRUE(jxplat::IsThreadAlive(mainId));
}

// Global because the hook is a plain function with no context, and atomic because the ending
// thread writes it.
std::atomic<DWORD> g_hookedId{0};
void RecordExit(DWORD id)
{
    g_hookedId = id;
}

TEST(Threads, ExitHookRunsWithTheEndingThreadsId)
{
    // Nothing here removes the hook, so it goes on recording for threads that end in later tests;
    // g_hookedId is meaningful only right after a known thread has ended.
    jxplat::AddThreadExitHook(RecordExit);
    DWORD id = 0;
    HANDLE h = CreateThread(nullptr, 0, ReturnParam, (LPVOID)7, 0, &id);
    WaitForSingleObject(h, INFINITE);
    // Holds only if the hook has run before the wait reports the thread's end, so that order is
    // part of what is tested.
    EXPECT_EQ(g_hookedId.load(), id);
    CloseHandle(h);
    DWORD stdId = 0;
    std::thread([&] { stdId = GetCurrentThreadId(); }).join();
    EXPECT_EQ(g_hookedId.load(), stdId);
}

TEST(Threads, PriorityLevelsAreKeptAndOutOfRangeRefused)
{
    HANDLE self = GetCurrentThread();
    EXPECT_EQ(GetThreadPriority(self), THREAD_PRIORITY_NORMAL);
    EXPECT_TRUE(SetThreadPriority(self, THREAD_PRIORITY_TIME_CRITICAL));
    // The eight levels run from 0, the most urgent, to 7, and sit at 248 to 255 on the wider Ce
    // scale: level 0 reads as 248 there, and 8 is refused below.
    EXPECT_EQ(GetThreadPriority(self), 0);
    EXPECT_EQ(CeGetThreadPriority(self), 248);
    EXPECT_TRUE(SetThreadPriority(self, THREAD_PRIORITY_BELOW_NORMAL));
    EXPECT_EQ(GetThreadPriority(self), 4);
    EXPECT_FALSE(SetThreadPriority(self, 8));
    EXPECT_TRUE(CeSetThreadPriority(self, 100));
    EXPECT_EQ(CeGetThreadPriority(self), 100);
    // Puts back the level of the thread that runs the remaining tests.
    EXPECT_TRUE(SetThreadPriority(self, THREAD_PRIORITY_NORMAL));
}

TEST(Threads, LowerLevelsRaiseTheThreadsNiceness)
{
    // In a thread of its own: without privilege the niceness could not be lowered again.
    HANDLE h = CreateThread(
        nullptr, 0,
        [](LPVOID) -> DWORD {
            errno = 0;
            // Linux keeps niceness per thread, so the kernel's thread id is asked about, not the
            // process.
            int before = getpriority(PRIO_PROCESS, (id_t)syscall(SYS_gettid));
            SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_IDLE);
            int after = getpriority(PRIO_PROCESS, (id_t)syscall(SYS_gettid));
            // 19 is the weakest niceness there is; a thread already there cannot go higher and
            // passes as well.
            return after > before || after == 19 ? 1 : 0;
        },
        nullptr, 0, nullptr);
    WaitForSingleObject(h, INFINITE);
    DWORD raised = 0;
    GetExitCodeThread(h, &raised);
    EXPECT_EQ(raised, 1u);
    CloseHandle(h);
}

TEST(Events, AutoResetReleasesOneWaitManualResetReleasesAll)
{
    HANDLE autoEv = CreateEventW(nullptr, FALSE, TRUE, nullptr);
    EXPECT_EQ(WaitForSingleObject(autoEv, 0), WAIT_OBJECT_0);
    // The wait before took the signal, so a second one finds nothing; the manual event below
    // satisfies both waits until it is reset.
    EXPECT_EQ(WaitForSingleObject(autoEv, 0), WAIT_TIMEOUT);
    HANDLE manualEv = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    EXPECT_EQ(WaitForSingleObject(manualEv, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(manualEv, 0), WAIT_OBJECT_0);
    ResetEvent(manualEv);
    EXPECT_EQ(WaitForSingleObject(manualEv, 0), WAIT_TIMEOUT);
    CloseHandle(autoEv);
    CloseHandle(manualEv);
}

TEST_F(ManualClock, EachSetOfAnAutoResetEventReleasesOneWaiter)
{
    HANDLE ev = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    std::atomic<int> woken{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&] {
            if (WaitForSingleObject(ev, 1000) == WAIT_OBJECT_0)
                ++woken;
        });
    // All four must be blocked before the first set, or a late thread would start its time-out
    // from another tick.
    while (jxplat::TickTimedWaiters() < 4)
        std::this_thread::yield();
    // A set of an already signalled event adds nothing, so each set waits for its waiter.
    for (int released = 1; released <= 2; ++released) {
        SetEvent(ev);
        while (woken.load() < released)
            std::this_thread::yield();
    }
    // Brings the clock to 2000, the deadline of the two waiters still blocked. They time out and
    // leave woken at 2.
    jxplat::TickAdvance(1000);
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(woken.load(), 2);
    CloseHandle(ev);
}

TEST(Mutexes, OwnershipIsRecursiveAndAbandonedWhenTheOwnerEnds)
{
    HANDLE m = CreateMutexW(nullptr, TRUE, nullptr);
    // Created owned, the mutex now has a count of 2. One release leaves 1 and the other thread
    // times out, the second frees it, and a third is refused because nobody owns it.
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(m));
    DWORD other = 0;
    std::thread([&] { other = WaitForSingleObject(m, 0); }).join();
    EXPECT_EQ(other, WAIT_TIMEOUT);
    EXPECT_TRUE(ReleaseMutex(m));
    EXPECT_FALSE(ReleaseMutex(m));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_NOT_OWNER);

    // This thread takes the mutex and ends without a release, which is what makes the next wait
    // report it abandoned.
    std::thread([&] { other = WaitForSingleObject(m, 0); }).join();
    EXPECT_EQ(other, WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_ABANDONED);
    EXPECT_TRUE(ReleaseMutex(m));
    // The abandoned mark went with the wait that reported it; after a release the mutex behaves
    // normally again.
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
    ReleaseMutex(m);
    CloseHandle(m);
}

TEST(CriticalSections, RecursiveEntryAndExclusionAcrossThreads)
{
    CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    EnterCriticalSection(&cs);
    EnterCriticalSection(&cs);
    BOOL otherGot = TRUE;
    // The try has to come from another thread, since the owner would just enter once more.
    std::thread([&] { otherGot = TryEnterCriticalSection(&cs); }).join();
    EXPECT_FALSE(otherGot);
    LeaveCriticalSection(&cs);
    // One leave of two has been made, so the section must still shut others out.
    std::thread([&] { otherGot = TryEnterCriticalSection(&cs); }).join();
    EXPECT_FALSE(otherGot);
    LeaveCriticalSection(&cs);

    // A plain long on purpose: only the critical section protects it, and failed exclusion could
    // show as a sum below 4 times 1000.
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 1000; ++i) {
                EnterCriticalSection(&cs);
                EnterCriticalSection(&cs);
                ++counter;
                LeaveCriticalSection(&cs);
                LeaveCriticalSection(&cs);
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(counter, 4000);
    DeleteCriticalSection(&cs);
}

TEST_F(ManualClock, ThirtySecondTimeOutFiresExactlyAtTheAdvance)
{
    HANDLE ev = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    // A marker no wait returns, so reading it back means the wait has not ended.
    std::atomic<DWORD> result{0xDEAD};
    std::atomic<DWORD> endedAt{0};
    std::thread waiter([&] {
        result = WaitForSingleObject(ev, 30000);
        endedAt = GetTickCount();
    });
    LetWaiterBlock();
    // 1000 + 29999 = 30999, one tick before the deadline of 31000.
    jxplat::TickAdvance(29999);
    Settle();
    EXPECT_EQ(result.load(), 0xDEADu);
    jxplat::TickAdvance(1);
    waiter.join();
    EXPECT_EQ(result.load(), WAIT_TIMEOUT);
    // The manual clock moves only by the advances, so the waiter must read exactly the deadline.
    EXPECT_EQ(endedAt.load(), 31000u);
    CloseHandle(ev);
}

TEST_F(ManualClock, WaitForMultipleAnyAndAllWithTimeOuts)
{
    HANDLE a = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE b = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    HANDLE both[2] = {a, b};
    SetEvent(b);
    // Only b is set, so the result carries index 1. The wait takes b's signal, which is why it is
    // set again.
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_OBJECT_0 + 1);
    SetEvent(b);
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), WAIT_TIMEOUT);
    // The failed wait for all must not have consumed the auto-reset event.
    EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_OBJECT_0);

    std::atomic<DWORD> result{0xDEAD};
    std::thread waiter([&] { result = WaitForMultipleObjects(2, both, TRUE, 5000); });
    LetWaiterBlock();
    SetEvent(a);
    // The wait began at 1000 and is due at 6000; at 5000 with only a set it must still be blocked.
    jxplat::TickAdvance(4000);
    Settle();
    EXPECT_EQ(result.load(), 0xDEADu);
    SetEvent(b);
    waiter.join();
    EXPECT_EQ(result.load(), WAIT_OBJECT_0);
    // The wait for all took b's signal when it succeeded. The manual event a stays set and has to
    // be reset before the next wait.
    EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_TIMEOUT);

    ResetEvent(a);
    std::thread waiter2([&] { result = WaitForMultipleObjects(2, both, FALSE, 5000); });
    LetWaiterBlock();
    // The clock stood at 5000, so this reaches the second wait's deadline of 10000 exactly.
    jxplat::TickAdvance(5000);
    waiter2.join();
    EXPECT_EQ(result.load(), WAIT_TIMEOUT);
    CloseHandle(a);
    CloseHandle(b);
}

TEST_F(ManualClock, DeadlinesSurviveTheTickWrap)
{
    // 0xFFFFFF00 + 0x200 wraps to a deadline of 0x100. A plain comparison of now with the deadline
    // would call it past at once, as 0xFFFFFF00 is the larger number.
    jxplat::TickSetManual(0xFFFFFF00u);
    HANDLE ev = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    std::atomic<DWORD> result{0xDEAD};
    std::thread waiter([&] { result = WaitForSingleObject(ev, 0x200); });
    LetWaiterBlock();
    jxplat::TickAdvance(0x100); // now 0: past the wrap, before the deadline 0x100
    Settle();
    EXPECT_EQ(result.load(), 0xDEADu);
    EXPECT_EQ(GetTickCount(), 0u);
    jxplat::TickAdvance(0x100);
    waiter.join();
    EXPECT_EQ(result.load(), WAIT_TIMEOUT);
    // A time-out just short of INFINITE is a very long wait, not one that looks already past.
    result = 0xDEAD;
    // The clock is at 0x100 here, so the sum wraps to 0xFE, just below now; the wait must not take
    // that for a deadline already gone.
    std::thread longWaiter([&] { result = WaitForSingleObject(ev, 0xFFFFFFFEu); });
    LetWaiterBlock();
    Settle();
    EXPECT_EQ(result.load(), 0xDEADu);
    SetEvent(ev);
    longWaiter.join();
    EXPECT_EQ(result.load(), WAIT_OBJECT_0);
    CloseHandle(ev);
}

TEST_F(ManualClock, SleepReturnsWhenTheClockIsAdvanced)
{
    std::atomic<bool> done{false};
    std::thread sleeper([&] {
        Sleep(1000);
        done = true;
    });
    // A Sleep counts among the timed waiters too, so the advance cannot come before it has begun.
    LetWaiterBlock();
    jxplat::TickAdvance(999);
    Settle();
    EXPECT_FALSE(done.load());
    jxplat::TickAdvance(1);
    sleeper.join();
    EXPECT_TRUE(done.load());
}

TEST_F(ManualClock, SleepCanMoveTheClockOnItselfAndWakeWhatFallsDue)
{
    // From here a Sleep moves the manual clock by its own length instead of waiting for an
    // advance.
    jxplat::TickSetSleepAdvances(true);
    HANDLE ev = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    std::atomic<DWORD> result{0xDEAD};
    std::thread waiter([&] { result = WaitForSingleObject(ev, 15); });
    LetWaiterBlock();
    for (int i = 0; i < 10; ++i)
        Sleep(1);
    // Ten sleeps of 1 take the clock from 1000 to 1010, short of the waiter's deadline of 1015;
    // the Sleep(5) below reaches it.
    EXPECT_EQ(GetTickCount(), 1010u);
    Settle();
    EXPECT_EQ(result.load(), 0xDEADu);
    Sleep(5);
    waiter.join();
    EXPECT_EQ(result.load(), WAIT_TIMEOUT);
    jxplat::TickSetSleepAdvances(false);
    CloseHandle(ev);
}

TEST(Memory, LocalAllocZeroesSizesAndFrees)
{
    auto* p = static_cast<unsigned char*>(LocalAlloc(LPTR, 100));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(p[i], 0);
    EXPECT_EQ(LocalSize(p), 100u);
    // LMEM_MOVEABLE allows the block to change address, so p is replaced by the result.
    // LMEM_ZEROINIT covers the added part, which byte 150 samples.
    p = static_cast<unsigned char*>(LocalReAlloc(p, 200, LMEM_MOVEABLE | LMEM_ZEROINIT));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(LocalSize(p), 200u);
    EXPECT_EQ(p[150], 0);
    EXPECT_EQ(LocalFree(p), nullptr);
    EXPECT_EQ(LocalFree(nullptr), nullptr);
}

TEST(LastError, IsKeptPerThread)
{
    SetLastError(5);
    DWORD other = 1;
    std::thread([&] {
        SetLastError(7);
        // Copied out inside the thread, because its last error cannot be read from outside.
        other = GetLastError();
    }).join();
    EXPECT_EQ(other, 7u);
    EXPECT_EQ(GetLastError(), 5u);
}

} // namespace

namespace {

TEST(Threads, ClosingTheHandleOfARunningThreadDetachesIt)
{
    static std::atomic<int> finished;
    finished = 0;
    HANDLE gate = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE h = CreateThread(
        nullptr, 0,
        [](LPVOID p) -> DWORD {
            WaitForSingleObject((HANDLE)p, INFINITE);
            finished = 1;
            return 0;
        },
        gate, 0, nullptr);
    // Closing gives up the handle, not the thread: waits on h now fail while the thread goes on.
    EXPECT_TRUE(CloseHandle(h));
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_FAILED);
    SetEvent(gate);
    // With the handle gone the flag is the only sign of the end. The gate is closed after it, when
    // the thread has left its wait.
    while (finished.load() == 0)
        std::this_thread::yield();
    CloseHandle(gate);
}

TEST(Threads, ExitThreadEndsWithItsCode)
{
    // ExitThread does not return, so the lambda needs no return statement and 99 becomes the exit
    // code.
    HANDLE h = CreateThread(
        nullptr, 0, [](LPVOID) -> DWORD { ExitThread(99); }, nullptr, 0, nullptr);
    HANDLE dup = nullptr;
    // A second handle to the same thread keeps its end and exit code available after the first is
    // closed.
    ASSERT_TRUE(
        DuplicateHandle(GetCurrentProcess(), h, GetCurrentProcess(), &dup, 0, FALSE, DUPLICATE_SAME_ACCESS));
    CloseHandle(h);
    EXPECT_EQ(WaitForSingleObject(dup, INFINITE), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(dup, &code));
    EXPECT_EQ(code, 99u);
    CloseHandle(dup);
}

TEST(Events, PulseReleasesOnlyTheWaitersOfTheMomentAndLeavesTheEventReset)
{
    for (BOOL manual : {TRUE, FALSE}) {
        HANDLE ev = CreateEventW(nullptr, manual, FALSE, nullptr);
        std::atomic<int> woken{0};
        std::vector<std::thread> threads;
        for (int i = 0; i < 3; ++i)
            threads.emplace_back([&] {
                // Runs on the real clock: a waiter the pulse does not release gives up after 300
                // ms, so the joins below finish.
                if (WaitForSingleObject(ev, 300) == WAIT_OBJECT_0)
                    ++woken;
            });
        // A pulse reaches only threads already waiting, so all three must be blocked first.
        while (jxplat::TickTimedWaiters() < 3)
            std::this_thread::yield();
        EXPECT_TRUE(PulseEvent(ev));
        for (auto& t : threads)
            t.join();
        // The manual event frees all three waiters, the auto-reset one a single waiter, and in
        // both cases no signal is left for the wait below.
        EXPECT_EQ(woken.load(), manual ? 3 : 1);
        EXPECT_EQ(WaitForSingleObject(ev, 0), WAIT_TIMEOUT);
        CloseHandle(ev);
    }
}

TEST(Semaphores, CountsAreTakenAndGivenBackUpToTheMaximum)
{
    HANDLE s = CreateSemaphoreW(nullptr, 1, 2, nullptr);
    EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_TIMEOUT);
    LONG previous = -1;
    // The wait above took the count from 1 to 0; adding 2 reaches the maximum and previous reports
    // the 0.
    EXPECT_TRUE(ReleaseSemaphore(s, 2, &previous));
    EXPECT_EQ(previous, 0);
    // 2 + 1 would pass the maximum, so the release is refused whole and the count stays at 2, as
    // the two waits below show.
    EXPECT_FALSE(ReleaseSemaphore(s, 1, nullptr));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_TOO_MANY_POSTS);
    EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_OBJECT_0);
    CloseHandle(s);
}

TEST(Waits, BadHandlesAndCountsFail)
{
    EXPECT_EQ(WaitForSingleObject((HANDLE)(uintptr_t)0x7777770, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
    EXPECT_EQ(WaitForSingleObject(nullptr, 0), WAIT_FAILED);
    HANDLE ev = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    HANDLE many[MAXIMUM_WAIT_OBJECTS + 1];
    for (auto& h : many)
        h = ev;
    EXPECT_EQ(WaitForMultipleObjects(MAXIMUM_WAIT_OBJECTS + 1, many, FALSE, 0), WAIT_FAILED);
    EXPECT_EQ(WaitForMultipleObjects(0, many, FALSE, 0), WAIT_FAILED);
    // The same handle may be repeated in a wait for any; the lowest signalled index, 0, is
    // reported.
    EXPECT_EQ(WaitForMultipleObjects(MAXIMUM_WAIT_OBJECTS, many, FALSE, 0), WAIT_OBJECT_0);
    // Waiting for all of one object twice could never be satisfied by an auto-reset event: refused.
    EXPECT_EQ(WaitForMultipleObjects(2, many, TRUE, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
    // A file mapping is a handle but not something to wait on.
    HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 16, nullptr);
    EXPECT_EQ(WaitForSingleObject(mapping, 0), WAIT_FAILED);
    // Still a valid handle, but of the wrong kind for an event call.
    EXPECT_FALSE(SetEvent(mapping));
    CloseHandle(mapping);
    CloseHandle(ev);
}

TEST(Waits, ThreadAndEventTogetherReportWhichEnded)
{
    HANDLE stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE worker = CreateThread(nullptr, 0, ReturnParam, (LPVOID)3, 0, nullptr);
    HANDLE both[2] = {stop, worker};
    // An ended thread stays signalled, so it does not matter whether the worker finishes before or
    // during this wait. The stop event is not set, so only index 1 can come back.
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, INFINITE), WAIT_OBJECT_0 + 1);
    CloseHandle(worker);
    CloseHandle(stop);
}

// Two threads hand a turn back and forth, with waits that block and waits that find the event already
// set, INFINITE and timed; a wake lost between the check and the sleep hangs this test.
TEST(Waits, EventHandOffsBackAndForthLoseNoWake)
{
    struct Case
    {
        DWORD dwTimeout;
    } cases[] = {{INFINITE}, {60000}};
    for (const Case& c : cases) {
        HANDLE ping = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        HANDLE pong = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        constexpr int kTurns = 20000;
        std::thread peer([&] {
            for (int i = 0; i < kTurns; ++i) {
                ASSERT_EQ(WaitForSingleObject(ping, c.dwTimeout), WAIT_OBJECT_0);
                SetEvent(pong);
            }
        });
        for (int i = 0; i < kTurns; ++i) {
            // The last pong came only after the peer had taken the previous ping, so a set never
            // lands on an event that is still signalled and no turn is merged with another.
            SetEvent(ping);
            ASSERT_EQ(WaitForSingleObject(pong, c.dwTimeout), WAIT_OBJECT_0) << i;
        }
        peer.join();
        EXPECT_EQ(WaitForSingleObject(ping, 0), (DWORD)WAIT_TIMEOUT); // each set was taken once
        CloseHandle(ping);
        CloseHandle(pong);
    }
}

// Each round two threads set one event each while one wait takes whichever comes first: the other set
// may be waking that wait as it leaves, and the next wait reuses its stack. A wake that arrived after
// its waiter left would write into that stack (the sanitizers see it); a lost one hangs the test.
TEST(Waits, AWaiterLeavesOnlyOnceEveryWakeGivenToItArrived)
{
    HANDLE events[2] = {CreateEventW(nullptr, FALSE, FALSE, nullptr),
                        CreateEventW(nullptr, FALSE, FALSE, nullptr)};
    // One gate per setter starts it for a round; the gates let both sets race while keeping a
    // setter from running ahead into the next round.
    HANDLE go[2] = {CreateEventW(nullptr, FALSE, FALSE, nullptr),
                    CreateEventW(nullptr, FALSE, FALSE, nullptr)};
    constexpr int kRounds = 10000;
    std::vector<std::thread> setters;
    for (int t = 0; t < 2; ++t)
        setters.emplace_back([&, t] {
            for (int i = 0; i < kRounds; ++i) {
                ASSERT_EQ(WaitForSingleObject(go[t], INFINITE), WAIT_OBJECT_0);
                SetEvent(events[t]);
            }
        });
    for (int i = 0; i < kRounds; ++i) {
        SetEvent(go[0]);
        SetEvent(go[1]);
        // Leaves the index of the event that was taken. Even if both are set the wait takes just
        // one.
        DWORD first = WaitForMultipleObjects(2, events, FALSE, INFINITE) - WAIT_OBJECT_0;
        ASSERT_LT(first, 2u) << i;
        // Taking the other event too clears both for the next round; otherwise a left-over signal
        // would merge with the next set and a later wait would hang.
        ASSERT_EQ(WaitForSingleObject(events[1 - first], INFINITE), WAIT_OBJECT_0) << i;
    }
    for (std::thread& setter : setters)
        setter.join();
    for (HANDLE h : {events[0], events[1], go[0], go[1]})
        CloseHandle(h);
}

// A wait spins only where the object's recent waits were short, never longer than the cap, and a
// single long wait among short ones pauses spinning for a wait or two.
TEST(Waits, SpinningFollowsHowLongRecentWaitsTook)
{
    using jxplat::kSpinCapNs;
    // Nanoseconds: 5 microseconds against a whole second. The largest value is what a timed-out
    // wait is noted as.
    constexpr uint64_t kShort = 5000, kLong = 1000000000, kTimedOut = UINT64_MAX;
    struct Case
    {
        const char* pszWhat;
        // The starting estimate: 4 times the cap begins without spinning, 0 begins with it, as the
        // two cases without notes show.
        uint32_t nStartNs;
        std::vector<uint64_t> notes;
        bool bSpins;
    } cases[] = {
        {"an object not waited on yet", 4 * kSpinCapNs, {}, false},
        {"a mutex, short by nature", 0, {}, true},
        {"short waits", 4 * kSpinCapNs, std::vector<uint64_t>(8, kShort), true},
        {"waits longer than the cap", 0, std::vector<uint64_t>(8, 3 * kSpinCapNs), false},
        {"waits that timed out", 0, std::vector<uint64_t>(8, kTimedOut), false},
        {"short waits, one long, two short",
         4 * kSpinCapNs,
         {kShort, kShort, kShort, kShort, kShort, kShort, kShort, kShort, kLong, kShort, kShort},
         true},
    };
    for (const Case& c : cases) {
        jxplat::CSpinHistory history(c.nStartNs);
        for (uint64_t ns : c.notes)
            history.Note(ns);
        // A budget of 0 means no spinning; any other must stay within the cap, which is checked
        // for every case.
        EXPECT_EQ(history.BudgetNs() > 0, c.bSpins) << c.pszWhat;
        EXPECT_LE(history.BudgetNs(), kSpinCapNs) << c.pszWhat;
    }
}

// Waits that spin on a mutex as its holders hand it on quickly, and waits that stop spinning because
// the owner sleeps while it holds the mutex (in a wait of its own).
TEST(Mutexes, ContendedOwnershipExcludesAndWakesEveryWaiter)
{
    struct Case
    {
        const char* pszWhat;
        int nRounds;
        DWORD dwOwnerSleepMs;
    } cases[] = {{"held for moments", 5000, 0}, {"owner sleeps holding it", 50, 1}};
    // Not set by anyone, so waiting on it with a time-out is a sleep made through the wait code
    // itself. Both cases share it, so it is closed only after the loop.
    HANDLE never = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    for (const Case& c : cases) {
        HANDLE mutex = CreateMutexW(nullptr, FALSE, nullptr);
        // A plain int, so two threads inside at once could lose an increment and miss the expected
        // 4 * 5000 = 20000 or 4 * 50 = 200.
        int nCount = 0; // guarded by mutex
        constexpr int kThreads = 4;
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&] {
                for (int i = 0; i < c.nRounds; ++i) {
                    ASSERT_EQ(WaitForSingleObject(mutex, INFINITE), WAIT_OBJECT_0);
                    ++nCount;
                    // The owner blocks here for about 1 ms with the mutex still held, so waiters
                    // must stop spinning and be woken by the release.
                    if (c.dwOwnerSleepMs)
                        WaitForSingleObject(never, c.dwOwnerSleepMs);
                    ReleaseMutex(mutex);
                }
            });
        for (std::thread& thread : threads)
            thread.join();
        EXPECT_EQ(nCount, kThreads * c.nRounds) << c.pszWhat;
        CloseHandle(mutex);
    }
    CloseHandle(never);
}

} // namespace
