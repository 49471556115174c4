// Gestures on buttons, the toolbar, the segment bar and the select box, on the headless screen and the
// manual clock: the button states the window is sent and the commands posted to it.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "ButtonTestWindow.h"
#include "jxplat/sound.h"
#include "jxtest/harness.h"

namespace {

using jxtest::CHarness;
using jxtest::GestureStep;
using jxtest::StepDown;
using jxtest::StepMove;
using jxtest::StepUp;
using jxtest::StepWait;

// The click's lParam: the release point in control coordinates.
std::string Point(int x, int y)
{
    // x fills the low 16 bits and y the bits above: (30, 20) gives 20 * 65536 + 30 = 1310750. Both
    // have to be non-negative, and x below 65536.
    return std::to_string(x | (y << 16));
}

// One row of a gesture table: the starting state, the input script and the exact log it must
// leave, in order. Tests outside the tables build one by hand with an empty name.
struct GestureCase
{
    const char* pszName;
    // Runs inside the program's init, once the window exists; null keeps the defaults.
    std::function<void(CButtonsTree&)> setup;
    std::vector<GestureStep> steps;
    std::vector<std::string> expected;
    // Read only by the button suite, which strips scroll lines before comparing and so needs a
    // separate flag for the stop.
    bool bScrollStops = false; // the container reports a stopped scroll
};

// Starts the window, applies setup, forgets what that logged, runs the steps and returns the log; after
// runs on the test thread while the program waits idle.
std::vector<std::string> RunGesture(const GestureCase& c,
                                    const std::function<void(CButtonsTree&)>& after = {})
{
    // Declared before the harness so that it outlives it: the tree logs through this pointer while
    // the program runs.
    CEventLog log;
    CHarness harness;
    harness.UseManualClock();
    // Points at a local of the program's own function, so it may be used only until Stop lets that
    // function return.
    CButtonsTree* pTree = nullptr;
    EXPECT_TRUE(harness.Start([&] {
        CButtonsApp app;
        CButtonsTree tree(&log);
        pTree = &tree;
        // The tree is created and set up within the program's start, so a failed Create is
        // reported as a failed init.
        app.m_onInit = [&] {
            if (!tree.Create())
                return FALSE;
            if (c.setup)
                c.setup(tree);
            return TRUE;
        };
        return WinMain(nullptr, nullptr, const_cast<LPWSTR>(u""), SW_SHOW);
    }));
    // Startup and setup have to settle before the log is emptied, or their late messages would be
    // counted as results of the gesture.
    EXPECT_TRUE(harness.WaitIdle());
    log.Take();
    harness.RunScript(c.steps);
    EXPECT_TRUE(harness.WaitIdle());
    // Taken before the callback, so whatever the callback causes stays out of the returned events.
    std::vector<std::string> events = log.Take();
    if (after && pTree != nullptr)
        after(*pTree);
    EXPECT_TRUE(harness.Stop());
    return events;
}

void Checked(CButtonsTree& tree)
{
    // The toggle starts checked; whatever this logs is dropped before the steps run.
    tree.toggle.SetState(1);
}

void Flinging(CButtonsTree& tree)
{
    // Sets the scrolling state directly instead of performing a fling, so the first press of the
    // script meets a container that is already scrolling.
    tree.scroll.SetScrolling(TRUE);
}

// Log lines read "state id value" and "command id code lParam", with code 0 for a click and 5 for
// a double click. The lParam is relative to the control: button 10 has its origin at (20, 20), so
// a release at (50, 40) gives (30, 20). A toggle flips on the press and flips back when the finger
// leaves it, which is why a checked one logs 0 and then 1.
const GestureCase kButtonCases[] = {
    {"TapPressesReleasesAndClicksWithTheReleasePoint",
     nullptr,
     {StepDown(50, 40), StepUp()},
     {"state 10 1", "state 10 0", "command 10 0 " + Point(30, 20)}},
    {"PressThenMoveOutReleasesWithoutClick",
     nullptr,
     {StepDown(50, 40), StepMove(50, 150), StepUp()},
     {"state 10 1", "state 10 0"}},
    {"ToggleTapChecksAndClicks",
     nullptr,
     {StepDown(200, 40), StepUp()},
     {"state 11 1", "command 11 0 " + Point(30, 20)}},
    {"CheckedToggleTapUnchecksAndClicksOnce",
     Checked,
     {StepDown(200, 40), StepUp()},
     {"state 11 0", "command 11 0 " + Point(30, 20)}},
    {"CheckedTogglePressMovedOutReturnsToChecked",
     Checked,
     {StepDown(200, 40), StepMove(200, 150), StepUp()},
     {"state 11 0", "state 11 1"}},
    {"DoubleTapClicksWithDoubleClickCodeOnSecondRelease",
     nullptr,
     {StepDown(50, 40), StepUp(), StepWait(100), StepDown(50, 40), StepUp()},
     {"state 10 1", "state 10 0", "command 10 0 " + Point(30, 20), "state 10 1", "state 10 0",
      "command 10 5 " + Point(30, 20)}},
    {"InactiveButtonIgnoresTapAndDoubleTap",
     nullptr,
     {StepDown(350, 40), StepUp(), StepWait(100), StepDown(350, 40), StepUp()},
     {"state 12 0", "state 12 0"}},
    {"RowDraggedInContainerStopsLookingPressedAndPostsNothing",
     nullptr,
     {StepDown(100, 250), StepMove(100, 260), StepMove(100, 280), StepUp()},
     {"state 21 1", "state 21 0", "state 21 0"}},
    {"TapOnFlingingContainerStopsScrollWithoutPressingRow",
     Flinging,
     {StepDown(100, 250), StepUp()},
     {},
     true},
};

// A suite of its own, because its test filters scroll messages and the bar suite's does not.
class ButtonGestures : public ::testing::TestWithParam<GestureCase>
{
};

TEST_P(ButtonGestures, WindowIsSentTheStatesAndClicks)
{
    const GestureCase& c = GetParam();
    std::vector<std::string> events = RunGesture(c);
    // The container's own scroll messages are its business; only the stop is looked for.
    bool bStopped = std::find(events.begin(), events.end(), "scroll stopped 20") != events.end();
    // Has to follow the search above, since it removes the stop message along with the other
    // scroll lines.
    std::erase_if(events, [](const std::string& s) { return s.starts_with("scroll"); });
    EXPECT_EQ(events, c.expected);
    // Checked in one direction only: a stop in a row without the flag is not a failure.
    if (c.bScrollStops)
        EXPECT_TRUE(bStopped);
}

INSTANTIATE_TEST_SUITE_P(Table, ButtonGestures, ::testing::ValuesIn(kButtonCases),
                         [](const ::testing::TestParamInfo<GestureCase>& info) {
                             // The name becomes part of the test's name, so googletest needs it
                             // unique within the table and made of letters, digits or underscores.
                             return info.param.pszName;
                         });

void PushMode(CButtonsTree& tree)
{
    // In this mode an icon is highlighted only while held, instead of staying selected after the
    // tap.
    tree.toolbar.SetIconMode(TOOLBAR_ICON_MODE_PUSH);
}

void NoSelectButton(CButtonsTree& tree)
{
    // With the button hidden, a tap where it would be must post nothing.
    tree.select.ShowButton(FALSE);
}

void LeftDisabled(CButtonsTree& tree)
{
    tree.toolbar.SetPartEnabled(TOOLBAR_PART_LEFT, FALSE);
}

// The last number of a command is the part or segment hit. For toolbar 30 that is 0 for left, 1
// for right and 3 to 5 for the icons, so x = 200 posts 4 and x = 320 posts 5, while x = 276 falls
// between two icon bands. For segment bar 40 it is the index: x = 200 posts 1, and x = 100 is
// segment 0, which is selected from the start.
const GestureCase kBarCases[] = {
    {"ToolbarLeftButtonTapPostsPartZero", nullptr, {StepDown(50, 685), StepUp()}, {"command 30 0 0"}},
    {"ToolbarRightButtonTapPostsPartOne", nullptr, {StepDown(430, 685), StepUp()}, {"command 30 0 1"}},
    {"ToolbarDisabledButtonPostsNothing", LeftDisabled, {StepDown(50, 685), StepUp()}, {}},
    {"ToolbarPressLeftReleaseRightPostsNothing",
     nullptr,
     {StepDown(50, 685), StepMove(430, 685), StepUp()},
     {}},
    {"ToolbarMiddleIconTapPostsItsPart", nullptr, {StepDown(200, 685), StepUp()}, {"command 30 0 4"}},
    {"ToolbarTapInGapBetweenIconBandsPostsNothing", nullptr, {StepDown(276, 685), StepUp()}, {}},
    {"ToolbarIconPressReleasedOnAnotherIconPostsNothing",
     nullptr,
     {StepDown(200, 685), StepMove(320, 685), StepUp()},
     {}},
    {"ToolbarPushModeIconTapPostsItsPart", PushMode, {StepDown(320, 685), StepUp()}, {"command 30 0 5"}},
    {"SegmentTapSelectsAndPostsTheSegment", nullptr, {StepDown(200, 130), StepUp()}, {"command 40 0 1"}},
    {"SegmentTapAtLeftEdgeSelectsNothing", nullptr, {StepDown(0, 130), StepUp()}, {}},
    {"SegmentTapOnSelectedSegmentPostsNothing", nullptr, {StepDown(100, 130), StepUp()}, {}},
    {"SegmentPressedAndReleasedOnAnotherSelectsNothing",
     nullptr,
     {StepDown(200, 130), StepMove(400, 130), StepUp()},
     {}},
    {"SelectBoxButtonTapPosts", nullptr, {StepDown(440, 630), StepUp()}, {"command 50 0 0"}},
    {"SelectBoxTapBesideButtonPostsNothing", nullptr, {StepDown(200, 630), StepUp()}, {}},
    {"SelectBoxWithoutButtonIgnoresButtonArea", NoSelectButton, {StepDown(440, 630), StepUp()}, {}},
};

class BarGestures : public ::testing::TestWithParam<GestureCase>
{
};

TEST_P(BarGestures, WindowIsSentTheCommands)
{
    const GestureCase& c = GetParam();
    // The whole log has to match, scroll lines included, so an empty expectation means that
    // nothing at all was logged.
    EXPECT_EQ(RunGesture(c), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, BarGestures, ::testing::ValuesIn(kBarCases),
                         [](const ::testing::TestParamInfo<GestureCase>& info) {
                             return info.param.pszName;
                         });

// The first tap selects part 4. The second press starts on part 5 but is released on part 4, which
// must neither post again nor move the selection.
TEST(ToolbarSelection, RadioReleaseOnPressedIconSelectsItAndAnotherReleaseKeepsIt)
{
    int nAfterTap = 0;
    int nAfterMiss = 0;
    GestureCase tap{
        "",
        nullptr,
        {StepDown(200, 685), StepUp(), StepWait(1000), StepDown(320, 685), StepMove(200, 685), StepUp()},
        {}};
    std::vector<std::string> events =
        RunGesture(tap, [&](CButtonsTree& tree) { nAfterMiss = tree.toolbar.GetSelectedIcon(); });
    GestureCase first{"", nullptr, {StepDown(200, 685), StepUp()}, {}};
    // The callback runs once, after the last step, so the state after the first tap alone needs a
    // second run with a shorter script.
    RunGesture(first, [&](CButtonsTree& tree) { nAfterTap = tree.toolbar.GetSelectedIcon(); });
    EXPECT_EQ(events, std::vector<std::string>{"command 30 0 4"});
    EXPECT_EQ(nAfterTap, 4);
    EXPECT_EQ(nAfterMiss, 4);
}

TEST(ToolbarSelection, PushModeHighlightsOnlyWhilePressed)
{
    int nWhilePressed = 0;
    int nAfterRelease = 0;
    // The script ends without a release, so the callback sees the icon while it is still held.
    GestureCase press{"", PushMode, {StepDown(320, 685)}, {}};
    RunGesture(press, [&](CButtonsTree& tree) { nWhilePressed = tree.toolbar.GetSelectedIcon(); });
    GestureCase tap{"", PushMode, {StepDown(320, 685), StepUp()}, {}};
    RunGesture(tap, [&](CButtonsTree& tree) { nAfterRelease = tree.toolbar.GetSelectedIcon(); });
    EXPECT_EQ(nWhilePressed, 5);
    // -1 means that no icon is selected.
    EXPECT_EQ(nAfterRelease, -1);
}

// The toolbar's pixels once the steps have run.
std::vector<uint32_t> ToolbarPixelsAfter(std::vector<GestureStep> steps)
{
    std::vector<uint32_t> pixels;
    GestureCase c{"", nullptr, std::move(steps), {}};
    RunGesture(c, [&](CButtonsTree&) {
        // The strip the toolbar occupies, 480 wide and 70 high. It is captured from the callback
        // because the program has to be still running.
        RECT rc{0, 650, 480, 720};
        pixels = jxtest::CaptureScreen(&rc).pixels;
    });
    return pixels;
}

TEST(ToolbarSelection, PressedButtonIsDrawnPressedAndAReleaseElsewhereLeavesNoneDrawnPressed)
{
    // Each picture comes from a fresh start of the program, so they differ only by what the steps
    // did.
    std::vector<uint32_t> idle = ToolbarPixelsAfter({StepWait(10)});
    std::vector<uint32_t> pressed = ToolbarPixelsAfter({StepDown(50, 685)});
    std::vector<uint32_t> released = ToolbarPixelsAfter({StepDown(50, 685), StepMove(430, 685), StepUp()});
    // Two empty captures would compare equal and prove nothing about the released look.
    ASSERT_FALSE(idle.empty());
    EXPECT_NE(pressed, idle);
    EXPECT_EQ(released, idle);
}

// How often each caption was drawn while the window started and the steps ran.
std::vector<int> CaptionDrawsWith(std::vector<GestureStep> steps)
{
    // Has to exist before the program starts, because the drawing done at startup is counted as
    // well.
    jxtest::CTextLog log;
    GestureCase c{"", nullptr, std::move(steps), {}};
    RunGesture(c);
    std::vector<std::u16string> texts = log.Texts();
    std::vector<int> counts;
    // The order fixes the result's indexes: 0 is the left button's caption, 1 the right one's.
    // Only texts equal to the whole caption count.
    for (const char16_t* psz : {u"返回", u"菜单"})
        counts.push_back(static_cast<int>(std::count(texts.begin(), texts.end(), psz)));
    return counts;
}

// A press and its release change one text button's look: only its zone is painted again, not the other
// button's (nor the middle).
TEST(ToolbarSelection, APressAndItsReleasePaintOnlyTheButtonsZone)
{
    // The idle run measures what startup alone draws. If that is n draws of a caption, the tap has
    // to bring the left one to n + 3 and leave the right one at n.
    std::vector<int> idle = CaptionDrawsWith({StepWait(10)});
    std::vector<int> tapped = CaptionDrawsWith({StepDown(50, 685), StepUp()});
    ASSERT_EQ(idle.size(), 2u);
    EXPECT_EQ(tapped[0], idle[0] + 3) << "the pressed look (embossed, twice), then the idle one";
    EXPECT_EQ(tapped[1], idle[1]) << "the other button was painted again";
}

TEST(SegmentSelection, PressOnOneSegmentReleasedOnAnotherKeepsTheOldSelection)
{
    // -2 is no segment index, so the check fails if the callback never runs.
    int nSel = -2;
    // The press lands on segment 1 and the release on segment 2; segment 0, selected at the start,
    // has to stay.
    GestureCase c{"", nullptr, {StepDown(200, 130), StepMove(400, 130), StepUp()}, {}};
    RunGesture(c, [&](CButtonsTree& tree) { nSel = tree.segment.GetSel(); });
    EXPECT_EQ(nSel, 0);
}

// Key sounds on, as the control panel's volume page keeps them.
void TurnKeySoundOn()
{
    HKEY hKey = nullptr;
    DWORD dwDisposition = 0;
    // A failed ASSERT returns from this helper only, not from the calling test, and needs a
    // function that returns void.
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"ControlPanel\\Volume", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &hKey, &dwDisposition),
              ERROR_SUCCESS);
    DWORD dwOn = 1;
    RegSetValueExW(hKey, u"Key", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dwOn), sizeof(dwOn));
    RegCloseKey(hKey);
}

