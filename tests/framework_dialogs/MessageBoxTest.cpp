// Message boxes and the popup dialog on the headless screen: results by type and tapped button, the
// ways a box closes without a tap, notify-owner mode, the button row's widths and the refusals.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "DialogTestSupport.h"
#include "dialogs/JxPopupDialog.h"
#include "services/PlatformApi.h"
#include "jxplat/shell.h"
#include "jxtest/harness.h"
#include "jxtest/privatedevice.h"

// POSIX leaves this declaration to the program. The last test reads it to hand its own environment
// on to the copies it starts.
extern char** environ;

namespace {

using jxtest::CHarness;

// The expected positions below are worked out from these numbers, not asked of the system, so they
// hold for a 480 x 720 screen only.
constexpr int SCREEN_WIDTH = 480;
constexpr int SCREEN_HEIGHT = 720;
// Height of the strip at the bottom of the screen that is left out when the panel is centred.
constexpr int BAND = 70;

// The shell stand-in reads the device's shell queues: each copy of this program is a device of its own.
const ::testing::Environment* const g_pDevice =
    ::testing::AddGlobalTestEnvironment(new jxtest::CPrivateDevice);

// Where a message box's buttons are: a 420 x 144 body in a panel centred above the bottom band.
struct BoxGeometry
{
    // Zero is allowed for the panel's position, where 20 px replace the 93 px of a button row, but
    // not for ButtonX, which divides by it.
    int nButtons;
    int nContentWidth = 420;

    // The panel is 16 px wider than its content, 8 on each side: (480 - 436) / 2 = 22 for the
    // usual 420.
    int PanelLeft() const { return (SCREEN_WIDTH - (nContentWidth + 16)) / 2; }
    // With buttons the panel is 144 + 93 = 237 high, so its top is (720 - 70 - 237) / 2 = 206, the
    // half pixel dropped.
    int PanelTop() const { return (SCREEN_HEIGHT - BAND - (144 + (nButtons ? 93 : 20))) / 2; }
    // 3 px of border, the body, then half of a 73 px button: 206 + 3 + 144 + 36 = 389.
    int ButtonY() const { return PanelTop() + 3 + 144 + 36; }
    // Middle of button i, counted from 0. Two buttons are 210 wide with middles at 135 and 345;
    // three are 140 wide with middles at 100, 240 and 380.
    int ButtonX(int i) const
    {
        int nWidth = nContentWidth / nButtons;
        return PanelLeft() + 8 + i * nWidth + nWidth / 2;
    }
};

class MessageBoxTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CHarness::InstallDeviceTemplate());
        // With the manual clock a box's delay passes only when a test calls AdvanceClock, so the
        // timing checks don't depend on the speed of the machine.
        harness.UseManualClock();
        harness.SetQuietCheck(PopupQuiet(harness, u"CJxPopupDialog"));
    }

    // Starts the program with body and waits until it is quiet (a box shown, or the body done).
    void StartWith(std::function<int(HWND)> body)
    {
        // The body is copied into the closure because it runs on the program's thread, after this
        // function may have returned. Locals that a body captures by reference must live until it
        // has finished.
        ASSERT_TRUE(harness.Start([this, body] { return program.Run(body); }));
        harness.WaitIdle();
    }

    // Waits for the body to end before reading the result, which the program's thread writes. A
    // test that starts the program again must first set bBodyDone back to false, or this returns
    // at once with the previous run's result.
    int FinishedResult()
    {
        EXPECT_TRUE(CHarness::WaitUntil([this] { return program.bBodyDone.load(); }));
        harness.WaitIdle();
        return program.nResult.load();
    }

    CHarness harness;
    CDialogProgram program;
};

struct TapCase
{
    const char* pszName;
    int nType; // message-box type, or the style of the standard box when bStandard
    bool bStandard;
    int nButtons;
    int nTap; // index of the tapped button
    int nExpected;
};

