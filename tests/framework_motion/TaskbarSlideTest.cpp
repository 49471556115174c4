// The taskbar pull-down: the window follows the finger down, then slides away (more than half its
// height dragged) or back to its start in halving steps.
#include <gtest/gtest.h>

#include <vector>

#include <sipapi.h>

#include "jxplat/sip.h"
#include "window/JxMessages.h"
#include "window/JxWnd.h"
#include "motion/TaskbarSlide.h"

namespace {

// Records what the slide does to its window. Both messages are only noted and still go on to
// CJxWnd, so the window behaves as usual.
class CMoveLogWnd : public CJxWnd
{
public:
    const WCHAR* GetClassName() override { return u"TaskbarSlideTestWnd"; }
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        if (msg == WM_MOVE)
            m_vecTops.push_back(GET_Y_LPARAM(lParam));
        if (msg == JX_WM_BUTTON_STATE)
            ++m_nButtonStates;
        return CJxWnd::OnMessage(msg, wParam, lParam);
    }
    std::vector<int> m_vecTops;
    // Goes up by one when the window slides away and stays at 0 when it slides back.
    int m_nButtonStates = 0;
};

// Sets up a window with its top at 100 and a height of 400, and a finger that goes down at y = 50.
// While dragged, the window's top is therefore 100 plus the finger's travel.
class TaskbarSlide : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_wnd.CreatePopup(0, 100, 480, 400, nullptr, 0, 0));
        m_slide.Init(m_wnd.GetHwnd());
        m_slide.SetQuitAfterSlide(FALSE);
        m_slide.Begin(10, 50, 100);
    }
    int Top()
    {
        RECT rc{};
        GetWindowRect(m_wnd.GetHwnd(), &rc);
        return rc.top;
    }
    // Drags the finger from y = 50 to y = 50 + dy, then releases.
    void DragAndRelease(int dy)
    {
        m_slide.Follow(10, 50 + dy, nullptr, FALSE);
        // Drops the move made by the drag, so the log holds only the steps of the slide after the
        // release.
        m_wnd.m_vecTops.clear();
        m_slide.Finish(10, 50 + dy, Top(), 400, nullptr);
    }

    CMoveLogWnd m_wnd;
    CTaskbarSlide m_slide;
};

// The finger at 80 is 30 px below its start, so the top is 130. At 20 it is 30 px above, and the
// top is held at 100.
TEST_F(TaskbarSlide, FollowsDownButNeverAboveItsStart)
{
    m_slide.Follow(10, 80, nullptr, FALSE);
    EXPECT_EQ(Top(), 130);
    m_slide.Follow(10, 20, nullptr, FALSE);
    EXPECT_EQ(Top(), 100);
}

// 200 is half of 400, and the slide away needs more than half, so this is the largest drag that
// still returns.
TEST_F(TaskbarSlide, DragOfExactlyHalfTheHeightSlidesBack)
{
    DragAndRelease(200);
    EXPECT_EQ(Top(), 100);
    EXPECT_EQ(m_wnd.m_nButtonStates, 0);
}

TEST_F(TaskbarSlide, OnePixelMoreSlidesAwayOneHeightBelowTheStart)
{
    DragAndRelease(201);
    // The start at 100 plus one height of 400.
    EXPECT_EQ(Top(), 500);
    EXPECT_EQ(m_wnd.m_nButtonStates, 1);
}

// The window starts 10 px below its place. The distance left goes to 5, then to 2, as half of 5
// rounds down, and the last step lands on 100.
TEST_F(TaskbarSlide, SlideBackOverTenPixelsGoesInHalvingSteps)
{
    DragAndRelease(10);
    EXPECT_EQ(m_wnd.m_vecTops, (std::vector<int>{105, 102, 100}));
}

// With no distance to cover, not even a move to the same place may be sent.
TEST_F(TaskbarSlide, ReleaseAtTheStartMovesNothing)
{
    DragAndRelease(0);
    EXPECT_TRUE(m_wnd.m_vecTops.empty());
    EXPECT_EQ(Top(), 100);
}

// The slide hides a shown input panel at its first move and brings it back when the window slides
// back; a panel that was hidden stays hidden.
TEST_F(TaskbarSlide, InputPanelHiddenWhileSlidingAndBackAfterASlideBack)
{
    struct Case
    {
        bool bShown;
        int dy;
        std::vector<jxplat::SipRecordKind> records;
    };
    // A drag of 100 is under half the height and slides back, while 300 slides away, so the panel
    // is not shown again.
    const Case cases[] = {
        {true, 100, {jxplat::SipRecordKind::Hide, jxplat::SipRecordKind::Show}},
        {true, 300, {jxplat::SipRecordKind::Hide}},
        {false, 100, {}},
    };
    for (const Case& c : cases) {
        jxplat::ResetSipStandIn();
        SipShowIM(c.bShown ? SIPF_ON : SIPF_OFF);
        // Discards the record of the setup call above, which would otherwise count as the slide's
        // own.
        jxplat::TakeSipRecords();
        // The slide away in the second case leaves the window at 500, so each round puts it back
        // at 100. SWP_NOSIZE makes the zero width and height be ignored.
        SetWindowPos(m_wnd.GetHwnd(), nullptr, 0, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        m_slide.Init(m_wnd.GetHwnd());
        m_slide.SetQuitAfterSlide(FALSE);
        m_slide.Begin(10, 50, 100);
        m_slide.Follow(10, 50 + c.dy, nullptr, c.bShown ? TRUE : FALSE);
        m_slide.Finish(10, 50 + c.dy, Top(), 400, nullptr);
        std::vector<jxplat::SipRecordKind> kinds;
        for (const jxplat::SipRecord& r : jxplat::TakeSipRecords())
            kinds.push_back(r.kind);
        EXPECT_EQ(kinds, c.records) << "shown " << c.bShown << ", dy " << c.dy;
    }
}

} // namespace