TEST(ButtonPressSound, DependsOnTheTypeAndIsNeverPlayedForAnIgnoredPress)
{
    TurnKeySoundOn();
    // The type picks the sound: 11 plays the switch, 1 and 256 the key click, and 262 stays silent
    // even with the click sound on. The last two rows silence types that otherwise play, one by
    // turning the sound off and one by making the button inactive.
    struct
    {
        UINT nType;
        BOOL bClickSound;
        BOOL bInactive;
        const char16_t* pszSound; // nullptr: nothing plays
    } cases[] = {
        {11, TRUE, FALSE, u"\\Windows\\switch.wav"},
        {1, TRUE, FALSE, u"\\Windows\\keyloud.wav"},
        {256, TRUE, FALSE, u"\\Windows\\keyloud.wav"},
        {262, TRUE, FALSE, nullptr},
        {1, FALSE, FALSE, nullptr},
        {11, TRUE, TRUE, nullptr},
    };
    for (const auto& c : cases) {
        // A new button for each row, without a window: the handlers are called directly, so no
        // harness or message loop is involved.
        UiButton button;
        button.SetType(c.nType);
        button.SetClickSound(c.bClickSound);
        button.SetInactive(c.bInactive);
        // Cleared after the setters and right before the press, so the record covers this press
        // and release alone.
        jxplat::ClearPlayedSounds();
        button.OnLButtonDown(0, 10, 10);
        button.OnLButtonUp(0, 10, 10);
        std::vector<jxplat::PlayedSoundRecord> sounds = jxplat::LastPlayedSounds();
        if (c.pszSound == nullptr) {
            EXPECT_TRUE(sounds.empty()) << "type " << c.nType;
        } else {
            // Exactly one record means the release adds no second sound. ASSERT also guards the
            // index below; a failure ends the test, so later rows are not tried.
            ASSERT_EQ(sounds.size(), 1u) << "type " << c.nType;
            EXPECT_EQ(sounds[0].strName, c.pszSound) << "type " << c.nType;
        }
    }
}

