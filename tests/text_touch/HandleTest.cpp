// Selection handles: where their picture and anchor go, what they draw, and how close a dragged
// handle may come to the other one.
#include <gtest/gtest.h>

#include "DrawingTestUtil.h"
#include "touch/SelectionHandle.h"

namespace {

// Places CSelectionHandle objects by origin and position, checks what they report and paint, then
// hands placed handles to the two functions that clamp a drag. The origin alone decides the
// anchor, while the position only shifts the drawn picture. The clamp tests therefore place the
// other handle first and pass just the dragged x.
struct PositionCase
{
    int nLeft, nTop, ox, oy;
    RECT rcDraw;
    int nAnchorX, nAnchorY;
};

TEST(SelectionHandle, PositionPlacesPictureAndAnchor)
{
    // The picture is 33 x 42 at origin plus position; the anchor is the origin plus 17 across,
    // without the position. Second row: -17 + 20 = 3 and 37 + 100 = 137 for the picture, but -17 +
    // 17 = 0 and 37 for the anchor.
    const PositionCase cases[] = {
        {0, 0, 0, 0, {0, 0, 33, 42}, 17, 0},
        {-17, 37, 20, 100, {3, 137, 36, 179}, 0, 37},
        {120, 37, 0, 300, {120, 337, 153, 379}, 137, 37},
        {430, 30, 10, -20, {440, 10, 473, 52}, 447, 30},
    };
    for (const PositionCase& c : cases) {
        CSelectionHandle handle;
        handle.SetOrigin(c.nLeft, c.nTop);
        handle.SetPosition(c.ox, c.oy);
        const RECT& rc = handle.GetDrawRect();
        EXPECT_EQ(rc.left, c.rcDraw.left);
        EXPECT_EQ(rc.top, c.rcDraw.top);
        EXPECT_EQ(rc.right, c.rcDraw.right);
        EXPECT_EQ(rc.bottom, c.rcDraw.bottom);
        EXPECT_EQ(handle.GetAnchorX(), c.nAnchorX);
        EXPECT_EQ(handle.GetAnchorY(), c.nAnchorY);
    }
}

TEST(SelectionHandle, ResetForgetsPlacePictureAndDrag)
{
    CSelectionHandle handle;
    handle.SetOrigin(50, 30);
    handle.SetPosition(5, 5);
    handle.SetDragging(TRUE);
    handle.LoadImage(SELECTION_HANDLE_END);
    handle.Reset();
    EXPECT_FALSE(handle.IsDragging());
    EXPECT_FALSE(handle.HasImage());
    // A rectangle merely moved back to the origin would end at 33, so 0 shows that its size is
    // gone too.
    EXPECT_EQ(handle.GetDrawRect().right, 0);
    EXPECT_EQ(handle.GetLeft(), 0);
}

TEST(SelectionHandle, DrawsItsPictureUnstretchedOnlyWhenLoaded)
{
    ASSERT_TRUE(jxtest::CHarness::InstallDeviceTemplate());
    CCanvas canvas(100, 100, RGB(255, 255, 255));
    CSelectionHandle handle;
    handle.SetOrigin(10, 20);
    handle.SetPosition(0, 0);
    handle.Draw(canvas.Dc());
    EXPECT_TRUE(canvas.AllOf(RECT{0, 0, 100, 100}, 0xFFFFFF));

    handle.LoadImage(7);
    EXPECT_FALSE(handle.HasImage());
    handle.LoadImage(SELECTION_HANDLE_START);
    ASSERT_TRUE(handle.HasImage());
    handle.Draw(canvas.Dc());
    EXPECT_FALSE(canvas.AllOf(RECT{10, 20, 43, 62}, 0xFFFFFF));
    // The picture fills 10..43 by 20..62, so a stretched one would spill into these strips.
    EXPECT_TRUE(canvas.AllOf(RECT{0, 0, 100, 20}, 0xFFFFFF));
    EXPECT_TRUE(canvas.AllOf(RECT{0, 62, 100, 100}, 0xFFFFFF));
    EXPECT_TRUE(canvas.AllOf(RECT{43, 0, 100, 100}, 0xFFFFFF));
}

struct GapCase
{
    int x;
    int nOtherLeft;
    int nExpected;
};

// The other handle's anchor is 17 px right of its left edge.
TEST(SelectionHandle, DraggedStartStaysFiftyLeftOfTheEnd)
{
    // With the end at 300 its anchor is 317. 266 is still free, but 267, exactly 50 short of the
    // anchor, falls back to 250, which is 300 - 50. The floor of 0 applies to a clamped result
    // only: 30 against 40 would give -10 and becomes 0, while -5 is far enough away and stays
    // negative.
    const GapCase cases[] = {
        {100, 300, 100}, {266, 300, 266}, {267, 300, 250}, {400, 300, 250}, {30, 40, 0}, {-5, 40, -5},
    };
    for (const GapCase& c : cases) {
        CSelectionHandle end;
        end.SetOrigin(c.nOtherLeft, 37);
        end.SetPosition(0, 0);
        EXPECT_EQ(ClampStartHandleX(c.x, end), c.nExpected) << "x " << c.x << ", end left " << c.nOtherLeft;
    }
}

TEST(SelectionHandle, DraggedEndStaysEightyRightOfTheStart)
{
    // The limit is the start's left plus 80: 100 gives 180, and -17 gives 63. There is no jump
    // here as there is for the start handle; 181 to 198 pass unchanged.
    const GapCase cases[] = {
        {300, 100, 300}, {198, 100, 198}, {197, 100, 197}, {181, 100, 181},
        {180, 100, 180}, {179, 100, 180}, {0, 100, 180},   {-40, -17, 63},
    };
    for (const GapCase& c : cases) {
        CSelectionHandle start;
        start.SetOrigin(c.nOtherLeft, 37);
        start.SetPosition(0, 0);
        EXPECT_EQ(ClampEndHandleX(c.x, start), c.nExpected) << "x " << c.x << ", start left " << c.nOtherLeft;
    }
}

} // namespace