TEST_F(MessageBoxTest, TappedButtonGivesTheResultOfItsTypeAndPosition)
{
    // In the plain boxes the result is the button's position plus one. The standard boxes differ:
    // abort, retry, ignore give 2, 1, 3 from left to right, and the cancel in third place of
    // yes/no/cancel gives 2.
    const TapCase cases[] = {
        {"ok", 1, false, 1, 0, 1},
        {"ok of ok/cancel", 2, false, 2, 0, 1},
        {"cancel of ok/cancel", 2, false, 2, 1, 2},
        {"no of yes/no", 3, false, 2, 1, 2},
        {"cancel of yes/no/cancel", 4, false, 3, 2, 3},
        {"retry of retry/cancel", 5, false, 2, 0, 1},
        {"ignore of abort/retry/ignore", 6, false, 3, 2, 3},
        {"standard abort", 2, true, 3, 0, 2},
        {"standard retry", 2, true, 3, 1, 1},
        {"standard ignore", 2, true, 3, 2, 3},
        {"standard cancel of yes/no/cancel", 3, true, 3, 2, 2},
        {"standard no of yes/no", 4, true, 2, 1, 2},
        {"standard ok/cancel", 1, true, 2, 1, 2},
    };
    for (const TapCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        // No case expects -100, so a run that stored no result can't pass on the value left by the
        // case before it.
        program.nResult = -100;
        program.bBodyDone = false;
        StartWith([c](HWND hwndOwner) {
            // The last argument, 42, is the answer for a box closed without a tap. No case expects
            // it, so such a close can't be mistaken for a button.
            if (c.bStandard)
                return ShowStandardMessageBox(hwndOwner, u"问题", u"标题", static_cast<UINT>(c.nType), 42);
            return ShowMessageBox(hwndOwner, u"问题", c.nType, FALSE);
        });
        ASSERT_NE(FindVisible(u"CJxPopupDialog"), nullptr);
        EXPECT_FALSE(program.bBodyDone.load());
        BoxGeometry box{c.nButtons};
        harness.Tap(box.ButtonX(c.nTap), box.ButtonY());
        EXPECT_EQ(FinishedResult(), c.nExpected);
        EXPECT_EQ(FindWindowW(u"CJxPopupDialog", nullptr), nullptr);
        // Each case is a complete program run; this one has to end before the next StartWith.
        ASSERT_TRUE(harness.Stop());
    }
}

TEST_F(MessageBoxTest, UnknownTypeReturnsZeroWithoutShowing)
{
    // Type 7 is one past the highest plain type in the table above. With no popup window the quiet
    // check looks at the program's thread alone, so StartWith still returns.
    StartWith([](HWND hwndOwner) { return ShowMessageBox(hwndOwner, u"x", 7, FALSE); });
    EXPECT_EQ(FinishedResult(), 0);
    EXPECT_TRUE(harness.Stop());
}

TEST_F(MessageBoxTest, TapOutsideTheButtonsLeavesTheBoxOpen)
{
    StartWith([](HWND hwndOwner) { return ShowMessageBox(hwndOwner, u"x", 2, FALSE); });
    // Above the panel, whose top is at 206.
    harness.Tap(240, 40);
    BoxGeometry box{2};
    // Inside the panel but on the body: 206 + 60 = 266, while the button row starts at 353.
    harness.Tap(240, box.PanelTop() + 60);
    EXPECT_NE(FindVisible(u"CJxPopupDialog"), nullptr);
    EXPECT_FALSE(program.bBodyDone.load());
    // The cancel button still answers, which shows that the two taps before it neither closed the
    // box nor left it stuck.
    harness.Tap(box.ButtonX(1), box.ButtonY());
    EXPECT_EQ(FinishedResult(), 2);
    EXPECT_TRUE(harness.Stop());
}

