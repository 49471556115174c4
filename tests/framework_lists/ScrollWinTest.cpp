#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "ColourRows.h"
#include "TestControls.h"
#include "controls/UiScrollWin.h"
#include "jxtest/harness.h"

namespace {

TEST(UiScrollWin, ContentHeightFollowsVisibleChildrenAndTheOffset)
{
    CEventLog log;
    UiScrollWin container;
    container.SetPos(0, 0, 480, 300, 0);
    EXPECT_EQ(container.GetContentHeight(), 0);
    CLogControl a(&log, "a"), b(&log, "b");
    a.SetPos(0, 20, 480, 100, 0);
    b.SetPos(0, 500, 480, 100, 0);
    container.AddChild(&a);
    container.AddChild(&b);
    EXPECT_EQ(container.GetContentHeight(), 600);
    container.SetTopPos(-200);
    EXPECT_EQ(a.GetY(), -180);
    EXPECT_EQ(b.GetY(), 300);
    EXPECT_EQ(container.GetContentHeight(), 600);
    b.SetVisible(FALSE);
    EXPECT_EQ(container.GetContentHeight(), 120);
    EXPECT_TRUE(container.IsScrollContainer());
}

TEST(UiScrollWin, ThumbPositionFollowsTheFinger)
{
    CEventLog log;
    UiScrollWin container;
    container.SetPos(0, 0, 480, 300, 0);
    CLogControl tall(&log, "tall");
    tall.SetPos(0, 0, 480, 1200, 0);
    container.AddChild(&tall);
    EXPECT_EQ(container.ThumbOffset(150), -450);
    EXPECT_EQ(container.ThumbOffset(-20), 0);
    EXPECT_EQ(container.ThumbOffset(900), -900);
}

TEST(UiScrollWin, PressInTheBarZoneOfContentThatFitsStartsNoThumbDrag)
{
    CEventLog log;
    UiScrollWin container;
    container.SetPos(0, 0, 480, 300, 0);
    container.SetThumbDragEnabled(TRUE);
    CLogControl shortChild(&log, "short");
    shortChild.SetPos(0, 0, 480, 200, 0);
    container.AddChild(&shortChild);
    container.OnLButtonDown(0, 470, 100);
    EXPECT_FALSE(container.IsThumbDragging());
    container.OnLButtonUp(0, 470, 100);
    shortChild.SetPos(0, 0, 480, 900, 0);
    container.OnLButtonDown(0, 470, 150);
    EXPECT_TRUE(container.IsThumbDragging());
    EXPECT_EQ(container.GetTopPos(), -300);
}

// Rows that look at the screen over the view each time one of them is painted.
class CWatchedRows : public CColourSimpleList
{
public:
    void DrawItem(HDC hdc, int nRow, const RECT* prcRow, const RECT* prcA, const RECT* prcB) override
    {
        CColourSimpleList::DrawItem(hdc, nRow, prcRow, prcA, prcB);
        ++m_nPainted;
        if (m_bWatching)
            m_vecSeen.push_back(jxtest::CaptureScreen(&m_rcView).pixels);
    }
    RECT m_rcView{};
    bool m_bWatching = false;
    int m_nPainted = 0;
    std::vector<std::vector<uint32_t>> m_vecSeen;
};

// A slide to the end runs its steps back to back: the screen keeps its last picture until the slide is
// over and then shows what a whole repaint shows. The first step may be taken unpainted by a caller that
// paints the whole view next.
TEST(UiScrollWin, ASlideShowsOnlyItsEndAndItsFirstStepMayLandInAWholePaint)
{
    for (bool bFirstStepUnpainted : {false, true}) {
        SCOPED_TRACE(bFirstStepUnpainted ? "first step unpainted" : "slide alone");
        jxtest::CHarness harness;
        CEventLog log;
        CLogManagerWnd wnd(&log);
        ASSERT_TRUE(wnd.CreatePopup(0, 0, 480, 400, nullptr, 0, 0));
        UiScrollWin scroll;
        scroll.SetPos(0, 40, 480, 300, 0);
        scroll.SetFastScroll(TRUE);
        CWatchedRows rows;
        rows.m_rcView = RECT{0, 40, 480, 340};
        rows.SetPos(0, 0, 480, 0, 0);
        FillRows(&rows, 10);
        rows.UpdateHeight();
        scroll.AddChild(&rows);
        wnd.AddControl(&scroll);
        wnd.Show(TRUE, TRUE);
        wnd.UpdateWindow();
        const int nEnd = 300 - 10 * 70; // every step smaller than the view, so each moves pixels
        if (bFirstStepUnpainted) {
            wnd.InvalidateRect(nullptr, FALSE);
            int nPaintedBefore = rows.m_nPainted;
            scroll.StepUnpainted(SCROLL_TO_END, 0);
            EXPECT_EQ(scroll.GetTopPos(), nEnd * 2 / 3) << "two thirds of the way";
            EXPECT_EQ(rows.GetY(), scroll.GetTopPos());
            EXPECT_EQ(rows.m_nPainted, nPaintedBefore) << "the step paints nothing";
            wnd.UpdateWindow();
        }
        std::vector<uint32_t> before = jxtest::CaptureScreen(&rows.m_rcView).pixels;
        rows.m_bWatching = true;
        scroll.ScrollTo(SCROLL_TO_END, 0, TRUE);
        rows.m_bWatching = false;
        EXPECT_EQ(scroll.GetTopPos(), nEnd);
        ASSERT_GT(rows.m_vecSeen.size(), 1u) << "the slide took several steps";
        for (size_t i = 0; i < rows.m_vecSeen.size(); ++i)
            EXPECT_EQ(rows.m_vecSeen[i], before) << "the screen mid-slide, paint " << i;
        std::vector<uint32_t> slid = jxtest::CaptureScreen(&rows.m_rcView).pixels;
        wnd.InvalidateRect(nullptr, FALSE);
        wnd.UpdateWindow();
        EXPECT_EQ(slid, jxtest::CaptureScreen(&rows.m_rcView).pixels);
        wnd.Destroy();
    }
}

} // namespace
