// Windows on one thread: creation messages, the tree and z-order, showing and activation, painting,
// the visible area of window DCs, pointer routing, the caret, the clipboard and system settings.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <thread>

#include "UserTestSupport.h"
#include "jxplat/clipboard.h"
#include "jxplat/clock.h"
#include "jxplat/input.h"
#include "jxplat/screen.h"
#include "windows.h"

using namespace jxtest;

namespace {

// Drives the window layer through its public calls and injected pointer events, then checks the
// outcome by return values, recorded messages, update rectangles and screen pixels. Make creates
// windows of a recording class and keeps their handles, so that TearDown can destroy whatever a
// test leaves alive. Pointer input and paints wait in the queue until PumpPending delivers them,
// and ClearReceived drops the messages of the setup before a test counts its own. PaintWith and
// ScreenAt form a pair: the first gives a window its colour, the second reads which colour a place
// ended with. The clock, the capture, the clipboard and the screen are shared by all tests, so a
// test that changes one must leave it usable for the next.
class UserWindows : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // Handles come in creation order, so a parent goes before its children and takes them
        // along. IsWindow skips those, and also the windows a test destroyed itself.
        for (HWND hWnd : m_windows)
            if (IsWindow(hWnd))
                DestroyWindow(hWnd);
        // The capture and the queued messages outlive the windows of one test, so they are dropped
        // here before the next test starts.
        ReleaseCapture();
        PumpPending();
        // A test that set the manual clock would otherwise leave time standing still for the next
        // one.
        jxplat::TickSetReal();
    }
    HWND Make(DWORD style, int x, int y, int w, int h, HWND parent = nullptr, DWORD exStyle = 0,
              const WCHAR* cls = nullptr)
    {
        HWND hWnd = CreateRecordingWindow(style, x, y, w, h, parent, exStyle, cls);
        // An ASSERT cannot stand here, because it returns without a value and Make must return a
        // handle. A null handle still enters the list, where the IsWindow check in TearDown passes
        // over it.
        EXPECT_NE(hWnd, nullptr);
        m_windows.push_back(hWnd);
        return hWnd;
    }
    std::vector<HWND> m_windows;
};

// Taking references lets a caller pass a temporary such as RECT{0, 0, 20, 20}, which EqualRect's
// pointers do not allow.
bool Same(const RECT& a, const RECT& b)
{
    return EqualRect(&a, &b) != FALSE;
}

// Walks the top-level windows from front to back and keeps those in the given list, so the first
// entry is the frontmost and windows from elsewhere cannot disturb a comparison.
std::vector<HWND> TopLevelOrder(const std::vector<HWND>& among)
{
    std::vector<HWND> order;
    for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT))
        if (std::find(among.begin(), among.end(), w) != among.end())
            order.push_back(w);
    return order;
}

TEST_F(UserWindows, CreationSendsNcCreateCreateSizeAndMoveAndShowsWithWsVisible)
{
    HWND hWnd = Make(WS_POPUP | WS_VISIBLE, 10, 20, 30, 40);
    // ReceivedIds filters by the ids it is given but answers in order of arrival, so comparing the
    // whole vector checks the order and that each message came once.
    EXPECT_EQ(ReceivedIds(hWnd, {WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE, WM_SHOWWINDOW}),
              (std::vector<UINT>{WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE, WM_SHOWWINDOW}));
    EXPECT_TRUE(IsWindowVisible(hWnd));
    EXPECT_EQ(GetForegroundWindow(), hWnd);
    RECT rc;
    GetWindowRect(hWnd, &rc);
    EXPECT_EQ(rc.left, 10);
    // The window rectangle is in screen coordinates, so the bottom is 20 + 40 = 60. The client
    // rectangle starts at 0, 0, and a popup without a border gives all of its 30 by 40 to it.
    EXPECT_EQ(rc.bottom, 60);
    GetClientRect(hWnd, &rc);
    EXPECT_EQ(rc.right, 30);
    EXPECT_EQ(rc.bottom, 40);
    WCHAR name[64];
    EXPECT_GT(GetClassNameW(hWnd, name, 64), 0);
    EXPECT_EQ(std::u16string(name), std::u16string(RecordingClass()));
}

TEST_F(UserWindows, ClassesRegisterOnceAndCreationFailsForUnknownClassOrParent)
{
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"JxTestOnce";
    EXPECT_NE(RegisterClassW(&wc), 0);
    // Class names are compared without regard to case, so this spelling collides with the first.
    wc.lpszClassName = u"jxtestonce";
    EXPECT_EQ(RegisterClassW(&wc), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_CLASS_ALREADY_EXISTS));
    EXPECT_EQ(
        CreateWindowExW(0, u"NoSuchClass", nullptr, WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr),
        nullptr);
    // The class exists here, so the parent handle, which names no window, is the one reason left
    // for the failure.
    EXPECT_EQ(CreateWindowExW(0, u"JxTestOnce", nullptr, WS_CHILD, 0, 0, 1, 1,
                              reinterpret_cast<HWND>(0x7FFF1234), nullptr, nullptr, nullptr),
              nullptr);
    HWND hWnd =
        CreateWindowExW(0, u"JxTestOnce", u"title", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hWnd, nullptr);
    EXPECT_FALSE(UnregisterClassW(u"JxTestOnce", nullptr)) << "a class with windows stays";
    WCHAR text[16];
    // The length returned leaves out the terminating zero: five for "title".
    EXPECT_EQ(GetWindowTextW(hWnd, text, 16), 5);
    EXPECT_EQ(std::u16string(text), u"title");
    // The class can be unregistered only once its last window is gone, so the order of these two
    // calls matters.
    DestroyWindow(hWnd);
    EXPECT_TRUE(UnregisterClassW(u"JxTestOnce", nullptr));
}

