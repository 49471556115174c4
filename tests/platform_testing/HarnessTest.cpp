/*
 * Tests the harness by running small window programs in it and checking what they saw, returned or
 * painted. A program runs on a thread of its own; the test's thread waits until it is idle, then
 * drives it with input, clock steps or calls on its window, and ends or outwaits it. Results come
 * back as exit codes, as a locked list of input records or as screens compared with references.
 * With the manual clock set before the start, message and timer times are exact and can be
 * compared as numbers.
 */
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <chrono>
#include <thread>

#include <mutex>
#include <vector>

#include "jxplat/clock.h"
#include "jxtest/harness.h"
#include "windows.h"

namespace {

using jxtest::CHarness;
using jxtest::DragPoint;
using jxtest::StepDown;
using jxtest::StepMove;
using jxtest::StepUp;
using jxtest::StepWait;

// One input message as the window procedure got it. Mouse messages fill x and y and leave wParam
// 0; key and character messages fill wParam and leave x and y 0.
struct InputRecord
{
    UINT nMessage;
    WPARAM wParam;
    int x;
    int y;
    LONG nTime;

    bool operator==(const InputRecord&) const = default;
};

// Lets gtest print the records when two lists differ. The message number is in hex, and std::dec
// sets the stream back because std::hex would stay on for the numbers after it.
std::ostream& operator<<(std::ostream& os, const InputRecord& r)
{
    return os << "{0x" << std::hex << r.nMessage << std::dec << ", " << r.wParam << ", " << r.x << ", " << r.y
              << ", t " << r.nTime << "}";
}

// A program of one full-screen window that records the input it gets with the message times, and
// ends with the ticks it waited when its timer (if any) fires.
class CRecorderProgram
{
public:
    // Returns -1 if there is no window, otherwise the wParam of the quit message: the waited ticks
    // when the timer fired, or the code of a quit from outside. With timerMs 0 no timer is set and
    // only such a quit ends the loop.
    int Run(UINT timerMs)
    {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = &CRecorderProgram::WndProc;
        wc.lpszClassName = u"JxTestRecorder";
        RegisterClassW(&wc);
        HWND hwnd = CreateWindowExW(0, u"JxTestRecorder", u"", WS_POPUP | WS_VISIBLE, 0, 0, 480, 720, nullptr,
                                    nullptr, nullptr, nullptr);
        if (hwnd == nullptr)
            return -1;
        // The window procedure reaches the object through this pointer when input or the timer
        // arrives, so it must be set before the message loop. Being static, it serves one running
        // program at a time.
        s_pThis = this;
        // Taken before SetTimer, so the ticks reported at the end include the whole timer period.
        m_dwStart = GetTickCount();
        if (timerMs != 0)
            SetTimer(hwnd, 1, timerMs, nullptr);
        MSG msg;
        // GetMessageW gives 0 for WM_QUIT and -1 for an error; both end the loop.
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
            // Makes the WM_CHAR of a key press; without it the key test would see no '\r' after
            // VK_RETURN.
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        DestroyWindow(hwnd);
        return static_cast<int>(msg.wParam);
    }

    // Returns a copy made under the lock, because the program's thread may add records while the
    // test's thread reads.
    std::vector<InputRecord> Records()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_records;
    }
    // Read without the lock: Run sets the value once before its loop, and StartRecorder waits for
    // the idle program before a test asks for it.
    DWORD Start() const { return m_dwStart; }

private:
    static LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
    {
        switch (msg) {
        case WM_LBUTTONDOWN:
        case WM_MOUSEMOVE:
        case WM_LBUTTONUP:
            // GetMessageTime is the time stamp of the message being handled, not the time of
            // handling, so the records show when the input was made.
            s_pThis->Add({msg, 0, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), GetMessageTime()});
            return 0;
        case WM_KEYDOWN:
        case WM_KEYUP:
        case WM_CHAR:
            s_pThis->Add({msg, wParam, 0, 0, GetMessageTime()});
            return 0;
        case WM_TIMER:
            // A timer set with SetTimer repeats until it is killed; this one is to end the program
            // once.
            KillTimer(hwnd, 1);
            // The unsigned difference stays right even if the tick count wraps between start and
            // end.
            PostQuitMessage(static_cast<int>(GetTickCount() - s_pThis->m_dwStart));
            return 0;
        default:
            return DefWindowProcW(hwnd, msg, wParam, lParam);
        }
    }
    void Add(const InputRecord& r)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_records.push_back(r);
    }

    static inline CRecorderProgram* s_pThis = nullptr;
    std::mutex m_lock;
    std::vector<InputRecord> m_records;
    DWORD m_dwStart = 0;
};

