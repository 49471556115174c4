// The kernel's hot paths: an event round trip between two threads against a plain condition variable
// round trip in the same run, uncontended critical sections and polls, and wide formatting.
#include <benchmark/benchmark.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "windows.h"

namespace {

void BM_EventRoundTrip(benchmark::State& state)
{
    // Both events reset themselves when a wait succeeds, so each SetEvent releases one wait and
    // the threads alternate.
    HANDLE ping = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    HANDLE pong = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    std::atomic<bool> stop{false};
    std::thread echo([&] {
        while (WaitForSingleObject(ping, INFINITE) == WAIT_OBJECT_0 && !stop.load())
            SetEvent(pong);
    });
    for (auto _ : state) {
        SetEvent(ping);
        WaitForSingleObject(pong, INFINITE);
    }
    // Set before the last ping, so that echo wakes, sees it and leaves instead of answering and
    // waiting again. The handles are closed only after the join.
    stop = true;
    SetEvent(ping);
    echo.join();
    CloseHandle(ping);
    CloseHandle(pong);
}
// Wall time counts, because this thread sleeps for part of each round trip.
BENCHMARK(BM_EventRoundTrip)->UseRealTime();

void BM_CondVarRoundTrip(benchmark::State& state)
{
    std::mutex m;
    std::condition_variable cv;
    int turn = 0; // 1: echo's turn, 2: ours
    bool stop = false;
    std::thread echo([&] {
        std::unique_lock<std::mutex> lock(m);
        for (;;) {
            // The predicate guards against spurious wakeups; waiting releases the mutex so the
            // other side can take its turn.
            cv.wait(lock, [&] { return turn == 1 || stop; });
            if (stop)
                return;
            turn = 2;
            cv.notify_all();
        }
    });
    for (auto _ : state) {
        std::unique_lock<std::mutex> lock(m);
        turn = 1;
        cv.notify_all();
        cv.wait(lock, [&] { return turn == 2; });
    }
    {
        // Changing stop under the mutex keeps echo from missing it between testing the predicate
        // and going to sleep.
        std::lock_guard<std::mutex> lock(m);
        stop = true;
    }
    cv.notify_all();
    echo.join();
}
BENCHMARK(BM_CondVarRoundTrip)->UseRealTime();

void BM_CriticalSectionUncontended(benchmark::State& state)
{
    // Only this thread takes the section, so Enter never has to wait.
    CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    for (auto _ : state) {
        EnterCriticalSection(&cs);
        LeaveCriticalSection(&cs);
    }
    DeleteCriticalSection(&cs);
}
BENCHMARK(BM_CriticalSectionUncontended);

void BM_PollEvent(benchmark::State& state)
{
    // Never signalled, so each zero-timeout wait returns at once with WAIT_TIMEOUT.
    HANDLE ev = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    for (auto _ : state)
        benchmark::DoNotOptimize(WaitForSingleObject(ev, 0));
    CloseHandle(ev);
}
BENCHMARK(BM_PollEvent);

void BM_Swprintf(benchmark::State& state)
{
    // The result, OnLButtonDown(120, 640) 0xFFF10001, takes 34 characters plus the terminator.
    char16_t buffer[128];
    for (auto _ : state)
        benchmark::DoNotOptimize(
            swprintf(buffer, u"%s(%d, %d) 0x%08X", u"OnLButtonDown", 120, 640, 0xFFF10001u));
}
BENCHMARK(BM_Swprintf);

} // namespace

BENCHMARK_MAIN();
