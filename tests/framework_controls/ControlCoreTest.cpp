// The base control and the manager without gestures: hit testing, focus, notification packing, the
// scroll thumb, removal of captured controls, posted calls, and a painted tree.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "TestControls.h"
#include "draw/Skin.h"
#include "jxtest/harness.h"

namespace {

using jxtest::CHarness;

// One point is tested again and again while a single property changes, so each expectation depends
// on the settings left by the lines before it. The point 20,20 lies in all four controls: inner
// covers 15 to 35 in root coordinates, since its own 5 is added to the panel's 10.
TEST(HitTest, DisabledHidesChildrenSkipPassesOverHiddenIsMissed)
{
    CEventLog log;
    CLogControl root(&log, "root"), panel(&log, "panel"), inner(&log, "inner"), cover(&log, "cover");
    root.SetPos(0, 0, 300, 300, 0);
    panel.SetPos(10, 10, 100, 100, 0);
    inner.SetPos(5, 5, 20, 20, 0);
    cover.SetPos(0, 0, 300, 300, 0);
    root.AddChild(&panel);
    panel.AddChild(&inner);
    root.AddChild(&cover);
    // The cover was added after the panel, and of two overlapping siblings the later one is hit.
    EXPECT_EQ(root.HitTest(20, 20), &cover);
    cover.SetSkipHitTest(TRUE);
    EXPECT_EQ(root.HitTest(20, 20), &inner);
    panel.SetEnabled(FALSE);
    // A disabled control still takes the hit itself but hides its children, so the answer is the
    // panel and neither inner nor root.
    EXPECT_EQ(root.HitTest(20, 20), &panel);
    panel.SetEnabled(TRUE);
    inner.SetVisible(FALSE);
    EXPECT_EQ(root.HitTest(20, 20), &panel);
    EXPECT_EQ(root.HitTest(400, 20), nullptr);
    inner.SetVisible(TRUE);
    inner.SetOuterMargins(0, 0, 10, 0);
    // The margin of 10 moves the right edge of inner from 35 to 45, so 44 lies only in the margin.
    // That strip belongs to the panel until SetHitOutside makes it count as part of inner.
    EXPECT_EQ(root.HitTest(44, 20), &panel);
    inner.SetHitOutside(TRUE);
    EXPECT_EQ(root.HitTest(44, 20), &inner);
}

TEST(Tree, SetPosFlagsChildOrderAndRemoval)
{
    CEventLog log;
    CLogControl root(&log, "root"), a(&log, "a"), b(&log, "b");
    a.SetPos(1, 2, 3, 4, 0);
    // Flag 1 changes the position only: the size arguments 99 are ignored and the width stays 3.
    // Flag 2 below is the reverse, changing the size and leaving x at 10.
    a.SetPos(10, 20, 99, 99, 1);
    EXPECT_EQ(a.GetRect().left, 10);
    EXPECT_EQ(a.GetWidth(), 3);
    a.SetPos(50, 50, 30, 40, 2);
    EXPECT_EQ(a.GetX(), 10);
    EXPECT_EQ(a.GetHeight(), 40);
    root.AddChild(&a);
    root.AddChild(&b);
    // Adding a child that is already there must not list it twice.
    root.AddChild(&a);
    EXPECT_EQ(root.GetChildCount(), 2);
    // An index past the end is held to the last place, so with two children 5 becomes 1.
    root.SetChildIndex(&a, 5);
    EXPECT_EQ(root.GetChild(1), &a);
    EXPECT_EQ(root.GetChild(2), nullptr);
    a.AddChild(&b); // moves b from the root into a
    EXPECT_EQ(root.GetChildCount(), 1);
    EXPECT_TRUE(root.IsDescendant(&b));
    // b is now a grandchild, not a direct child, so this call must leave the root's own list
    // alone; a is still counted.
    root.RemoveChild(&b);
    EXPECT_EQ(root.GetChildCount(), 1);
}

// The usual form holds two signed 16-bit halves, x in the low one: -3 and -4 give 0xFFFD and
// 0xFFFC. An x that does not fit gets the low 20 bits, with y from bit 20 up, so 0x10005 and 7
// give 0x00710005. A y that does not fit starts at bit 12 and leaves x only 12 bits, so 0x1234 is
// cut to 0x234.
TEST(Notify, PointsArePackedInTheNormalAndTheTwoBigForms)
{
    struct Case
    {
        int x, y;
        UINT nMessage;
        LPARAM lParam;
    } cases[] = {
        {-3, -4, JX_WM_MOUSE_NOTIFY, static_cast<LPARAM>(0xFFFCFFFDu)},
        {10, 20, JX_WM_MOUSE_NOTIFY, static_cast<LPARAM>(0x0014000Au)},
        {0x10005, 7, JX_WM_MOUSE_NOTIFY_BIGX, static_cast<LPARAM>((0x10005u & 0xFFFFF) ^ (7u << 20))},
        {0x1234, 0x10000, JX_WM_MOUSE_NOTIFY_BIGY, static_cast<LPARAM>((0x1234u & 0xFFF) | (0x10000u << 12))},
    };
    for (const Case& c : cases) {
        UINT nMessage = 0;
        LPARAM lParam = 0;
        PackPointNotify(c.x, c.y, &nMessage, &lParam);
        EXPECT_EQ(nMessage, c.nMessage) << c.x << "," << c.y;
        // Compared as 32 bits, so that the sign extension of a wider LPARAM cannot make equal
        // packings differ.
        EXPECT_EQ(static_cast<DWORD>(lParam), static_cast<DWORD>(c.lParam)) << c.x << "," << c.y;
    }
    UINT nMessage = 0;
    LPARAM lParam = 0;
    PackPointNotify(-3, -4, &nMessage, &lParam);
    // Reading back with the signed macros shows that negative points, as in a drag beyond the top
    // left corner, survive the normal form.
    EXPECT_EQ(GET_X_LPARAM(lParam), -3);
    EXPECT_EQ(GET_Y_LPARAM(lParam), -4);
}

// The track is the view less 5 at either end, so a view of 100 leaves 90. With a content of 1000
// the thumb would be 9 and is raised to the minimum of 10. Position -450 gives 450 / 1000 * 90 =
// 40.5, while -900 would give 81 and is held to 90 - 10 = 80. A view of 200 over 400 gives 190 / 2
// = 95, which an overscroll of 100 halves to 47.5.
TEST(ScrollThumb, VerticalThumbTable)
{
    struct Case
    {
        float fView, fContent, fPosition;
        BOOL bResult;
        float fOffset, fLength;
    } cases[] = {
        {100, 50, 0, TRUE, 0, 90},             // content shorter than the view: the whole track
        {100, 1000, 0, TRUE, 0, 10},           // a tenth of the view scaled to the track, at the top
        {100, 1000, -900, TRUE, 80, 10},       // at the end: the thumb ends where the track ends
        {100, 1000, -450, TRUE, 40.5f, 10},    // half way
        {100, 1000, 50, TRUE, 0, 10},          // pulled past the start: shrinks, held to the minimum
        {200, 400, 100, TRUE, 0, 47.5f},       // overscroll at the start halves the thumb
        {200, 400, -300, TRUE, 142.5f, 47.5f}, // overscroll at the end halves it and keeps it at the end
        {0, 100, 0, FALSE, 0, 0},
        {100, 0, 0, FALSE, 0, 0},
    };
    for (const Case& c : cases) {
        float fOffset = -1, fLength = -1;
        BOOL bResult = CalcVScrollThumb(c.fView, c.fContent, 5, 5, 10, c.fPosition, &fOffset, &fLength);
        EXPECT_EQ(bResult, c.bResult) << c.fView << "/" << c.fContent << "@" << c.fPosition;
        // After a refusal the two outputs are not looked at, so the zeros in those table rows are
        // only fillers.
        if (!bResult)
            continue;
        EXPECT_NEAR(fOffset, c.fOffset, 0.01) << c.fView << "/" << c.fContent << "@" << c.fPosition;
        EXPECT_NEAR(fLength, c.fLength, 0.01) << c.fView << "/" << c.fContent << "@" << c.fPosition;
    }
    // The horizontal form has no end margins: 100 of 1000 gives 10, and a third argument of 50
    // halves that to 5. At 98 the thumb stops shrinking at 4, and an empty view gives 0.
    EXPECT_EQ(CalcHScrollThumb(100, 50, 0), 100);
    EXPECT_EQ(CalcHScrollThumb(100, 1000, 0), 10);
    EXPECT_EQ(CalcHScrollThumb(100, 1000, 50), 5);
    EXPECT_EQ(CalcHScrollThumb(100, 1000, 98), 4);
    EXPECT_EQ(CalcHScrollThumb(0, 10, 0), 0);
}

// A manager window made on the test's own thread, driven by direct calls and real messages.
class ManagerOnThisThread : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_wnd.CreatePopup(0, 0, 480, 720, nullptr, 0, 0));
        m_wnd.Show(TRUE, TRUE);
    }
    // Takes messages until the queue is empty and then returns instead of waiting for more. Tests
    // that need posted messages handled must call it, as no other loop runs on this thread.
    void Pump()
    {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    // Sent, not posted, so the window has handled the event when this returns and the test can
    // check the result at once. The point is in window coordinates.
    LRESULT Send(UINT msg, int x, int y)
    {
        return SendMessageW(m_wnd.GetHwnd(), msg, MK_LBUTTON, MAKELPARAM(x, y));
    }

    // Declared before the window, which keeps a pointer to it and so must be destroyed first.
    CEventLog m_log;
    CLogManagerWnd m_wnd{&m_log};
};