class HarnessTest : public ::testing::Test
{
protected:
    // Returns once the recorder waits in its message loop, so its start time and timer are set. A
    // failed ASSERT leaves this helper only, not the test that called it.
    void StartRecorder(UINT timerMs = 0)
    {
        ASSERT_TRUE(m_harness.Start([this, timerMs] { return m_program.Run(timerMs); }));
        ASSERT_TRUE(m_harness.WaitIdle());
    }
    // Turns an offset from the program's start into the message time to expect: T(40) is 40 ms
    // after the start.
    LONG T(DWORD after) const { return static_cast<LONG>(m_program.Start() + after); }

    CHarness m_harness;
    CRecorderProgram m_program;
};

TEST_F(HarnessTest, EntryRunsOnItsOwnThreadAndItsExitCodeIsReturned)
{
    DWORD dwThread = 0;
    ASSERT_TRUE(m_harness.Start([&] {
        dwThread = GetCurrentThreadId();
        return 42;
    }));
    int code = 0;
    ASSERT_TRUE(m_harness.WaitExit(&code));
    EXPECT_EQ(code, 42);
    EXPECT_EQ(dwThread, m_harness.ProgramThreadId());
    EXPECT_NE(dwThread, GetCurrentThreadId());
    EXPECT_FALSE(m_harness.IsRunning());
}

// The first harness goes out of scope without WaitExit or Stop. The second is started again after
// its first program ended, also without WaitExit.
TEST(HarnessEnd, AProgramThatEndedByItselfNeedsNoWaitAndANewOneCanStart)
{
    std::atomic<bool> ended{false};
    {
        CHarness harness;
        ASSERT_TRUE(harness.Start([&] {
            ended = true;
            return 0;
        }));
        ASSERT_TRUE(CHarness::WaitUntil([&] { return ended.load(); }));
    }
    CHarness again;
    ASSERT_TRUE(again.Start([] { return 1; }));
    ASSERT_TRUE(CHarness::WaitUntil([&] { return !again.IsRunning(); }));
    ASSERT_TRUE(again.Start([] { return 2; }));
    int code = 0;
    ASSERT_TRUE(again.WaitExit(&code));
    // 2 is the code of the second program; a 1 would be left over from the first.
    EXPECT_EQ(code, 2);
}

CHarness* g_pStuckHarness = nullptr;
std::atomic<bool> g_bReleaseStuck{false};

TEST(HarnessStuck, WaitIdleFailsAndNamesTheSavedScreenWhenTheProgramNeverWaitsForMessages)
{
    setenv("JXKIVO_STUCK_STACKS", "0", 1); // stuck on purpose
    CHarness harness;
    g_pStuckHarness = &harness;
    // This program sleeps and polls but never asks for a message, so it can't count as idle until
    // it has ended.
    ASSERT_TRUE(harness.Start([] {
        while (!g_bReleaseStuck)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return 3;
    }));
    // Passes only if WaitIdle adds exactly one non-fatal failure whose text contains this path,
    // which begins with the name of the test suite.
    EXPECT_NONFATAL_FAILURE(g_pStuckHarness->WaitIdle(50), "screenshots/stuck/HarnessStuck.");
    // The program loops until this is set, so it must come before WaitExit.
    g_bReleaseStuck = true;
    int code = 0;
    ASSERT_TRUE(harness.WaitExit(&code));
    EXPECT_EQ(code, 3);
    EXPECT_TRUE(harness.WaitIdle()) << "an ended program is quiet";
}

