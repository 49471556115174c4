// Message throughput: posting and dispatching on one thread, and a cross-thread SendMessage round trip
// measured beside a plain condition-variable round trip between two threads in the same run.
#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "windows.h"

namespace {

// WM_USER answers wParam + 1, so the result depends on the argument and a sender that feeds it
// back gets a running count.
LRESULT CALLBACK CountingProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_USER)
        return LRESULT(wParam + 1);
    return DefWindowProcW(hWnd, msg, wParam, lParam);
}

const WCHAR* BenchClass()
{
    // The lambda initialises a function-local static, so the class is registered once, even if the
    // first calls come from two threads; later calls just return the name.
    static const WCHAR* s_name = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = CountingProc;
        wc.lpszClassName = u"JxBenchWindow";
        RegisterClassW(&wc);
        return u"JxBenchWindow";
    }();
    return s_name;
}

void BM_PostedMessageDispatch(benchmark::State& state)
{
    HWND hWnd =
        CreateWindowExW(0, BenchClass(), nullptr, WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    const int batch = int(state.range(0));
    for (auto _ : state) {
        for (int i = 0; i < batch; ++i)
            PostMessageW(hWnd, WM_USER, WPARAM(i), 0);
        MSG msg;
        // Draining with PeekMessageW ends when the queue is empty, whereas GetMessageW would block
        // after the last posted message.
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    // Items are messages, not loop turns: 100 iterations with a batch of 64 count as 6400, so both
    // batch sizes compare per message.
    state.SetItemsProcessed(state.iterations() * batch);
    DestroyWindow(hWnd);
}
BENCHMARK(BM_PostedMessageDispatch)->Arg(1)->Arg(64);

void BM_CrossThreadSendMessage(benchmark::State& state)
{
    std::atomic<HWND> target{nullptr};
    std::atomic<DWORD> threadId{0};
    std::thread server([&] {
        // The id is stored before the window handle, because the other thread waits only for the
        // handle and then relies on both.
        threadId = GetCurrentThreadId();
        // A window belongs to the thread that creates it, so it has to be created here for the
        // sends to cross threads.
        target = CreateWindowExW(0, BenchClass(), nullptr, WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                 nullptr);
        MSG msg;
        // GetMessageW gives 0 for WM_QUIT and -1 on an error; the comparison ends the loop on
        // both.
        while (GetMessageW(&msg, nullptr, 0, 0) > 0)
            DispatchMessageW(&msg);
        // Only the owning thread may destroy a window, so this happens before the server thread
        // ends.
        DestroyWindow(target);
    });
    while (!target)
        std::this_thread::yield();
    WPARAM n = 0;
    // Each send carries the previous answer: n goes 0, 1, 2 and so on, which makes every call
    // depend on the one before.
    for (auto _ : state)
        benchmark::DoNotOptimize(n = WPARAM(SendMessageW(target, WM_USER, n, 0)));
    state.SetItemsProcessed(state.iterations());
    // The quit message goes to the thread's queue, not to the window. The join must follow before
    // target and threadId, captured by reference, go out of scope.
    PostThreadMessageW(threadId, WM_QUIT, 0, 0);
    server.join();
}
BENCHMARK(BM_CrossThreadSendMessage)->UseRealTime();

// The floor for any cross-thread hand-over: one request and one answer through a condition variable.
void BM_ConditionVariableRoundTrip(benchmark::State& state)
{
    std::mutex lock;
    std::condition_variable cv;
    uint64_t request = 0, answer = 0;
    bool stop = false;
    std::thread server([&] {
        std::unique_lock<std::mutex> guard(lock);
        uint64_t seen = 0;
        for (;;) {
            cv.wait(guard, [&] { return stop || request != seen; });
            if (stop)
                return;
            seen = request;
            answer = seen;
            cv.notify_all();
        }
    });
    for (auto _ : state) {
        std::unique_lock<std::mutex> guard(lock);
        uint64_t mine = ++request;
        cv.notify_all();
        cv.wait(guard, [&] { return answer == mine; });
    }
    {
        std::lock_guard<std::mutex> guard(lock);
        stop = true;
    }
    cv.notify_all();
    server.join();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ConditionVariableRoundTrip)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