TEST_F(ManagerOnThisThread, HidingTheFocusedContainerMovesFocusAndShowingGivesItBack)
{
    CLogControl box(&m_log, "box"), edit(&m_log, "edit");
    box.SetPos(0, 0, 200, 200, 0);
    edit.SetPos(10, 10, 50, 20, 0);
    m_wnd.AddControl(&box);
    box.AddChild(&edit);
    edit.SetFocus(TRUE);
    EXPECT_TRUE(edit.HasFocus());
    box.SetVisible(FALSE);
    EXPECT_EQ(m_wnd.GetWinManager()->GetFocusedControl(), nullptr);
    // While the container is hidden nothing has the focus, but the manager remembers edit as the
    // control to give it back to.
    EXPECT_EQ(m_wnd.GetWinManager()->GetDefaultFocus(), &edit);
    box.SetVisible(TRUE);
    EXPECT_TRUE(edit.HasFocus());
    EXPECT_EQ(m_log.Take(), (std::vector<std::string>{"edit focus", "edit kill focus", "edit focus"}));
    m_wnd.RemoveControl(&box);
    // Removing the container must also drop a focus held deeper in its subtree, or the manager
    // would keep pointing at a control outside its tree.
    EXPECT_EQ(m_wnd.GetWinManager()->GetFocusedControl(), nullptr);
}

