// The action bubble: which item a press and release choose, where the arrow goes at the edges of the
// screen and between items, how it joins its root, and what it looks like.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DrawingTestUtil.h"
#include "jxtest/harness.h"
#include "touch/ActionBubble.h"

namespace {

class CSkinsEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { ASSERT_TRUE(jxtest::CHarness::InstallDeviceTemplate()); }
};

const ::testing::Environment* const g_pSkins = ::testing::AddGlobalTestEnvironment(new CSkinsEnvironment);

class CItemLog : public CActionBubbleListener
{
public:
    void OnBubbleItem(int nItem) override { m_vecItems.push_back(nItem); }
    std::vector<int> m_vecItems;
};

// A bubble of n items, w pixels wide, as the edit box makes it (75 high).
void MakeBubble(UiActionBubble* pBubble, int nItems, int nWidth)
{
    static const WCHAR* const kTexts[] = {u"选择", u"全选", u"剪切", u"复制", u"粘贴"};
    pBubble->SetPos(0, 0, nWidth, 75, 0);
    pBubble->SetItemCount(nItems);
    for (int i = 0; i < nItems; ++i)
        pBubble->SetItemText(i, kTexts[i]);
}

struct ItemCase
{
    int nItems;
    int nWidth;
    int x;
    int nExpected;
};

TEST(ActionBubble, ItemFromXCoversOnlyTheInsideOfEachSpan)
{
    const ItemCase cases[] = {
        {3, 270, 0, -1},   {3, 270, 1, 0},    {3, 270, 89, 0},   {3, 270, 90, -1}, {3, 270, 91, 1},
        {3, 270, 180, -1}, {3, 270, 269, 2},  {3, 270, 270, -1}, {3, 270, -5, -1}, {1, 90, 45, 0},
        {1, 90, 90, -1},   {5, 452, 450, -1}, {5, 452, 449, 4},  {2, 181, 90, -1}, {2, 181, 179, 1},
    };
    for (const ItemCase& c : cases) {
        UiActionBubble bubble;
        MakeBubble(&bubble, c.nItems, c.nWidth);
        EXPECT_EQ(bubble.ItemFromX(c.x), c.nExpected) << c.nItems << " items, x " << c.x;
    }
}

struct PressCase
{
    int xDown;
    int xUp;
    std::vector<int> chosen;
};

TEST(ActionBubble, OnlyAReleaseOnThePressedItemChoosesIt)
{
    const PressCase cases[] = {
        {45, 45, {0}},   {45, 80, {0}}, {150, 150, {1}},
        {250, 260, {2}}, {45, 150, {}}, // moved to another item
        {90, 90, {}},                   // pressed on a separator
        {45, 300, {}},                  // released outside
        {150, 90, {}},                  // released on a separator
    };
    for (const PressCase& c : cases) {
        UiActionBubble bubble;
        MakeBubble(&bubble, 3, 270);
        CItemLog log;
        bubble.SetListener(&log);
        bubble.OnLButtonDown(0, c.xDown, 30);
        EXPECT_EQ(bubble.GetPressedItem(), bubble.ItemFromX(c.xDown));
        EXPECT_EQ(bubble.OnLButtonUp(0, c.xUp, 30), 1);
        EXPECT_EQ(bubble.GetPressedItem(), -1);
        EXPECT_EQ(log.m_vecItems, c.chosen) << c.xDown << " -> " << c.xUp;
    }
}

TEST(ActionBubble, ArrowItemIsTheItemUnderTheAimOrTheFirst)
{
    UiActionBubble bubble;
    MakeBubble(&bubble, 3, 270);
    bubble.SetPos(100, 300, 0, 0, 1);
    const int kCases[][2] = {{145, 0}, {235, 1}, {369, 2}, {100, 0}, {190, 0}, {500, 0}, {20, 0}};
    for (const auto& c : kCases) {
        bubble.SetArrowPoint(c[0], 400);
        EXPECT_EQ(bubble.GetArrowItem(), c[1]) << "aim x " << c[0];
    }
}

struct LayoutCase
{
    const char* pszName;
    int nLeft; // the bubble's x (also its left in the window: the parent is the window's root)
    int nWidth;
    int nItems;
    BOOL bBelow;
    int nAimX;
    int nArrowLeft; // expected
};

