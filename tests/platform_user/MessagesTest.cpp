// Queues across threads: sending served in nested loops and in the target's own send, time-outs on the
// manual clock, notifications that never block, timers, priorities, quit per thread, filtering by range,
// destruction with queued messages and the idle test.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <time.h>

#include "UserTestSupport.h"
#include "jxplat/clock.h"
#include "jxplat/input.h"
#include "windows.h"

using namespace jxtest;

namespace {

constexpr UINT WM_TEST_ASK = WM_USER + 1;
constexpr UINT WM_TEST_NEST = WM_USER + 2;
constexpr UINT WM_TEST_STOP = WM_USER + 3;

// A thread with its own window and message loop, for the other side of cross-thread tests.
class CWindowThread
{
public:
    explicit CWindowThread(std::function<void(HWND)> setup = nullptr)
    {
        m_thread = std::thread([this, setup] {
            m_hWnd = CreateRecordingWindow(WS_POPUP, 0, 0, 10, 10);
            m_dwThreadId = GetCurrentThreadId();
            if (setup)
                setup(m_hWnd);
            m_bReady = true;
            MSG msg;
            while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
            m_nQuitCode = int(msg.wParam);
            DestroyWindow(m_hWnd);
        });
        while (!m_bReady)
            std::this_thread::yield();
    }
    ~CWindowThread()
    {
        PostThreadMessageW(m_dwThreadId, WM_QUIT, 0, 0);
        m_thread.join();
    }
    HWND Window() const { return m_hWnd; }
    DWORD ThreadId() const { return m_dwThreadId; }
    // The guard (a minute of real time) only catches a thread that is stuck.
    bool WaitIdle()
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (!jxplat::IsThreadIdle(m_dwThreadId)) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        return true;
    }

    std::atomic<int> m_nQuitCode{-1};

private:
    std::thread m_thread;
    HWND m_hWnd = nullptr;
    std::atomic<DWORD> m_dwThreadId{0};
    std::atomic<bool> m_bReady{false};
};

class UserMessages : public ::testing::Test
{
protected:
    void TearDown() override { jxplat::TickSetReal(); }
};

TEST_F(UserMessages, PostedMessagesArriveInOrderWithTheirTime)
{
    jxplat::TickSetManual(5000);
    HWND hWnd = CreateRecordingWindow(WS_POPUP, 0, 0, 10, 10);
    ASSERT_NE(hWnd, nullptr);
    for (UINT i = 0; i < 3; ++i)
        ASSERT_TRUE(PostMessageW(hWnd, WM_USER + 10 + i, i, 0));
    MSG msg;
    for (UINT i = 0; i < 3; ++i) {
        ASSERT_TRUE(PeekMessageW(&msg, hWnd, WM_USER, WM_USER + 100, PM_REMOVE));
        EXPECT_EQ(msg.message, WM_USER + 10 + i);
        EXPECT_EQ(msg.time, 5000u);
    }
    EXPECT_FALSE(PeekMessageW(&msg, hWnd, WM_USER, WM_USER + 100, PM_REMOVE));
    DestroyWindow(hWnd);
}

// The fade of a scroll bar asks whether a pointer message waits, without taking it.
TEST_F(UserMessages, PeekMessageByRangeTakesOnlyMessagesInsideIt)
{
    HWND hWnd = CreateRecordingWindow(WS_POPUP, 0, 0, 10, 10);
    PostMessageW(hWnd, WM_USER + 1, 0, 0);
    PostMessageW(hWnd, WM_LBUTTONDOWN, 0, 0);
    PostMessageW(hWnd, WM_USER + 5, 0, 0);
    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_NOREMOVE));
    EXPECT_EQ(msg.message, UINT(WM_LBUTTONDOWN));
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_USER + 5, WM_USER + 5, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER + 5);
    std::vector<UINT> rest;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        rest.push_back(msg.message);
    EXPECT_EQ(rest, (std::vector<UINT>{WM_USER + 1, WM_LBUTTONDOWN}));
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_NOREMOVE));
    DestroyWindow(hWnd);
}

