// The single-line edit box driven as a user drives it: keys, characters, the input method and the
// clipboard, each row with the text, caret, selection and notifications it ends with; the stored text
// and its measuring; the password reveal on the test clock.
#include <gtest/gtest.h>

#include <cstring>

#include "EditTestWindow.h"
#include "InputSteps.h"
#include "jxplat/clipboard.h"
#include "input/Keypads.h"
#include "jxplat/input.h"
#include "touch/Magnifier.h"
#include "touch/SelectionHandle.h"

namespace {

using Step = InputStep;
// Pasting is played in two ways, as the key combination and as the WM_PASTE message of kPaste, and
// both must lead to the same insertion.
const Step kCtrlV = CtrlKey('V');
const Step kPaste{Step::Paste, u""};

struct SequenceCase
{
    // Becomes part of the test's name, so it must be unique in the table and made of letters,
    // digits and underscores, as GoogleTest requires.
    const char* pszName;
    std::u16string strInitial;
    // In characters; 0 means no limit, as in PasteWithoutALimitTakesEverything.
    int nMaxLength = 128;
    // What the clipboard holds before the steps; nullptr leaves it empty.
    const char16_t* pszClipboard = nullptr;
    // Holds just while the steps are played. Filling the clipboard beforehand and reading it
    // afterwards work normally.
    bool bClipboardFails = false;
    std::vector<Step> steps;
    std::u16string strText;
    // -1 stands for the end of the text, so a caret there is never given as the length. Otherwise
    // it is an index into the displayed text, composition included: "abcd" with "ni" composed at 2
    // has its caret at 4.
    int nCaret;
    // What the box told its listener during the steps, in order. The note for gaining the focus is
    // removed before they start.
    std::vector<std::string> notes;
    std::u16string strDisplay = u"="; // "=" : the display is the text
    bool bSelecting = false;
    const char16_t* pszClipboardAfter = nullptr; // nullptr: as it was
};

// Fields are given by position, and trailing ones may be left out to keep their defaults. A typed
// character is noted as "insert a", a line break by its code, as in "insert 13", and an input
// method result as "ime". Pasting and cutting add no note. Backspace notes "nothing" on an empty
// box but "delete" in a box with text, even at the start where nothing is removed. A row with a
// selection expects TypingOver to keep the selected text, while a paste replaces it.
const SequenceCase kSequences[] = {
    {"TypingAppends", u"", 128, nullptr, false, {TypeText(u"ab")}, u"ab", -1, {"insert a", "insert b"}},
    {"TypingBeyondTheLimitIsRefusedSilently",
     u"abc",
     4,
     nullptr,
     false,
     {TypeText(u"de")},
     u"abcd",
     -1,
     {"insert d"}},
    {"LineBreaksAreReportedNotInserted",
     u"ab",
     128,
     nullptr,
     false,
     {PressKey(VK_RETURN), TypeText(u"\n")},
     u"ab",
     -1,
     {"insert 13", "insert 10"}},
    {"CharactersWhileCtrlIsHeldAreIgnored", u"ab", 128, nullptr, false, {CtrlTypeText(u"c")}, u"ab", -1, {}},
    {"OtherControlCharactersAreDropped",
     u"ab",
     128,
     nullptr,
     false,
     {PressKey(VK_TAB), PressKey(VK_ESCAPE)},
     u"ab",
     -1,
     {}},
    {"BackspaceDeletesBeforeTheCaret",
     u"abc",
     128,
     nullptr,
     false,
     {PressKey(VK_LEFT), PressKey(VK_BACK)},
     u"ac",
     1,
     {"delete"}},
    {"BackspaceOnAnEmptyBoxReportsNothing",
     u"",
     128,
     nullptr,
     false,
     {PressKey(VK_BACK)},
     u"",
     -1,
     {"nothing"}},
    {"BackspaceAtTheStartDeletesNothing",
     u"ab",
     128,
     nullptr,
     false,
     {PressKey(VK_LEFT), PressKey(VK_LEFT), PressKey(VK_LEFT), PressKey(VK_BACK)},
     u"ab",
     0,
     {"delete"}},
    {"ArrowsMoveTheCaretAndTypingGoesThere",
     u"abc",
     128,
     nullptr,
     false,
     {PressKey(VK_LEFT), PressKey(VK_LEFT), TypeText(u"x")},
     u"axbc",
     2,
     {"insert x"}},
    {"RightArrowAtTheEndStaysThere",
     u"ab",
     128,
     nullptr,
     false,
     {PressKey(VK_LEFT), PressKey(VK_RIGHT), PressKey(VK_RIGHT)},
     u"ab",
     -1,
     {}},
    {"CompositionMidTextIsShownNotStored",
     u"abcd",
     128,
     nullptr,
     false,
     {PressKey(VK_LEFT), PressKey(VK_LEFT), ComposeText(u"ni")},
     u"abcd",
     4,
     {},
     u"abnicd"},
    {"CompositionMidTextThenResultGoesWhereItBegan",
     u"abcd",
     128,
     nullptr,
     false,
     {PressKey(VK_LEFT), PressKey(VK_LEFT), ComposeText(u"n"), ComposeText(u"ni"), ResultText(u"你")},
     u"ab你cd",
     3,
     {"ime"}},
    {"CompositionCancelledLeavesTextAndCaret",
     u"abcd",
     128,
     nullptr,
     false,
     {PressKey(VK_LEFT), PressKey(VK_LEFT), ComposeText(u"ni"), ComposeText(u"")},
     u"abcd",
     2,
     {}},
    {"CompositionAtTheEndThenResult",
     u"ab",
     128,
     nullptr,
     false,
     {ComposeText(u"hao"), ResultText(u"好")},
     u"ab好",
     -1,
     {"ime"}},
    {"ResultIsCutToTheRoomLeft", u"abcd", 5, nullptr, false, {ResultText(u"你好")}, u"abcd你", -1, {"ime"}},
    {"ResultIntoAFullBoxLeavesTextAndCaret",
     u"abcd",
     4,
     nullptr,
     false,
     {PressKey(VK_LEFT), PressKey(VK_LEFT), ComposeText(u"ni"), ResultText(u"你")},
     u"abcd",
     2,
     {}},
    {"CtrlVPastesAtTheCaretAndSaysNothing",
     u"ab",
     128,
     u"xy",
     false,
     {PressKey(VK_LEFT), kCtrlV},
     u"axyb",
     3,
     {}},
    {"PasteAtTheLimitInsertsWhatFits", u"abc", 4, u"xyz", false, {kPaste}, u"abcx", -1, {}},
    {"PasteIntoAFullBoxChangesNothing", u"abcd", 4, u"xyz", false, {kCtrlV}, u"abcd", -1, {}},
    {"PasteWithoutALimitTakesEverything", u"ab", 0, u"0123456789", false, {kPaste}, u"ab0123456789", -1, {}},
    {"PasteDropsLineBreaksBeforeCutting", u"a", 4, u"x\r\ny\nz", false, {kCtrlV}, u"axyz", -1, {}},
    {"PasteFromAnEmptyClipboardChangesNothing", u"ab", 128, nullptr, false, {kPaste}, u"ab", -1, {}},
    {"PasteWhenTheClipboardCannotBeOpenedChangesNothing", u"ab", 128, u"xy", true, {kCtrlV}, u"ab", -1, {}},
    {"SelectAllSelectsEverything", u"abcd", 128, nullptr, false, {kSelectAll}, u"abcd", -1, {}, u"=", true},
    {"BackspaceOverASelectionFromTheStartDeletesOnlyIt",
     u"abcd",
     128,
     nullptr,
     false,
     {PressKey(VK_LEFT), PressKey(VK_LEFT), kSelectToCaret, PressKey(VK_BACK)},
     u"cd",
     0,
     {"delete"}},
    {"TypingOverASelectionEndsItAndInsertsAtTheCaret",
     u"abcd",
     128,
     nullptr,
     false,
     {kSelectAll, TypeText(u"x")},
     u"abcdx",
     -1,
     {"insert x"}},
    {"PasteOverASelectionFromTheStartReplacesIt",
     u"abcd",
     128,
     u"xy",
     false,
     {PressKey(VK_LEFT), PressKey(VK_LEFT), kSelectToCaret, kBubblePaste},
     u"xycd",
     2,
     {}},
    {"PasteOverASelectionAtTheLimitTakesItsRoom",
     u"abcd",
     4,
     u"wxyz",
     false,
     {PressKey(VK_LEFT), PressKey(VK_LEFT), kSelectToCaret, kBubblePaste},
     u"wxcd",
     2,
     {}},
    {"PasteFromAnEmptyClipboardKeepsTheSelectedText",
     u"abcd",
     128,
     nullptr,
     false,
     {kSelectAll, kBubblePaste},
     u"abcd",
     -1,
     {}},
    {"CutTakesTheSelectionToTheClipboard",
     u"abcd",
     128,
     u"old",
     false,
     {PressKey(VK_LEFT), PressKey(VK_LEFT), kSelectToCaret, kCut},
     u"cd",
     0,
     {},
     u"=",
     false,
     u"ab"},
    {"CutWithAFailingClipboardKeepsTheText",
     u"abcd",
     128,
     u"old",
     true,
     {PressKey(VK_LEFT), PressKey(VK_LEFT), kSelectToCaret, kCut},
     u"abcd",
     2,
     {},
     u"=",
     false,
     u"old"},
    {"CopyKeepsTheText",
     u"abcd",
     128,
     u"old",
     false,
     {kSelectAll, kCopy},
     u"abcd",
     -1,
     {},
     u"=",
     false,
     u"abcd"},
};

class EditSequences : public ::testing::TestWithParam<SequenceCase>
{
};

// Steps shared with other tests go to PlayInputStep, which returns true for the ones it has
// played. WM_PASTE is added here and is sent to the host window from inside RunOnWindow. A kind
// that neither place knows does nothing, so a new one needs its own branch.
void RunStep(CEditHarness& h, const Step& step)
{
    if (PlayInputStep(h, step))
        return;
    if (step.kind == Step::Paste)
        h.RunOnWindow([](UiEdit& edit) { SendMessageW(edit.GetHostWnd(), WM_PASTE, 0, 0); });
}

// Plays one row of the table. The box is prepared and read inside RunOnWindow, while the steps go
// through the harness as input would, and the comparisons are made on copies taken at the end.
TEST_P(EditSequences, EndsWithTextCaretAndNotifications)
{
    const SequenceCase& c = GetParam();
    CEditHarness h;
    SetClipboardText(c.pszClipboard);
    h.RunOnWindow([&](UiEdit& edit) {
        // The limit goes first because SetText cuts its text to the limit in force.
        edit.SetMaxLength(c.nMaxLength);
        edit.SetText(c.strInitial.c_str());
    });
    h.Focus();
    // Taking the notes also empties the list, so the final comparison sees just what the steps
    // caused.
    EXPECT_EQ(h.TakeNotes(), std::vector<std::string>{"focus 1"});
    jxplat::SetClipboardOpenFails(c.bClipboardFails);
    for (const Step& step : c.steps)
        RunStep(h, step);
    jxplat::SetClipboardOpenFails(false);
    std::u16string strText, strDisplay;
    // -2 appears in no row, so a read that never took place cannot pass as a caret position.
    int nCaret = -2;
    BOOL bSelecting = TRUE;
    h.RunOnWindow([&](UiEdit& edit) {
        strText = edit.GetText()->GetBuffer();
        strDisplay = edit.GetDisplayText().GetData();
        nCaret = edit.GetCaretIndex();
        bSelecting = edit.IsSelecting();
    });
    EXPECT_EQ(strText, c.strText);
    EXPECT_EQ(strDisplay, c.strDisplay == u"=" ? c.strText : c.strDisplay);
    EXPECT_EQ(nCaret, c.nCaret);
    EXPECT_EQ(bSelecting != FALSE, c.bSelecting);
    EXPECT_EQ(h.TakeNotes(), c.notes);
    // Without an expected clipboard of its own, a row demands that the clipboard still holds what
    // it started with, or nothing if it started empty. Reading it back also needs the box to have
    // closed it.
    const char16_t* pszClipboard = c.pszClipboardAfter != nullptr ? c.pszClipboardAfter : c.pszClipboard;
    EXPECT_EQ(ClipboardText(), pszClipboard != nullptr ? pszClipboard : u"")
        << "and the box closed the clipboard";
}

INSTANTIATE_TEST_SUITE_P(Table, EditSequences, ::testing::ValuesIn(kSequences),
                         [](const ::testing::TestParamInfo<SequenceCase>& info) {
                             return info.param.pszName;
                         });

TEST(EditText, SetTextDropsLineBreaksCutsToTheLimitAndMasksPasswords)
{
    struct Case
    {
        std::u16string strIn;
        int nMax;
        bool bPassword;
        std::u16string strText;
        std::u16string strDisplay;
    };
    // Longer than the limit of 128, so the same string shows both the cut to 128 and, with a limit
    // of 0, that all 200 characters are kept.
    const std::u16string str200(200, u'x');
    const Case cases[] = {
        {u"a\r\nb", 128, false, u"ab", u"ab"},
        {str200, 128, false, str200.substr(0, 128), str200.substr(0, 128)},
        {str200, 0, false, str200, str200},
        {u"abc", 128, true, u"abc", u"***"},
        {u"", 128, false, u"", u""},
    };
    // One box serves all the rows, so state carries over from one to the next.
    CEditHarness h;
    for (const Case& c : cases) {
        h.RunOnWindow([&](UiEdit& edit) {
            // The mode is switched on and not off again, so rows after the password one run masked
            // as well. The last row does not notice, as its text is empty; a new row with plain
            // text belongs before the password row.
            if (c.bPassword)
                edit.SetPasswordMode();
            edit.SetMaxLength(c.nMax);
            edit.SetText(c.strIn.c_str());
            EXPECT_EQ(std::u16string(edit.GetText()->GetBuffer()), c.strText);
            EXPECT_EQ(std::u16string(edit.GetDisplayText().GetData()), c.strDisplay);
            EXPECT_EQ(edit.GetCaretIndex(), -1);
            // There is one box for each displayed character, so the count follows the masked
            // string and not the stored one.
            EXPECT_EQ(edit.GetCharBoxes().GetCount(), static_cast<int>(c.strDisplay.size()));
        });
    }
    EXPECT_TRUE(h.TakeNotes().empty()) << "SetText tells nobody";
}

TEST(EditText, LongTextScrollsItsEndIntoViewAndPointsMapToCaretIndexes)
{
    CEditHarness h;
    h.RunOnWindow([](UiEdit& edit) {
        edit.SetText(u"0123456789012345678901234567890123456789");
        // The text has a 10 px margin on both sides, which is where the 20 here and the 10 in the
        // positions below come from.
        int nAvailable = edit.GetWidth() - 20;
        ASSERT_GT(edit.GetTextWidth(), nAvailable);
        // The scroll is 0 or negative and is added to the text's position. A 500 px text in 420 px
        // of room would get -80, which puts its end exactly at the right margin.
        EXPECT_EQ(edit.GetScrollX(), nAvailable - edit.GetTextWidth()) << "the end meets the right margin";
        EXPECT_EQ(edit.GetCharX(edit.GetCharBoxes().GetCount()), 10 + nAvailable);

        edit.SetText(u"abcd");
        EXPECT_EQ(edit.GetScrollX(), 0);
        // Character boxes are measured from the start of the text, so the margin of 10 has to be
        // added to compare them with positions in the box. The reference is used before the text
        // changes again.
        const RECT& b = edit.GetCharBoxes()[1];
        EXPECT_EQ(edit.CharIndexFromX(0), 0) << "left of the text";
        // A point past the end gives -1, the caret's own value for the end, and not the index 4.
        EXPECT_EQ(edit.CharIndexFromX(10 + edit.GetTextWidth() + 5), -1) << "right of the text";
        EXPECT_EQ(edit.CharIndexFromX(10 + b.right - 1), 2) << "right half of b: after it";
        EXPECT_EQ(edit.CharIndexFromX(10 + b.left + 1), 1) << "left half of b: before it";
        EXPECT_EQ(edit.GetCharX(1), 10 + b.left);
        // An index beyond the text gives 0, so callers cannot tell it from a real position 0 by
        // the result alone.
        EXPECT_EQ(edit.GetCharX(9), 0);
    });
}

// Ten of the forty characters are left, and they fit. The scroll must return to 0 while characters
// are deleted, otherwise the short text would keep the negative offset of the long one and be out
// of sight on the left.
TEST(EditText, DeletingBackScrollsTheTextBackWithoutAGapAtTheEnd)
{
    CEditHarness h;
    h.RunOnWindow([](UiEdit& edit) { edit.SetText(u"0123456789012345678901234567890123456789"); });
    h.Focus();
    for (int i = 0; i < 30; ++i)
        h.Harness().Key(VK_BACK);
    h.RunOnWindow([](UiEdit& edit) {
        EXPECT_EQ(std::u16string(edit.GetText()->GetBuffer()), u"0123456789");
        EXPECT_EQ(edit.GetScrollX(), 0);
    });
}

// Text from SetText is masked at once, while a typed character stays readable for a while. The
// clock is read at 1490 and 1510 ms, so the change has to fall between the two. Changing the time
// means moving both steps.
TEST(EditPassword, TypedCharacterShowsUntilItsTimeThenTurnsIntoAStar)
{
    CEditHarness h;
    h.RunOnWindow([](UiEdit& edit) {
        edit.SetPasswordMode();
        edit.SetText(u"ab");
    });
    h.Focus();
    h.Harness().Text(u"c");
    auto display = [&] {
        std::u16string str;
        h.RunOnWindow([&](UiEdit& edit) { str = edit.GetDisplayText().GetData(); });
        return str;
    };
    EXPECT_EQ(display(), u"**c");
    h.Harness().AdvanceClock(1490);
    EXPECT_EQ(display(), u"**c");
    h.Harness().AdvanceClock(20);
    EXPECT_EQ(display(), u"***");

    h.Harness().Text(u"d");
    EXPECT_EQ(display(), u"***d");
    // The clock has not moved since the d was typed, so its time is still running and the mask can
    // come only from the loss of focus.
    h.RunOnWindow([](UiEdit& edit) { edit.SetFocus(FALSE); });
    EXPECT_EQ(display(), u"****") << "losing the focus masks it at once";
    EXPECT_EQ(h.TakeNotes(), (std::vector<std::string>{"focus 1", "insert c", "insert d", "focus 0"}));
}

// The x goes in before the c, giving "abxc" with x readable, and is deleted before its time is up.
// The revealed position must go with it, or the c that moves into its place would be shown.
TEST(EditPassword, DeletingMasksACharacterThatWasShown)
{
    CEditHarness h;
    h.RunOnWindow([](UiEdit& edit) {
        edit.SetPasswordMode();
        edit.SetText(u"abc");
    });
    h.Focus();
    h.Harness().Key(VK_LEFT);
    h.Harness().Text(u"x");
    h.Harness().Key(VK_BACK);
    h.RunOnWindow([](UiEdit& edit) {
        EXPECT_EQ(std::u16string(edit.GetText()->GetBuffer()), u"abc");
        EXPECT_EQ(std::u16string(edit.GetDisplayText().GetData()), u"***")
            << "the x is gone, so is its picture";
    });
}

// SetFocus by itself does not take the caret; 300 ms later the box has it. Each loss of focus must
// release just what was acquired: one caret in the first round, none in the second, which ends
// before the delay has passed.
TEST(EditFocus, CaretComesAfterItsDelayAndIsGivenBackOnce)
{
    CEditHarness h;
    h.RunOnWindow([](UiEdit& edit) { edit.SetFocus(TRUE); });
    HWND hWnd = nullptr;
    h.RunOnWindow([&](UiEdit& edit) { hWnd = edit.GetHostWnd(); });
    EXPECT_EQ(GetWindowCaretCount(hWnd), 0);
    h.Harness().AdvanceClock(300);
    EXPECT_EQ(GetWindowCaretCount(hWnd), 1);
    h.RunOnWindow([](UiEdit& edit) { edit.SetFocus(FALSE); });
    h.RunOnWindow([](UiEdit& edit) { edit.SetFocus(TRUE); });
    h.RunOnWindow([](UiEdit& edit) { edit.SetFocus(FALSE); }); // before the caret came: nothing to give
    EXPECT_EQ(GetWindowCaretCount(hWnd), 0);
    EXPECT_EQ(h.TakeNotes(), (std::vector<std::string>{"focus 1", "focus 0", "focus 1", "focus 0"}));
}

// Two taps at the same place: the first gives the focus and the caret, the second opens the bubble.
struct BubbleState
{
    // A copy of the bubble's state, read in one go inside RunOnWindow so that the checks need not
    // touch live objects. rc is in the coordinates that Tap takes.
    BOOL bShown = FALSE;
    int nItems = 0;
    RECT rc{};
    BOOL bBelow = FALSE;
    std::vector<std::u16string> items;
};

BubbleState ReadBubble(CEditHarness& h)
{
    BubbleState state;
    h.RunOnWindow([&](UiEdit& edit) {
        UiActionBubble* pBubble = edit.GetBubble();
        // Both the box's own flag and the bubble's visibility must agree. The other fields are
        // read even when it is not shown, so GetBubble has to return an object by the time this is
        // called.
        state.bShown = edit.IsBubbleShown() && pBubble->IsVisible();
        state.nItems = pBubble->GetItemCount();
        state.rc = pBubble->GetRect();
        state.bBelow = pBubble->IsBelow();
        for (int i = 0; i < state.nItems; ++i)
            state.items.push_back(pBubble->GetItemText(i).GetBuffer());
    });
    return state;
}

void TapTwice(CEditHarness& h, int x, int y)
{
    h.Harness().Tap(x, y);
    h.Harness().AdvanceClock(600); // apart enough not to be a double tap
    h.Harness().Tap(x, y);
}

// The first tap lands right of "abc", which gives the focus and puts the caret at the end. A
// second tap at the same place counts as a tap on the caret and opens the bubble, and a third one
// closes it.
TEST(EditBubble, SecondTapOnTheCaretOpensTheBubbleAndAThirdClosesIt)
{
    CEditHarness h;
    h.RunOnWindow([](UiEdit& edit) { edit.SetText(u"abc"); });
    h.Harness().Tap(400, 130);
    EXPECT_FALSE(ReadBubble(h).bShown) << "the first tap only focuses";
    h.Harness().AdvanceClock(600);
    h.Harness().Tap(400, 130);
    BubbleState bubble = ReadBubble(h);
    EXPECT_TRUE(bubble.bShown);
    EXPECT_EQ(bubble.items, (std::vector<std::u16string>{u"选择", u"全选", u"粘贴"}));
    // Three items of 90 px each; the bubble with a single item in the next test is 90 px wide.
    EXPECT_EQ(bubble.rc.right - bubble.rc.left, 270);
    EXPECT_FALSE(bubble.bBelow);
    h.Harness().AdvanceClock(600);
    h.Harness().Tap(400, 130);
    EXPECT_FALSE(ReadBubble(h).bShown);
}

TEST(EditBubble, EmptyBoxOffersOnlyPasteAndNearTheTopOpensBelow)
{
    CEditHarness h;
    h.RunOnWindow([](UiEdit& edit) { edit.SetPos(20, 10, 440, 60, 0); });
    TapTwice(h, 200, 40);
    BubbleState bubble = ReadBubble(h);
    EXPECT_TRUE(bubble.bShown);
    EXPECT_EQ(bubble.items, std::vector<std::u16string>{u"粘贴"});
    EXPECT_EQ(bubble.rc.right - bubble.rc.left, 90);
    EXPECT_TRUE(bubble.bBelow);
    // The box covers y 10 to 70 and the 24 px caret is centred in it, from 28 to 52, so the bubble
    // has to start at 52 or lower to leave the caret uncovered.
    EXPECT_GE(bubble.rc.top, 10 + (60 - 24) / 2 + 24) << "below the caret";
    EXPECT_EQ(bubble.rc.left, 20) << "kept inside the box's left edge";
}

TEST(EditBubble, ChoosingSelectAllShowsBothHandlesAndTheSelectionActions)
{
    CEditHarness h;
    h.RunOnWindow([](UiEdit& edit) { edit.SetText(u"abcdefghijklmnop"); });
    TapTwice(h, 400, 130);
    BubbleState bubble = ReadBubble(h);
    ASSERT_TRUE(bubble.bShown);
    // The three items share the width equally, so with 270 px each has 90 and the tap lands 135 px
    // from the left, in the middle of the second one, which selects everything.
    int nItemWidth = (bubble.rc.right - bubble.rc.left) / 3;
    h.Harness().Tap(bubble.rc.left + nItemWidth + nItemWidth / 2, (bubble.rc.top + bubble.rc.bottom) / 2);
    h.RunOnWindow([](UiEdit& edit) {
        EXPECT_TRUE(edit.IsSelecting());
        ASSERT_NE(edit.GetStartHandle(), nullptr);
        // Boundaries are positions in the box, so a full selection runs from the left margin of 10
        // to the end of the text.
        EXPECT_EQ(edit.GetStartHandle()->GetBoundaryX(), 10);
        EXPECT_EQ(edit.GetEndHandle()->GetBoundaryX(), 10 + edit.GetTextWidth());
    });
    EXPECT_EQ(ReadBubble(h).items, (std::vector<std::u16string>{u"剪切", u"复制", u"粘贴"}));
}

// Drags the end handle all the way to the start of the text. The handle must follow but stop short
// of the start handle, so that the two never overlap and the selection keeps at least one
// character.
TEST(EditBubble, EndHandleStaysEightyPixelsRightOfTheStartHandle)
{
    CEditHarness h;
    h.RunOnWindow([](UiEdit& edit) {
        edit.SetText(u"abcdefghijklmnopqrstuvwxyz");
        edit.SetFocus(TRUE);
        edit.OnBubbleItem(1); // select all
    });
    POINT ptAnchor{};
    int nEndBefore = 0;
    h.RunOnWindow([&](UiEdit& edit) {
        CSelectionHandle* pEnd = edit.GetEndHandle();
        nEndBefore = pEnd->GetBoundaryX();
        // The handle's anchor is relative to the box, while the drag works in window coordinates,
        // hence the box position is added. The extra 10 px puts the finger on the handle below its
        // anchor.
        ptAnchor = POINT{edit.GetX() + pEnd->GetAnchorX(), edit.GetY() + pEnd->GetAnchorY() + 10};
    });
    // The last point, x = 30, is the box's left edge of 20 plus the margin of 10, exactly where
    // the start handle stands.
    h.Harness().Drag({{ptAnchor.x, ptAnchor.y, 0}, {ptAnchor.x - 60, ptAnchor.y, 50}, {30, ptAnchor.y, 100}});
    h.RunOnWindow([&](UiEdit& edit) {
        CSelectionHandle* pStart = edit.GetStartHandle();
        CSelectionHandle* pEnd = edit.GetEndHandle();
        EXPECT_LT(pEnd->GetBoundaryX(), nEndBefore) << "the handle followed the finger";
        EXPECT_GE(pEnd->GetLeft() + SELECTION_HANDLE_ANCHOR_DX, pStart->GetLeft() + SELECTION_END_GAP);
        EXPECT_TRUE(edit.IsSelecting());
        EXPECT_FALSE(pEnd->IsDragging());
        EXPECT_EQ(edit.CharIndexFromX(pStart->GetBoundaryX()), 0);
        EXPECT_GT(edit.CharIndexFromX(pEnd->GetBoundaryX()), 0) << "the selection is not empty";
    });
    EXPECT_TRUE(ReadBubble(h).bShown) << "back after the handle was let go";
}

// With a keypad mode set, the focus brings up the keypad window in place of the system panel, a
// tap on a key arrives in the box as typing, and the loss of focus hides the window again.
TEST(EditKeypad, DigitKeypadStandsAboveTheBottomBarTypesIntoTheBoxAndGoesWithTheFocus)
{
    CEditHarness h;
    h.RunOnWindow([](UiEdit& edit) { edit.SetInputMode(INPUT_MODE_NUMPAD, -1); });
    h.Focus();
    HWND hKeypad = nullptr;
    RECT rcKeypad{};
    h.RunOnWindow([&](UiEdit& edit) {
        // An ASSERT inside the lambda leaves the lambda and not the test, so after a failure here
        // the checks below still run, with a null handle.
        ASSERT_NE(edit.GetKeypad(), nullptr);
        hKeypad = edit.GetKeypad()->GetHwnd();
        GetWindowRect(hKeypad, &rcKeypad);
    });
    EXPECT_TRUE(IsWindowVisible(hKeypad));
    EXPECT_FALSE(IsSipVisible()) << "the keypad takes the input panel's place";
    // The window is 720 px high, and the default of -1 leaves 65 px free at the bottom for the
    // bar.
    EXPECT_EQ(rcKeypad.top, 720 - 65 - NUMPAD_HEIGHT);
    EXPECT_EQ(rcKeypad.right - rcKeypad.left, NUMPAD_WIDTH);
    h.Harness().Tap(rcKeypad.left + 240, rcKeypad.top + 113); // the middle key of the second row
    h.RunOnWindow([](UiEdit& edit) { EXPECT_EQ(std::u16string(edit.GetText()->GetBuffer()), u"5"); });
    h.RunOnWindow([](UiEdit& edit) { edit.SetFocus(FALSE); });
    EXPECT_FALSE(IsWindowVisible(hKeypad));
    EXPECT_EQ(h.TakeNotes(), (std::vector<std::string>{"focus 1", "insert 5", "focus 0"}));
}

// SetText arrives in the worst state: a composition open in the middle of the text and a selection
// with its bubble. All of that refers to the old text and must go, or later input would act on
// indexes that no longer fit.
TEST(EditText, SetTextEndsTheCompositionTheSelectionAndTheBubble)
{
    CEditHarness h;
    h.RunOnWindow([](UiEdit& edit) { edit.SetText(u"abcd"); });
    h.Focus();
    h.Harness().Key(VK_LEFT);
    jxplat::InjectImeComposition(u"ni", false);
    // The composition has to reach the box before SetText runs; otherwise it could arrive
    // afterwards and be added to the new text.
    h.Harness().WaitIdle();
    h.RunOnWindow([](UiEdit& edit) {
        edit.OnBubbleItem(1); // select all
        ASSERT_TRUE(edit.IsSelecting());
        edit.SetText(u"xyz");
        EXPECT_FALSE(edit.IsSelecting());
        EXPECT_FALSE(edit.IsBubbleShown());
        EXPECT_TRUE(edit.GetComposition().IsEmpty());
        EXPECT_EQ(std::u16string(edit.GetDisplayText().GetData()), u"xyz");
        EXPECT_EQ(edit.GetCaretIndex(), -1);
    });
    // The caret stood before the d of the old text. That the mark ends up last shows that typing
    // now continues at the end of the new text.
    h.Harness().Text(u"!");
    h.RunOnWindow([](UiEdit& edit) { EXPECT_EQ(std::u16string(edit.GetText()->GetBuffer()), u"xyz!"); });
}

// The second box takes the focus, its caret and a running reveal timer, then is deleted without
// losing the focus first, so its destructor has to give everything back. pOther must not be used
// after the delete.
TEST(EditFocus, ABoxDeletedWithTheFocusGivesBackTheCaretAndItsTimers)
{
    CEditHarness h;
    HWND hWnd = nullptr;
    UiEdit* pOther = nullptr;
    h.RunOnWindow([&](UiEdit& edit) {
        hWnd = edit.GetHostWnd();
        pOther = new UiEdit;
        pOther->SetId(8);
        pOther->SetPos(20, 300, 440, 60, 0);
        pOther->SetPasswordMode();
        edit.GetManager()->AddChild(pOther);
        pOther->SetFocus(TRUE);
    });
    h.Harness().AdvanceClock(300);
    h.Harness().Text(u"a"); // arms the reveal timer
    EXPECT_EQ(GetWindowCaretCount(hWnd), 1);
    h.RunOnWindow([&](UiEdit&) { delete pOther; });
    EXPECT_EQ(GetWindowCaretCount(hWnd), 0);
    // Well past the reveal time of about 1500 ms, so a timer left behind would fire here into the
    // deleted box.
    h.Harness().AdvanceClock(2000); // nothing left to fire
    h.RunOnWindow([](UiEdit& edit) { edit.SetFocus(TRUE); });
    h.Harness().AdvanceClock(300);
    EXPECT_EQ(GetWindowCaretCount(hWnd), 1) << "the next box gets a caret of its own";
}

// A long press turns into dragging the caret: the caret jumps to the finger, follows it under a
// magnifier, and stays where it is let go. The tap beforehand gives the box the focus.
TEST(EditPointer, LongPressDragsTheCaretAndTheReleaseOpensTheBubble)
{
    CEditHarness h;
    h.RunOnWindow([](UiEdit& edit) { edit.SetText(u"abcdefghij"); });
    h.Harness().Tap(400, 130);
    h.Harness().AdvanceClock(600);
    int nBoxC = 0;
    // The box's x of 20, the margin of 10 and one pixel into the c: that is the left half of the
    // character, so the caret goes before it, to index 2.
    h.RunOnWindow([&](UiEdit& edit) { nBoxC = 20 + 10 + edit.GetCharBoxes()[2].left + 1; });
    h.Harness().Down(nBoxC, 130);
    // After 450 ms without a move or release the press must count as a long one. The checks come
    // before the finger moves, so the drag has started from the time alone.
    h.Harness().AdvanceClock(450);
    h.RunOnWindow([](UiEdit& edit) {
        EXPECT_TRUE(edit.IsCaretDragging());
        EXPECT_EQ(edit.GetCaretIndex(), 2);
        EXPECT_NE(edit.GetMagnifier(), nullptr) << "the loupe follows the finger";
    });
    h.Harness().Move(20 + 10 + 1, 130);
    h.RunOnWindow([](UiEdit& edit) { EXPECT_EQ(edit.GetCaretIndex(), 0) << "the caret follows the finger"; });
    h.Harness().Up();
    h.RunOnWindow([](UiEdit& edit) {
        EXPECT_FALSE(edit.IsCaretDragging());
        EXPECT_EQ(edit.GetMagnifier(), nullptr);
        EXPECT_TRUE(edit.IsBubbleShown());
        EXPECT_EQ(edit.GetCaretIndex(), 0);
    });
}

TEST(EditKeypad, KeypadIsMadeHiddenAtOnceAboveTheGivenBottomBar)
{
    struct Case
    {
        // nSipHeight is the space kept free below the keypad. -1 takes the default of 65, while 0
        // is a real value that puts the keypad on the bottom edge. With 30, the top is 720 - 30 -
        // PHONEPAD_HEIGHT.
        int nMode, nSipHeight, nTop, nHeight;
    } cases[] = {
        {INPUT_MODE_NUMPAD, -1, 720 - 65 - NUMPAD_HEIGHT, NUMPAD_HEIGHT},
        {INPUT_MODE_PHONEPAD, 30, 720 - 30 - PHONEPAD_HEIGHT, PHONEPAD_HEIGHT},
        {INPUT_MODE_PHONEPAD, 0, 720 - PHONEPAD_HEIGHT, PHONEPAD_HEIGHT},
    };
    CEditHarness h;
    for (const Case& c : cases) {
        // The same box goes through all the cases, so a later SetInputMode must replace the
        // earlier keypad. The last two differ in the height alone, which has to move it too.
        h.RunOnWindow([&](UiEdit& edit) {
            edit.SetInputMode(c.nMode, c.nSipHeight);
            ASSERT_NE(edit.GetKeypad(), nullptr);
            HWND hKeypad = edit.GetKeypad()->GetHwnd();
            RECT rc{};
            GetWindowRect(hKeypad, &rc);
            EXPECT_FALSE(IsWindowVisible(hKeypad));
            EXPECT_EQ(GetParent(hKeypad), edit.GetHostWnd());
            EXPECT_EQ(rc.top, c.nTop) << c.nMode << " " << c.nSipHeight;
            EXPECT_EQ(rc.bottom - rc.top, c.nHeight);
        });
    }
}

// In a box this low the selection handles reach past its bottom edge, so the box must paint and
// take taps outside its own rectangle. While a container moves it, it does without that until it
// is told that the scrolling has stopped.
TEST(EditBubble, HandlesBelowALowBoxPaintThereExceptWhileAContainerMovesIt)
{
    CEditHarness h;
    h.RunOnWindow([](UiEdit& edit) {
        edit.SetPos(20, 100, 440, 40, 0);
        edit.SetText(u"abcdef");
        edit.SetFocus(TRUE);
        edit.OnBubbleItem(1); // select all
        // The 24 px caret centred in 40 px ends at (40 + 24) / 2 = 32, and the handle hangs from
        // there. What reaches beyond the box's 40 px is the handle's height less 8.
        int nBelow = (40 + 24) / 2 + SELECTION_HANDLE_HEIGHT - 40;
        EXPECT_TRUE(edit.IsPaintOutside());
        EXPECT_EQ(edit.GetOuterMargin(3), nBelow);
        // The box ends at y = 140, so this is the last row of the outer margin, and a tap there
        // must still find the box.
        EXPECT_EQ(edit.GetManager()->HitTest(200, 140 + nBelow - 1), &edit) << "the handles take taps below";
        edit.MoveBy(0, -5);
        EXPECT_FALSE(edit.IsPaintOutside());
        edit.OnParentScrollStop();
        EXPECT_TRUE(edit.IsPaintOutside());
        // New text ends the selection, and with the handles gone the outer margin must return to
        // 0, or the box would keep taking taps meant for what lies below it.
        edit.SetText(u"x");
        EXPECT_FALSE(edit.IsPaintOutside());
        EXPECT_EQ(edit.GetOuterMargin(3), 0);
    });
}

} // namespace