// The arrow picture is 26 wide: it keeps 26 px from the body's ends, and it never straddles a separator.
TEST(ActionBubble, ArrowStaysInsideTheBodyAndOffTheSeparators)
{
    const LayoutCase cases[] = {
        {"middle of an item", 100, 270, 3, FALSE, 145, 132},
        {"aim left of the bubble at the screen's left edge", 0, 270, 3, FALSE, 3, 26},
        {"aim on the bubble's left end", 0, 270, 3, FALSE, 20, 26},
        {"aim right of the bubble at the screen's right edge", 210, 270, 3, FALSE, 479, 480 - 52},
        {"aim past the screen", 210, 270, 3, TRUE, 700, 480 - 52},
        {"single item centred", 195, 90, 1, FALSE, 240, 227},
        {"single item aimed at its end", 390, 90, 1, TRUE, 479, 390 + 90 - 52},
        {"aim left of the first separator", 100, 270, 3, FALSE, 185, 190 - 1 - 26},
        {"aim right of the first separator", 100, 270, 3, FALSE, 195, 191},
        {"aim on the second separator", 100, 270, 3, TRUE, 280, 281},
    };
    for (const LayoutCase& c : cases) {
        UiActionBubble bubble;
        MakeBubble(&bubble, c.nItems, c.nWidth);
        bubble.SetPos(c.nLeft, 200, 0, 0, 1);
        bubble.SetBelow(c.bBelow);
        bubble.SetArrowPoint(c.nAimX, c.bBelow ? 190 : 290);
        RECT rc = bubble.GetRect();
        BubbleLayout layout = bubble.Layout(rc);
        EXPECT_EQ(layout.rcArrow.left, c.nArrowLeft) << c.pszName;
        EXPECT_EQ(layout.rcArrow.right - layout.rcArrow.left, 26) << c.pszName;
        EXPECT_GE(layout.rcArrow.left, layout.rcBody.left) << c.pszName;
        EXPECT_LE(layout.rcArrow.right, layout.rcBody.right) << c.pszName;
        EXPECT_EQ(layout.nArrowX, layout.rcArrow.left + 13) << c.pszName;
        // Above its point the arrow hangs from the body's bottom; below, it stands on the body's top.
        if (c.bBelow) {
            EXPECT_EQ(layout.rcBody.bottom, rc.bottom) << c.pszName;
            EXPECT_EQ(layout.rcArrow.bottom, layout.rcBody.top + 6) << c.pszName;
        } else {
            EXPECT_EQ(layout.rcBody.top, rc.top) << c.pszName;
            EXPECT_EQ(layout.rcArrow.top, layout.rcBody.bottom - 6) << c.pszName;
        }
    }
}

TEST(ActionBubble, ShowAddsToTheRootOnceAndDrawsLast)
{
    UiWin root;
    UiWin other;
    UiActionBubble bubble;
    MakeBubble(&bubble, 3, 270);
    bubble.Show(nullptr);
    EXPECT_EQ(bubble.GetParent(), nullptr);
    root.AddChild(&other);
    bubble.Show(&root);
    ASSERT_EQ(root.GetChildCount(), 2);
    EXPECT_EQ(root.GetChild(1), &bubble);
    bubble.Hide(&root);
    EXPECT_FALSE(bubble.IsVisible());
    UiWin later;
    root.AddChild(&later);
    bubble.Show(&root);
    ASSERT_EQ(root.GetChildCount(), 3);
    EXPECT_EQ(root.GetChild(2), &bubble);
    EXPECT_TRUE(bubble.IsVisible());
    bubble.Hide(nullptr);
    EXPECT_TRUE(bubble.IsVisible());
    root.RemoveAllChildren();
}

TEST(ActionBubble, PlaceMovesKeepingTheSize)
{
    UiActionBubble bubble;
    MakeBubble(&bubble, 3, 270);
    bubble.Place(40, 120, 175, 195);
    RECT rc = bubble.GetRect();
    EXPECT_EQ(rc.left, 40);
    EXPECT_EQ(rc.top, 120);
    EXPECT_EQ(rc.right - rc.left, 270);
    EXPECT_EQ(rc.bottom - rc.top, 75);
    EXPECT_EQ(bubble.GetArrowPoint().x, 175);
    EXPECT_EQ(bubble.GetArrowPoint().y, 195);
}

// Four bubbles on one picture: three items above their point, the first pressed with the arrow under
// it; below its point with the last item pressed; the single paste item pressed (both end pieces);
// a middle item pressed at the screen's right edge.
TEST(ActionBubble, LooksAsDrawn)
{
    CCanvas canvas(480, 400, RGB(236, 236, 236));
    ASSERT_TRUE(canvas.Valid());
    struct Shot
    {
        int x, y, nItems, nWidth;
        BOOL bBelow;
        int nAimX, nPressX;
    };
    const Shot shots[] = {
        {10, 10, 3, 270, FALSE, 50, 30},
        {100, 110, 3, 270, TRUE, 340, 250},
        {20, 220, 1, 90, FALSE, 65, 45},
        {210, 300, 3, 270, FALSE, 470, 150},
    };
    for (const Shot& s : shots) {
        UiActionBubble bubble;
        MakeBubble(&bubble, s.nItems, s.nWidth);
        if (s.nItems == 1)
            bubble.SetItemText(0, u"粘贴");
        bubble.SetPos(s.x, s.y, 0, 0, 1);
        bubble.SetBelow(s.bBelow);
        bubble.SetArrowPoint(s.nAimX, s.bBelow ? s.y : s.y + 75);
        bubble.OnLButtonDown(0, s.nPressX, 30);
        RECT rc = bubble.GetRect();
        bubble.Paint(canvas.Dc(), &rc, &rc);
    }
    EXPECT_TRUE(jxtest::MatchesReference(canvas.Image(), "text_touch", "bubbles"));
}

} // namespace
