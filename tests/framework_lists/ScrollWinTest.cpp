#include <gtest/gtest.h>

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

} // namespace