TEST_F(ManagerOnThisThread, DeactivationKeepsTheFocusForTheReturn)
{
    CLogControl edit(&m_log, "edit");
    edit.SetPos(10, 10, 50, 20, 0);
    m_wnd.AddControl(&edit);
    edit.SetFocus(TRUE);
    SendMessageW(m_wnd.GetHwnd(), JX_WM_ACTIVATE, WA_INACTIVE, 0);
    EXPECT_FALSE(edit.HasFocus());
    SendMessageW(m_wnd.GetHwnd(), JX_WM_ACTIVATE, WA_ACTIVE, 0);
    EXPECT_TRUE(edit.HasFocus());
}

TEST_F(ManagerOnThisThread, DeletingTheCapturedControlsParentBetweenPressAndRelease)
{
    // Held by unique_ptr so that the test can destroy them in the middle of a gesture, which
    // locals would not allow.
    auto pPanel = std::make_unique<CLogControl>(&m_log, "panel");
    auto pChild = std::make_unique<CLogControl>(&m_log, "child");
    pPanel->SetPos(0, 0, 300, 300, 0);
    pChild->SetPos(10, 10, 100, 100, 0);
    pChild->SetLongPressEnabled(TRUE);
    pChild->SetFocusOnTap(TRUE);
    m_wnd.AddControl(pPanel.get());
    pPanel->AddChild(pChild.get());
    Send(WM_LBUTTONDOWN, 20, 20);
    WinManager* pManager = m_wnd.GetWinManager();
    EXPECT_EQ(pManager->GetCaptureControl(), pChild.get());
    EXPECT_EQ(pManager->GetLongPressControl(), pChild.get());
    // The list is rebuilt under the finger: the parent goes, then its child.
    pPanel.reset();
    pChild.reset();
    EXPECT_EQ(pManager->GetCaptureControl(), nullptr);
    EXPECT_EQ(pManager->GetLongPressControl(), nullptr);
    // The rest of the gesture and the long-press timer arrive after both controls are gone. The
    // log may hold only the press, at 20 - 10 = 10 in both directions; anything more would mean a
    // call into a destroyed control.
    Send(WM_MOUSEMOVE, 25, 25);
    Send(WM_LBUTTONUP, 25, 25);
    SendMessageW(m_wnd.GetHwnd(), WM_TIMER, TIMER_LONG_PRESS, 0);
    EXPECT_EQ(m_log.Take(), (std::vector<std::string>{"child down 10,10"}));
}

