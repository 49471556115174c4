// The shell's home-key message: each answer of GetHomeKeyBehavior, against a fake shell on another thread.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "window/JxMessages.h"
#include "JxSettings.h"
#include "ProbeWnd.h"
#include "jxtest/harness.h"

namespace {

using jxtest::CHarness;

// What the fake shell received.
std::atomic<int> g_nReplies{0};
// Atomic, like its neighbours, because the shell's thread writes it while the test's thread reads
// it.
std::atomic<LPARAM> g_lLastReply{0};
std::atomic<bool> g_bLastWasSent{false};

LRESULT CALLBACK FakeShellProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == JX_WM_CLICKMKEY_REPLY) {
        // The reply's details are stored before the count goes up, so a test that has seen the
        // count can read them.
        g_lLastReply = lParam;
        // InSendMessage is true only while a message sent from another thread is being handled,
        // which tells a sent reply from a posted one.
        g_bLastWasSent = InSendMessage() != FALSE;
        ++g_nReplies;
        return 0;
    }
    return DefWindowProcW(hWnd, msg, wParam, lParam);
}

class CFakeShell
{
public:
    CFakeShell()
    {
        g_nReplies = 0;
        g_lLastReply = 0;
        std::promise<HWND> ready;
        auto future = ready.get_future();
        // The window is created on the thread that runs the loop, since messages go to the queue
        // of the thread that made the window.
        m_thread = std::thread([&] {
            WNDCLASSW wc = {};
            wc.lpfnWndProc = FakeShellProc;
            wc.lpszClassName = u"SpineFakeShell";
            RegisterClassW(&wc);
            HWND hWnd = CreateWindowExW(0, u"SpineFakeShell", nullptr, WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                        nullptr, nullptr);
            // Stored before set_value, so that it can be read once the constructor's wait is over.
            m_dwThreadId = GetCurrentThreadId();
            ready.set_value(hWnd);
            MSG msg;
            while (GetMessageW(&msg, nullptr, 0, 0) > 0)
                DispatchMessageW(&msg);
            DestroyWindow(hWnd);
        });
        m_hWnd = future.get();
    }
    ~CFakeShell()
    {
        // WM_QUIT makes GetMessageW return 0, and the thread then destroys its own window, which
        // no other thread may do. The join is needed because destroying a joinable std::thread
        // ends the program.
        PostThreadMessageW(m_dwThreadId, WM_QUIT, 0, 0);
        m_thread.join();
    }
    HWND m_hWnd = nullptr;
    DWORD m_dwThreadId = 0;

private:
    std::thread m_thread;
};

// lReply and bSent are checked only when nReplies is not 0, and bReleasesBackBuffer only when the
// application keeps running.
struct HomeKeyCase
{
    int nBehavior;
    bool bQuits;
    int nReplies;
    LPARAM lReply;
    bool bSent;
    bool bReleasesBackBuffer;
};

class HomeKey : public ::testing::TestWithParam<HomeKeyCase>
{
};

TEST_P(HomeKey, AnswersTheShellAsTheWindowChooses)
{
    const HomeKeyCase& c = GetParam();
    CFakeShell shell;
    ASSERT_NE(shell.m_hWnd, nullptr);
    CHarness harness;
    std::atomic<HWND> hWnd{nullptr};
    ASSERT_TRUE(harness.Start([&] {
        CProbeApp app;
        CProbeWnd wnd;
        wnd.SetHomeKeyBehavior(c.nBehavior);
        // Both messages answer 1 when there is a back buffer. WM_APP + 20 only looks, while the
        // other one, WM_APP + 21, paints first. They are sent, so they run on the window's own
        // thread.
        wnd.m_onApp = [&](UINT msg, WPARAM, LPARAM) -> LRESULT {
            if (msg == WM_APP + 20)
                return wnd.GetBackBuffer().GetDC() != nullptr;
            wnd.InvalidateRect(nullptr, FALSE);
            wnd.UpdateWindow();
            return wnd.GetBackBuffer().GetDC() != nullptr;
        };
        app.m_onInit = [&] {
            wnd.CreateAt(0, 0, 120, 120);
            wnd.Show(TRUE, TRUE);
            wnd.UpdateWindow();
            hWnd = wnd.GetHwnd();
            return TRUE;
        };
        return RunWinMain();
    }));
    ASSERT_TRUE(CHarness::WaitUntil([&] { return hWnd.load() != nullptr; }));
    ASSERT_TRUE(harness.WaitIdle());
    ASSERT_EQ(SendMessageW(hWnd, WM_APP + 20, 0, 0), 1) << "painted once, so it has a back buffer";

    PostMessageW(hWnd, GetClickMKeyMessage(), 0, reinterpret_cast<LPARAM>(shell.m_hWnd));
    if (c.bQuits) {
        // A value the application would not return, so that a code never written is not taken for
        // 0.
        int nCode = -5;
        ASSERT_TRUE(harness.WaitExit(&nCode));
        EXPECT_EQ(nCode, 0);
    } else {
        ASSERT_TRUE(harness.WaitIdle());
        if (c.nReplies)
            CHarness::WaitUntil([&] { return g_nReplies.load() >= c.nReplies; });
        EXPECT_TRUE(harness.IsRunning());
    }
    // Once the shell's thread is idle an unexpected extra reply has been counted too, so the
    // comparison also catches too many.
    ASSERT_TRUE(harness.WaitThreadIdle(shell.m_dwThreadId));
    EXPECT_EQ(g_nReplies.load(), c.nReplies);
    if (c.nReplies) {
        EXPECT_EQ(g_lLastReply.load(), c.lReply);
        EXPECT_EQ(g_bLastWasSent.load(), c.bSent);
    }
    if (!c.bQuits) {
        EXPECT_EQ(SendMessageW(hWnd, WM_APP + 20, 0, 0), c.bReleasesBackBuffer ? 0 : 1);
        EXPECT_EQ(SendMessageW(hWnd, WM_APP + 21, 0, 0), 1) << "the next paint makes the back buffer again";
        EXPECT_TRUE(harness.Stop());
    }
}

// Behaviours 0 and 1 send reply 2 and quit. 2 posts reply 1 and keeps the back buffer, 3 sends
// reply 2 and releases it. -1 and 4 lie just outside that range: no reply, and the application
// runs on.
INSTANTIATE_TEST_SUITE_P(
    Behaviours, HomeKey,
    ::testing::Values(HomeKeyCase{0, true, 1, 2, true, false}, HomeKeyCase{1, true, 1, 2, true, false},
                      HomeKeyCase{2, false, 1, 1, false, false}, HomeKeyCase{3, false, 1, 2, true, true},
                      HomeKeyCase{-1, false, 0, 0, false, false}, HomeKeyCase{4, false, 0, 0, false, false}));

} // namespace
