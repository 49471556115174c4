// Program entry, the main loop and nested modal loops: exit codes, WM_QUIT inside nested dialogs,
// cross-thread SendMessage served inside a modal loop, timers on the test clock and the stale-tap filter.
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "ProbeWnd.h"
#include "jxplat/clock.h"
#include "jxplat/input.h"
#include "jxtest/harness.h"

namespace {

using jxtest::CHarness;

// The loop tests hand a lambda to a CHarness, which runs it as the program while the test body
// waits for the exit code or drives the clock and the taps. The lambda builds probe windows,
// queues messages before it enters a loop, and writes what it saw into locals captured by
// reference. Where the body reads those locals after the program has ended, plain variables are
// enough; where it looks at a window while the program still runs, the pointer is published
// through an atomic. The stale-tap table needs no window and calls the filter directly on a
// short-lived thread.
constexpr DWORD kWait = 10000;

int RunProgram(CHarness& harness, std::function<int()> entry)
{
    EXPECT_TRUE(harness.Start(std::move(entry)));
    // A start value that no test expects, so a wait that times out cannot pass for a real exit
    // code.
    int nCode = 12345;
    EXPECT_TRUE(harness.WaitExit(&nCode, kWait));
    return nCode;
}

TEST(ProgramEntry, ExitCodesOfWinMain)
{
    CHarness harness;
    EXPECT_EQ(RunProgram(harness, [] { return RunWinMain(); }), -1) << "no application object";

    bool bExited = false;
    EXPECT_EQ(RunProgram(harness,
                         [&] {
                             CProbeApp app;
                             // A refused InitInstance yields -1, the same code as having no
                             // application object, so bExited is what tells the two cases apart.
                             app.m_onInit = [] { return FALSE; };
                             int n = RunWinMain();
                             bExited = app.m_bExited;
                             return n;
                         }),
              -1);
    EXPECT_TRUE(bExited) << "ExitInstance runs after a failed InitInstance";

    bExited = false;
    EXPECT_EQ(RunProgram(harness,
                         [&] {
                             CProbeApp app;
                             app.m_onInit = [] {
                                 // Posted before Run starts: the loop has to find the quit already
                                 // waiting and hand its 7 to WinMain.
                                 PostQuitMessage(7);
                                 return TRUE;
                             };
                             int n = RunWinMain();
                             bExited = app.m_bExited;
                             return n;
                         }),
              7);
    EXPECT_TRUE(bExited);
    // The application objects were locals of their entries. Their destruction has to clear the
    // global pointer, or the next program would find a dangling one.
    EXPECT_EQ(GetApp(), nullptr);
}

// A quit posted two dialogs deep ends both dialogs and Run with its code, even when a handler opens
// another dialog after the quit and other messages are still queued.
TEST(ModalLoop, QuitInsideNestedDialogsEndsEveryLoopAndKeepsItsCode)
{
    CHarness harness;
    struct Results
    {
        // -5 marks a DoModal that never returned. 0 would not do, because it is the result
        // expected here.
        int nInner = -5, nOuter = -5, nAfterQuit = -5;
        bool bInnerHidden = false, bOuterHidden = false, bParentEnabled = false;
        int nLateDispatched = 0;
    } r;
    int nCode = RunProgram(harness, [&] {
        CProbeApp app;
        std::unique_ptr<CProbeWnd> main(new CProbeWnd);
        app.m_onInit = [&] {
            if (!main->CreateAt(0, 0, 200, 200))
                return FALSE;
            main->Show(TRUE, TRUE);
            // First link of a chain: WM_APP + 1 opens outer from main's handler, + 2 opens inner
            // from outer's handler, and + 3 posts the quit from inner's handler, so the quit is
            // met with two modal loops on the stack.
            PostMessageW(main->GetHwnd(), WM_APP + 1, 0, 0);
            return TRUE;
        };
        main->m_onApp = [&](UINT msg, WPARAM wParam, LPARAM) -> LRESULT {
            // Has to be tested first, because any other application message to this window goes on
            // to open the dialogs.
            if (msg == WM_APP + 5) {
                ++r.nLateDispatched;
                return 0;
            }
            CProbeWnd outer;
            outer.CreateAt(10, 10, 100, 100, main->GetHwnd());
            outer.m_onApp = [&](UINT, WPARAM, LPARAM) -> LRESULT {
                CProbeWnd inner;
                inner.CreateAt(20, 20, 50, 50, outer.GetHwnd());
                inner.m_onApp = [&](UINT, WPARAM, LPARAM) -> LRESULT {
                    PostQuitMessage(42);
                    return 0;
                };
                // Queued before DoModal, which does not return until the dialog has ended; the
                // dialog's own loop then picks the message up.
                PostMessageW(inner.GetHwnd(), WM_APP + 3, 0, 0);
                r.nInner = inner.DoModal(TRUE);
                r.bInnerHidden = !inner.IsWindowVisible();
                return 0;
            };
            PostMessageW(outer.GetHwnd(), WM_APP + 2, 0, 0);
            r.nOuter = outer.DoModal(TRUE);
            r.bOuterHidden = !outer.IsWindowVisible();
            // Read before the late dialog opens, so the answer speaks for the outer dialog alone.
            r.bParentEnabled = IsWindowEnabled(main->GetHwnd()) != FALSE;
            // Queued after the quit was read: nothing may dispatch it, and its wParam is no exit code.
            PostMessageW(main->GetHwnd(), WM_APP + 5, 999, 0);
            CProbeWnd late;
            late.CreateAt(30, 30, 40, 40, main->GetHwnd());
            // Nothing is posted to this dialog and nobody calls EndModal on it. If its loop
            // ignored the earlier quit and waited for a message, the program would hang and
            // RunProgram would time out.
            r.nAfterQuit = late.DoModal(TRUE);
            return 0;
        };
        int n = RunWinMain();
        main.reset();
        return n;
    });
    EXPECT_EQ(nCode, 42);
    EXPECT_EQ(r.nInner, 0);
    EXPECT_EQ(r.nOuter, 0);
    EXPECT_EQ(r.nAfterQuit, 0) << "a dialog opened after the quit returns at once";
    EXPECT_TRUE(r.bInnerHidden);
    EXPECT_TRUE(r.bOuterHidden);
    EXPECT_TRUE(r.bParentEnabled);
    EXPECT_EQ(r.nLateDispatched, 0) << "no loop dispatches after the quit";
}

TEST(ModalLoop, EndModalReturnsItsResultAfterHidingAndTheWindowCanRunAgain)
{
    CHarness harness;
    int results[3] = {-5, -5, -5};
    bool bHidden = false;
    DWORD dwFlags = 0xFF;
    // There is no application object and no WinMain here: modal loops have to work without them,
    // and the entry's own return value becomes the exit code, -2 if the window cannot be created.
    int nCode = RunProgram(harness, [&] {
        CProbeWnd dlg;
        if (!dlg.CreateAt(0, 0, 100, 100))
            return -2;
        dlg.m_onApp = [&](UINT msg, WPARAM wParam, LPARAM) -> LRESULT {
            // Called from inside the loop it ends. The wParam of the posted message becomes
            // DoModal's result, so the first run gives 5 and the second 6.
            dlg.EndModal(static_cast<int>(wParam));
            return 0;
        };
        PostMessageW(dlg.GetHwnd(), WM_APP, 5, 0);
        results[0] = dlg.DoModal(FALSE);
        bHidden = !dlg.IsWindowVisible();
        // Read between two runs. The expected 0 means that the running bit is cleared too, which
        // the closer thread below relies on to recognise the third run.
        dwFlags = dlg.GetModalFlags();
        PostMessageW(dlg.GetHwnd(), WM_APP, 6, 0);
        results[1] = dlg.DoModal(FALSE);
        // Ended from another thread, as the wait dialog is.
        std::thread closer([&] {
            // Waits for the running bit, so that EndModal cannot arrive before the loop it is
            // meant to end.
            CHarness::WaitUntil([&] { return (dlg.GetModalFlags() & JXWND_MODAL_RUNNING) != 0; });
            dlg.EndModal(9);
        });
        results[2] = dlg.DoModal(FALSE);
        // The thread uses dlg by reference and has to be finished before dlg is destroyed.
        closer.join();
        return 0;
    });
    EXPECT_EQ(nCode, 0);
    EXPECT_EQ(results[0], 5);
    EXPECT_EQ(results[1], 6);
    EXPECT_EQ(results[2], 9);
    EXPECT_TRUE(bHidden);
    EXPECT_EQ(dwFlags, 0u);
}

TEST(ModalLoop, QuitEndsADialogWithItsCurrentResult)
{
    CHarness harness;
    int nResult = -5;
    int nCode = RunProgram(harness, [&] {
        CProbeApp app;
        CProbeWnd dlg;
        app.m_onInit = [&] {
            dlg.CreateAt(0, 0, 100, 100);
            dlg.SetHideAnimation(15);
            // The quit is already queued when DoModal starts, so the dialog's loop takes it and
            // returns the 0 it holds so far. InitInstance still answers TRUE, and the 3 has to
            // reach Run although WM_QUIT has left the queue.
            PostQuitMessage(3);
            nResult = dlg.DoModal(FALSE);
            return TRUE;
        };
        return RunWinMain();
    });
    EXPECT_EQ(nResult, 0);
    EXPECT_EQ(nCode, 3) << "Run sees the quit flag the dialog set";
}

// Another thread's SendMessage is answered while the window thread sits two modal loops deep.
TEST(ModalLoop, CrossThreadSendMessageIsServedInsideNestedDialogs)
{
    CHarness harness;
    LRESULT lAnswer = 0;
    int nInner = -5, nOuter = -5;
    int nCode = RunProgram(harness, [&] {
        CProbeWnd outer, inner;
        outer.CreateAt(0, 0, 100, 100);
        inner.CreateAt(10, 10, 50, 50, outer.GetHwnd());
        std::thread sender;
        outer.m_onApp = [&](UINT msg, WPARAM wParam, LPARAM) -> LRESULT {
            // This message and WM_APP + 8 arrive while the WM_APP + 1 call is still on the stack.
            // If they fell through to the code below, they would assign to a running std::thread,
            // which terminates the process.
            if (msg == WM_APP + 7)
                return static_cast<LRESULT>(wParam * 2);
            if (msg == WM_APP + 8) {
                // Both dialogs are ended from the innermost loop. Inner returns 11 into the
                // handler that opened it; outer gets control back after that handler returns, so
                // its 12 has to be kept until then.
                inner.EndModal(11);
                outer.EndModal(12);
                return 0;
            }
            sender = std::thread([&] {
                // Sending starts once inner is running, so both messages are served with two loops
                // on the stack.
                CHarness::WaitUntil([&] { return (inner.GetModalFlags() & JXWND_MODAL_RUNNING) != 0; });
                // SendMessageW blocks until the handler has returned, 20 * 2 = 40 here, so the
                // answer is stored before the next message ends the dialogs.
                lAnswer = SendMessageW(outer.GetHwnd(), WM_APP + 7, 20, 0);
                SendMessageW(outer.GetHwnd(), WM_APP + 8, 0, 0);
            });
            nInner = inner.DoModal(TRUE);
            return 0;
        };
        PostMessageW(outer.GetHwnd(), WM_APP + 1, 0, 0);
        nOuter = outer.DoModal(FALSE);
        // Not joinable if WM_APP + 1 never arrived. Otherwise it has to be joined here, since
        // destroying a joinable std::thread terminates the process.
        if (sender.joinable())
            sender.join();
        return 0;
    });
    EXPECT_EQ(nCode, 0);
    EXPECT_EQ(lAnswer, 40);
    EXPECT_EQ(nInner, 11);
    EXPECT_EQ(nOuter, 12);
}

TEST(ModalLoop, TimersFollowTheTestClock)
{
    CHarness harness;
    // Set before the program starts, so that the timer is counted on the manual clock from its
    // creation.
    harness.UseManualClock();
    std::atomic<CProbeWnd*> pWnd{nullptr};
    ASSERT_TRUE(harness.Start([&] {
        CProbeApp app;
        CProbeWnd wnd;
        app.m_onInit = [&] {
            wnd.CreateAt(0, 0, 100, 100);
            SetTimer(wnd.GetHwnd(), 77, 1000, nullptr);
            // Published last: once the test body sees the pointer, the window exists and its timer
            // is set.
            pWnd = &wnd;
            return TRUE;
        };
        return RunWinMain();
    }));
    ASSERT_TRUE(CHarness::WaitUntil([&] { return pWnd.load() != nullptr; }));
    ASSERT_TRUE(harness.WaitIdle());
    // 990 is short of the 1000 period, and 10 more completes it. The later jump of 2000 covers two
    // periods and has to deliver both, which makes 1 + 2 = 3.
    harness.AdvanceClock(990);
    EXPECT_EQ(pWnd.load()->m_nTimers.load(), 0);
    harness.AdvanceClock(10);
    EXPECT_EQ(pWnd.load()->m_nTimers.load(), 1);
    harness.AdvanceClock(2000);
    EXPECT_EQ(pWnd.load()->m_nTimers.load(), 3);
    EXPECT_EQ(pWnd.load()->m_nLastTimer.load(), 77u);
    int nCode = -5;
    // The window lives in the entry's frame, so pWnd must not be used once the program has been
    // stopped.
    EXPECT_TRUE(harness.Stop(&nCode));
}

TEST(TapFilter, DropsPointerMessagesOlderThanTheStampAcrossTheTickWrap)
{
    CHarness harness;
    struct Step
    {
        enum Op
        {
            Begin,
            Stamp,
            Check
        } op;
        DWORD dwClock; // Stamp: the clock at the stamp; Check: the message's time
        UINT msg;
        BOOL bStale;
    };
    // 16 ticks before a 32-bit tick count wraps to 0.
    const DWORD kNearWrap = 0xFFFFFFF0u;
    // Each row builds on the state left by the rows before it. A time equal to the stamp counts as
    // newer: 4999 against 5000 is stale, 5000 passes. Near the wrap a plain comparison would fail,
    // so the rows want the wrapped difference read as signed: 5 - 0xFFFFFFF0 is 21, newer, while
    // 0x7FFFFFF0 - 0xFFFFFFF0 is 0x80000000, negative and therefore stale.
    const Step steps[] = {
        {Step::Check, 100, WM_LBUTTONDOWN, FALSE}, // not armed
        {Step::Begin, 0, 0, FALSE},
        {Step::Check, 0xFFFFFFFFu, WM_LBUTTONDOWN, TRUE}, // between begin and stamp: every tap
        {Step::Check, 5, WM_KEYDOWN, FALSE},              // other messages always pass
        {Step::Stamp, 5000, 0, FALSE},
        {Step::Check, 4999, WM_LBUTTONUP, TRUE},
        {Step::Check, 4000, WM_MOUSEMOVE, TRUE},
        {Step::Check, 5000, WM_LBUTTONDOWN, FALSE}, // the first newer one passes and disarms
        {Step::Check, 10, WM_LBUTTONDOWN, FALSE},
        {Step::Begin, 0, 0, FALSE},
        {Step::Stamp, kNearWrap, 0, FALSE},
        {Step::Check, kNearWrap - 1, WM_LBUTTONDOWN, TRUE},
        {Step::Check, 0x7FFFFFF0u, WM_MOUSEMOVE, TRUE},
        {Step::Check, 0x00000005u, WM_LBUTTONDOWN, FALSE}, // after the wrap: newer
    };
    std::thread([&] {
        int i = 0;
        for (const Step& s : steps) {
            if (s.op == Step::Begin)
                BeginTapFilter();
            if (s.op == Step::Stamp) {
                // The stamp takes its time from the platform clock, so the clock is set just
                // before it. A check needs no clock, because the message carries its own time.
                jxplat::TickSetManual(s.dwClock);
                StampTapFilter();
            }
            if (s.op == Step::Check) {
                MSG m = {};
                m.message = s.msg;
                m.time = s.dwClock;
                EXPECT_EQ(IsStaleTap(&m), s.bStale) << "step " << i;
            }
            ++i;
        }
        EXPECT_EQ(GetMessageLoopState()->nMode, 1);
    }).join();
    // Undoes TickSetManual after the join, when no step can stamp any more; otherwise later tests
    // would run on a stopped clock.
    jxplat::TickSetReal();
}

// Taps made while a window was being created are thrown away; the first tap after it passes.
TEST(TapFilter, TapsQueuedWhileAWindowOpensAreDropped)
{
    CHarness harness;
    harness.UseManualClock();
    std::atomic<CProbeWnd*> pBack{nullptr};
    ASSERT_TRUE(harness.Start([&] {
        CProbeApp app;
        CProbeWnd back, front;
        app.m_onInit = [&] {
            back.CreateAt(0, 0, 200, 200);
            back.Show(TRUE, TRUE);
            back.UpdateWindow();
            front.m_onInit = [&] {
                // At y = 150 the point lies inside back, which is 200 high, but below front, which
                // is 100 high. Without the filter this press would therefore be counted by back.
                jxplat::InjectPointer(jxplat::PointerAction::Down, 50, 150);
                jxplat::InjectPointer(jxplat::PointerAction::Up, 50, 150);
                // Moves the clock past the tap while front is still being created. Without it the
                // tap could carry the same time as the stamp, and an equal time passes.
                jxplat::TickAdvance(50);
                return TRUE;
            };
            front.CreateAt(0, 0, 200, 100);
            pBack = &back;
            return TRUE;
        };
        return RunWinMain();
    }));
    ASSERT_TRUE(CHarness::WaitUntil([&] { return pBack.load() != nullptr; }));
    ASSERT_TRUE(harness.WaitIdle());
    EXPECT_EQ(pBack.load()->m_nDowns.load(), 0) << "the queued tap is stale";
    harness.AdvanceClock(100);
    harness.Tap(50, 150);
    harness.AdvanceClock(1000); // not a double tap
    harness.Tap(60, 150);
    EXPECT_EQ(pBack.load()->m_nDowns.load(), 2);
    EXPECT_TRUE(harness.Stop());
}

} // namespace
