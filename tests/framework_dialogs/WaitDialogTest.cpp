// The wait dialog on the headless screen: started by the program's thread, closed from other threads
// after some time of the test clock or before its window exists, its first frame always seen, its
// parent enabled again afterwards.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "DialogTestSupport.h"
#include "dialogs/WaitDialog.h"
#include "jxplat/clock.h"
#include "jxtest/harness.h"

namespace {

using jxtest::CFrameRecorder;
using jxtest::CHarness;
using jxtest::ScreenImage;

constexpr RECT kCentredBox = {218, 338, 262, 382};

bool SameImage(const ScreenImage& a, const ScreenImage& b)
{
    return a.nWidth == b.nWidth && a.nHeight == b.nHeight && a.pixels == b.pixels;
}

class WaitDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CHarness::InstallDeviceTemplate());
        harness.UseManualClock();
        // A program body below polls for the dialog with short sleeps.
        jxplat::TickSetSleepAdvances(true);
        harness.SetQuietCheck([this] {
            if (!jxplat::IsThreadIdle(harness.ProgramThreadId()))
                return false;
            HWND hWnd = FindWindowW(u"WaitDialog", nullptr);
            return hWnd == nullptr || (IsWindowVisible(hWnd) && WindowThreadIdle(hWnd));
        });
    }

    void TearDown() override { jxplat::TickSetSleepAdvances(false); }

    void StartShown(BOOL bCentred)
    {
        ASSERT_TRUE(harness.Start([this, bCentred] {
            return program.Run([bCentred](HWND hwndOwner) {
                ShowWaitDialog(hwndOwner, nullptr, bCentred);
                return 0;
            });
        }));
        ASSERT_TRUE(CHarness::WaitUntil([] { return FindVisible(u"WaitDialog") != nullptr; }));
        harness.WaitIdle();
    }

    void CloseFromAnotherThread()
    {
        std::thread closer([] { CloseWaitDialog(); });
        closer.join();
        EXPECT_TRUE(CHarness::WaitUntil([] { return FindWindowW(u"WaitDialog", nullptr) == nullptr; }));
        harness.WaitIdle();
        EXPECT_TRUE(IsWindowEnabled(program.hwndOwner.load()));
    }

    CHarness harness;
    CDialogProgram program;
};

TEST_F(WaitDialogTest, ClosedFromAnotherThreadAfterAWhileHasShownItsFrames)
{
    struct Case
    {
        DWORD dwMs;
        size_t nMinFrames; // distinct pictures of the indicator seen
    };
    for (const Case& c : {Case{0, 1}, Case{40, 1}, Case{60, 1}, Case{250, 2}}) {
        SCOPED_TRACE(c.dwMs);
        program.bBodyDone = false;
        StartShown(TRUE);
        EXPECT_FALSE(IsWindowEnabled(program.hwndOwner.load()));
        std::vector<ScreenImage> vecFrames;
        {
            CFrameRecorder recorder(&kCentredBox);
            harness.AdvanceClock(c.dwMs);
            CloseFromAnotherThread();
            vecFrames = recorder.Frames();
        }
        ScreenImage background = jxtest::CaptureScreen(&kCentredBox);
        std::vector<ScreenImage> vecSeen;
        for (const ScreenImage& frame : vecFrames) {
            if (SameImage(frame, background))
                continue;
            bool bNew = true;
            for (const ScreenImage& seen : vecSeen)
                bNew = bNew && !SameImage(seen, frame);
            if (bNew)
                vecSeen.push_back(frame);
        }
        EXPECT_GE(vecSeen.size(), c.nMinFrames);
        if (c.nMinFrames == 1)
            EXPECT_EQ(vecSeen.size(), 1u);
        ASSERT_TRUE(harness.Stop());
    }
}

TEST_F(WaitDialogTest, CloseRacingTheStartNeverLeavesADialogUp)
{
    std::atomic<bool> bStop{false};
    ASSERT_TRUE(harness.Start([this] {
        return program.Run([](HWND hwndOwner) {
            for (int i = 0; i < 10; ++i)
                ShowWaitDialog(hwndOwner, nullptr, TRUE);
            return 0;
        });
    }));
    std::thread closer([&bStop] {
        while (!bStop.load())
            CloseWaitDialog();
    });
    ASSERT_TRUE(CHarness::WaitUntil([this] { return program.bBodyDone.load(); }));
    bStop = true;
    closer.join();
    // The closer may have made its last close before the last show; the close that follows every show
    // must leave nothing up, whether the dialog's window exists yet or not.
    CloseWaitDialog();
    EXPECT_TRUE(CHarness::WaitUntil([] { return FindWindowW(u"WaitDialog", nullptr) == nullptr; }));
    harness.WaitIdle();
    EXPECT_TRUE(IsWindowEnabled(program.hwndOwner.load()));
    EXPECT_TRUE(harness.Stop());
}

// A window opened while the dialog is up (the answer's own dialog) keeps the activation and its place on
// top when the dialog goes: the dialog never takes the activation, so its close hands none to its owner.
TEST_F(WaitDialogTest, AWindowOpenedMeanwhileStaysActiveAndOnTopWhenTheDialogCloses)
{
    std::atomic<HWND> hLater{nullptr};
    ASSERT_TRUE(harness.Start([this, &hLater] {
        return program.Run([&hLater](HWND hwndOwner) {
            ShowWaitDialog(hwndOwner, nullptr, FALSE);
            for (int i = 0; i < 100 && FindVisible(u"WaitDialog") == nullptr; ++i)
                Sleep(1);
            WNDCLASSW wc = {};
            wc.lpfnWndProc = DefWindowProcW;
            wc.lpszClassName = u"LaterPopup";
            RegisterClassW(&wc);
            HWND hWnd = CreateWindowExW(0, u"LaterPopup", u"", WS_POPUP | WS_VISIBLE, 0, 100, 480, 300,
                                        nullptr, nullptr, nullptr, nullptr);
            SetForegroundWindow(hWnd);
            hLater = hWnd;
            return 0;
        });
    }));
    ASSERT_TRUE(CHarness::WaitUntil([&] { return hLater.load() != nullptr; }));
    harness.WaitIdle();
    CloseFromAnotherThread();
    EXPECT_EQ(GetForegroundWindow(), hLater.load());
    EXPECT_EQ(WindowFromPoint(POINT{240, 250}), hLater.load());
    PostMessageW(hLater.load(), WM_CLOSE, 0, 0);
    harness.WaitIdle();
    EXPECT_TRUE(harness.Stop());
}

TEST_F(WaitDialogTest, CloseWithoutADialogReturnsAtOnce)
{
    DWORD dwStart = GetTickCount();
    CloseWaitDialog();
    EXPECT_EQ(GetTickCount(), dwStart);
}

TEST_F(WaitDialogTest, FirstFrameOverTheDimmedParent)
{
    StartShown(FALSE);
    harness.AdvanceClock(100);
    EXPECT_TRUE(harness.ScreenMatches("framework_dialogs", "wait_dialog_first_frame"));
    CloseFromAnotherThread();
    EXPECT_TRUE(harness.Stop());
}

} // namespace
