// One table of finger gestures run against both containers that scroll their own content, the list
// and the scroll container: the same content, the same messages and the same offsets.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ColourRows.h"
#include "TestControls.h"
#include "controls/UiScrollWin.h"
#include "jxtest/harness.h"
#include "window/WinManager.h"

namespace {

using jxtest::CHarness;
using jxtest::GestureStep;
using jxtest::StepDown;
using jxtest::StepMove;
using jxtest::StepUp;
using jxtest::StepWait;

// Half of the test parameter: CScroller builds the control from it, and the suite's name generator
// turns it into the prefix of the test name.
enum Container
{
    CONTAINER_LIST,
    CONTAINER_SCROLLWIN,
};

// A list of nRows colour rows, or a scroll container holding one simple list of as many rows that
// never takes the finger itself: either way 600 px of view over nRows * 70 px of content.
struct CScroller
{
    // Both kinds end up with the same place, size and id, so a case can expect the same numbers
    // from either. Only the members of the chosen kind are filled. pControl points into this
    // object, so a copy would still point at the original's members.
    CScroller(Container kind, int nRows)
    {
        if (kind == CONTAINER_LIST) {
            FillRows(&list, nRows);
            pControl = &list;
        } else {
            // The rows go in first and UpdateHeight follows, because the simple list starts with
            // height 0 and takes its height from its rows: 3 rows give 210 px. The container
            // measures its content by its children, so without this height there would be nothing
            // to scroll.
            FillRows(&rows, nRows);
            rows.SetPos(0, 0, 480, 0, 0);
            rows.UpdateHeight();
            container.AddChild(&rows);
            // Presses must land on the container and not on the rows inside it, or the gesture
            // would not reach the control under test.
            container.SetNoChildHitTest(TRUE);
            pControl = &container;
        }
        pControl->SetPos(0, 40, 480, 600, 0);
        // This id is the number at the end of kStop and kStart; change them together.
        pControl->SetId(5);
    }