TEST_F(UserWindows, HandlesAreSmallUniqueAndStaleOnesFailSafely)
{
    HWND a = Make(WS_POPUP, 0, 0, 1, 1);
    DestroyWindow(a);
    // Made right after the first window is destroyed, when a reused handle value would show up at
    // once.
    HWND b = Make(WS_POPUP, 0, 0, 1, 1);
    EXPECT_NE(a, b);
    // A value below 0x80000000 stays positive in a signed 32-bit integer, so it survives being
    // stored in one and widened again.
    EXPECT_LT(reinterpret_cast<uintptr_t>(b), uintptr_t(0x80000000));
    EXPECT_FALSE(IsWindow(a));
    // From here on each call gets the stale handle and must report failure by its return value:
    // FALSE, or 0 for the window long.
    EXPECT_FALSE(ShowWindow(a, SW_SHOW));
    EXPECT_FALSE(SetWindowPos(a, nullptr, 0, 0, 1, 1, 0));
    EXPECT_EQ(GetWindowLongW(a, GWL_STYLE), 0);
    EXPECT_FALSE(InvalidateRect(a, nullptr, TRUE));
}

TEST_F(UserWindows, ZOrderTopMostBottomAndOwnedWindowsAboveTheirOwner)
{
    HWND a = Make(WS_POPUP | WS_VISIBLE, 0, 0, 10, 10);
    HWND b = Make(WS_POPUP | WS_VISIBLE, 0, 0, 10, 10);
    HWND c = Make(WS_POPUP | WS_VISIBLE, 0, 0, 10, 10);
    std::vector<HWND> all{a, b, c};
    EXPECT_EQ(TopLevelOrder(all), (std::vector<HWND>{c, b, a})) << "new windows go on top";
    // SWP_NOMOVE and SWP_NOSIZE make the four zeros count for nothing. Without them the window
    // would also shrink to no size at 0, 0.
    SetWindowPos(c, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_EQ(TopLevelOrder(all), (std::vector<HWND>{b, a, c}));
    SetWindowPos(a, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // The window rises from the bottom to the top of the ordinary windows, which is still below
    // the topmost one: a, c, b.
    BringWindowToTop(c);
    EXPECT_EQ(TopLevelOrder(all), (std::vector<HWND>{a, c, b})) << "a topmost window stays in front";
    EXPECT_TRUE(GetWindowLongW(a, GWL_EXSTYLE) & WS_EX_TOPMOST);
    SetWindowPos(a, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // The second argument is the window to be placed behind. Losing topmost left the order a, c,
    // b, and putting b after a makes it a, b, c.
    SetWindowPos(b, a, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_EQ(TopLevelOrder(all), (std::vector<HWND>{a, b, c})) << "after a given window";

    // For a popup the parent argument names its owner, so this window does not become a child of
    // c.
    HWND owned = Make(WS_POPUP | WS_VISIBLE, 0, 0, 5, 5, c);
    all.push_back(owned);
    EXPECT_EQ(GetWindow(owned, GW_OWNER), c);
    EXPECT_EQ(GetParent(owned), c) << "a popup's parent is its owner";
    // Raising the owner carries its owned window along and keeps it in front, so both pass a and
    // b.
    BringWindowToTop(c);
    EXPECT_EQ(TopLevelOrder(all), (std::vector<HWND>{owned, c, a, b}));
    // An owned window may not sink below its owner. As it stands directly in front of c already,
    // the order does not change.
    SetWindowPos(owned, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_EQ(TopLevelOrder(all), (std::vector<HWND>{owned, c, a, b}));
}

TEST_F(UserWindows, ChildrenKeepCreationOrderAndGetWindowWalksThem)
{
    HWND parent = Make(WS_POPUP, 0, 0, 100, 100);
    // Unlike top-level windows, a new child goes behind its siblings, so the first one made stays
    // at the top of the chain.
    HWND first = Make(WS_CHILD, 0, 0, 10, 10, parent);
    HWND second = Make(WS_CHILD, 10, 0, 10, 10, parent);
    HWND third = Make(WS_CHILD, 20, 0, 10, 10, parent);
    EXPECT_EQ(GetWindow(parent, GW_CHILD), first);
    EXPECT_EQ(GetWindow(first, GW_HWNDNEXT), second);
    EXPECT_EQ(GetWindow(first, GW_HWNDLAST), third);
    EXPECT_EQ(GetWindow(third, GW_HWNDPREV), second);
    EXPECT_EQ(GetWindow(first, GW_HWNDPREV), nullptr);
    EXPECT_EQ(GetWindow(third, GW_HWNDFIRST), first);
    EXPECT_EQ(GetParent(second), parent);
    EXPECT_TRUE(IsChild(parent, third));
    EXPECT_EQ(GetWindow(parent, GW_OWNER), nullptr);
    // The parent lies at 0, 0, so the offsets are those of the children: 5 + 10 = 15 on the
    // screen, then 15 - 20 = -5 within the third child.
    POINT pt{5, 5};
    ClientToScreen(second, &pt);
    EXPECT_EQ(pt.x, 15);
    ScreenToClient(third, &pt);
    EXPECT_EQ(pt.x, -5);
    // The children are not shown, yet the search finds them. At x 25 lies the third child, from 20
    // to 30, while 50, 50 is inside the parent but in no child, so the parent itself is the
    // answer.
    EXPECT_EQ(ChildWindowFromPoint(parent, POINT{25, 5}), third);
    EXPECT_EQ(ChildWindowFromPoint(parent, POINT{50, 50}), parent);
    // A null parent moves the child to the top level, which takes it out of its siblings' chain
    // and leaves the second as the last.
    SetParent(third, nullptr);
    EXPECT_EQ(GetWindow(first, GW_HWNDLAST), second);
}

TEST_F(UserWindows, ShowHideActivationAndFocusMoveAsWin32Does)
{
    HWND owner = Make(WS_POPUP, 0, 0, 100, 100);
    HWND edit = Make(WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, owner);
    ShowWindow(owner, SW_SHOW);
    SetFocus(edit);
    EXPECT_EQ(GetFocus(), edit);
    HWND dialog = Make(WS_POPUP, 10, 10, 50, 50, owner);
    // Clears what the setup sent, so the counts below cover just the switch to the dialog.
    ClearReceived(owner);
    ClearReceived(edit);
    // ShowWindow returns whether the window was visible before, not whether the call worked: FALSE
    // on this first showing and TRUE when it is hidden below.
    EXPECT_FALSE(ShowWindow(dialog, SW_SHOW));
    EXPECT_EQ(GetActiveWindow(), dialog);
    EXPECT_EQ(GetFocus(), dialog) << "the default procedure focuses the activated window";
    EXPECT_EQ(ReceivedIds(edit, {WM_KILLFOCUS}).size(), 1u);
    // The owner gets a single WM_ACTIVATE here, the one telling it that it lost the activation.
    EXPECT_EQ(ReceivedIds(owner, {WM_ACTIVATE}).size(), 1u);
    EXPECT_TRUE(ShowWindow(dialog, SW_HIDE));
    EXPECT_EQ(GetActiveWindow(), owner) << "hiding the active window activates its owner";
    EXPECT_FALSE(IsWindowVisible(dialog));
    HWND overlay = Make(WS_OVERLAPPED, 0, 0, 480, 720, nullptr, WS_EX_TOPMOST | WS_EX_NOACTIVATE);
    SetWindowPos(overlay, HWND_TOPMOST, 0, 0, 0, 0,
                 SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    EXPECT_TRUE(IsWindowVisible(overlay));
    EXPECT_EQ(GetActiveWindow(), owner) << "a no-activate overlay leaves the activation";
    // GW_HWNDFIRST gives the frontmost window of the same level, so the overlay lies in front of
    // the window that stays active.
    EXPECT_EQ(GetWindow(owner, GW_HWNDFIRST), overlay);
    HWND hidden = Make(WS_CHILD, 0, 0, 5, 5, owner);
    EXPECT_FALSE(IsWindowVisible(hidden));
    ShowWindow(owner, SW_HIDE);
    // The edit window keeps its own WS_VISIBLE style. IsWindowVisible also asks its ancestors, and
    // the hidden owner makes the answer FALSE.
    EXPECT_FALSE(IsWindowVisible(edit)) << "a child of a hidden window is not visible";
}

TEST_F(UserWindows, EnableWindowReportsThePreviousStateAndTakesTheFocus)
{
    HWND top = Make(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    HWND child = Make(WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, top);
    SetFocus(child);
    ClearReceived(child);
    // The result says whether the window was disabled before the call, so the first disabling
    // gives FALSE and the repeated one TRUE.
    EXPECT_FALSE(EnableWindow(child, FALSE));
    EXPECT_TRUE(EnableWindow(child, FALSE)) << "already disabled";
    EXPECT_FALSE(IsWindowEnabled(child));
    EXPECT_EQ(GetFocus(), nullptr);
    EXPECT_TRUE(EnableWindow(child, TRUE));
    // Three calls gave two WM_ENABLE messages, since disabling a disabled window changes nothing.
    // The focus is taken away before the window hears that it is disabled.
    EXPECT_EQ(ReceivedIds(child, {WM_ENABLE, WM_KILLFOCUS}),
              (std::vector<UINT>{WM_KILLFOCUS, WM_ENABLE, WM_ENABLE}));
}

TEST_F(UserWindows, WindowLongsStylesTextAndDefaultClose)
{
    HWND hWnd = Make(WS_POPUP | WS_CAPTION, 0, 0, 10, 10);
    LONG style = GetWindowLongW(hWnd, GWL_STYLE);
    EXPECT_TRUE(style & WS_CAPTION);
    // The mask clears bits 22 and 23, the two that make up WS_CAPTION (0x00C00000), and keeps all
    // other bits.
    SetWindowLongW(hWnd, GWL_STYLE, style & 0xFF3FFFFF);
    EXPECT_FALSE(GetWindowLongW(hWnd, GWL_STYLE) & WS_CAPTION);
    // WS_POPUP is the sign bit of a LONG, so both sides are compared as unsigned values.
    EXPECT_EQ(DWORD(GetWindowLongW(hWnd, GWL_STYLE)) & WS_POPUP, DWORD(WS_POPUP));
    int value = 0;
    SetWindowLongPtrW(hWnd, GWL_USERDATA, reinterpret_cast<LONG_PTR>(&value));
    EXPECT_EQ(GetWindowLongPtrW(hWnd, GWL_USERDATA), reinterpret_cast<LONG_PTR>(&value));
    HWND child = Make(WS_CHILD, 0, 0, 1, 1, hWnd);
    SetWindowLongW(child, GWL_ID, 1234);
    EXPECT_EQ(GetWindowLongW(child, GWL_ID), 1234);
    // The class asked for no extra bytes, so a positive offset lies outside the window's data and
    // reads as 0.
    EXPECT_EQ(GetWindowLongW(hWnd, 100), 0) << "no extra bytes";
    SetWindowTextW(hWnd, u"\u804a\u5929");
    EXPECT_EQ(GetWindowTextLengthW(hWnd), 2);
    WCHAR small[2];
    // Two units of buffer hold one character and the terminating zero, and the count returned
    // leaves out the zero.
    EXPECT_EQ(GetWindowTextW(hWnd, small, 2), 1) << "cut to the buffer, always terminated";
    EXPECT_EQ(small[1], 0);
    DWORD pid = 0;
    EXPECT_EQ(GetWindowThreadProcessId(hWnd, &pid), GetCurrentThreadId());
    EXPECT_EQ(pid, GetCurrentProcessId());
    // SendMessageW returns after the default procedure has handled WM_CLOSE by destroying the
    // window, so the handles can be checked at once. The child goes with its parent.
    SendMessageW(hWnd, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(hWnd));
    EXPECT_FALSE(IsWindow(child));
}

TEST_F(UserWindows, UpdateWindowPaintsSynchronouslyAndBeginPaintValidates)
{
    HWND hWnd = Make(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    // Paints what the creation left invalid. Otherwise the update rectangle below would cover the
    // whole window and not just rc.
    UpdateWindow(hWnd);
    ClearReceived(hWnd);
    RECT rc{10, 10, 20, 20};
    InvalidateRect(hWnd, &rc, FALSE);
    RECT rcUpdate;
    ASSERT_TRUE(GetUpdateRect(hWnd, &rcUpdate, FALSE));
    EXPECT_TRUE(EqualRect(&rc, &rcUpdate));
    UpdateWindow(hWnd);
    EXPECT_EQ(ReceivedIds(hWnd, {WM_PAINT}).size(), 1u);
    // Handling WM_PAINT validated the window, so no update rectangle is left and the next
    // UpdateWindow has nothing to send.
    EXPECT_FALSE(GetUpdateRect(hWnd, &rcUpdate, FALSE));
    UpdateWindow(hWnd);
    EXPECT_EQ(ReceivedIds(hWnd, {WM_PAINT}).size(), 1u) << "nothing to paint, nothing sent";
    // A null rectangle means the whole client area, and TRUE asks for the background to be erased
    // when painting begins.
    InvalidateRect(hWnd, nullptr, TRUE);
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hWnd, &ps);
    ASSERT_NE(hdc, nullptr);
    EXPECT_EQ(ps.rcPaint.right, 100);
    // BeginPaint itself sends the erase message. The earlier invalidation passed FALSE, so it
    // added none to the count.
    EXPECT_EQ(ReceivedIds(hWnd, {WM_ERASEBKGND}).size(), 1u);
    EndPaint(hWnd, &ps);
    MSG msg;
    // WM_PAINT is made on demand while an update region exists. BeginPaint emptied the region, so
    // none is waiting although no paint message was ever taken from the queue.
    EXPECT_FALSE(PeekMessageW(&msg, hWnd, WM_PAINT, WM_PAINT, PM_NOREMOVE));
    hdc = BeginPaint(hWnd, &ps);
    EXPECT_NE(hdc, nullptr) << "outside WM_PAINT it still gives a DC";
    EXPECT_TRUE(IsRectEmpty(&ps.rcPaint));
    EndPaint(hWnd, &ps);
}

TEST_F(UserWindows, HidingAWindowRepaintsWhatWasBehindIt)
{
    HWND back = Make(WS_POPUP | WS_VISIBLE, 0, 0, 200, 200);
    HWND front = Make(WS_POPUP | WS_VISIBLE, 50, 50, 50, 50);
    // Both windows finish their first paint here, so what becomes invalid afterwards comes from
    // the hiding alone.
    PumpPending();
    ShowWindow(front, SW_HIDE);
    RECT rc;
    ASSERT_TRUE(GetUpdateRect(back, &rc, FALSE));
    // The front window spanned 50 to 100 both ways, and exactly this square of the back window
    // needs painting again.
    EXPECT_EQ(rc.left, 50);
    EXPECT_EQ(rc.bottom, 100);
    PumpPending();
    EXPECT_FALSE(GetUpdateRect(back, &rc, FALSE));
}

TEST_F(UserWindows, AHiddenWindowLeavesTheBareDesktopWhereNothingIsBehindIt)
{
    HWND hWnd = Make(WS_POPUP | WS_VISIBLE, 300, 600, 50, 50);
    PumpPending();
    jxplat::ScreenSurface& screen = jxplat::Screen();
    // The stride counts pixels, so the index is row times stride plus column. The lambda returns a
    // reference for both writing and reading, and its caller must hold the screen lock.
    auto at = [&](int x, int y) -> uint32_t& {
        return screen.pixels[size_t(y) * size_t(screen.stride) + size_t(x)];
    };
    {
        // The inner block lets go of the lock before ShowWindow, which has to change the same
        // surface.
        std::lock_guard<std::mutex> guard(jxplat::ScreenLock());
        at(310, 610) = 0x00123456;
        at(400, 610) = 0x00654321; // outside the window: left alone
    }
    ShowWindow(hWnd, SW_HIDE);
    std::lock_guard<std::mutex> guard(jxplat::ScreenLock());
    // The point lies inside the hidden window, from 300 to 350 by 600 to 650. With no window to
    // repaint it, it is set to 0 by the time ShowWindow returns, without pumping messages.
    EXPECT_EQ(at(310, 610), 0u);
    EXPECT_EQ(at(400, 610), 0x00654321u);
}

TEST_F(UserWindows, RaisingAWindowRepaintsOnlyThePartThatWasCovered)
{
    HWND back = Make(WS_POPUP | WS_VISIBLE, 0, 0, 200, 200);
    Make(WS_POPUP | WS_VISIBLE, 150, 150, 100, 100);
    PumpPending();
    SetForegroundWindow(back);
    RECT rc;
    ASSERT_TRUE(GetUpdateRect(back, &rc, FALSE));
    // The second window starts at 150, 150 and reaches past the first, which ends at 200, so only
    // the overlap was covered and has to be painted.
    EXPECT_TRUE(Same(rc, RECT{150, 150, 200, 200}));
    PumpPending();
}

TEST_F(UserWindows, MovingOrResizingAWindowRepaintsBehindItOnlyWhatItNoLongerCovers)
{
    struct CCase
    {
        const char* m_pszName;
        int x, y, w, h;   // the front window's new place, from (50, 50, 100, 100)
        bool m_bExposed;  // something behind it must be painted again
        RECT m_rcExposed; // then the back window's update rectangle
    };
    // The front window covers 50 to 150 both ways at first. At a height of 60 it ends at 110 and
    // exposes the strip from 110 to 150. Moved up to 20, it ends at 120 and exposes 120 to 150.
    // Growing uncovers nothing.
    const CCase cases[] = {
        {"made shorter", 50, 50, 100, 60, true, {50, 110, 150, 150}},
        {"made narrower", 50, 50, 70, 100, true, {120, 50, 150, 150}},
        {"moved right", 80, 50, 100, 100, true, {50, 50, 80, 150}},
        {"moved up", 50, 20, 100, 100, true, {50, 120, 150, 150}},
        {"moved away", 300, 300, 100, 100, true, {50, 50, 150, 150}},
        {"made taller", 50, 50, 100, 120, false, {}},
    };
    HWND back = Make(WS_POPUP | WS_VISIBLE, 0, 0, 200, 200);
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.m_pszName);
        HWND front = Make(WS_POPUP | WS_VISIBLE, 50, 50, 100, 100, nullptr, WS_EX_NOACTIVATE);
        // Clears the update regions of both windows, so the next ones stem from the SetWindowPos
        // under test.
        PumpPending();
        SetWindowPos(front, nullptr, c.x, c.y, c.w, c.h, SWP_NOZORDER | SWP_NOACTIVATE);
        RECT rc;
        // The rectangle is compared only when something was exposed, since the table gives no
        // expected one for the other case.
        ASSERT_EQ(GetUpdateRect(back, &rc, FALSE) != FALSE, c.m_bExposed);
        if (c.m_bExposed)
            EXPECT_TRUE(Same(rc, c.m_rcExposed));
        ASSERT_TRUE(GetUpdateRect(front, &rc, FALSE)) << "the window itself paints again";
        // Destroying the front window exposes the back one again, so that paint must be pumped
        // away before the next case begins.
        DestroyWindow(front);
        PumpPending();
    }
}

// Each window fills what it paints with a colour of its own, so the screen shows who painted last.
void PaintWith(HWND hWnd, COLORREF cr)
{
    // The colour is captured by value because the handler runs long after PaintWith has returned.
    SetHandler(hWnd, [cr](HWND h, UINT msg, WPARAM, LPARAM, bool* handled) -> LRESULT {
        // Other messages return without setting the handled flag; WM_PAINT alone sets it, once its
        // painting is done.
        if (msg != WM_PAINT)
            return 0;
        PAINTSTRUCT ps;
        HDC hdc = BeginPaint(h, &ps);
        HBRUSH brush = CreateSolidBrush(cr);
        // Fills just the part that needs painting, so the colour shows up only where this window
        // was really asked to paint.
        FillRect(hdc, &ps.rcPaint, brush);
        DeleteObject(brush);
        EndPaint(h, &ps);
        *handled = true;
        return 0;
    });
}

// The surface holds red in the high byte of its three and blue in the low one, while a COLORREF
// has them the other way round. A pixel of 0x00FF0000 therefore comes back as RGB(255, 0, 0),
// which is 0x000000FF.
COLORREF ScreenAt(int x, int y)
{
    std::lock_guard<std::mutex> guard(jxplat::ScreenLock());
    const jxplat::ScreenSurface& screen = jxplat::Screen();
    uint32_t px = screen.pixels[size_t(y) * size_t(screen.stride) + size_t(x)];
    return RGB((px >> 16) & 0xFF, (px >> 8) & 0xFF, px & 0xFF);
}

// The three colours differ, so one pixel tells which window painted it last. Where a page fills
// its top-level window, the top colour showing means that the parent painted over its child.
constexpr COLORREF kTopColour = RGB(200, 200, 200);
constexpr COLORREF kPageColour = RGB(0, 0, 255);
constexpr COLORREF kFrontColour = RGB(255, 0, 0);

// A top-level window holding a page that fills it, and a page shown over that one, as a program's screens
// stack: whatever order the paints come in, each place ends showing the window in front there.
TEST_F(UserWindows, EveryWindowShownOverOrRemovedFromAnotherEndsPaintedRight)
{
    enum Step
    {
        SHOW_FRONT,
        RAISE_FRONT,
        SHRINK_FRONT,
        HIDE_FRONT,
        DESTROY_FRONT
    };
    struct CCase
    {
        const char* m_pszName;
        Step m_step;
        COLORREF m_crTop, m_crBottom; // at (50, 20) and (50, 90)
    };
    // The front window made 50 high still covers the point at y 20 but no longer the one at y 90,
    // so that case alone expects two colours.
    const CCase cases[] = {
        {"shown", SHOW_FRONT, kFrontColour, kFrontColour},
        {"raised", RAISE_FRONT, kFrontColour, kFrontColour},
        {"made shorter", SHRINK_FRONT, kFrontColour, kPageColour},
        {"hidden", HIDE_FRONT, kPageColour, kPageColour},
        {"destroyed", DESTROY_FRONT, kPageColour, kPageColour},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.m_pszName);
        HWND top = Make(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
        HWND page = Make(WS_CHILD | WS_VISIBLE, 0, 0, 100, 100, top);
        // Made after the page, so below it until raised.
        bool bShownFirst = c.m_step != SHOW_FRONT && c.m_step != RAISE_FRONT;
        HWND front = Make(WS_CHILD | (bShownFirst ? WS_VISIBLE : 0), 0, 0, 100, 100, top);
        PaintWith(top, kTopColour);
        PaintWith(page, kPageColour);
        PaintWith(front, kFrontColour);
        // Puts the front window over the page before the first paint, so the step starts from a
        // settled screen.
        if (bShownFirst)
            SetWindowPos(front, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        PumpPending();
        switch (c.m_step) {
        case SHOW_FRONT:
            // Shown and raised with no pumping between, so the paints of both changes are pending
            // together.
            ShowWindow(front, SW_SHOW);
            BringWindowToTop(front);
            break;
        case RAISE_FRONT:
            // The window is first shown and painted behind the page. Raising it then has to bring
            // it to the screen by itself.
            ShowWindow(front, SW_SHOWNA);
            PumpPending();
            BringWindowToTop(front);
            break;
        case SHRINK_FRONT:
            SetWindowPos(front, nullptr, 0, 0, 100, 50, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            break;
        case HIDE_FRONT:
            ShowWindow(front, SW_HIDE);
            break;
        case DESTROY_FRONT:
            DestroyWindow(front);
            break;
        }
        // The windows in front paint out of turn, before the top-level window's pending paint comes.
        UpdateWindow(IsWindowVisible(front) ? front : page);
        // Delivers the paints still pending, the top-level window's among them, which must not
        // leave its colour over the windows in front.
        PumpPending();
        EXPECT_EQ(ScreenAt(50, 20), c.m_crTop);
        EXPECT_EQ(ScreenAt(50, 90), c.m_crBottom);
        // Children go before their parent, and the check skips the front window where the step
        // destroyed it already.
        for (HWND hWnd : {front, page, top})
            if (IsWindow(hWnd))
                DestroyWindow(hWnd);
        PumpPending();
    }
}

TEST_F(UserWindows, AParentThatClipsItsChildrenLeavesThemAlone)
{
    HWND top = Make(WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 100, 100);
    HWND child = Make(WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, top);
    PaintWith(top, kTopColour);
    PaintWith(child, kFrontColour);
    PumpPending();
    ClearReceived(child);
    // Invalidates the whole parent, the place under the child included, and the next call then
    // paints the child ahead of it.
    InvalidateRect(top, nullptr, FALSE);
    UpdateWindow(child);
    PumpPending();
    EXPECT_EQ(ReceivedIds(child, {WM_PAINT}).size(), 1u) << "painted once: its parent does not cover it";
    // The child fills 0 to 50, so this point is its own. The point at 70, 70 lies outside it and
    // shows the parent's colour.
    EXPECT_EQ(ScreenAt(20, 20), kFrontColour);
    EXPECT_EQ(ScreenAt(70, 70), kTopColour);
}

TEST_F(UserWindows, DrawAreaIsClippedByParentsAndWindowsInFront)
{
    HWND back = Make(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    HWND child = Make(WS_CHILD | WS_VISIBLE, 80, 10, 50, 20, back);
    POINT origin;
    std::vector<RECT> visible;
    ASSERT_TRUE(jxplat::GetWindowDrawArea(child, true, &origin, &visible));
    // The origin is the child's own corner on the screen and is not affected by clipping. Only the
    // list of rectangles is cut.
    EXPECT_EQ(origin.x, 80);
    ASSERT_EQ(visible.size(), 1u);
    EXPECT_EQ(visible[0].right, 100) << "clipped by the parent";
    Make(WS_POPUP | WS_VISIBLE, 0, 0, 90, 15, nullptr, WS_EX_NOACTIVATE);
    ASSERT_TRUE(jxplat::GetWindowDrawArea(child, true, &origin, &visible));
    // The remaining part is L-shaped and may be split into rectangles in more than one way, so the
    // test adds up areas and does not fix the split.
    long area = 0;
    for (const RECT& r : visible)
        area += (r.right - r.left) * (r.bottom - r.top);
    // The child shows from 80 to 100 by 10 to 30. The front window covers 80 to 90 by 10 to 15 of
    // that, leaving 400 - 50 = 350.
    EXPECT_EQ(area, 20 * 20 - 10 * 5) << "minus the part the front window covers";
    ShowWindow(back, SW_HIDE);
    ASSERT_TRUE(jxplat::GetWindowDrawArea(child, true, &origin, &visible));
    // A window hidden with its parent still succeeds, with an empty list. FALSE is the answer for
    // a handle that names no window.
    EXPECT_TRUE(visible.empty());
    EXPECT_FALSE(jxplat::GetWindowDrawArea(reinterpret_cast<HWND>(0x7FFF4321), true, &origin, &visible));
}

// One pair of taps: the class style, the time and sideways distance between them, and the message
// the second press must arrive as.
struct CTapCase
{
    const char* name;
    bool dblClks;
    // Runs from the first release to the second press. The clock stands still during a tap, so it
    // is also the time between the presses.
    DWORD gapMs;
    int dx;
    UINT expected;
};

TEST_F(UserWindows, SecondDownIsADoubleClickOnlyForDblClksClassesWithinTimeAndDistance)
{
    // Both limits are inclusive: 500 ms and 4 pixels still make a double click, 501 ms or 5 pixels
    // do not.
    const CTapCase cases[] = {
        {"dblclks class", true, 200, 2, WM_LBUTTONDBLCLK}, {"plain class", false, 200, 2, WM_LBUTTONDOWN},
        {"too late", true, 501, 0, WM_LBUTTONDOWN},        {"too far", true, 100, 5, WM_LBUTTONDOWN},
        {"at the limits", true, 500, 4, WM_LBUTTONDBLCLK},
    };
    jxplat::TickSetManual(10000);
    for (const CTapCase& c : cases) {
        HWND hWnd = Make(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, 0,
                         c.dblClks ? RecordingClassDblClks() : RecordingClass());
        PumpPending();
        // Puts a full second between the cases, so the first press cannot pair with the last one
        // of the case before.
        jxplat::TickAdvance(1000);
        jxplat::InjectPointer(jxplat::PointerAction::Down, 20, 20);
        jxplat::InjectPointer(jxplat::PointerAction::Up, 20, 20);
        jxplat::TickAdvance(c.gapMs);
        jxplat::InjectPointer(jxplat::PointerAction::Down, 20 + c.dx, 20);
        jxplat::InjectPointer(jxplat::PointerAction::Up, 20 + c.dx, 20);
        PumpPending();
        std::vector<UINT> ids = ReceivedIds(hWnd, {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK});
        ASSERT_EQ(ids.size(), 2u) << c.name;
        EXPECT_EQ(ids[0], UINT(WM_LBUTTONDOWN)) << c.name;
        EXPECT_EQ(ids[1], c.expected) << c.name;
        DestroyWindow(hWnd);
    }
}

TEST_F(UserWindows, PointerGoesToTheCaptureWindowInItsClientCoordinates)
{
    HWND left = Make(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    HWND right = Make(WS_POPUP | WS_VISIBLE, 200, 0, 100, 100, nullptr, WS_EX_NOACTIVATE);
    PumpPending();
    ClearReceived(left);
    ClearReceived(right);
    SetCapture(left);
    EXPECT_EQ(GetCapture(), left);
    // All three points lie over the right window, so without the capture they would go there.
    jxplat::InjectPointer(jxplat::PointerAction::Down, 250, 30);
    jxplat::InjectPointer(jxplat::PointerAction::Move, 260, 35);
    jxplat::InjectPointer(jxplat::PointerAction::Up, 260, 35);
    PumpPending();
    auto got = Received(left);
    std::vector<CRecordedMessage> pointer;
    // Takes the whole range of mouse messages, so a message too many would break the count of
    // three.
    for (auto& m : got)
        if (m.uMsg >= WM_MOUSEFIRST && m.uMsg <= WM_MOUSELAST)
            pointer.push_back(m);
    ASSERT_EQ(pointer.size(), 3u);
    // The left window starts at 0, so its client coordinates equal the screen's. The 250 lies
    // beyond its width of 100 and is passed on uncut.
    EXPECT_EQ(GET_X_LPARAM(pointer[0].lParam), 250);
    EXPECT_EQ(pointer[1].wParam & MK_LBUTTON, WPARAM(MK_LBUTTON));
    EXPECT_EQ(pointer[2].wParam & MK_LBUTTON, 0u);
    EXPECT_TRUE(ReceivedIds(right, {WM_LBUTTONDOWN}).empty());
    ReleaseCapture();
    PumpPending();
    EXPECT_EQ(ReceivedIds(left, {WM_CAPTURECHANGED}).size(), 1u);
    // The same spot as before, now without a capture, goes to the window that lies under it.
    jxplat::InjectPointer(jxplat::PointerAction::Down, 250, 30);
    jxplat::InjectPointer(jxplat::PointerAction::Up, 250, 30);
    PumpPending();
    EXPECT_EQ(ReceivedIds(right, {WM_LBUTTONDOWN}).size(), 1u);
    EXPECT_NE(GetActiveWindow(), right) << "a no-activate window is not activated by a tap";
    SetCapture(right);
    ClearReceived(right);
    ShowWindow(right, SW_HIDE);
    EXPECT_EQ(GetCapture(), nullptr) << "a hidden window loses the capture";
    EXPECT_EQ(ReceivedIds(right, {WM_CAPTURECHANGED}).size(), 1u);
}

TEST_F(UserWindows, DisabledWindowsAreSkippedByTheHitTest)
{
    HWND top = Make(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    HWND child = Make(WS_CHILD | WS_VISIBLE, 10, 10, 30, 30, top);
    PumpPending();
    EnableWindow(child, FALSE);
    jxplat::InjectPointer(jxplat::PointerAction::Down, 15, 15);
    jxplat::InjectPointer(jxplat::PointerAction::Up, 15, 15);
    PumpPending();
    EXPECT_TRUE(ReceivedIds(child, {WM_LBUTTONDOWN}).empty());
    auto downs = Received(top);
    int nDowns = 0;
    for (auto& m : downs)
        if (m.uMsg == WM_LBUTTONDOWN) {
            ++nDowns;
            // The child starts at 10, so its own coordinate would have been 5. The 15 shows that
            // the position was worked out for the window that received it.
            EXPECT_EQ(GET_X_LPARAM(m.lParam), 15) << "the parent's own coordinates";
        }
    EXPECT_EQ(nDowns, 1);
    EnableWindow(top, FALSE);
    ClearReceived(top);
    jxplat::InjectPointer(jxplat::PointerAction::Down, 50, 50);
    PumpPending();
    EXPECT_TRUE(ReceivedIds(top, {WM_LBUTTONDOWN}).empty()) << "a disabled window takes no tap";
    // With its only window here disabled, the point belongs to no window at all.
    EXPECT_EQ(WindowFromPoint(POINT{50, 50}), nullptr);
    // Releases the press that no window took, so the pointer is not left down for the next test.
    jxplat::InjectPointer(jxplat::PointerAction::Up, 50, 50);
    PumpPending();
}

TEST_F(UserWindows, ATapActivatesItsTopLevelWindowBeforeTheTapArrives)
{
    HWND a = Make(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    HWND b = Make(WS_POPUP | WS_VISIBLE, 200, 0, 100, 100);
    PumpPending();
    // The window made last is the active one, so the tap on the first has a change to make.
    EXPECT_EQ(GetActiveWindow(), b);
    ClearReceived(a);
    jxplat::InjectPointer(jxplat::PointerAction::Down, 50, 50);
    jxplat::InjectPointer(jxplat::PointerAction::Up, 50, 50);
    PumpPending();
    EXPECT_EQ(GetActiveWindow(), a);
    auto ids = ReceivedIds(a, {WM_ACTIVATE, WM_LBUTTONDOWN});
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(ids[0], UINT(WM_ACTIVATE));
    for (auto& m : Received(a))
        if (m.uMsg == WM_ACTIVATE)
            EXPECT_EQ(LOWORD(m.wParam), WA_CLICKACTIVE);
}

TEST_F(UserWindows, CaretInvertsItsRectangleAndBlinksOnTheClock)
{
    jxplat::TickSetManual(0);
    HWND hWnd = Make(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    PumpPending();
    jxplat::ScreenSurface& screen = jxplat::Screen();
    // Reads the point 11, 12, which lies inside the caret placed below: 10 to 13 by 5 to 25. The
    // window is at 0, 0, so client and screen positions agree.
    auto pixel = [&] {
        std::lock_guard<std::mutex> guard(jxplat::ScreenLock());
        return screen.pixels[size_t(12) * size_t(screen.stride) + 11];
    };
    uint32_t before = pixel();
    SetCaretBlinkTime(300);
    EXPECT_EQ(GetCaretBlinkTime(), 300u);
    ASSERT_TRUE(CreateCaret(hWnd, nullptr, 3, 20));
    SetCaretPos(10, 5);
    EXPECT_EQ(pixel(), before) << "hidden until ShowCaret";
    ShowCaret(hWnd);
    // The caret is drawn by XOR over the three colour bytes, so drawing it a second time gives
    // back the old pixel.
    EXPECT_EQ(pixel(), before ^ 0x00FFFFFFu);
    POINT pt;
    GetCaretPos(&pt);
    EXPECT_EQ(pt.x, 10);
    jxplat::TickAdvance(GetCaretBlinkTime() + 1);
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
    // The blink happens while the thread waits; a wait with nothing else to do lets it run.
    SetTimer(hWnd, 1, 10, nullptr);
    // Makes the 10 ms timer due. On the manual clock time does not pass by itself, so GetMessageW
    // would otherwise have nothing to return for.
    jxplat::TickAdvance(10);
    GetMessageW(&msg, nullptr, 0, 0);
    EXPECT_EQ(pixel(), before) << "blinked off";
    // Hiding and showing the caret after the blink brings it back, so DestroyCaret has an inverted
    // rectangle to restore.
    HideCaret(hWnd);
    ShowCaret(hWnd);
    DestroyCaret();
    EXPECT_EQ(pixel(), before);
    KillTimer(hWnd, 1);
    // The blink time belongs to neither the caret nor the window, so it has to be set back by
    // hand.
    SetCaretBlinkTime(500);
}

TEST_F(UserWindows, ClipboardKeepsUnicodeTextUntilEmptied)
{
    HWND hWnd = Make(WS_POPUP, 0, 0, 1, 1);
    EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, nullptr), nullptr) << "not open";
    ASSERT_TRUE(OpenClipboard(hWnd));
    EmptyClipboard();
    const char16_t text[] = u"\u4f60\u597d";
    // The size of the array includes the terminating zero: three units, 6 bytes.
    HLOCAL mem = LocalAlloc(LMEM_MOVEABLE, sizeof text);
    memcpy(LocalLock(mem), text, sizeof text);
    LocalUnlock(mem);
    // Once this succeeds the clipboard owns the block, so the test must not free it.
    EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, mem), mem);
    CloseClipboard();
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
    // Starts as true, so the check passes only if the other thread really tried and was refused.
    // The join makes sure that it has finished.
    std::atomic<bool> otherOpened{true};
    ASSERT_TRUE(OpenClipboard(nullptr));
    std::thread([&] { otherOpened = OpenClipboard(nullptr) != FALSE; }).join();
    EXPECT_FALSE(otherOpened.load()) << "one thread at a time";
    HANDLE data = GetClipboardData(CF_UNICODETEXT);
    ASSERT_NE(data, nullptr);
    // The handle still belongs to the clipboard. It is locked to copy the text out, then unlocked
    // and not freed, before EmptyClipboard ends its life.
    EXPECT_EQ(std::u16string(static_cast<const char16_t*>(LocalLock(data))), std::u16string(text));
    LocalUnlock(data);
    EmptyClipboard();
    CloseClipboard();
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_UNICODETEXT));
}

// A program that cannot open the clipboard keeps its memory; one that gave it away must not free it,
// and a text without its end is read no further than its block.
TEST_F(UserWindows, ClipboardFailsToOpenOnRequestAndOwnsWhatItTook)
{
    jxplat::SetClipboardOpenFails(true);
    EXPECT_FALSE(OpenClipboard(nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // The switch stays on until it is turned off, so the rest of the test could not open the
    // clipboard without this.
    jxplat::SetClipboardOpenFails(false);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    HLOCAL first = LocalAlloc(LMEM_MOVEABLE, 4 * sizeof(WCHAR));
    auto* p = static_cast<WCHAR*>(LocalLock(first));
    std::fill(p, p + 4, u'x'); // no terminating zero
    LocalUnlock(first);
    EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, first), first);
    HANDLE data = GetClipboardData(CF_UNICODETEXT);
    // The block keeps its 8 bytes and gains no terminating zero, so a reader has to take the limit
    // from LocalSize.
    EXPECT_EQ(LocalSize(data), 4 * sizeof(WCHAR));
    HLOCAL second = LocalAlloc(LMEM_MOVEABLE, sizeof(WCHAR));
    *static_cast<WCHAR*>(LocalLock(second)) = 0;
    EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, second), second)
        << "the first block is freed by the clipboard";
    EXPECT_TRUE(CloseClipboard());
    EXPECT_FALSE(CloseClipboard()) << "closed already";
    // The second block holds nothing but a zero. An empty text still counts as text being there.
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
    // The clipboard outlives the test, so it is emptied for whoever uses it next.
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    CloseClipboard();
}

TEST_F(UserWindows, WorkAreaAndScreenMetrics)
{
    RECT rc;
    // Without the variable the work area is the whole screen, so a value from the environment must
    // be gone first.
    unsetenv("JXKIVO_WORKAREA");
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &rc, 0));
    EXPECT_EQ(rc.right, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(rc.bottom, GetSystemMetrics(SM_CYSCREEN));
    setenv("JXKIVO_WORKAREA", "0,36,480,720", 1);
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &rc, 0);
    // The four numbers are left, top, right and bottom, so 36 is the strip kept free at the top.
    EXPECT_EQ(rc.top, 36);
    setenv("JXKIVO_WORKAREA", "0,36,x", 1);
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &rc, 0);
    // The 36 itself could be read, but one bad field rejects the setting as a whole.
    EXPECT_EQ(rc.top, 0) << "a malformed setting leaves the whole screen";
    unsetenv("JXKIVO_WORKAREA");
    DWORD value = 2200;
    EXPECT_FALSE(SystemParametersInfoW(0x200D, 0, &value, 0)) << "unknown actions are refused";
    // The same 500 ms that the double-click test uses as its inclusive limit.
    EXPECT_EQ(GetDoubleClickTime(), 500u);
}

TEST_F(UserWindows, RectangleHelpers)
{
    RECT a{0, 0, 10, 10}, b{5, 5, 20, 20}, r;
    EXPECT_TRUE(IntersectRect(&r, &a, &b));
    EXPECT_TRUE(Same(r, RECT{5, 5, 10, 10}));
    RECT far{30, 30, 40, 40};
    EXPECT_FALSE(IntersectRect(&r, &a, &far));
    // When two rectangles do not meet, the result is emptied and does not keep the value of the
    // call before.
    EXPECT_TRUE(IsRectEmpty(&r));
    UnionRect(&r, &a, &b);
    // The union is the smallest rectangle around both, so it also takes in corners that belong to
    // neither.
    EXPECT_TRUE(Same(r, RECT{0, 0, 20, 20}));
    // This strip spans the full width of a, so what remains, 4 to 10, is a rectangle again. Taking
    // away b below would leave an L, which a RECT cannot hold, so a comes back whole.
    RECT top{0, 0, 10, 4};
    EXPECT_TRUE(SubtractRect(&r, &a, &top));
    EXPECT_TRUE(Same(r, RECT{0, 4, 10, 10}));
    EXPECT_TRUE(SubtractRect(&r, &a, &b)) << "a corner does not shrink it";
    EXPECT_TRUE(EqualRect(&r, &a));
    // The right and bottom edges lie outside: x 10 is no longer in 0 to 10.
    EXPECT_FALSE(PtInRect(&a, POINT{10, 5}));
    InflateRect(&a, 1, 2);
    OffsetRect(&a, 1, 1);
    // Inflating by 1 and 2 gives -1, -2, 11, 12, and moving by 1, 1 then gives 0, -1, 12, 13.
    EXPECT_TRUE(Same(a, RECT{0, -1, 12, 13}));
}

} // namespace