// A point in toolbar coordinates and the part it must hit, or -1 for none.
struct HitCase
{
    int x;
    int y;
    int nPart;
};

TEST(ToolbarHitTest, ThreeIconBandsAreNarrowerThanDrawnAndLeaveGaps)
{
    UiToolbar toolbar;
    // Hit testing needs only the rectangle and the visible parts, so no window is created.
    toolbar.SetPos(0, 0, 480, 70, 0);
    for (int nPart = TOOLBAR_PART_ICON1; nPart <= TOOLBAR_PART_ICON3; ++nPart)
        toolbar.SetIconButton(nPart, TRUE, TRUE, nullptr, nullptr, nullptr);
    // Band edges are exact to the pixel: the icons answer from 113 to 191, 193 to 271 and 281 to
    // 367, the side buttons from 1 to 111 and 369 to 479. The pixels between belong to no part.
    // Vertically the lower edge is included: y = 70 still hits and 71 does not.
    const HitCase cases[] = {
        {0, 30, -1},   {1, 30, 0},    {111, 30, 0}, {112, 30, -1}, {113, 30, 3},  {191, 30, 3},
        {192, 30, -1}, {193, 30, 4},  {200, 30, 4}, {271, 30, 4},  {272, 30, -1}, {276, 30, -1},
        {280, 30, -1}, {281, 30, 5},  {367, 30, 5}, {368, 30, -1}, {369, 30, 1},  {479, 30, 1},
        {480, 30, -1}, {200, -1, -1}, {200, 70, 4}, {200, 71, -1},
    };
    for (const HitCase& c : cases)
        EXPECT_EQ(toolbar.HitTest(c.x, c.y), c.nPart) << "x=" << c.x << " y=" << c.y;
}