TEST_F(MessageBoxTest, AutoCloseEndsWithZeroAfterItsDelay)
{
    StartWith(
        [](HWND hwndOwner) { return ShowMessageBoxEx(hwndOwner, u"x", nullptr, 2, 500, FALSE, FALSE); });
    // Stops 10 ms short of the 500 ms delay to show the box is still open; the next step reaches
    // exactly 500.
    harness.AdvanceClock(490);
    EXPECT_NE(FindVisible(u"CJxPopupDialog"), nullptr);
    harness.AdvanceClock(10);
    EXPECT_EQ(FinishedResult(), 0);
    EXPECT_TRUE(harness.Stop());
}

TEST_F(MessageBoxTest, ShellMessagesWhileOpenCloseWithZero)
{
    struct Case
    {
        const char* pszName;
        UINT msg;
        BOOL bCloseOnLock;
        bool bCloses;
    };
    const Case cases[] = {
        {"home key", GetShellClickMKeyMessage(), FALSE, true},
        {"lock screen with close-on-lock", GetShellEntryLockphoneMessage(), TRUE, true},
        {"lock screen without close-on-lock", GetShellEntryLockphoneMessage(), FALSE, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        program.bBodyDone = false;
        StartWith([c](HWND hwndOwner) {
            return ShowMessageBoxEx(hwndOwner, u"x", u"标题", 2, 0, FALSE, c.bCloseOnLock);
        });
        HWND hPopup = FindVisible(u"CJxPopupDialog");
        ASSERT_NE(hPopup, nullptr);
        // The message is posted, not sent, so the popup's thread handles it later; WaitIdle must
        // come before the flag is read.
        PostMessageW(hPopup, c.msg, 0, 0);
        harness.WaitIdle();
        EXPECT_EQ(program.bBodyDone.load(), c.bCloses);
        // A box that ignored the message is still holding the program, so it is answered with its
        // first button. That gives 1, where a closed box gives 0.
        if (!c.bCloses) {
            BoxGeometry box{2};
            harness.Tap(box.ButtonX(0), box.ButtonY());
        }
        EXPECT_EQ(FinishedResult(), c.bCloses ? 0 : 1);
        ASSERT_TRUE(harness.Stop());
    }
}

// The notification records the shell has read for one window, gathered until there are nCount.
std::vector<jxplat::ShellNotifyRecord> NotifyRecordsOf(DWORD dwWindow, size_t nCount)
{
    // Kept outside the lambda so that records found in one poll are still there in the next.
    std::vector<jxplat::ShellNotifyRecord> vecOf;
    // Records of other windows are passed over. The outcome of the wait is not reported: after a
    // timeout the list is shorter than nCount, so callers check its size.
    CHarness::WaitUntil([&] {
        for (const jxplat::ShellNotifyRecord& record : jxplat::TakeShellNotifyRecords())
            if (record.dwWindow == dwWindow)
                vecOf.push_back(record);
        return vecOf.size() >= nCount;
    });
    return vecOf;
}

TEST_F(MessageBoxTest, ShellIsToldOfTheBoxAndItsHomeKeyClosesIt)
{
    ASSERT_TRUE(jxplat::StartShellStandIn());
    StartWith([](HWND hwndOwner) { return ShowMessageBox(hwndOwner, u"x", 1, FALSE); });
    HWND hPopup = FindVisible(u"CJxPopupDialog");
    ASSERT_NE(hPopup, nullptr);
    // The shell's records hold a window as 32 bits. The cast goes through UINT_PTR because a
    // pointer can't be cast straight to a smaller integer type.
    DWORD dwPopup = static_cast<DWORD>(reinterpret_cast<UINT_PTR>(hPopup));
    std::vector<jxplat::ShellNotifyRecord> vecNotify = NotifyRecordsOf(dwPopup, 1);
    ASSERT_EQ(vecNotify.size(), 1u);
    EXPECT_EQ(vecNotify[0].dwType, 1u);
    EXPECT_EQ(vecNotify[0].dwValue, 5u);
    // Polls until event 11 turns up among the events read; others are ignored, so their number and
    // order don't matter.
    bool bEvent11 = CHarness::WaitUntil([] {
        for (const jxplat::ShellEventRecord& record : jxplat::TakeShellEventRecords())
            if (record.dwEvent == 11)
                return true;
        return false;
    });
    EXPECT_TRUE(bEvent11);
    jxplat::ShellPressHomeKey();
    // Waits on the flag itself, not through FinishedResult, which would go on to wait for an idle
    // program while this one is ending.
    EXPECT_TRUE(CHarness::WaitUntil([this] { return program.bBodyDone.load(); }));
    EXPECT_EQ(program.nResult.load(), 0);
    // The opening record was taken above, so the single one gathered here must be the one sent on
    // closing.
    vecNotify = NotifyRecordsOf(dwPopup, 1);
    ASSERT_EQ(vecNotify.size(), 1u);
    EXPECT_EQ(vecNotify[0].dwType, 2u);
    EXPECT_EQ(vecNotify[0].dwValue, 1u);
    // The owner took the home key too once its thread ran again, and ended the program.
    EXPECT_TRUE(harness.WaitExit());
    jxplat::StopShellStandIn();
}

TEST_F(MessageBoxTest, StandardBoxClosedWithoutATapGivesTheDefault)
{
    StartWith([](HWND hwndOwner) { return ShowStandardMessageBox(hwndOwner, u"x", nullptr, 4, 7); });
    // WM_CLOSE carries 0 in wParam, and the standard box turns that into the default it was given,
    // 7.
    PostMessageW(FindVisible(u"CJxPopupDialog"), WM_CLOSE, 0, 0);
    EXPECT_EQ(FinishedResult(), 7);
    EXPECT_TRUE(harness.Stop());
}

// A dialog with three buttons under a content of the given width, run as the message boxes run it.
struct CThreeButtons
{
    CJxPopupDialog dialog;
    UiMessageText content;
    // Starts as TRUE, so FALSE afterwards proves that Run reached the fourth AddButton and that
    // the call was refused.
    BOOL bFourthAdded = TRUE;

    // Sets the dialog up and runs it on a thread of its own; -1 means the setup or the thread
    // failed. With bWait the caller is held until the dialog ends and gets its result. Without it
    // the call returns 0 at once and Join must be called later.
    int Run(HWND hwndOwner, int nWidth, BOOL bNotifyOwner, bool bWait)
    {
        for (const WCHAR* psz : {u"一", u"二", u"三"})
            dialog.AddButton(psz, nullptr, nullptr);
        bFourthAdded = dialog.AddButton(u"四", nullptr, nullptr);
        content.SetText(u"三个按钮");
        content.SetPos(0, 0, nWidth, 144, 0);
        if (!dialog.Setup(hwndOwner, &content, nullptr, bNotifyOwner, FALSE, FALSE))
            return -1;
        // The new thread works on this object's dialog through a plain pointer, so the object must
        // stay alive until the thread has ended.
        HANDLE hThread = CreateThread(nullptr, 0, PopupDialogThread, &dialog, 0, nullptr);
        if (hThread == nullptr)
            return -1;
        if (!bWait) {
            m_hThread = hThread;
            return 0;
        }
        // The result is read only after the thread has ended, when nothing can change it any more.
        WaitForSingleObject(hThread, INFINITE);
        CloseHandle(hThread);
        return dialog.GetResult();
    }

    // Clears the handle after closing it, so a second call, or one after a waiting Run, does
    // nothing.
    void Join()
    {
        if (m_hThread == nullptr)
            return;
        WaitForSingleObject(m_hThread, INFINITE);
        CloseHandle(m_hThread);
        m_hThread = nullptr;
    }

    HANDLE m_hThread = nullptr;
};

TEST_F(MessageBoxTest, ButtonRowSharesTheContentWidthWithTheRemainderToTheLast)
{
    struct Case
    {
        int nWidth;
        int anWidths[3];
    };
    // 420 divides evenly by three. 421 / 3 is 140 with 1 left over, and that pixel goes to the
    // last button.
    for (const Case& c : {Case{420, {140, 140, 140}}, Case{421, {140, 140, 141}}}) {
        SCOPED_TRACE(c.nWidth);
        CThreeButtons three;
        program.bBodyDone = false;
        StartWith([&three, &c](HWND hwndOwner) { return three.Run(hwndOwner, c.nWidth, FALSE, true); });
        ASSERT_NE(FindVisible(u"CJxPopupDialog"), nullptr);
        EXPECT_FALSE(three.bFourthAdded);
        // The popup's thread uses the same dialog, so the lock is held while the layout is read.
        // It has to be released before the tap, which that thread must handle.
        three.dialog.Lock();
        ASSERT_EQ(three.dialog.GetButtonCount(), 3);
        RECT rcPanel = three.dialog.GetPanelRect();
        EXPECT_EQ(rcPanel.right - rcPanel.left, c.nWidth + 16);
        EXPECT_EQ(rcPanel.bottom - rcPanel.top, 144 + 93);
        EXPECT_EQ(rcPanel.top, (SCREEN_HEIGHT - BAND - 237) / 2);
        // Runs along the row from the 8 px border: for width 421 the buttons start at 8, 148 and
        // 288, each where the one before ends. Their top is 3 + 144 = 147.
        int x = 8;
        for (int i = 0; i < 3; ++i) {
            UiPopupButton* pButton = three.dialog.GetButton(i);
            EXPECT_EQ(pButton->GetX(), x);
            EXPECT_EQ(pButton->GetY(), 147);
            EXPECT_EQ(pButton->GetWidth(), c.anWidths[i]);
            EXPECT_EQ(pButton->GetHeight(), 73);
            x += c.anWidths[i];
        }
        // Setup is refused while the window exists.
        EXPECT_FALSE(three.dialog.Setup(nullptr, &three.content, nullptr, FALSE, FALSE, FALSE));
        three.dialog.Unlock();
        // The last pixel column of the last button still belongs to it.
        harness.Tap(rcPanel.left + 8 + c.nWidth - 1, BoxGeometry{3}.ButtonY());
        EXPECT_EQ(FinishedResult(), 3);
        ASSERT_TRUE(harness.Stop());
    }
}

TEST_F(MessageBoxTest, NotifyOwnerPostsTheResultAndStaysOpen)
{
    CThreeButtons three;
    // Run must not wait here: the owner's thread has to be free to receive the commands that the
    // dialog posts to it.
    StartWith([&three](HWND hwndOwner) { return three.Run(hwndOwner, 420, TRUE, false); });
    // The body returns without waiting for the popup, so the program can count as quiet before the
    // window exists. The window is awaited first, and only then is WaitIdle meaningful.
    ASSERT_TRUE(CHarness::WaitUntil([] { return FindVisible(u"CJxPopupDialog") != nullptr; }));
    harness.WaitIdle();
    // Results now count from 10 instead of 1, so the middle button, index 1, reports 11.
    three.dialog.SetFirstResult(10);
    BoxGeometry box{3};
    harness.Tap(box.ButtonX(1), box.ButtonY());
    // The command crosses from the popup's thread to the owner's, so the test polls for its
    // arrival.
    ASSERT_TRUE(CHarness::WaitUntil([this] { return program.pOwner.load()->Commands().size() == 1; }));
    EXPECT_EQ(program.pOwner.load()->Commands()[0], 11);
    EXPECT_TRUE(three.dialog.IsRunning());
    EXPECT_NE(FindVisible(u"CJxPopupDialog"), nullptr);
    // The home key is told to the owner as well instead of closing.
    PostMessageW(FindVisible(u"CJxPopupDialog"), GetShellClickMKeyMessage(), 0, 0);
    ASSERT_TRUE(CHarness::WaitUntil([this] { return program.pOwner.load()->Commands().size() == 2; }));
    EXPECT_EQ(program.pOwner.load()->Commands()[1], 0);
    // In this mode a button doesn't end the dialog, so it is closed explicitly; the 5 in wParam
    // becomes its result.
    PostMessageW(FindVisible(u"CJxPopupDialog"), WM_CLOSE, 5, 0);
    three.Join();
    EXPECT_FALSE(three.dialog.IsRunning());
    EXPECT_EQ(three.dialog.GetResult(), 5);
    harness.WaitIdle();
    EXPECT_TRUE(harness.Stop());
}

TEST_F(MessageBoxTest, OwnerPictureIsDimmedUnlessAskedNotTo)
{
    for (BOOL bNoDim : {FALSE, TRUE}) {
        SCOPED_TRACE(bNoDim);
        program.bBodyDone = false;
        StartWith([bNoDim](HWND hwndOwner) { return ShowMessageBox(hwndOwner, u"x", 1, bNoDim); });
        // One pixel in the screen's corner is enough: the panel starts at 22, 206, so this spot
        // shows the owner's picture behind the box.
        RECT rcCorner = {0, 0, 1, 1};
        uint32_t nCorner = jxtest::CaptureScreen(&rcCorner).At(0, 0);
        if (bNoDim)
            EXPECT_EQ(nCorner, 0xE6E6E6u);
        else
            EXPECT_LT(nCorner & 0xFF, 0xE6u);
        harness.Tap(BoxGeometry{1}.ButtonX(0), BoxGeometry{1}.ButtonY());
        EXPECT_EQ(FinishedResult(), 1);
        ASSERT_TRUE(harness.Stop());
    }
}

// The box holds its thread until it is answered: what that thread still had to paint (the window under a
// dialog that just closed) is painted before the box comes, not left stale around it.
TEST_F(MessageBoxTest, PaintsOwedByTheThreadAreDoneBeforeTheBoxHoldsIt)
{
    StartWith([](HWND hwndOwner) {
        // Pixels the owner no longer shows, and the paint that would put it back.
        HDC hdc = GetDC(nullptr);
        RECT rcStale = {0, 0, SCREEN_WIDTH, 40};
        HBRUSH hBrush = CreateSolidBrush(RGB(255, 0, 0));
        FillRect(hdc, &rcStale, hBrush);
        DeleteObject(hBrush);
        ReleaseDC(nullptr, hdc);
        // Only marks the owner as needing a paint. The box opens in the very next call on this
        // thread, before the thread is back at its message loop.
        InvalidateRect(hwndOwner, nullptr, FALSE);
        // Opened without dimming, so the corner can be compared with the owner's exact colour. Red
        // there would mean the paint was still owed.
        return ShowMessageBox(hwndOwner, u"x", 1, TRUE);
    });
    RECT rcCorner = {0, 0, 1, 1};
    EXPECT_EQ(jxtest::CaptureScreen(&rcCorner).At(0, 0), 0xE6E6E6u);
    harness.Tap(BoxGeometry{1}.ButtonX(0), BoxGeometry{1}.ButtonY());
    EXPECT_EQ(FinishedResult(), 1);
    ASSERT_TRUE(harness.Stop());
}

TEST(PopupDialogClose, CloseBeforeTheWindowExistsEndsTheComingRun)
{
    // Runs without the fixture: no harness and no owner window, only the dialog and its thread.
    CJxPopupDialog dialog;
    UiMessageText content;
    content.SetPos(0, 0, 420, 144, 0);
    // Before Setup there is no run to end.
    dialog.Close(9);
    ASSERT_TRUE(dialog.Setup(nullptr, &content, nullptr, FALSE, FALSE, FALSE));
    // No thread is running yet, so the dialog has to remember this close. The run started next
    // ends with 4 and leaves no window behind.
    dialog.Close(4);
    HANDLE hThread = CreateThread(nullptr, 0, PopupDialogThread, &dialog, 0, nullptr);
    ASSERT_NE(hThread, nullptr);
    // The wait has a limit, so a dialog that forgot the early close is reported as a failure here.
    EXPECT_EQ(WaitForSingleObject(hThread, jxtest::kPatienceMs), WAIT_OBJECT_0);
    CloseHandle(hThread);
    EXPECT_EQ(dialog.GetResult(), 4);
    EXPECT_FALSE(dialog.IsRunning());
    EXPECT_EQ(FindWindowW(u"CJxPopupDialog", nullptr), nullptr);
    // After the run a close changes nothing; a new Setup starts clean.
    dialog.Close(6);
    EXPECT_EQ(dialog.GetResult(), 4);
    ASSERT_TRUE(dialog.Setup(nullptr, &content, nullptr, FALSE, FALSE, FALSE));
    // Setup has put the result back to 0, so the 4 of the finished run can't be taken for the new
    // one's.
    EXPECT_EQ(dialog.GetResult(), 0);
}

TEST_F(MessageBoxTest, TwoButtonBoxOverTheDimmedOwner)
{
    StartWith([](HWND hwndOwner) { return ShowMessageBox(hwndOwner, u"确定要删除这位好友吗？", 2, FALSE); });
    // Compared while the box is still open; the tap that follows takes it off the screen.
    EXPECT_TRUE(harness.ScreenMatches("framework_dialogs", "message_box_two_buttons"));
    BoxGeometry box{2};
    harness.Tap(box.ButtonX(0), box.ButtonY());
    EXPECT_EQ(FinishedResult(), 1);
    EXPECT_TRUE(harness.Stop());
}

// Copies of this program started at once, from one device root, each see their own boxes' records in
// their shell and take their own home key.
TEST(MessageBoxCopies, CopiesRunAtOnceEachHaveAShellOfTheirOwn)
{
    // Marks the environment of a copy. Together with the filter below it keeps a copy from
    // starting copies in turn.
    constexpr char kCopyMark[] = "JX_MESSAGE_BOX_COPY";
    if (std::getenv(kCopyMark) != nullptr)
        GTEST_SKIP() << "a copy runs only the shell's test";
    // The mark is added to the inherited variables, since the environment given to posix_spawn
    // replaces the child's whole environment.
    std::vector<std::string> vecEnv{std::string(kCopyMark) + "=1"};
    for (char** p = environ; *p != nullptr; ++p)
        vecEnv.emplace_back(*p);
    std::vector<char*> envp;
    // Pointers are taken only once vecEnv is complete: a vector that grows moves its strings, and
    // pointers taken earlier could dangle.
    for (std::string& str : vecEnv)
        envp.push_back(str.data());
    // posix_spawn finds the end of the list by its null pointer.
    envp.push_back(nullptr);
    // On Linux this link names the running executable, so the copies run this same program
    // wherever it lies. The strings aren't const because argv takes char*.
    std::string strProgram = "/proc/self/exe";
    std::string strFilter = "--gtest_filter=MessageBoxTest.ShellIsToldOfTheBoxAndItsHomeKeyClosesIt";
    char* argv[] = {strProgram.data(), strFilter.data(), nullptr};
    std::vector<pid_t> vecCopies(4);
    // All four are started before the first is waited for, so that they run side by side.
    for (pid_t& pid : vecCopies)
        ASSERT_EQ(posix_spawn(&pid, strProgram.c_str(), nullptr, nullptr, argv, envp.data()), 0);
    for (pid_t pid : vecCopies) {
        int nStatus = 0;
        ASSERT_EQ(waitpid(pid, &nStatus, 0), pid);
        // WIFEXITED is checked first because the exit code means something only for a process that
        // ended by itself and not by a signal.
        EXPECT_TRUE(WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0) << "copy " << pid << ": " << nStatus;
    }
}

} // namespace