// A loop that waits for one window's messages sleeps while another window's message waits.
TEST_F(UserMessages, AFilteredGetMessageSleepsUntilAMatchingMessageArrives)
{
    std::atomic<HWND> a{nullptr};
    std::atomic<double> cpuMs{-1};
    std::atomic<UINT> got{0};
    std::thread waiter([&] {
        HWND b = CreateRecordingWindow(WS_POPUP, 0, 0, 10, 10);
        PostMessageW(b, WM_USER + 1, 0, 0);
        SetTimer(b, 1, 10, nullptr);
        HWND mine = CreateRecordingWindow(WS_POPUP, 0, 0, 10, 10);
        timespec t0, t1;
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t0);
        a = mine;
        MSG msg;
        GetMessageW(&msg, mine, 0, 0);
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t1);
        got = msg.message;
        cpuMs = (t1.tv_sec - t0.tv_sec) * 1e3 + (t1.tv_nsec - t0.tv_nsec) / 1e6;
        DestroyWindow(mine);
        DestroyWindow(b);
    });
    while (!a)
        std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    PostMessageW(a, WM_USER + 2, 0, 0);
    waiter.join();
    EXPECT_EQ(got.load(), WM_USER + 2);
    EXPECT_LT(cpuMs.load(), 75.0) << "it slept rather than spun";
}

TEST_F(UserMessages, ThreadMessagesAndWindowFilter)
{
    HWND a = CreateRecordingWindow(WS_POPUP, 0, 0, 10, 10);
    HWND b = CreateRecordingWindow(WS_POPUP, 0, 0, 10, 10);
    PostMessageW(a, WM_USER + 1, 0, 0);
    PostThreadMessageW(GetCurrentThreadId(), WM_USER + 2, 0, 0);
    PostMessageW(b, WM_USER + 3, 0, 0);
    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, b, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER + 3);
    ASSERT_TRUE(PeekMessageW(&msg, reinterpret_cast<HWND>(-1), 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER + 2);
    EXPECT_EQ(msg.hwnd, nullptr);
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER + 1);
    EXPECT_FALSE(PostThreadMessageW(0x7FFFFFF0, WM_USER, 0, 0)) << "no such thread";
    DestroyWindow(a);
    DestroyWindow(b);
}

// The target serves the sent message inside a nested loop of a handler, on its own thread.
TEST_F(UserMessages, CrossThreadSendIsServedInsideANestedGetMessageLoop)
{
    HWND hWnd = CreateRecordingWindow(WS_POPUP, 0, 0, 10, 10);
    DWORD self = GetCurrentThreadId();
    std::atomic<int> nDepth{0};
    std::atomic<int> nDepthWhenServed{-1};
    std::atomic<DWORD> dwServingThread{0};
    SetHandler(hWnd, [&](HWND h, UINT msg, WPARAM wParam, LPARAM, bool* handled) -> LRESULT {
        if (msg == WM_TEST_NEST) {
            *handled = true;
            ++nDepth;
            MSG m;
            while (GetMessageW(&m, nullptr, 0, 0) > 0 && m.message != WM_TEST_STOP)
                DispatchMessageW(&m);
            --nDepth;
            return 0;
        }
        if (msg == WM_TEST_ASK) {
            *handled = true;
            nDepthWhenServed = nDepth.load();
            dwServingThread = GetCurrentThreadId();
            PostMessageW(h, WM_TEST_STOP, 0, 0);
            return LRESULT(wParam * 2);
        }
        return 0;
    });
    std::atomic<LRESULT> answer{0};
    PostMessageW(hWnd, WM_TEST_NEST, 0, 0);
    std::thread sender([&] {
        while (nDepth.load() == 0)
            std::this_thread::yield();
        answer = SendMessageW(hWnd, WM_TEST_ASK, 21, 0);
    });
    MSG m;
    ASSERT_TRUE(PeekMessageW(&m, hWnd, WM_TEST_NEST, WM_TEST_NEST, PM_REMOVE));
    DispatchMessageW(&m);
    sender.join();
    EXPECT_EQ(answer.load(), 42);
    EXPECT_EQ(nDepthWhenServed.load(), 1);
    EXPECT_EQ(dwServingThread.load(), self);
    DestroyWindow(hWnd);
}