TEST(ToolbarHitTest, OneTwoIconsTitleAndEmptyMiddle)
{
    UiToolbar one, two, title, empty;
    for (UiToolbar* p : {&one, &two, &title, &empty})
        p->SetPos(0, 0, 480, 70, 0);
    one.SetIconButton(TOOLBAR_PART_ICON1, TRUE, TRUE, nullptr, nullptr, nullptr);
    two.SetIconButton(TOOLBAR_PART_ICON1, TRUE, TRUE, nullptr, nullptr, nullptr);
    two.SetIconButton(TOOLBAR_PART_ICON1 + 1, TRUE, TRUE, nullptr, nullptr, nullptr);
    title.SetTitle(TRUE, TRUE, u"标题", nullptr, nullptr, nullptr);
    // A single icon takes the middle, so even x = 360 is part 3. Two icons meet at the centre
    // without a gap: 239 is part 3 and 240 is part 4.
    EXPECT_EQ(one.HitTest(360, 30), 3);
    EXPECT_EQ(two.HitTest(239, 30), 3);
    EXPECT_EQ(two.HitTest(240, 30), 4);
    EXPECT_EQ(title.HitTest(300, 30), 2);
    EXPECT_EQ(empty.HitTest(300, 30), -1);
    // Icons beyond the count, and the title's icons, are neither enabled nor visible.
    EXPECT_TRUE(two.IsPartEnabled(4));
    // Two icons use parts 3 and 4, so 5 and 6 do not exist here. The miss value -1 may be asked
    // about too and counts as not enabled.
    EXPECT_FALSE(two.IsPartEnabled(5));
    EXPECT_FALSE(two.IsPartVisible(6));
    EXPECT_FALSE(two.IsPartEnabled(-1));
    EXPECT_TRUE(title.IsPartEnabled(2));
    EXPECT_FALSE(title.IsPartVisible(3));
}