    CColourList list;
    UiScrollWin container;
    CColourSimpleList rows;
    UiWin* pControl = nullptr;
};

// One gesture with its outcome. configure may be empty and is then skipped. expected holds the
// complete log of the gesture in order, and nTopPos the offset once all motion has ended, negative
// when the content has moved up.
struct ScrollCase
{
    const char* pszName;
    int nRows;
    std::function<void(UiWin&)> configure;
    std::vector<GestureStep> steps;
    std::vector<std::string> expected;
    int nTopPos;
};

const char* const kStop = "scroll stopped 5";
const char* const kStart = "scroll started 5";

// The finger travels up 40, 60 and then 70 px, 170 px in all, and lifts while still fast. Content
// that follows it therefore stands at -170 at the release, which is the final offset of the case
// with kinetic scrolling off.
std::vector<GestureStep> Fling()
{
    return {StepDown(200, 600), StepWait(10), StepMove(200, 560), StepWait(10),
            StepMove(200, 500), StepWait(10), StepMove(200, 430), StepUp()};
}

// steps is taken by value, so the append works on a private copy and the caller's gesture stays as
// it was.
std::vector<GestureStep> Then(std::vector<GestureStep> steps, const std::vector<GestureStep>& more)
{
    steps.insert(steps.end(), more.begin(), more.end());
    return steps;
}

// Rows are 70 px high, so 40 rows make 2800 px and the offset may run from 0 to -2200 in the 600
// px view; the fling ending at -1332 thus meets no edge. Three rows make 210 px, less than the
// view, so a slow pull of 9 px has to return to 0. In the release without speed the last moves of
// +1 and -1 cancel out, which leaves 300 - 400 = -100. Two stops without a start mean one for the
// press and one for the release.
const ScrollCase kCases[] = {
    // A press always stops; a tap that moved nothing reports that stop once and never starts.
    {"TapOnRestingContentStopsOnceAndNeverStarts",
     20,
     nullptr,
     {StepDown(200, 300), StepUp(), StepWait(200)},
     {kStop},
     0},
    {"FlingRunsOnTheTimerUntilItStops",
     40,
     nullptr,
     Then(Fling(), {StepWait(3000)}),
     {kStop, kStart, kStop},
     -1332},
    {"PressOnAFlingStopsItWhereItIs",
     40,
     nullptr,
     Then(Fling(), {StepWait(50), StepDown(200, 300), StepUp(), StepWait(3000)}),
     {kStop, kStart, kStop},
     -485},
    {"SlowDragPastTheStartSpringsBack",
     3,
     nullptr,
     {StepDown(200, 300), StepMove(200, 303), StepMove(200, 306), StepMove(200, 309), StepUp(),
      StepWait(1000)},
     {kStop, kStart, kStop},
     0},
    {"ReleaseWithoutSpeedInsideTheRangeStopsOnce",
     40,
     nullptr,
     {StepDown(200, 400), StepMove(200, 300), StepMove(200, 301), StepMove(200, 300), StepUp(),
      StepWait(1000)},
     {kStop, kStop},
     -100},
    {"KineticOffStopsWhereTheFingerLeft",
     40,
     [](UiWin& c) { c.SetKineticScroll(FALSE); },
     Then(Fling(), {StepWait(1000)}),
     {kStop, kStop},
     -170},
    {"DragModeNeverKeepsTheContentStill",
     40,
     [](UiWin& c) { c.SetDragScrollMode(DRAG_SCROLL_NEVER); },
     Then(Fling(), {StepWait(1000)}),
     {kStop},
     0},
    {"DragModeWhenTallerKeepsShortContentStill",
     3,
     [](UiWin& c) { c.SetDragScrollMode(DRAG_SCROLL_WHEN_TALLER); },
     Then(Fling(), {StepWait(1000)}),
     {kStop},
     0},
};

using Param = std::tuple<Container, ScrollCase>;

class KineticScroll : public ::testing::TestWithParam<Param>
{
};

// The program runs inside the lambda given to Start, and its window, control and application live
// on that lambda's stack. The test body reaches the control through pControl, which is set during
// initialization and cleared when WinMain returns, so it may be used only before Stop.
TEST_P(KineticScroll, BothContainersSeeTheSameMessagesAndOffset)
{
    Container kind = std::get<0>(GetParam());
    const ScrollCase& c = std::get<1>(GetParam());
    CEventLog log;
    CHarness harness;
    UiWin* pControl = nullptr;
    // Chosen before Start so that the program runs on the manual clock from its first message;
    // offsets such as -485 depend on how much time has passed.
    harness.UseManualClock();
    ASSERT_TRUE(harness.Start([&] {
        CControlsApp app;
        CLogManagerWnd wnd(&log, true);
        CScroller scroller(kind, c.nRows);
        if (c.configure)
            c.configure(*scroller.pControl);
        // The callback captures locals by reference. That holds because it is called while WinMain
        // below is still running and they are all alive.
        app.m_onInit = [&] {
            if (!wnd.CreatePopup(0, 0, 480, 720, nullptr, 0, 0))
                return FALSE;
            wnd.AddControl(scroller.pControl);
            wnd.Show(TRUE, TRUE);
            wnd.UpdateWindow();
            pControl = scroller.pControl;
            return TRUE;
        };
        int nResult = WinMain(nullptr, nullptr, const_cast<LPWSTR>(u""), SW_SHOW);
        // Cleared before scroller is destroyed at the end of the lambda, so the pointer never
        // outlives the control.
        pControl = nullptr;
        return nResult;
    }));
    ASSERT_TRUE(harness.WaitIdle());
    // Empties the log of what startup wrote, so the comparison below sees the gesture alone.
    log.Take();
    harness.RunScript(c.steps);
    ASSERT_TRUE(harness.WaitIdle());
    EXPECT_EQ(log.Take(), c.expected);
    // Null here means that the window was not created or the program has already ended; the checks
    // below would dereference it.
    ASSERT_NE(pControl, nullptr);
    EXPECT_EQ(pControl->GetTopPos(), c.nTopPos);
    EXPECT_FALSE(pControl->IsScrolling());
    // The finger is up, so no control may still hold the capture.
    EXPECT_EQ(pControl->GetManager()->GetCaptureControl(), nullptr);
    EXPECT_TRUE(harness.Stop());
}

INSTANTIATE_TEST_SUITE_P(Table, KineticScroll,
                         ::testing::Combine(::testing::Values(CONTAINER_LIST, CONTAINER_SCROLLWIN),
                                            ::testing::ValuesIn(kCases)),
                         [](const ::testing::TestParamInfo<Param>& info) {
                             // The name becomes part of a test name, so pszName must be unique in
                             // the table and made of letters, digits and underscores.
                             return std::string(std::get<0>(info.param) == CONTAINER_LIST ? "List_"
                                                                                          : "ScrollWin_") +
                                    std::get<1>(info.param).pszName;
                         });

} // namespace