// A sends to B; B's handler sends back to A; A serves it while it waits for its own answer.
TEST_F(UserMessages, CrossThreadSendIsServedWhileTheTargetItselfSends)
{
    HWND mine = CreateRecordingWindow(WS_POPUP, 0, 0, 10, 10);
    SetHandler(mine, [](HWND, UINT msg, WPARAM wParam, LPARAM, bool* handled) -> LRESULT {
        if (msg != WM_TEST_ASK)
            return 0;
        *handled = true;
        return LRESULT(wParam + 1);
    });
    CWindowThread other([mine](HWND theirs) {
        SetHandler(theirs, [mine](HWND, UINT msg, WPARAM wParam, LPARAM, bool* handled) -> LRESULT {
            if (msg != WM_TEST_ASK)
                return 0;
            *handled = true;
            return SendMessageW(mine, WM_TEST_ASK, wParam * 10, 0) * 100;
        });
    });
    EXPECT_EQ(SendMessageW(other.Window(), WM_TEST_ASK, 4, 0), 4100);
    DestroyWindow(mine);
}

// A target that waits on something else never sees the message: the sender gives up at the time-out
// on the manual clock, and the message is withdrawn, not delivered late.
TEST_F(UserMessages, SendMessageTimeoutExpiresOnTheManualClockAndIsWithdrawn)
{
    jxplat::TickSetManual(1000);
    std::mutex lock;
    std::condition_variable cv;
    bool release = false;
    std::atomic<bool> blocked{false};
    std::atomic<int> nDelivered{0};
    CWindowThread target([&](HWND hWnd) {
        SetHandler(hWnd, [&](HWND, UINT msg, WPARAM, LPARAM, bool* handled) -> LRESULT {
            if (msg == WM_TEST_ASK)
                ++nDelivered;
            if (msg == WM_TEST_NEST) {
                blocked = true;
                std::unique_lock<std::mutex> guard(lock);
                cv.wait(guard, [&] { return release; });
            }
            return 0;
        });
    });
    PostMessageW(target.Window(), WM_TEST_NEST, 0, 0); // the target now blocks outside any message wait
    while (!blocked)
        std::this_thread::yield();
    std::atomic<int> result{-1};
    std::atomic<DWORD> error{0};
    std::thread sender([&] {
        DWORD_PTR value = 7;
        result = int(SendMessageTimeoutW(target.Window(), WM_TEST_ASK, 0, 0, SMTO_NORMAL, 30000, &value));
        error = GetLastError();
    });
    // Only once the sender waits is its deadline set (the target waits on no clock).
    while (jxplat::TickTimedWaiters() == 0)
        std::this_thread::yield();
    jxplat::TickAdvance(29999);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(result.load(), -1) << "still waiting one tick before the time-out";
    jxplat::TickAdvance(1);
    for (int i = 0; i < 6000 && result.load() == -1; ++i) // a minute: only a stuck wait fails
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (result.load() == -1) {
        ADD_FAILURE() << "the time-out did not end the wait";
        while (result.load() == -1) { // let the sender go, whenever its deadline lies
            jxplat::TickAdvance(30000);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    sender.join();
    EXPECT_EQ(result.load(), 0);
    EXPECT_EQ(error.load(), DWORD(ERROR_TIMEOUT));
    {
        std::lock_guard<std::mutex> guard(lock);
        release = true;
    }
    cv.notify_all();
    ASSERT_TRUE(target.WaitIdle());
    EXPECT_EQ(nDelivered.load(), 0);
}

TEST_F(UserMessages, SendMessageTimeoutAnswersWhenTheTargetServesInTime)
{
    CWindowThread target([](HWND hWnd) {
        SetHandler(hWnd, [](HWND, UINT msg, WPARAM, LPARAM, bool* handled) -> LRESULT {
            *handled = msg == WM_TEST_ASK;
            return 77;
        });
    });
    DWORD_PTR value = 0;
    EXPECT_TRUE(SendMessageTimeoutW(target.Window(), WM_TEST_ASK, 0, 0, SMTO_NORMAL, 5000, &value));
    EXPECT_EQ(value, 77u);
    EXPECT_FALSE(SendMessageTimeoutW(reinterpret_cast<HWND>(0x7FFFFF00), WM_TEST_ASK, 0, 0, 0, 10, &value));
}

// Enabling, activation and focus of another thread's window return at once, even while that thread
// is blocked; it receives the notifications when it reads its queue again.
TEST_F(UserMessages, ImplicitNotificationsToABlockedThreadNeverBlock)
{
    std::mutex lock;
    std::condition_variable cv;
    bool release = false;
    std::atomic<bool> blocked{false};
    CWindowThread other([&](HWND hWnd) {
        ShowWindow(hWnd, SW_SHOW);
        SetHandler(hWnd, [&](HWND, UINT msg, WPARAM, LPARAM, bool*) -> LRESULT {
            if (msg == WM_TEST_NEST) {
                blocked = true;
                std::unique_lock<std::mutex> guard(lock);
                cv.wait(guard, [&] { return release; });
            }
            return 0;
        });
    });
    ASSERT_TRUE(other.WaitIdle());
    ClearReceived(other.Window());
    PostMessageW(other.Window(), WM_TEST_NEST, 0, 0);
    while (!blocked)
        std::this_thread::yield();
    HWND mine = CreateRecordingWindow(WS_POPUP, 0, 0, 10, 10);
    SetFocus(nullptr);
    SetFocus(other.Window());
    EnableWindow(other.Window(), FALSE);
    EnableWindow(other.Window(), TRUE);
    ShowWindow(mine, SW_SHOW); // activates mine, deactivating theirs
    SetFocus(mine);
    EXPECT_EQ(GetFocus(), mine);
    {
        std::lock_guard<std::mutex> guard(lock);
        release = true;
    }
    cv.notify_all();
    ASSERT_TRUE(other.WaitIdle());
    std::vector<UINT> seen = ReceivedIds(other.Window(), {WM_ENABLE, WM_ACTIVATE, WM_SETFOCUS, WM_KILLFOCUS});
    EXPECT_EQ(seen, (std::vector<UINT>{WM_KILLFOCUS, WM_SETFOCUS, WM_KILLFOCUS, WM_ENABLE, WM_ENABLE,
                                       WM_ACTIVATE}));
    DestroyWindow(mine);
}

TEST_F(UserMessages, TimersFireOnTheManualClockInTheOrderTheyAreDue)
{
    jxplat::TickSetManual(0);
    HWND hWnd = CreateRecordingWindow(WS_POPUP, 0, 0, 10, 10);
    SetTimer(hWnd, 3, 300, nullptr);
    SetTimer(hWnd, 1, 100, nullptr);
    SetTimer(hWnd, 2, 200, nullptr);
    auto firing = [&] {
        std::vector<WPARAM> ids;
        MSG msg;
        while (PeekMessageW(&msg, hWnd, WM_TIMER, WM_TIMER, PM_REMOVE))
            ids.push_back(msg.wParam);
        return ids;
    };
    EXPECT_TRUE(firing().empty());
    jxplat::TickAdvance(99);
    EXPECT_TRUE(firing().empty());
    jxplat::TickAdvance(251);
    EXPECT_EQ(firing(), (std::vector<WPARAM>{1, 2, 3})) << "each fires once, however late";
    jxplat::TickAdvance(100);
    EXPECT_EQ(firing(), (std::vector<WPARAM>{1}));
    EXPECT_TRUE(KillTimer(hWnd, 1));
    EXPECT_FALSE(KillTimer(hWnd, 1));
    jxplat::TickAdvance(300);
    EXPECT_EQ(firing(), (std::vector<WPARAM>{2, 3}));
    DestroyWindow(hWnd);
}

std::atomic<int> g_nTimerProcCalls{0};
void CALLBACK CountingTimerProc(HWND, UINT msg, UINT_PTR, DWORD)
{
    if (msg == WM_TIMER)
        ++g_nTimerProcCalls;
}

TEST_F(UserMessages, ThreadTimerWithProcedureAndAGetMessageThatWakesForIt)
{
    jxplat::TickSetManual(0);
    UINT_PTR id = SetTimer(nullptr, 0, 500, CountingTimerProc);
    ASSERT_NE(id, 0u);
    std::thread advancer([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        jxplat::TickAdvance(500);
    });
    MSG msg;
    ASSERT_TRUE(GetMessageW(&msg, nullptr, 0, 0));
    advancer.join();
    EXPECT_EQ(msg.message, UINT(WM_TIMER));
    EXPECT_EQ(msg.hwnd, nullptr);
    EXPECT_EQ(msg.time, 500u);
    g_nTimerProcCalls = 0;
    DispatchMessageW(&msg);
    EXPECT_EQ(g_nTimerProcCalls.load(), 1);
    MSG forged = msg;
    forged.wParam = id + 1000;
    DispatchMessageW(&forged);
    EXPECT_EQ(g_nTimerProcCalls.load(), 1) << "a procedure no live timer names is not called";
    KillTimer(nullptr, id);
}

TEST_F(UserMessages, PostedBeforeInputBeforePaintBeforeTimer)
{
    jxplat::TickSetManual(0);
    HWND hWnd = CreateRecordingWindow(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    PumpPending();
    SetTimer(hWnd, 9, 10, nullptr);
    jxplat::TickAdvance(20);
    InvalidateRect(hWnd, nullptr, FALSE);
    jxplat::InjectPointer(jxplat::PointerAction::Move, 5, 5);
    PostMessageW(hWnd, WM_USER, 0, 0);
    std::vector<UINT> order;
    MSG msg;
    while (order.size() < 4 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        order.push_back(msg.message);
        DispatchMessageW(&msg); // WM_PAINT is validated by the default procedure
    }
    EXPECT_EQ(order, (std::vector<UINT>{WM_USER, WM_MOUSEMOVE, WM_PAINT, WM_TIMER}));
    DestroyWindow(hWnd);
}

// The quit comes after what was posted before it and ends the loop before anything posted later.
TEST_F(UserMessages, PostQuitMessageEndsOnlyTheCallingThreadsLoopAfterItsPostedMessages)
{
    HWND hWnd = CreateRecordingWindow(WS_POPUP, 0, 0, 10, 10);
    std::atomic<int> nPostedFirst{0};
    int code = -1;
    bool laterStays = false;
    std::thread other([&] {
        PostThreadMessageW(GetCurrentThreadId(), WM_USER + 7, 0, 0);
        PostQuitMessage(3);
        PostThreadMessageW(GetCurrentThreadId(), WM_USER + 7, 0, 0);
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0)
            ++nPostedFirst;
        code = int(msg.wParam);
        laterStays = PeekMessageW(&msg, nullptr, WM_USER + 7, WM_USER + 7, PM_REMOVE) != FALSE;
    });
    other.join();
    EXPECT_EQ(code, 3);
    EXPECT_TRUE(laterStays) << "what was posted after the quit waits for a later loop";
    EXPECT_EQ(nPostedFirst.load(), 1) << "the quit comes after what was posted before it";
    MSG msg;
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE)) << "this thread has no quit";
    DestroyWindow(hWnd);
}

