/*
 * Checks the two list controls, first as bare objects and then inside a running program. The bare
 * tests need no window: they set a position, fill in rows of 70 px and compare tops, hit tests,
 * offsets and deletion counts. The program tests share a fixture whose Start builds a window
 * around a colour list, waits until it is idle and empties the event log, after which a test plays
 * finger gestures and advances the clock by hand. The list lives on the program's stack, so the
 * fixture's pointer to it holds only while the program runs. Anything that shapes the window, such
 * as the overlay or the configure callback, has to be given before or with Start.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>

#include "ColourRows.h"
#include "TestControls.h"
#include "jxtest/harness.h"

namespace {

using jxtest::CHarness;
using jxtest::DragPoint;

// Every number follows from 70 px rows plus the offset. At -100, row 2 starts at 2 * 70 - 100 =
// 40, and GetItemTop applies the same sum to -2 without a range check, giving -240. The point y =
// 30 is 130 px into the content, which is row 1.
TEST(UiListGeometry, RowsTopsAndPoints)
{
    CColourList list;
    list.SetPos(0, 0, 480, 300, 0);
    FillRows(&list, 10);
    list.SetTopPos(-100);
    EXPECT_EQ(list.GetItemTop(2), 40);
    EXPECT_EQ(list.GetItemTop(-2), -240);
    EXPECT_EQ(list.ItemFromPoint(10, 30), 1);
    // One pixel above the content: -101 + 100 = -1. Plain integer division by 70 would turn that
    // into row 0, so the case guards the rounding.
    EXPECT_EQ(list.ItemFromPoint(10, -101), -1);
    EXPECT_EQ(list.ItemFromPoint(10, 700), -1);
    RECT rcControl{0, 50, 480, 350};
    RECT rcClip = rcControl;
    int y = 0;
    // Rows 0 and 1 end at -80 and -10, above the view. Row 2 starts at -10, and y adds the
    // control's top: 50 - 10 = 40.
    list.SetTopPos(-150);
    EXPECT_EQ(list.GetFirstVisibleItem(&y, &rcControl, &rcClip), 2);
    EXPECT_EQ(y, 40);
    // The content now begins at 50 + 300 = 350, just where the clip ends, so no row is visible.
    list.SetTopPos(300);
    EXPECT_EQ(list.GetFirstVisibleItem(&y, &rcControl, &rcClip), -1);
    // This clip ends at 40, above the control's top at 50.
    RECT rcAbove{0, 0, 480, 40};
    list.SetTopPos(0);
    EXPECT_EQ(list.GetFirstVisibleItem(&y, &rcControl, &rcAbove), -1);
    EXPECT_EQ(list.GetContentHeight(), 700);
}

// Ten rows in a 300 px view allow offsets from 0 to -400. An nWhere of 0 goes to the start, 1 to
// the end and 2 to nPosition, held within that range: 50 becomes 0 and -5000 becomes -400. Three
// rows are shorter than the view, so each target ends at 0.
TEST(UiListGeometry, ScrollToTargets)
{
    struct Case
    {
        int nRows, nWhere, nPosition, nExpected;
    } cases[] = {{10, 2, 50, 0}, {10, 2, -5000, -400}, {10, 2, -120, -120}, {10, 1, 0, -400},
                 {10, 0, 0, 0},  {3, 1, 0, 0},         {3, 2, -50, 0}};
    for (const Case& c : cases) {
        // The animated form must finish within the call: the offset is final and IsScrolling is
        // false as soon as ScrollTo returns.
        for (BOOL bAnimate : {FALSE, TRUE}) {
            CColourList list;
            list.SetPos(0, 0, 480, 300, 0);
            FillRows(&list, c.nRows);
            // Starting away from 0 makes the cases that expect 0 prove a move.
            list.SetTopPos(-30);
            list.ScrollTo(c.nWhere, c.nPosition, bAnimate);
            EXPECT_EQ(list.GetTopPos(), c.nExpected) << c.nRows << " rows, where " << c.nWhere << " " << c.nPosition;
            EXPECT_FALSE(list.IsScrolling());
        }
    }
}

TEST(UiListRows, OutOfRangeRowsAreIgnoredAndDeletionsAreReported)
{
    CColourList list;
    FillRows(&list, 3);
    list.RemoveItem(5);
    list.RemoveItem(-1);
    EXPECT_EQ(list.m_nDeleted, 0);
    EXPECT_EQ(list.GetItem(3), nullptr);
    // A row that does not exist leaves the selection at -1, meaning none.
    list.SetSel(7);
    EXPECT_EQ(list.GetSel(), -1);
    list.SetSel(2);
    EXPECT_EQ(list.GetSel(), 2);
    list.RemoveItem(1);
    EXPECT_EQ(list.m_nDeleted, 1);
    // Two rows are left after the single removal, and each is reported: 1 + 2 = 3.
    list.RemoveAllItems();
    EXPECT_EQ(list.m_nDeleted, 3);
    EXPECT_EQ(list.GetItemCount(), 0);
}

// The simple list takes its height from its rows, 3 * 70 = 210, and keeps its x. An index past the
// end appends: after the insert at 0 there are four rows, so 99 becomes row 4. Removing all rows
// brings the height to 0 without another UpdateHeight.
TEST(UiSimpleListRows, GrowsToItsRowsAndInsertsInPlace)
{
    CColourSimpleList list;
    list.SetPos(5, 6, 480, 0, 0);
    FillRows(&list, 3);
    list.UpdateHeight();
    EXPECT_EQ(list.GetHeight(), 210);
    EXPECT_EQ(list.GetX(), 5);
    UiListItem item;
    item.m_strText = u"first";
    list.InsertItem(item, 0);
    item.m_strText = u"last";
    list.InsertItem(item, 99);
    EXPECT_EQ(std::u16string(list.GetItem(0)->m_strText.GetBuffer()), u"first");
    EXPECT_EQ(std::u16string(list.GetItem(4)->m_strText.GetBuffer()), u"last");
    EXPECT_EQ(list.ItemFromPoint(0, 71), 1);
    EXPECT_EQ(list.ItemFromPoint(0, -1), -1);
    list.RemoveAllItems();
    EXPECT_EQ(list.GetHeight(), 0);
    EXPECT_EQ(list.m_nDeleted, 5);
}

// A program with one list filling most of its window, run on the manual clock.
class ListProgram : public ::testing::Test
{
protected:
    // Returns once the window is up and idle, with the program still running. configure is applied
    // to the filled list before the window exists.
    void Start(int nRows, std::function<void(CColourList&)> configure = nullptr)
    {
        m_harness.UseManualClock();
        ASSERT_TRUE(m_harness.Start([this, nRows, configure] {
            CControlsApp app;
            CLogManagerWnd wnd(&m_log, true);
            CColourList list;
            list.SetPos(0, 40, 480, 600, 0);
            list.SetId(5);
            FillRows(&list, nRows);
            if (configure)
                configure(list);
            m_pList = &list;
            app.m_onInit = [&] {
                if (!wnd.CreatePopup(0, 0, 480, 720, nullptr, 0, 0))
                    return FALSE;
                wnd.AddControl(&list);
                if (m_pOverlay != nullptr)
                    wnd.AddControl(m_pOverlay.get());
                wnd.Show(TRUE, TRUE);
                wnd.UpdateWindow();
                return TRUE;
            };
            int nResult = WinMain(nullptr, nullptr, const_cast<LPWSTR>(u""), SW_SHOW);
            // The list is destroyed when the lambda ends, so the pointer goes first.
            m_pList = nullptr;
            return nResult;
        }));
        ASSERT_TRUE(m_harness.WaitIdle());
        m_log.Take();
    }
    // Runs before the fixture's members are destroyed, so the program has let go of the log and
    // the overlay by then.
    void TearDown() override { EXPECT_TRUE(m_harness.Stop()); }
    int TopPos() { return m_pList->GetTopPos(); }
    // Moves the list by each delta, by a drag or by the animated ScrollTo, and compares what the moves
    // left on the screen with a full repaint.
    enum class Move
    {
        Drag,
        ScrollTo,
    };
    // Each move starts where the last one ended. From 0 the targets are -37, -38, -15, -265 and
    // -85, small and large steps in both directions, all within the range of the 30 rows the
    // callers use.
    void ExpectMovesMatchAFullRepaint(Move move)
    {
        // Screen coordinates: the window sits at 0, 0 and the list covers y 40 to 640 in it.
        RECT rcList{0, 40, 480, 640};
        HWND hWnd = m_pList->GetHostWnd();
        for (int nDelta : {-37, -1, 23, -250, 180}) {
            int nTarget = TopPos() + nDelta;
            if (move == Move::Drag) {
                // The last two moves cancel out, so the release does not fling.
                m_harness.Drag({{240, 400, 0},
                                {240, 400 + nDelta, 10},
                                {240, 401 + nDelta, 20},
                                {240, 400 + nDelta, 30}});
            } else {
                CHarness::RunOnWindow(hWnd, [&] { m_pList->ScrollTo(SCROLL_TO_POSITION, nTarget, TRUE); });
            }
            m_harness.AdvanceClock(2000);
            ASSERT_TRUE(m_harness.WaitIdle());
            if (TopPos() != nTarget)
                continue; // a spring-back moved it on; the comparison below still holds
            // This picture has to be taken before the invalidation, because the full repaint
            // replaces the pixels under test.
            jxtest::ScreenImage fast = jxtest::CaptureScreen(&rcList);
            InvalidateRect(hWnd, nullptr, FALSE);
            ASSERT_TRUE(m_harness.WaitIdle());
            jxtest::ScreenImage full = jxtest::CaptureScreen(&rcList);
            EXPECT_EQ(fast.pixels, full.pixels) << "move " << nDelta;
        }
    }

    CEventLog m_log;
    CHarness m_harness;
    CColourList* m_pList = nullptr;
    std::unique_ptr<UiWin> m_pOverlay; // added after the list, so painted over it; outlives the program
};

TEST_F(ListProgram, TapOnARestingListStopsOnceAndNeverStarts)
{
    Start(20);
    m_harness.Tap(200, 300);
    // Extra time gives a wrongly started scroll the chance to show up in the log.
    m_harness.AdvanceClock(200);
    EXPECT_EQ(m_log.Take(), (std::vector<std::string>{"scroll stopped 5"}));
}

// The release itself moves nothing further: the list stands at 430 - 600 = -170 with the start
// already logged. Only the clock carries it on, and the second Take holds just the final stop
// because the first one emptied the log.
TEST_F(ListProgram, FlingScrollsOnTheTimerAndStops)
{
    Start(40);
    m_harness.Drag({{200, 600, 0}, {200, 560, 10}, {200, 500, 20}, {200, 430, 30}});
    std::vector<std::string> vecEvents = m_log.Take();
    ASSERT_FALSE(vecEvents.empty());
    EXPECT_EQ(vecEvents.back(), "scroll started 5");
    int nAfterRelease = TopPos();
    EXPECT_EQ(nAfterRelease, -170);
    m_harness.AdvanceClock(3000);
    EXPECT_LT(TopPos(), nAfterRelease - 100);
    EXPECT_EQ(m_log.Take(), (std::vector<std::string>{"scroll stopped 5"}));
}

// The content of 210 px is shorter than the 600 px view, so in this mode a drag of 100 px must
// leave it at 0.
TEST_F(ListProgram, ShortContentInModeOneStaysPut)
{
    Start(3, [](CColourList& list) { list.SetDragScrollMode(1); });
    m_harness.Drag({{200, 300, 0}, {200, 250, 10}, {200, 200, 20}});
    EXPECT_EQ(TopPos(), 0);
}

TEST_F(ListProgram, ShortContentInModeZeroMovesAndSpringsBack)
{
    Start(3);
    m_harness.RunScript({jxtest::StepDown(200, 300), jxtest::StepMove(200, 303), jxtest::StepMove(200, 306),
                         jxtest::StepMove(200, 309)});
    // Checked with the finger still down: the short content has followed it by 9 px. The return to
    // 0 comes only after the release.
    EXPECT_EQ(TopPos(), 9);
    m_harness.Up();
    m_harness.AdvanceClock(1000);
    EXPECT_EQ(TopPos(), 0);
    std::vector<std::string> vecEvents = m_log.Take();
    EXPECT_EQ(vecEvents.back(), "scroll stopped 5");
}

// Moving the pixels in the back buffer and painting the new strip gives what a full repaint gives.
TEST_F(ListProgram, FastScrollMatchesAFullRepaint)
{
    Start(30, [](CColourList& list) { list.SetFastScroll(TRUE); });
    ExpectMovesMatchAFullRepaint(Move::Drag);
}

// Also under a control the window paints over the list (an edit's action bubble), which must not move
// with the rows.
TEST_F(ListProgram, FastScrollUnderAControlPaintedOverTheListMatchesAFullRepaint)
{
    // Created before Start, which adds it to the window right after the list. It covers y 300 to
    // 360, well inside the list, so scrolled rows pass beneath it.
    m_pOverlay = std::make_unique<CLogControl>(&m_log, "over", RGB(30, 30, 30));
    m_pOverlay->SetPos(20, 300, 200, 60, 0);
    Start(30, [](CColourList& list) { list.SetFastScroll(TRUE); });
    for (Move move : {Move::Drag, Move::ScrollTo})
        ExpectMovesMatchAFullRepaint(move);
}

TEST_F(ListProgram, ListMidScrollMatchesItsPicture)
{
    Start(30);
    // The finger travels 69 px up, one less than a row, so a single pixel line of row 0 stays at
    // the top. The clock is not advanced afterwards, which holds the list there for the picture.
    m_harness.Drag({{240, 500, 0}, {240, 480, 10}, {240, 431, 20}});
    RECT rcWindow{0, 0, 480, 720};
    EXPECT_TRUE(m_harness.ScreenMatches("framework_lists", "list_mid_scroll", &rcWindow));
}

} // namespace