TEST_F(ManagerOnThisThread, PostedCallReachesOnlyAControlStillInTheTree)
{
    CLogControl kept(&m_log, "kept"), gone(&m_log, "gone");
    m_wnd.AddControl(&kept);
    m_wnd.AddControl(&gone);
    kept.PostCall(&kept, 7);
    gone.PostCall(&gone, 8);
    // The control is taken out after the call was posted but before Pump delivers it. The object
    // still exists, so it is its place in the tree that decides whether the call arrives.
    m_wnd.RemoveControl(&gone);
    Pump();
    EXPECT_EQ(m_log.Take(), (std::vector<std::string>{"kept posted 7"}));
}

TEST_F(ManagerOnThisThread, LostSystemCaptureClearsTheControlCapture)
{
    CLogControl button(&m_log, "button");
    button.SetPos(0, 0, 100, 100, 0);
    m_wnd.AddControl(&button);
    Send(WM_LBUTTONDOWN, 10, 10);
    ASSERT_EQ(m_wnd.GetWinManager()->GetCaptureControl(), &button);
    // The release went to another window, which took the capture.
    SendMessageW(m_wnd.GetHwnd(), WM_CAPTURECHANGED, 0, static_cast<LPARAM>(0));
    EXPECT_EQ(m_wnd.GetWinManager()->GetCaptureControl(), nullptr);
}

// b is a child of a and not attached to the window directly, so it gets the timer only if the
// message is passed down the whole tree.
TEST_F(ManagerOnThisThread, TimersReachEveryControlOfTheTree)
{
    struct CCounting : public CLogControl
    {
        using CLogControl::CLogControl;
        void OnTimer(UINT nId) override { nLast = nId; }
        UINT nLast = 0;
    } a(&m_log, "a"), b(&m_log, "b");
    m_wnd.AddControl(&a);
    a.AddChild(&b);
    SendMessageW(m_wnd.GetHwnd(), WM_TIMER, 0x10010021, 0);
    EXPECT_EQ(a.nLast, 0x10010021u);
    EXPECT_EQ(b.nLast, 0x10010021u);
}