TEST_F(UserMessages, PostThreadMessageRightAfterStartIsNotLost)
{
    for (int i = 0; i < 20; ++i) {
        std::atomic<DWORD> id{0};
        std::atomic<UINT> got{0};
        std::thread t([&] {
            id = GetCurrentThreadId();
            MSG msg;
            if (GetMessageW(&msg, nullptr, 0, 0) > 0)
                got = msg.message;
        });
        while (!id)
            std::this_thread::yield();
        ASSERT_TRUE(PostThreadMessageW(id, WM_USER + 9, 0, 0));
        t.join();
        EXPECT_EQ(got.load(), WM_USER + 9);
    }
}

// A thread that posts wakes the waiting thread once it has let the window state go; one call may wake
// more threads than it sets aside for then (a broadcast), and none of them is missed.
TEST_F(UserMessages, ABroadcastWakesEveryWindowThreadWaitingInGetMessage)
{
    constexpr int THREADS = 7;
    const UINT msg = RegisterWindowMessageW(u"JxTestWakeEveryThread");
    std::mutex lock;
    std::condition_variable heard;
    int nHeard = 0;
    std::vector<std::unique_ptr<CWindowThread>> threads;
    for (int i = 0; i < THREADS; ++i)
        threads.push_back(std::make_unique<CWindowThread>([&](HWND hWnd) {
            SetHandler(hWnd, [&](HWND, UINT m, WPARAM, LPARAM, bool* handled) -> LRESULT {
                if (m != msg)
                    return 0;
                *handled = true;
                {
                    std::lock_guard<std::mutex> guard(lock);
                    ++nHeard;
                }
                heard.notify_all();
                return 0;
            });
        }));
    for (auto& pThread : threads)
        ASSERT_TRUE(pThread->WaitIdle());
    ASSERT_TRUE(PostMessageW(HWND_BROADCAST, msg, 0, 0));
    std::unique_lock<std::mutex> guard(lock);
    EXPECT_TRUE(heard.wait_for(guard, std::chrono::seconds(10), [&] { return nHeard == THREADS; }))
        << nHeard << " of " << THREADS << " threads woke";
}