// A call on the window thread runs there; while the thread waits for something else (a message box
// on a thread of its own) the call fails the test after its bound instead of hanging it, and never
// runs later.
HWND g_hHeldWnd = nullptr;
HANDLE g_hHeldRelease = nullptr;
std::atomic<bool> g_bHeld{false};

// WM_APP blocks the window's thread in a wait that handles no messages until the event is set.
// g_bHeld tells the test that the handler has been entered.
LRESULT CALLBACK HeldWndProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_APP) {
        g_bHeld = true;
        WaitForSingleObject(g_hHeldRelease, INFINITE);
        g_bHeld = false;
        return 0;
    }
    return DefWindowProcW(hWnd, msg, wParam, lParam);
}

TEST(HarnessRunOnWindow, RunsOnTheWindowThreadAndFailsWithoutRunningWhileTheThreadIsHeld)
{
    setenv("JXKIVO_STUCK_STACKS", "0", 1); // held on purpose
    // Auto-reset and not signalled at first, so one SetEvent releases one wait. It must exist
    // before the program can handle WM_APP.
    g_hHeldRelease = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    CHarness harness;
    ASSERT_TRUE(harness.Start([] {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = HeldWndProc;
        wc.lpszClassName = u"JxTestHeld";
        RegisterClassW(&wc);
        g_hHeldWnd = CreateWindowExW(0, u"JxTestHeld", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                     nullptr);
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0)
            DispatchMessageW(&msg);
        DestroyWindow(g_hHeldWnd);
        return 0;
    }));
    ASSERT_TRUE(harness.WaitIdle());
    DWORD dwRanOn = 0;
    EXPECT_TRUE(CHarness::RunOnWindow(g_hHeldWnd, [&] { dwRanOn = GetCurrentThreadId(); }));
    EXPECT_EQ(dwRanOn, harness.ProgramThreadId());

    // Posted, because SendMessageW would block the test's thread until the event that this same
    // thread sets later.
    PostMessageW(g_hHeldWnd, WM_APP, 0, 0);
    // Without this wait the next call could reach the window before WM_APP does, and would run.
    ASSERT_TRUE(CHarness::WaitUntil([] { return g_bHeld.load(); }));
    std::atomic<int> nRuns{0};
    // Two checks in one: RunOnWindow must return false and must report one failure with this text.
    // If it returned true, the inner EXPECT_FALSE would fail with another text and the outer check
    // with it.
    EXPECT_NONFATAL_FAILURE(EXPECT_FALSE(CHarness::RunOnWindow(
                                g_hHeldWnd, [&] { ++nRuns; }, 50)),
                            "did not take the test's call within 50 ms");
    SetEvent(g_hHeldRelease);
    // Once the released program is idle again it has worked through its queue, so a call left
    // there would show in nRuns.
    ASSERT_TRUE(harness.WaitIdle());
    EXPECT_EQ(nRuns.load(), 0) << "a withdrawn call never runs";
    EXPECT_TRUE(CHarness::RunOnWindow(g_hHeldWnd, [&] { ++nRuns; }));
    EXPECT_EQ(nRuns.load(), 1);
    // The program ends before the event its window procedure waits on is closed.
    EXPECT_TRUE(harness.Stop());
    CloseHandle(g_hHeldRelease);
}

TEST_F(HarnessTest, StopEndsTheProgramsMessageLoopWithQuit)
{
    StartRecorder();
    EXPECT_TRUE(m_harness.IsRunning());
    // Starts at -1 so that the 0 checked below must come from Stop.
    int code = -1;
    ASSERT_TRUE(m_harness.Stop(&code));
    EXPECT_EQ(code, 0);
}

