// Gestures on the headless screen, on the manual clock: what each control sees and what its window
// is told, for taps, drags, long presses and double taps on a small tree of controls.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "TestControls.h"
#include "jxtest/harness.h"

namespace {

using jxtest::CHarness;
using jxtest::GestureStep;
using jxtest::StepDown;
using jxtest::StepMove;
using jxtest::StepUp;
using jxtest::StepWait;

// The tree: a button and a long-press control on the root, and a scroll container holding a button,
// a row that knows horizontal drags and a disabled row.
struct CTree
{
    // The window and all controls write to one log, so their entries keep the order in which they
    // happened across the tree. Positions inside the list are relative to it: item starts at 220
    // and row at 300 in the window.
    explicit CTree(CEventLog* pLog)
        : wnd(pLog), button(pLog, "btn"), longPress(pLog, "lp"), list(pLog, "list"), item(pLog, "item"),
          row(pLog, "row"), disabledRow(pLog, "off")
    {
        button.SetPos(20, 20, 100, 60, 0);
        button.SetId(10);
        button.MakeButton();
        longPress.SetPos(300, 20, 100, 60, 0);
        longPress.SetId(30);
        longPress.SetNotifyPointer(TRUE);
        longPress.SetLongPressEnabled(TRUE);
        list.SetPos(0, 200, 480, 400, 0);
        list.SetId(20);
        list.MakeContainer();
        item.SetPos(20, 20, 200, 60, 0);
        item.SetId(21);
        item.MakeButton();
        row.SetPos(0, 100, 480, 80, 0);
        row.SetId(22);
        row.MakeDragCapable();
        disabledRow.SetPos(0, 200, 480, 80, 0);
        disabledRow.SetId(23);
        disabledRow.SetEnabled(FALSE);
    }

    BOOL Create()
    {
        if (!wnd.CreatePopup(0, 0, 480, 720, nullptr, 0, 0))
            return FALSE;
        wnd.AddControl(&button);
        wnd.AddControl(&longPress);
        wnd.AddControl(&list);
        list.AddChild(&item);
        list.AddChild(&row);
        list.AddChild(&disabledRow);
        wnd.Show(TRUE, TRUE);
        return TRUE;
    }

    CLogManagerWnd wnd;
    CLogControl button;
    CLogControl longPress;
    CLogControl list;
    CLogControl item;
    CLogControl row;
    CLogControl disabledRow;
};

// One row of the table. An empty setup means the tree is used as built, and expected is the whole
// log, so an extra event fails the case as much as a missing one.
struct GestureCase
{
    const char* pszName;
    std::function<void(CTree&)> setup;
    std::vector<GestureStep> steps;
    std::vector<std::string> expected;
};

// Puts the list in the scrolling state directly, so the first press meets a moving list without a
// drag having to start it.
void Flinging(CTree& tree)
{
    tree.list.SetScrolling(TRUE);
}

// Logged points are local to the control: a press at 40,240 is 20,20 in item and 40,40 in list.
// When a drag passes from a child to the container, the child's press is cancelled and the
// container gets a down at the original point before the move, so no distance is lost. A row that
// knows horizontal drags keeps a move of 9 across and 2 down but gives up one of 2 across and 3
// down. The long press fires at 1000 and not yet at 990, which the manual clock makes exact.
const GestureCase kCases[] = {
    {"PlainTapClicks", nullptr, {StepDown(50, 40), StepUp()}, {"btn down 30,20", "btn up", "command 10 0"}},
    {"TapOnFlingingListStopsScrollWithoutClick",
     Flinging,
     {StepDown(40, 240), StepUp()},
     {"list down 40,40", "list stop scroll", "list up cancelled"}},
    {"PressThenTwoPixelMoveInContainerCancelsAndContainerDrags",
     nullptr,
     {StepDown(40, 240), StepMove(40, 242), StepUp()},
     {"item down 20,20", "item move 20,22", "item up cancelled", "list down 40,40", "list move 40,42", "list up"}},
    {"DragCapableRowMovedSidewaysStartsHorizontalDrag",
     nullptr,
     {StepDown(100, 340), StepMove(109, 342), StepUp()},
     {"row down 100,40", "row move 109,42", "hdrag 22 109,42", "row up"}},
    {"DragCapableRowMovedSlightlyDownIsHandedToContainer",
     nullptr,
     {StepDown(100, 340), StepMove(102, 343), StepUp()},
     {"row down 100,40", "row move 102,43", "row up cancelled", "list down 100,140", "list move 102,143",
      "list up"}},
    {"LongPressFiresAtItsTime",
     nullptr,
     {StepDown(350, 50), StepWait(1000), StepUp()},
     {"notify 30 5", "lp down 50,30", "notify 30 1", "lp longpress", "notify 30 6", "lp up", "notify 30 2"}},
    {"ReleaseJustBeforeLongPressKillsTheTimer",
     nullptr,
     {StepDown(350, 50), StepWait(990), StepUp(), StepWait(200)},
     {"notify 30 5", "lp down 50,30", "notify 30 1", "lp up", "notify 30 2"}},
    {"PressOnDisabledRowStopsScrollAndDragScrollsTheList",
     Flinging,
     {StepDown(100, 440), StepMove(100, 450), StepUp()},
     {"list stop scroll", "list down 100,240", "list move 100,250", "list up"}},
    {"DoubleTapGivesADoubleClick",
     nullptr,
     {StepDown(50, 40), StepUp(), StepWait(100), StepDown(50, 40), StepUp()},
     {"btn down 30,20", "btn up", "command 10 0", "btn dblclk", "btn up", "command 10 0"}},
};

class Gestures : public ::testing::TestWithParam<GestureCase>
{
};

TEST_P(Gestures, ControlsAndWindowSeeTheExpectedEvents)
{
    const GestureCase& c = GetParam();
    CEventLog log;
    CHarness harness;
    harness.UseManualClock();
    ASSERT_TRUE(harness.Start([&] {
        CControlsApp app;
        CTree tree(&log);
        app.m_onInit = [&] {
            if (!tree.Create())
                return FALSE;
            // Runs once the controls are attached and before any gesture step.
            if (c.setup)
                c.setup(tree);
            return TRUE;
        };
        // The app and the tree are locals of this lambda, so they live until the program's message
        // loop has ended.
        return WinMain(nullptr, nullptr, const_cast<LPWSTR>(u""), SW_SHOW);
    }));
    // The script starts only when the program has settled, so the first press finds the finished
    // window.
    ASSERT_TRUE(harness.WaitIdle());
    harness.RunScript(c.steps);
    // The log is read only after the last step has been worked off; otherwise late entries such as
    // the command could be missed.
    ASSERT_TRUE(harness.WaitIdle());
    EXPECT_EQ(log.Take(), c.expected);
    EXPECT_TRUE(harness.Stop());
}

// The case name becomes part of the test name, so it must be unique in the table and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Table, Gestures, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<GestureCase>& info) { return info.param.pszName; });

} // namespace