TEST_F(UserMessages, DestroyingAWindowDropsItsQueuedMessagesAndTimers)
{
    jxplat::TickSetManual(0);
    HWND parent = CreateRecordingWindow(WS_POPUP, 0, 0, 50, 50);
    HWND child = CreateRecordingWindow(WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, parent);
    PostMessageW(parent, WM_USER, 0, 0);
    PostMessageW(child, WM_USER, 0, 0);
    SetTimer(child, 1, 10, nullptr);
    HWND other = CreateRecordingWindow(WS_POPUP, 0, 0, 10, 10);
    PostMessageW(other, WM_USER + 1, 0, 0);
    MSG stale;
    ASSERT_TRUE(PeekMessageW(&stale, parent, WM_USER, WM_USER, PM_NOREMOVE));
    ClearReceived(parent);
    ClearReceived(child);
    ASSERT_TRUE(DestroyWindow(parent));
    EXPECT_FALSE(IsWindow(parent));
    EXPECT_FALSE(IsWindow(child));
    jxplat::TickAdvance(100);
    std::vector<MSG> left;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        left.push_back(msg);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].hwnd, other);
    EXPECT_EQ(DispatchMessageW(&stale), 0);
    EXPECT_EQ(SendMessageW(parent, WM_USER, 0, 0), 0);
    EXPECT_FALSE(PostMessageW(parent, WM_USER, 0, 0));
    EXPECT_EQ(ReceivedIds(parent, {WM_DESTROY, WM_NCDESTROY, WM_USER}),
              (std::vector<UINT>{WM_DESTROY, WM_NCDESTROY}));
    EXPECT_EQ(ReceivedIds(child, {WM_DESTROY, WM_NCDESTROY, WM_USER}),
              (std::vector<UINT>{WM_DESTROY, WM_NCDESTROY}));
    DestroyWindow(other);
}