TEST_F(HarnessTest, ManualClockDrivesALongTimerExactlyAndWithoutRealWaiting)
{
    // The clock is set before the start, so the recorder's start time and its timer both run on
    // it.
    m_harness.UseManualClock(5000);
    m_harness.SetClockStep(1000);
    StartRecorder(30000);
    m_harness.AdvanceClock(29000);
    m_harness.SetClockStep(1);
    m_harness.AdvanceClock(999);
    // 29000 + 999 = 29999 ticks have passed, one short of the timer's 30000. The next single tick
    // must fire it, and the exit code shows that it came neither early nor late.
    EXPECT_TRUE(m_harness.IsRunning());
    m_harness.AdvanceClock(1);
    int code = 0;
    ASSERT_TRUE(m_harness.WaitExit(&code));
    EXPECT_EQ(code, 30000);
}

TEST_F(HarnessTest, GestureScriptDeliversPointerMessagesAtTheirClockTimes)
{
    m_harness.UseManualClock(1000);
    StartRecorder();
    m_harness.RunScript({StepDown(100, 200), StepWait(40), StepMove(110, 230), StepWait(500), StepUp()});
    m_harness.LongPress(300, 400, 800);
    m_harness.Drag({{10, 10, 0}, {20, 30, 16}, {40, 70, 48}});
    m_harness.Tap(5, 6);
    // The clock runs on from gesture to gesture. The script waits 40 and 500, so its button-up is
    // at 540, at the last move's position. The long press adds 800 and ends at 1340. The drag's
    // times count from its own start: 1340 + 16 = 1356 and 1340 + 48 = 1388, with the button-up at
    // its last point. The tap takes no time.
    std::vector<InputRecord> expected = {
        {WM_LBUTTONDOWN, 0, 100, 200, T(0)},  {WM_MOUSEMOVE, 0, 110, 230, T(40)},
        {WM_LBUTTONUP, 0, 110, 230, T(540)},  {WM_LBUTTONDOWN, 0, 300, 400, T(540)},
        {WM_LBUTTONUP, 0, 300, 400, T(1340)}, {WM_LBUTTONDOWN, 0, 10, 10, T(1340)},
        {WM_MOUSEMOVE, 0, 20, 30, T(1356)},   {WM_MOUSEMOVE, 0, 40, 70, T(1388)},
        {WM_LBUTTONUP, 0, 40, 70, T(1388)},   {WM_LBUTTONDOWN, 0, 5, 6, T(1388)},
        {WM_LBUTTONUP, 0, 5, 6, T(1388)},
    };
    EXPECT_EQ(m_program.Records(), expected);
}

TEST_F(HarnessTest, KeysTypeTheirControlCharacterAndTextArrivesAsCharacters)
{
    m_harness.UseManualClock(1000);
    StartRecorder();
    m_harness.Key(VK_RETURN);
    m_harness.Key(VK_LEFT);
    m_harness.Text(u"\u4F60a");
    // Return has a control character, which comes between its key-down and key-up; the left arrow
    // has none. Text brings WM_CHAR alone, without key messages. The clock stands still, so all
    // times are T(0).
    std::vector<InputRecord> expected = {
        {WM_KEYDOWN, VK_RETURN, 0, 0, T(0)}, {WM_CHAR, u'\r', 0, 0, T(0)},
        {WM_KEYUP, VK_RETURN, 0, 0, T(0)},   {WM_KEYDOWN, VK_LEFT, 0, 0, T(0)},
        {WM_KEYUP, VK_LEFT, 0, 0, T(0)},     {WM_CHAR, 0x4F60, 0, 0, T(0)},
        {WM_CHAR, u'a', 0, 0, T(0)},
    };
    EXPECT_EQ(m_program.Records(), expected);
}