TEST(SegmentBar, TapBandsSplitTheWidthEvenlyAndLimitsHold)
{
    UiSegmentBar bar;
    bar.SetPos(0, 0, 480, 60, 0);
    // Three items share 480 pixels, 160 each, and a band includes its right edge but not its left:
    // 160 is still item 0 and 161 is item 1. That leaves x = 0 outside every band, while 480
    // belongs to the last.
    const std::pair<int, int> cases[] = {{-5, -1}, {0, -1},  {1, 0},   {160, 0}, {161, 1},
                                         {320, 1}, {321, 2}, {480, 2}, {481, -1}};
    for (auto [x, nItem] : cases)
        EXPECT_EQ(bar.ItemFromX(x), nItem) << "x=" << x;
    // Counts of 6 and 0 are refused and leave the previous 3 in place rather than being clamped; 5
    // is accepted.
    bar.SetItemCount(6);
    EXPECT_EQ(bar.GetItemCount(), 3);
    bar.SetItemCount(0);
    EXPECT_EQ(bar.GetItemCount(), 3);
    bar.SetItemCount(5);
    EXPECT_EQ(bar.GetItemCount(), 5);
    // Five items have indexes 0 to 4, so both calls are just out of range; they have to return
    // without disturbing the bar.
    bar.SetItemText(5, u"六");
    bar.SetItemText(-1, u"负");
    // With five items a band is 480 / 5 = 96 wide, so the first boundary moves from 160 to 96.
    EXPECT_EQ(bar.ItemFromX(96), 0);
    EXPECT_EQ(bar.ItemFromX(97), 1);
}

} // namespace