TEST_F(UserMessages, AWindowIsDestroyedWithItsThreadAndWaitingSendersAreAnswered)
{
    std::atomic<HWND> hWnd{nullptr};
    std::atomic<bool> stop{false};
    std::thread t([&] {
        hWnd = CreateRecordingWindow(WS_POPUP, 0, 0, 10, 10);
        while (!stop)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    while (!IsWindow(hWnd))
        std::this_thread::yield();
    std::thread sender([&] { EXPECT_EQ(SendMessageW(hWnd, WM_USER, 0, 0), 0); });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    stop = true;
    t.join();
    sender.join();
    EXPECT_FALSE(IsWindow(hWnd));
}

TEST_F(UserMessages, IsThreadIdleOnlyWhileWaitingWithNothingToDo)
{
    jxplat::TickSetManual(0);
    CWindowThread other;
    ASSERT_TRUE(other.WaitIdle());
    SetTimer(other.Window(), 1, 100, nullptr);
    EXPECT_TRUE(jxplat::IsThreadIdle(other.ThreadId())) << "the timer is not due yet";
    jxplat::TickAdvance(100);
    ASSERT_TRUE(other.WaitIdle());
    EXPECT_EQ(ReceivedIds(other.Window(), {WM_TIMER}).size(), 1u);
    KillTimer(other.Window(), 1);
    EXPECT_FALSE(jxplat::IsThreadIdle(GetCurrentThreadId())) << "this thread is not waiting";
}

TEST_F(UserMessages, ReplyMessageFreesTheSenderEarly)
{
    std::atomic<bool> returned{false};
    std::atomic<bool> finished{false};
    CWindowThread target([&](HWND hWnd) {
        SetHandler(hWnd, [&](HWND, UINT msg, WPARAM, LPARAM, bool* handled) -> LRESULT {
            if (msg != WM_TEST_ASK)
                return 0;
            *handled = true;
            EXPECT_TRUE(InSendMessage());
            ReplyMessage(5);
            while (!finished)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            returned = true;
            return 6;
        });
    });
    EXPECT_EQ(SendMessageW(target.Window(), WM_TEST_ASK, 0, 0), 5);
    EXPECT_FALSE(returned.load()) << "answered before the handler returned";
    finished = true;
    EXPECT_FALSE(InSendMessage());
}

TEST_F(UserMessages, RegisteredMessagesShareOneNumberPerNameWithoutRegardToCase)
{
    UINT a = RegisterWindowMessageW(u"ShellNotifyMsg/ClickMKey");
    UINT b = RegisterWindowMessageW(u"shellnotifymsg/clickmkey");
    UINT c = RegisterWindowMessageW(u"WM_P3_Z2");
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_GE(a, 0xC000u);
    EXPECT_LE(c, 0xFFFFu);
    EXPECT_EQ(RegisterWindowMessageW(u""), 0u);
    EXPECT_EQ(RegisterWindowMessageW(nullptr), 0u);
}

TEST_F(UserMessages, TranslateMessageMakesCharactersOfPostedKeysButNotOfInjectedOnes)
{
    HWND hWnd = CreateRecordingWindow(WS_POPUP | WS_VISIBLE, 0, 0, 50, 50);
    SetFocus(hWnd);
    PumpPending();
    ClearReceived(hWnd);
    PostMessageW(hWnd, WM_KEYDOWN, 'A', 1);
    PumpPending();
    jxplat::InjectKey('B', true);
    jxplat::InjectChar(u'b');
    jxplat::InjectKey('B', false);
    PumpPending();
    std::vector<WPARAM> chars;
    for (const CRecordedMessage& m : Received(hWnd))
        if (m.uMsg == WM_CHAR)
            chars.push_back(m.wParam);
    EXPECT_EQ(chars, (std::vector<WPARAM>{u'a', u'b'}));
    EXPECT_FALSE(GetKeyState('B') & 0x8000);
    jxplat::InjectKey(VK_CONTROL, true);
    EXPECT_TRUE(GetKeyState(VK_CONTROL) & 0x1000) << "a held key reads with every high bit set";
    jxplat::InjectKey(VK_CONTROL, false);
    PumpPending();
    DestroyWindow(hWnd);
}

} // namespace