TEST_F(ManagerOnThisThread, ScrollBarFadeStepsOnItsTimerAndATouchEndsIt)
{
    CLogControl list(&m_log, "list");
    list.SetPos(0, 0, 200, 300, 0);
    list.SetVScrollBar(TRUE);
    m_wnd.AddControl(&list);
    list.FadeOutScrollBar();
    EXPECT_TRUE(list.IsScrollBarFading());
    // The fade takes four steps: it is still running after three and over after the fourth. The
    // ticks are sent by hand and the queue is not pumped, so the count is exact.
    for (int i = 0; i < 3; ++i)
        SendMessageW(m_wnd.GetHwnd(), WM_TIMER, TIMER_SCROLLBAR_FADE, 0);
    EXPECT_TRUE(list.IsScrollBarFading());
    SendMessageW(m_wnd.GetHwnd(), WM_TIMER, TIMER_SCROLLBAR_FADE, 0);
    EXPECT_FALSE(list.IsScrollBarFading());

    // Started afresh, as the first fade has already run out and could not show that the press ends
    // it.
    list.FadeOutScrollBar();
    Send(WM_LBUTTONDOWN, 10, 10);
    EXPECT_FALSE(list.IsScrollBarFading());
}

TEST(PaintedTree, ManagerWindowWithControlsAndAScrollBarMatchesItsReference)
{
    CEventLog log;
    CHarness harness;
    ASSERT_TRUE(CHarness::InstallDeviceTemplate());
    // The tests before ran without a skin, and a missing skin is remembered until freed.
    FreeResModule();
    FreeResV2Module();
    harness.UseManualClock();
    // Set on the program's thread and read on the test's thread, hence atomic.
    std::atomic<bool> bShown{false};
    ASSERT_TRUE(harness.Start([&] {
        CControlsApp app;
        CLogManagerWnd wnd(&log);
        CLogControl header(&log, "header", RGB(0x46, 0x56, 0x6F)), list(&log, "list", RGB(0xF4, 0xF4, 0xF4));
        CLogControl rowA(&log, "a", RGB(0xFF, 0xFF, 0xFF)), rowB(&log, "b", RGB(0xE0, 0xEC, 0xF8));
        CLogControl clipped(&log, "clipped", RGB(0xD7, 0x30, 0x30));
        header.SetPos(0, 0, 240, 40, 0);
        list.SetPos(0, 40, 240, 200, 0);
        list.SetVScrollBar(TRUE);
        list.SetScrolling(TRUE);
        list.SetContentHeight(600);
        list.SetTopPos(-150);
        rowA.SetPos(0, 10, 240, 60, 0);
        rowB.SetPos(0, 80, 240, 60, 0);
        clipped.SetPos(180, 160, 120, 80, 0); // reaches past the list: drawn only inside it
        app.m_onInit = [&] {
            if (!wnd.CreatePopup(0, 0, 240, 240, nullptr, 0, 0))
                return FALSE;
            wnd.AddControl(&header);
            wnd.AddControl(&list);
            list.AddChild(&rowA);
            list.AddChild(&rowB);
            list.AddChild(&clipped);
            wnd.Show(TRUE, TRUE);
            // Forces the paint now, so that the flag set next means the tree has been drawn and
            // not merely created.
            wnd.UpdateWindow();
            bShown = true;
            return TRUE;
        };
        return WinMain(nullptr, nullptr, const_cast<LPWSTR>(u""), SW_SHOW);
    }));
    // Waits for the flag before waiting for idle, so that the picture is not taken before the
    // window exists.
    ASSERT_TRUE(CHarness::WaitUntil([&] { return bShown.load(); }));
    ASSERT_TRUE(harness.WaitIdle());
    // Only the part of the screen covered by the window is compared.
    RECT rc = {0, 0, 240, 240};
    EXPECT_TRUE(harness.ScreenMatches("framework_controls", "control_tree", &rc));
    EXPECT_TRUE(harness.Stop());
}

} // namespace