// A window that paints through a back buffer, as the framework's windows do, and changes one
// square's colour on every tap inside it.
class CPaintingProgram
{
public:
    static int Run()
    {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = &CPaintingProgram::WndProc;
        wc.lpszClassName = u"JxTestPainter";
        RegisterClassW(&wc);
        HWND hwnd = CreateWindowExW(0, u"JxTestPainter", u"", WS_POPUP | WS_VISIBLE, 0, 0, 480, 720, nullptr,
                                    nullptr, nullptr, nullptr);
        if (hwnd == nullptr)
            return -1;
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0)
            DispatchMessageW(&msg);
        DestroyWindow(hwnd);
        return static_cast<int>(msg.wParam);
    }

private:
    static void Fill(HDC hdc, const RECT& rc, COLORREF colour)
    {
        HBRUSH brush = CreateSolidBrush(colour);
        FillRect(hdc, &rc, brush);
        DeleteObject(brush);
    }

    // Draws the whole window into a memory bitmap and copies it in one BitBlt, so the screen
    // doesn't show a half-drawn state.
    static void Paint(HWND hwnd)
    {
        PAINTSTRUCT ps;
        HDC hdc = BeginPaint(hwnd, &ps);
        HDC mem = CreateCompatibleDC(hdc);
        // Made from the window's DC: a new memory DC holds a monochrome bitmap, and one compatible
        // with it would lose the colours.
        HBITMAP back = CreateCompatibleBitmap(hdc, 480, 720);
        HGDIOBJ old = SelectObject(mem, back);
        Fill(mem, RECT{0, 0, 480, 720}, RGB(236, 236, 236));
        Fill(mem, RECT{0, 0, 480, 70}, RGB(40, 90, 200));
        Fill(mem, RECT{40, 100, 200, 260}, s_bToggled ? RGB(250, 150, 30) : RGB(200, 40, 40));
        Fill(mem, RECT{0, 650, 480, 720}, RGB(60, 60, 60));
        BitBlt(hdc, 0, 0, 480, 720, mem, 0, 0, SRCCOPY);
        // The bitmap must be out of the DC before it is deleted, so the old one is selected back
        // first.
        SelectObject(mem, old);
        DeleteObject(back);
        DeleteDC(mem);
        EndPaint(hwnd, &ps);
    }

    static LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
    {
        switch (msg) {
        case WM_PAINT:
            Paint(hwnd);
            return 0;
        case WM_LBUTTONUP: {
            int x = GET_X_LPARAM(lParam);
            int y = GET_Y_LPARAM(lParam);
            // The same bounds as the square in Paint, right and bottom edges excluded: x 40 to
            // 199, y 100 to 259. Change both together.
            if (x >= 40 && x < 200 && y >= 100 && y < 260) {
                s_bToggled = !s_bToggled;
                // FALSE skips erasing the background, as Paint covers the full 480 by 720 anyway.
                InvalidateRect(hwnd, nullptr, FALSE);
            }
            return 0;
        }
        default:
            return DefWindowProcW(hwnd, msg, wParam, lParam);
        }
    }

    static inline bool s_bToggled = false;
};

TEST(HarnessScreens, AWindowPaintedThroughItsBackBufferMatchesItsReferencesBeforeAndAfterATap)
{
    CHarness harness;
    harness.UseManualClock();
    jxtest::ClearScreen(0);
    ASSERT_TRUE(harness.Start(&CPaintingProgram::Run));
    // The first paint must be done before the screen is compared.
    ASSERT_TRUE(harness.WaitIdle());
    EXPECT_TRUE(harness.ScreenMatches("platform_testing", "painted_window"));
    harness.Tap(100, 150);
    EXPECT_TRUE(harness.ScreenMatches("platform_testing", "painted_window_tapped"));
    harness.Tap(300, 500); // outside the square: nothing changes
    // A wrongly counted tap would switch the square back to its first colour and miss this
    // reference.
    EXPECT_TRUE(harness.ScreenMatches("platform_testing", "painted_window_tapped"));
}

} // namespace
