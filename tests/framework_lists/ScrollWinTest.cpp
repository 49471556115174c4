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

// Rows that count their paints.
class CCountedRows : public CColourSimpleList
{
public:
    void DrawItem(HDC hdc, int nRow, const RECT* prcRow, const RECT* prcA, const RECT* prcB) override
    {
        CColourSimpleList::DrawItem(hdc, nRow, prcRow, prcA, prcB);
        ++m_nPainted;
    }
    int m_nPainted = 0;
};

// A view of 300 px at y 40 in a window of its own, over rows of 70 px.
struct CScrollFixture
{
    explicit CScrollFixture(int nRows)
    {
        EXPECT_TRUE(wnd.CreatePopup(0, 0, 480, 400, nullptr, 0, 0));
        scroll.SetPos(0, 40, 480, 300, 0);
        scroll.SetFastScroll(TRUE);
        rows.SetPos(0, 0, 480, 0, 0);
        FillRows(&rows, nRows);
        rows.UpdateHeight();
        scroll.AddChild(&rows);
        wnd.AddControl(&scroll);
        wnd.Show(TRUE, TRUE);
        wnd.UpdateWindow();
    }
    ~CScrollFixture() { wnd.Destroy(); }
    std::vector<uint32_t> View() const { return jxtest::CaptureScreen(&m_rcView).pixels; }
    std::vector<uint32_t> WholeRepaint()
    {
        wnd.InvalidateRect(nullptr, FALSE);
        wnd.UpdateWindow();
        return View();
    }

    jxtest::CHarness harness;
    CEventLog log;
    CLogManagerWnd wnd{&log};
    UiScrollWin scroll;
    CCountedRows rows;
    const RECT m_rcView{0, 40, 480, 340};
};

// An animated slide runs within the call, with no frame between its steps: it lands in one move, which
// moves the pixels and paints only the rows it uncovers when it is shorter than the view, and repaints the
// view when it is not. Either way the screen shows what a whole repaint shows.
TEST(UiScrollWin, ASlideLandsInOneMoveThatPaintsOnlyWhatItUncovers)
{
    struct Case
    {
        const char* name;
        int nRows;
        int nPaintedRows; // rows meeting the uncovered strip, or visible at the end
    };
    const Case cases[] = {
        {"shorter than the view: 120 px uncover rows 4 and 5", 6, 2},
        {"longer than the view: rows 5 to 9 are repainted", 10, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CScrollFixture f(c.nRows);
        int nBefore = f.rows.m_nPainted;
        f.scroll.ScrollTo(SCROLL_TO_END, 0, TRUE);
        EXPECT_EQ(f.scroll.GetTopPos(), 300 - c.nRows * 70);
        EXPECT_EQ(f.rows.GetY(), f.scroll.GetTopPos());
        EXPECT_EQ(f.rows.m_nPainted - nBefore, c.nPaintedRows);
        std::vector<uint32_t> slid = f.View();
        EXPECT_EQ(slid, f.WholeRepaint());
    }
}

// For a caller that paints the whole view next, the move to the end is taken without painting.
TEST(UiScrollWin, AMoveUnpaintedMovesTheChildrenAndPaintsNothing)
{
    CScrollFixture f(10);
    std::vector<uint32_t> before = f.View();
    int nBefore = f.rows.m_nPainted;
    f.scroll.MoveUnpainted(SCROLL_TO_END, 0);
    EXPECT_EQ(f.scroll.GetTopPos(), 300 - 700);
    EXPECT_EQ(f.rows.GetY(), f.scroll.GetTopPos());
    EXPECT_EQ(f.rows.m_nPainted, nBefore);
    EXPECT_EQ(f.View(), before);
    f.scroll.ScrollTo(SCROLL_TO_END, 0, TRUE);
    EXPECT_EQ(f.rows.m_nPainted, nBefore) << "nothing is left to move";
}

} // namespace
