// The rich edit control driven as a user drives it: typing, the input method, the selection, the
// bubble and the clipboard, each row with the text, caret, selection and host messages it ends with;
// the length limit through every way in; taps and links; kinetic scrolling on the test clock.
#include <gtest/gtest.h>

#include <algorithm>

#include "InputSteps.h"
#include "RichEditTestWindow.h"
#include "jxplat/clipboard.h"
#include "jxplat/debug.h"
#include "input/InputPanel.h"
#include "input/Keypads.h"
#include "jxplat/input.h"
#include "lines/TextChars.h"
#include "rich/RichTextDoc.h"
#include "touch/SelectionHandle.h"

namespace {

using Step = InputStep;
Step CaretAt(UINT nLine, int nCol)
{
    return {Step::Caret, u"", nLine, nCol};
}
const Step kClipboardFails{Step::ClipboardFails, u""};

struct SequenceCase
{
    const char* pszName;
    std::u16string strInitial;
    std::vector<Step> steps;
    std::u16string strText; // as GetText gives it
    int nCaret;             // elements before the caret
    std::vector<std::string> notes;
    bool bHandles = false;
    const char16_t* pszClipboard = u"clip";      // before the steps
    const char16_t* pszClipboardAfter = nullptr; // nullptr: as before
    int nMaxLength = -1;
    bool bReadOnly = false;
};

const std::u16string k256(256, u'x');

const SequenceCase kSequences[] = {
    {"TypingAppends", u"", {TypeText(u"ab")}, u"ab", 2, {"insert 1", "insert 1"}},
    {"ReturnBreaksTheLine",
     u"a",
     {PressKey(VK_RETURN), TypeText(u"b")},
     u"a\r\nb",
     3,
     {"insert 1", "insert 1"}},
    {"BackspaceDeletesBeforeTheCaret", u"abc", {CaretAt(0, 2), PressKey(VK_BACK)}, u"ac", 1, {"delete 1"}},
    {"BackspaceAtTheStartDeletesNothing", u"ab", {CaretAt(0, 0), PressKey(VK_BACK)}, u"ab", 0, {}},
    {"CharactersWhileCtrlIsHeldAreRefused", u"ab", {{Step::Ctrl, u"c", 0}}, u"ab", 2, {}},
    {"ComposingShowsTheCompositionInTheText", u"a", {ComposeText(u"nih")}, u"anih", 4, {"ime compose 3"}},
    {"ACompositionUpdateReplacesTheWholeComposition",
     u"a",
     {ComposeText(u"nih"), ComposeText(u"n")},
     u"an",
     2,
     {"ime compose 3", "ime char 1"}},
    {"AClearedCompositionReportsWhatItRemoved",
     u"a",
     {ComposeText(u"nih"), ComposeText(u"")},
     u"a",
     1,
     {"ime compose 3", "ime clear 3"}},
    {"AResultReplacesTheComposition",
     u"a",
     {ComposeText(u"ni"), ResultText(u"你")},
     u"a你",
     2,
     {"ime compose 2", "insert 1"}},
    {"BackspaceWithASelectionDeletesOnlyTheSelection",
     u"hello world",
     {CaretAt(0, 5), kSelectToCaret, PressKey(VK_BACK)},
     u" world",
     0,
     {"delete 5", "height"}},
    {"TypingWithASelectionDropsItAndTypesAtTheCaret",
     u"hello world",
     {CaretAt(0, 5), kSelectToCaret, TypeText(u"X")},
     u"helloX world",
     6,
     {"insert 1"}},
    {"SelectPicksFromTheStartToTheCaret",
     u"hello world",
     {CaretAt(0, 5), kSelectToCaret},
     u"hello world",
     5,
     {},
     true},
    {"CopyKeepsIconCodesAndCrBreaks",
     u"a:-)\r\nb",
     {CtrlKey('A'), CtrlKey('C')},
     u"a:-)\r\nb",
     4,
     {},
     false,
     u"clip",
     u"a:-)\rb"},
    {"CutMovesTheSelectionToTheClipboard",
     u"abc",
     {CaretAt(0, 2), kSelectToCaret, kCut},
     u"c",
     0,
     {"delete 2", "height"},
     false,
     u"clip",
     u"ab"},
    {"CutLosesNothingWhenTheClipboardFails",
     u"abc",
     {CaretAt(0, 2), kSelectToCaret, kClipboardFails, kCut},
     u"abc",
     2,
     {}},
    {"CtrlVPastesAtTheCaret", u"ab", {CaretAt(0, 1), CtrlKey('V')}, u"aclipb", 5, {"insert 4"}},
    {"PasteKeepsTheClipboardsBreaks", u"", {CtrlKey('V')}, u"x\r\ny", 3, {"insert 3"}, false, u"x\ny"},
    {"BubblePasteReplacesTheSelection",
     u"hello world",
     {CaretAt(0, 5), kSelectToCaret, kBubblePaste},
     u"bye world",
     3,
     {"delete 5", "height", "insert 3"},
     false,
     u"bye"},
    {"BubblePasteLosesNothingWhenTheClipboardFails",
     u"hello",
     {CaretAt(0, 5), kSelectToCaret, kClipboardFails, kBubblePaste},
     u"hello",
     5,
     {}},
    {"DeleteKeyEmptiesTheControl", u"abc", {PressKey(VK_DELETE)}, u"", 0, {"delete 1", "height"}},
    {"ReadOnlyIgnoresDeleteCutPasteAndTyping",
     u"abc",
     {PressKey(VK_DELETE), CtrlKey('A'), CtrlKey('X'), CtrlKey('V'), TypeText(u"z")},
     u"abc",
     3,
     {},
     true,
     u"clip",
     nullptr,
     -1,
     true},
    {"AFullControlRefusesACharacterButTakesBackspace",
     k256,
     {TypeText(u"y"), PressKey(VK_BACK)},
     k256.substr(0, 255),
     255,
     {"delete 1"},
     false,
     u"clip",
     nullptr,
     256},
    {"AFullControlPastesNothingAndClosesTheClipboard",
     k256,
     {CtrlKey('V')},
     k256,
     256,
     {},
     false,
     u"clip",
     nullptr,
     256},
};

class RichEditSequences : public ::testing::TestWithParam<SequenceCase>
{
};

void RunStep(CRichEditHarness& h, const Step& step)
{
    if (PlayInputStep(h, step))
        return;
    switch (step.kind) {
    case Step::Caret:
        h.RunOnWindow([&](UiRichEdit& edit) {
            edit.GetDoc()->SetCaretLine(static_cast<int>(step.nKey));
            edit.GetDoc()->SetCaretCol(step.nCol);
        });
        break;
    case Step::ClipboardFails:
        jxplat::SetClipboardOpenFails(true);
        break;
    default:
        break;
    }
}

TEST_P(RichEditSequences, EndWithTextCaretSelectionAndMessages)
{
    const SequenceCase& c = GetParam();
    CRichEditHarness h([&](UiRichEdit& edit) {
        edit.EnableSmileyCodes(TRUE);
        edit.SetMaxLength(c.nMaxLength);
    });
    SetClipboardText(c.pszClipboard);
    h.RunOnWindow([&](UiRichEdit& edit) {
        edit.SetText(c.strInitial.c_str(), FALSE);
        edit.SetReadOnly(c.bReadOnly);
    });
    h.Focus();
    EXPECT_EQ(h.TakeNotes(), c.bReadOnly ? std::vector<std::string>{} : std::vector<std::string>{"focus"});
    for (const Step& step : c.steps)
        RunStep(h, step);
    jxplat::SetClipboardOpenFails(false);
    std::u16string strText;
    int nCaret = -1;
    BOOL bHandles = FALSE;
    h.RunOnWindow([&](UiRichEdit& edit) {
        strText = edit.GetText()->GetBuffer();
        CRichTextDoc* pDoc = edit.GetDoc();
        nCaret = pDoc->GetElementOffset(0, 0, static_cast<UINT>(pDoc->GetCaretLine()),
                                        static_cast<UINT>(pDoc->GetCaretCol()));
        bHandles = edit.IsHandlesShown();
    });
    EXPECT_EQ(strText, c.strText);
    EXPECT_EQ(nCaret, c.nCaret);
    EXPECT_EQ(bHandles != FALSE, c.bHandles);
    EXPECT_EQ(h.TakeNotes(), c.notes);
    EXPECT_EQ(ClipboardText(), c.pszClipboardAfter != nullptr ? c.pszClipboardAfter : c.pszClipboard)
        << "and the control closed the clipboard";
}

INSTANTIATE_TEST_SUITE_P(Table, RichEditSequences, ::testing::ValuesIn(kSequences),
                         [](const ::testing::TestParamInfo<SequenceCase>& info) {
                             return info.param.pszName;
                         });

// One limit for every way in: 255 characters leave room for one, 256 for none, and a limit of -1
// takes everything.
TEST(RichEditLimit, OneRuleForEveryWayIn)
{
    enum Way
    {
        Typing,
        ImeResult,
        Paste,
        Insert,
        SetTextWay,
    };
    struct Case
    {
        Way way;
        int nPresent;
        int nMax;
        int nExpected;
        std::vector<std::string> notes;
    };
    const Case cases[] = {
        {Typing, 255, 256, 256, {"insert 1"}}, // "xyz" typed: one goes in
        {Typing, 256, 256, 256, {}},
        {ImeResult, 255, 256, 256, {"insert 1"}},
        {ImeResult, 256, 256, 256, {}},
        {Paste, 255, 256, 256, {"insert 1"}},
        {Paste, 256, 256, 256, {}},
        {Paste, 256, -1, 259, {"insert 3"}},
        {Insert, 255, 256, 256, {"insert 1"}},
        {Insert, 256, 256, 256, {}},
        {Insert, 300, -1, 303, {"insert 3"}},
        {SetTextWay, 300, 256, 256, {}},
        {SetTextWay, 300, -1, 300, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "way " << c.way << ", present " << c.nPresent << ", max " << c.nMax);
        CRichEditHarness h([&](UiRichEdit& edit) { edit.SetMaxLength(c.nMax); });
        SetClipboardText(u"xyz");
        std::u16string strPresent(static_cast<size_t>(c.nPresent), u'a');
        h.RunOnWindow([&](UiRichEdit& edit) {
            edit.SetText(c.way == SetTextWay ? strPresent.c_str() : strPresent.substr(0, 0).c_str(), FALSE);
        });
        if (c.way != SetTextWay) {
            // Filled without the limit, as text already there would be.
            h.RunOnWindow([&](UiRichEdit& edit) {
                edit.SetMaxLength(-1);
                edit.SetText(strPresent.c_str(), FALSE);
                edit.SetMaxLength(c.nMax);
            });
        }
        h.Focus();
        h.TakeNotes();
        switch (c.way) {
        case Typing:
            h.Harness().Text(u"xyz");
            break;
        case ImeResult:
            h.Harness().ComposeResult(u"xyz");
            break;
        case Paste:
            h.Harness().KeyDown(VK_CONTROL);
            h.Harness().Key('V');
            h.Harness().KeyUp(VK_CONTROL);
            break;
        case Insert:
            h.RunOnWindow([](UiRichEdit& edit) { edit.InsertText(u"xyz"); });
            break;
        case SetTextWay:
            break;
        }
        int nLength = -1;
        h.RunOnWindow([&](UiRichEdit& edit) { nLength = edit.GetText()->GetLength(); });
        EXPECT_EQ(nLength, c.nExpected);
        EXPECT_EQ(h.TakeNotes(), c.notes);
    }
}

TEST(RichEditText, LineBreaksIconsAndLinksInAndOut)
{
    struct Case
    {
        std::u16string strIn;
        std::u16string strOut;
        int nRows;
    };
    const std::u16string strLink = std::u16string(u"go ") + static_cast<char16_t>(LINK_URL_BEGIN) +
                                   u"www.a.cn" + static_cast<char16_t>(LINK_URL_END);
    const Case cases[] = {
        // With CR LF present a lone LF stays an invisible character: one break only.
        {u"ab\r\ncd\nef", u"ab\r\ncd\nef", 2},
        {u"ab\ncd\nef", u"ab\r\ncd\r\nef", 3},
        {u"a\r:-)", u"a\r\n:-)", 2},
        {strLink, u"go www.a.cn", 1},
        {u"", u"", 1},
    };
    CRichEditHarness h([](UiRichEdit& edit) { edit.EnableSmileyCodes(TRUE); });
    for (const Case& c : cases) {
        std::u16string strOut;
        int nRows = 0;
        h.RunOnWindow([&](UiRichEdit& edit) {
            edit.SetText(c.strIn.c_str(), FALSE);
            strOut = edit.GetText()->GetBuffer();
            nRows = edit.GetDoc()->GetLineCount();
        });
        EXPECT_EQ(strOut, c.strOut);
        EXPECT_EQ(nRows, c.nRows);
    }
}

// SetText paints what it changed by itself: after each text, with or without the layout thread, the
// screen is what a repaint of the whole window shows, the caret at the new text's end included.
TEST(RichEditText, SetTextRepaintsWhatItChanged)
{
    const std::u16string texts[] = {u"abc", u"a longer text\r\non two rows", u"", u"x"};
    for (BOOL bCompose : {FALSE, TRUE}) {
        SCOPED_TRACE(bCompose ? "with the layout thread" : "laid out at once");
        CRichEditHarness h;
        h.Focus();
        HWND hWnd = h.Window().GetHwnd();
        for (const std::u16string& strText : texts) {
            jxtest::ScreenImage before = jxtest::CaptureScreen(&CRichEditHarness::kRect);
            CRichTextDoc* pDoc = nullptr;
            h.RunOnWindow([&](UiRichEdit& edit) {
                edit.SetText(strText.c_str(), bCompose);
                pDoc = edit.GetDoc();
            });
            // The layout thread posts its repaints before it ends.
            ASSERT_TRUE(jxtest::CHarness::WaitUntil([pDoc] { return !pDoc->IsComposing(); }));
            ASSERT_TRUE(h.Harness().WaitIdle());
            jxtest::ScreenImage set = jxtest::CaptureScreen(&CRichEditHarness::kRect);
            InvalidateRect(hWnd, nullptr, FALSE);
            ASSERT_TRUE(h.Harness().WaitIdle());
            jxtest::ScreenImage repainted = jxtest::CaptureScreen(&CRichEditHarness::kRect);
            EXPECT_EQ(set.pixels, repainted.pixels) << Narrow(strText);
            EXPECT_NE(set.pixels, before.pixels) << Narrow(strText);
        }
    }
}

TEST(RichEditText, TypedCodesBecomeOneIconEvenWhenAnotherCodeSortsFirst)
{
    CRichEditHarness h([](UiRichEdit& edit) { edit.EnableSmileyCodes(TRUE); });
    h.Focus();
    h.Harness().Text(u"a:-(");
    int nElements = 0;
    std::u16string strText;
    h.RunOnWindow([&](UiRichEdit& edit) {
        nElements = edit.GetDoc()->GetElementCount();
        strText = edit.GetText()->GetBuffer();
    });
    EXPECT_EQ(nElements, 3) << "a, the icon and the closing break";
    EXPECT_EQ(strText, u"a:-(");
}

TEST(RichEditText, ACustomCodeRedirectsABuiltInOne)
{
    CRichEditHarness h([](UiRichEdit& edit) {
        edit.EnableSmileyCodes(TRUE);
        edit.SetCustomSmiley(CWideString(u":-)"), 7001);
    });
    // The program resource does not exist here: the code stays text rather than a broken icon.
    h.RunOnWindow([](UiRichEdit& edit) { edit.SetText(u":-)", FALSE); });
    int nElements = 0;
    h.RunOnWindow([&](UiRichEdit& edit) { nElements = edit.GetDoc()->GetElementCount(); });
    EXPECT_EQ(nElements, 4);
}

// Codes are tried in key order among those ending with the same character, a code added later
// included: a client code (U+0014 first) whose picture is missing wins over the built-in ":-)" it ends
// with, and leaves the text as it is.
TEST(RichEditText, CodesSharingTheirLastCharacterAreTriedInKeyOrder)
{
    struct Case
    {
        bool bClientCode;
        int nElements;
    };
    const Case cases[] = {
        {false, 3}, // \x14, the icon, the closing break
        {true, 5},
    };
    for (const Case& c : cases) {
        CRichEditHarness h([&](UiRichEdit& edit) {
            edit.EnableSmileyCodes(TRUE);
            if (c.bClientCode)
                edit.SetCustomSmiley(CWideString(u"\x14:-)"), 7001);
        });
        int nElements = 0;
        h.RunOnWindow([&](UiRichEdit& edit) {
            edit.SetText(u"\x14:-)", FALSE);
            nElements = edit.GetDoc()->GetElementCount();
        });
        EXPECT_EQ(nElements, c.nElements) << "client code " << c.bClientCode;
    }
}

// The host hears of taps, links, insertions, clearing and height in this order.
TEST(RichEditHost, TapsLinksAndHeights)
{
    const std::u16string strLink = static_cast<char16_t>(LINK_URL_BEGIN) + std::u16string(u"www.a.cn") +
                                   static_cast<char16_t>(LINK_URL_END) + u" and more";
    CRichEditHarness h;
    h.RunOnWindow([&](UiRichEdit& edit) { edit.SetText(strLink.c_str(), FALSE); });
    h.Focus();
    h.TakeNotes();
    // On the link's first letters (the control is at 20, 100; margins 10).
    h.Harness().Tap(20 + 10 + 12, 100 + 10 + 12);
    EXPECT_EQ(h.TakeNotes(), (std::vector<std::string>{"tap 22", "link 4 www.a.cn", "focus"}));
    // Past the link (later, so it is not a double tap).
    h.Harness().AdvanceClock(1000);
    h.Harness().Tap(20 + 300, 100 + 10 + 12);
    EXPECT_EQ(h.TakeNotes(), (std::vector<std::string>{"tap 22", "focus"}));

    int nContent = 0;
    h.RunOnWindow([&](UiRichEdit& edit) {
        edit.InsertText(u"a\nb");
        nContent = edit.GetContentHeight();
    });
    EXPECT_EQ(h.TakeNotes(), (std::vector<std::string>{"insert 3"}));
    h.RunOnWindow([](UiRichEdit& edit) { edit.ClearAll(); });
    EXPECT_EQ(h.TakeNotes(), (std::vector<std::string>{"delete 1", "height"}));
    int nEmpty = 0;
    h.RunOnWindow([&](UiRichEdit& edit) { nEmpty = edit.GetContentHeight(); });
    EXPECT_EQ(h.LastHeight(), nEmpty + 20) << "content and both margins";
    EXPECT_GT(nContent, nEmpty);
}

TEST(RichEditHost, SetTextWithLayoutReportsItsHeightAndALaterSetTextFollowsIt)
{
    CRichEditHarness h;
    std::u16string strLong;
    for (int i = 0; i < 400; ++i)
        strLong += u"line of text\r\n";
    h.RunOnWindow([&](UiRichEdit& edit) {
        edit.SetText(strLong.c_str(), TRUE);
        // Still laid out: this one waits for it instead of being lost.
        edit.SetText(u"short", FALSE);
    });
    // The first text's layout ends on its thread and the second text follows on the window thread.
    std::u16string strText;
    EXPECT_TRUE(jxtest::CHarness::WaitUntil([&] {
        h.RunOnWindow([&](UiRichEdit& edit) { strText = edit.GetText()->GetBuffer(); });
        return strText == u"short";
    }));
    EXPECT_EQ(strText, u"short");
    std::vector<std::string> notes = h.TakeNotes();
    ASSERT_FALSE(notes.empty());
    EXPECT_EQ(notes.front(), "height");
}

// A fling coasts on the test clock and stops inside the content; a drag past the top springs back.
TEST(RichEditScroll, FlingCoastsAndSpringsBackOnTheTestClock)
{
    CRichEditHarness h([](UiRichEdit& edit) { edit.SetReadOnly(TRUE); });
    std::u16string strLong;
    for (int i = 0; i < 60; ++i)
        strLong += u"row " + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)) + u"\r\n";
    int nExtent = 0;
    h.RunOnWindow([&](UiRichEdit& edit) {
        edit.SetText(strLong.c_str(), FALSE);
        nExtent = edit.GetContentHeight() + 20;
    });
    ASSERT_GT(nExtent, 600);
    jxtest::CHarness& harness = h.Harness();
    harness.RunScript({jxtest::StepDown(200, 380), jxtest::StepWait(10), jxtest::StepMove(200, 340),
                       jxtest::StepWait(10), jxtest::StepMove(200, 300), jxtest::StepWait(10),
                       jxtest::StepMove(200, 260), jxtest::StepUp()});
    int nAfterRelease = 0;
    h.RunOnWindow([&](UiRichEdit& edit) { nAfterRelease = edit.GetTopPos(); });
    EXPECT_LT(nAfterRelease, -100);
    harness.AdvanceClock(3000);
    int nTop = 0;
    BOOL bScrolling = TRUE;
    h.RunOnWindow([&](UiRichEdit& edit) {
        nTop = edit.GetTopPos();
        bScrolling = edit.IsScrolling();
    });
    EXPECT_LT(nTop, nAfterRelease) << "it coasted on";
    EXPECT_GE(nTop, 300 - nExtent) << "and stopped inside the content";
    EXPECT_FALSE(bScrolling);

    // Back to the top, then pulled down past it and let go slowly.
    h.RunOnWindow([](UiRichEdit& edit) { edit.ScrollTo(SCROLL_TO_START, 0, FALSE); });
    harness.RunScript({jxtest::StepDown(200, 150), jxtest::StepWait(10), jxtest::StepMove(200, 200),
                       jxtest::StepWait(10), jxtest::StepMove(200, 250), jxtest::StepWait(300),
                       jxtest::StepMove(200, 250), jxtest::StepWait(300), jxtest::StepMove(200, 250),
                       jxtest::StepUp()});
    h.RunOnWindow([&](UiRichEdit& edit) { nTop = edit.GetTopPos(); });
    EXPECT_GT(nTop, 50) << "pulled past the top";
    harness.AdvanceClock(2000);
    h.RunOnWindow([&](UiRichEdit& edit) {
        nTop = edit.GetTopPos();
        bScrolling = edit.IsScrolling();
    });
    EXPECT_EQ(nTop, 0) << "sprung back";
    EXPECT_FALSE(bScrolling);
}

// The vertical bar shows while a drag scrolls a text taller than the control, and never for one that
// fits, whose drag only stretches it.
TEST(RichEditScroll, TheBarShowsOnlyForATextTallerThanTheControl)
{
    struct Case
    {
        int nRows;
        bool bBar;
    } cases[] = {{2, false}, {40, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nRows);
        CRichEditHarness h([](UiRichEdit& edit) { edit.SetVScrollBar(TRUE); });
        std::u16string strText;
        for (int i = 0; i < c.nRows; ++i)
            strText += u"row\r\n";
        h.RunOnWindow([&](UiRichEdit& edit) { edit.SetText(strText.c_str(), FALSE); });
        // The bar's column at the control's right edge, clear of the short rows' text.
        const RECT rcBar{CRichEditHarness::kRect.right - 20, CRichEditHarness::kRect.top,
                         CRichEditHarness::kRect.right, CRichEditHarness::kRect.bottom};
        jxtest::ScreenImage before = jxtest::CaptureScreen(&rcBar);
        jxtest::CHarness& harness = h.Harness();
        harness.Down(200, 350);
        harness.Move(200, 320);
        harness.Move(200, 290);
        BOOL bScrolling = FALSE;
        h.RunOnWindow([&](UiRichEdit& edit) { bScrolling = edit.IsScrolling(); });
        EXPECT_TRUE(bScrolling);
        jxtest::ScreenImage during = jxtest::CaptureScreen(&rcBar);
        EXPECT_EQ(during.pixels != before.pixels, c.bBar);
        harness.Up();
        harness.AdvanceClock(100);
        EXPECT_EQ(jxtest::CaptureScreen(&rcBar).pixels != before.pixels, c.bBar) << "and while it fades";
    }
}

TEST(RichEditScroll, WithoutScrollingADragNeverMovesTheContent)
{
    CRichEditHarness h([](UiRichEdit& edit) { edit.EnableScrolling(FALSE); });
    std::u16string strLong;
    for (int i = 0; i < 40; ++i)
        strLong += u"row\r\n";
    h.RunOnWindow([&](UiRichEdit& edit) { edit.SetText(strLong.c_str(), FALSE); });
    h.Harness().RunScript({jxtest::StepDown(200, 380), jxtest::StepWait(10), jxtest::StepMove(200, 300),
                           jxtest::StepWait(10), jxtest::StepMove(200, 200), jxtest::StepUp()});
    h.Harness().AdvanceClock(500);
    int nTop = 1;
    h.RunOnWindow([&](UiRichEdit& edit) { nTop = edit.GetTopPos(); });
    EXPECT_EQ(nTop, 0);
}

} // namespace

namespace {

// Handles dragged towards each other stop short: the start 50 px left of the end, the end never above
// the start; the selection stays a forward range.
TEST(RichEditSelection, DraggedHandlesNeverCross)
{
    CRichEditHarness h;
    h.RunOnWindow([](UiRichEdit& edit) { edit.SetText(u"hello world and more words", FALSE); });
    h.Focus();
    h.Harness().KeyDown(VK_CONTROL);
    h.Harness().Key('A');
    h.Harness().KeyUp(VK_CONTROL);
    int nStartLeft = 0, nStartTop = 0, nEndLeft = 0, nEndTop = 0;
    h.RunOnWindow([&](UiRichEdit& edit) {
        nStartLeft = edit.GetStartHandle()->GetLeft();
        nStartTop = edit.GetStartHandle()->GetTop();
        nEndLeft = edit.GetEndHandle()->GetLeft();
        nEndTop = edit.GetEndHandle()->GetTop();
    });
    const int ox = CRichEditHarness::kRect.left, oy = CRichEditHarness::kRect.top;
    // The start handle dragged far past the end, then the end handle dragged up and far left.
    h.Harness().RunScript({jxtest::StepDown(ox + nStartLeft + 17, oy + nStartTop + 20), jxtest::StepWait(10),
                           jxtest::StepMove(ox + 470, oy + nStartTop + 20), jxtest::StepUp()});
    h.Harness().AdvanceClock(1000);
    h.Harness().RunScript({jxtest::StepDown(ox + nEndLeft + 17, oy + nEndTop + 20), jxtest::StepWait(10),
                           jxtest::StepMove(ox + 5, oy - 50), jxtest::StepUp()});
    int nStartX = 0, nEndX = 0, nStartY = 0, nEndY = 0;
    BOOL bRange = FALSE, bHandles = FALSE;
    RichEditRange range;
    h.RunOnWindow([&](UiRichEdit& edit) {
        nStartX = edit.GetStartHandle()->GetBoundaryX();
        nEndX = edit.GetEndHandle()->GetBoundaryX();
        nStartY = edit.GetStartHandle()->GetLineY();
        nEndY = edit.GetEndHandle()->GetLineY();
        bHandles = edit.IsHandlesShown();
        bRange = edit.PlaceHandles(&range);
    });
    EXPECT_TRUE(bHandles);
    EXPECT_GT(nStartX, nStartLeft + 17 + 50) << "the start handle was carried right";
    EXPECT_LT(nEndX, nEndLeft + 17) << "and the end handle left";
    EXPECT_GE(nEndY, nStartY);
    EXPECT_LT(nStartX, nEndX);
    EXPECT_TRUE(bRange);
    EXPECT_TRUE(range.nLine1 < range.nLine2 || (range.nLine1 == range.nLine2 && range.nCol1 <= range.nCol2));
}

} // namespace

namespace {

// Inside a scroll container a control that does not scroll itself asks the container to bring its
// caret into view; one that scrolls itself keeps it in view alone and asks nothing.
TEST(RichEditContainer, ACaretOutsideTheContainerAsksItToScroll)
{
    enum Action
    {
        InsertAtCaret, // InsertText: the distance plus the line spacing
        TypeReturn,    // a typed line break: the distance alone
    };
    struct Metrics
    {
        int nCaretBottom; // window coordinates, after the action
        int nCaretHeight;
        int nSpacing;
    };
    struct Case
    {
        const char* pszName;
        bool bScrollsItself;
        int nContainerTop; // the container's scroll position before the action
        int nCaretRow;     // -1: the end of the text
        Action action;
        std::function<std::vector<std::string>(const Metrics&)> expected;
    };
    constexpr int nContainerBottom = CRichEditHarness::kContainerRect.bottom;
    constexpr int nContainerTop = CRichEditHarness::kContainerRect.top;
    const Case cases[] = {
        {"InsertBelowTheContainer", false, 0, -1, InsertAtCaret,
         [&](const Metrics& m) {
             return std::vector<std::string>{
                 "insert 1", "down " + std::to_string(m.nSpacing + m.nCaretBottom - nContainerBottom)};
         }},
        {"TypingBelowTheContainer", false, 0, -1, TypeReturn,
         [&](const Metrics& m) {
             // Sent on the way, before the insertion's posted notification arrives.
             return std::vector<std::string>{
                 "height", "down " + std::to_string(m.nCaretBottom - nContainerBottom), "insert 1"};
         }},
        {"InsertAboveTheContainer", false, -200, 0, InsertAtCaret,
         [&](const Metrics& m) {
             return std::vector<std::string>{
                 "insert 1", "up " + std::to_string(nContainerTop + m.nCaretHeight - m.nCaretBottom)};
         }},
        {"InsertInsideTheContainer", false, 0, 1, InsertAtCaret,
         [](const Metrics&) { return std::vector<std::string>{"insert 1"}; }},
        {"AControlThatScrollsItselfAsksNothing", true, 0, -1, InsertAtCaret,
         [](const Metrics&) { return std::vector<std::string>{"insert 1"}; }},
    };
    std::u16string strText;
    for (int i = 0; i < 14; ++i)
        strText += u"row\r\n";
    strText += u"row";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        CRichEditHarness h([&](UiRichEdit& edit) { edit.EnableScrolling(c.bScrollsItself ? TRUE : FALSE); },
                           RichEditHost::ScrollContainer);
        h.RunOnWindow([&](UiRichEdit& edit) {
            edit.SetText(strText.c_str(), FALSE);
            int nLast = edit.GetDoc()->GetLineCount() - 1;
            int nRow = c.nCaretRow < 0 ? nLast : c.nCaretRow;
            edit.GetDoc()->SetCaretLine(nRow);
            edit.GetDoc()->SetCaretCol(nRow == nLast ? 3 : 0);
        });
        h.RunOnContainer([&](UiScrollWin& container) { container.SetTopPos(c.nContainerTop); });
        h.Focus();
        h.TakeNotes();
        if (c.action == InsertAtCaret)
            h.RunOnWindow([](UiRichEdit& edit) { edit.InsertText(u"x"); });
        else
            h.Harness().Key(VK_RETURN);
        Metrics m{};
        h.RunOnWindow([&](UiRichEdit& edit) {
            int x = 0, y = 0, nHeight = 0;
            edit.GetDoc()->GetCaretRect(&x, &y, &nHeight);
            m.nCaretBottom = CRichEditHarness::kRect.top + c.nContainerTop + y + edit.GetTopPos();
            m.nCaretHeight = nHeight;
            m.nSpacing = edit.GetDoc()->GetLineSpacing();
        });
        std::vector<std::string> notes = h.TakeNotes();
        // The control grows: whether its height is reported first does not matter here.
        if (c.action == InsertAtCaret)
            notes.erase(std::remove(notes.begin(), notes.end(), "height"), notes.end());
        EXPECT_EQ(notes, c.expected(m));
    }
}

// Modes 9 and 10 show the digit or the telephone keypad with the focus instead of the input panel,
// against the bottom of the host window above the bottom bar; its keys type into the control, and
// losing the focus hides it.
TEST(RichEditKeypad, TheKeypadComesWithTheFocusAndTypesIntoTheControl)
{
    struct Case
    {
        int nMode;
        int nBottomBar; // the panel height given with the mode; -1: the default bottom bar
        int nHeight;
        int nKeyY; // a key row, from the keypad's top
        std::u16string strTyped;
    };
    const Case cases[] = {
        {INPUT_MODE_NUMPAD, -1, NUMPAD_HEIGHT, 40, u"12"},
        {INPUT_MODE_PHONEPAD, -1, PHONEPAD_HEIGHT, 250, u"*0"},
        {INPUT_MODE_PHONEPAD, 0, PHONEPAD_HEIGHT, 320, u"P+"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.nMode << ", bar " << c.nBottomBar);
        CRichEditHarness h([&](UiRichEdit& edit) { edit.SetInputMode(c.nMode, c.nBottomBar); });
        HWND hKeypad = nullptr;
        h.RunOnWindow([&](UiRichEdit& edit) {
            EXPECT_EQ(edit.GetKeypad(), nullptr) << "no keypad before a host window";
        });
        h.Focus();
        RECT rc{};
        int nBar = -1;
        h.RunOnWindow([&](UiRichEdit& edit) {
            nBar = edit.GetBottomBarHeight();
            if (edit.GetKeypad() != nullptr) {
                hKeypad = edit.GetKeypad()->GetHwnd();
                GetWindowRect(hKeypad, &rc);
            }
        });
        ASSERT_NE(hKeypad, nullptr);
        EXPECT_TRUE(IsWindowVisible(hKeypad));
        EXPECT_FALSE(IsSipVisible()) << "the keypad replaces the input panel";
        EXPECT_EQ(nBar, c.nBottomBar == -1 ? 65 : c.nBottomBar);
        EXPECT_EQ(rc.left, 0);
        EXPECT_EQ(rc.right - rc.left, NUMPAD_WIDTH);
        EXPECT_EQ(rc.bottom - rc.top, c.nHeight);
        EXPECT_EQ(rc.bottom, 720 - nBar);
        h.Harness().Tap(80, rc.top + c.nKeyY);
        h.Harness().AdvanceClock(1000);
        h.Harness().Tap(240, rc.top + c.nKeyY);
        h.Harness().AdvanceClock(1000);
        std::u16string strText;
        h.RunOnWindow([&](UiRichEdit& edit) {
            strText = edit.GetText()->GetBuffer();
            edit.SetFocus(FALSE);
        });
        EXPECT_EQ(strText, c.strTyped);
        EXPECT_FALSE(IsWindowVisible(hKeypad));
    }
}

// While a long press drags the caret under the magnifier, the control paints a 4-pixel bar in dark red
// at the caret, over the caret's height, and the display shows it; the release takes it away.
TEST(RichEditMagnifier, ALongPressDragPaintsTheCaretBar)
{
    CRichEditHarness h;
    h.RunOnWindow([](UiRichEdit& edit) { edit.SetText(u"hello world, a line to drag along", FALSE); });
    h.Focus();
    const int nRowY = CRichEditHarness::kRect.top + 10 + 12;
    jxtest::CHarness& harness = h.Harness();
    harness.Down(60, nRowY);
    harness.AdvanceClock(1100);
    harness.Move(180, nRowY);
    harness.AdvanceClock(50);
    int nBarX = 0, nBarTop = 0, nBarBottom = 0;
    BOOL bMagnifying = FALSE;
    h.RunOnWindow([&](UiRichEdit& edit) {
        bMagnifying = edit.IsMagnifying();
        int x = 0, y = 0, nHeight = 0;
        edit.GetDoc()->GetCaretRect(&x, &y, &nHeight);
        nBarX = CRichEditHarness::kRect.left + x;
        nBarBottom = CRichEditHarness::kRect.top + y + edit.GetTopPos();
        nBarTop = nBarBottom - nHeight;
    });
    ASSERT_TRUE(bMagnifying);
    EXPECT_GT(nBarX, 100) << "the caret followed the finger";
    // COLORREF 0xC80000 as the screen's RGB; the system caret, placed at the same spot, may invert it.
    auto isBar = [](uint32_t rgb) { return rgb == 0x0000C8 || rgb == (0x0000C8 ^ 0xFFFFFF); };
    auto barPixels = [&](const jxtest::ScreenImage& image, int nTop, int nBottom, int nLeft, int nRight) {
        int n = 0;
        for (int y = nTop; y < nBottom; ++y)
            for (int x = nLeft; x < nRight; ++x)
                n += isBar(image.At(x, y)) ? 1 : 0;
        return n;
    };
    jxtest::ScreenImage painted = jxtest::CaptureScreen();
    EXPECT_EQ(barPixels(painted, nBarTop, nBarBottom, nBarX, nBarX + 4), 4 * (nBarBottom - nBarTop));
    EXPECT_FALSE(isBar(painted.At(nBarX - 1, (nBarTop + nBarBottom) / 2))) << "4 pixels wide";
    EXPECT_FALSE(isBar(painted.At(nBarX + 4, (nBarTop + nBarBottom) / 2)));
    // The magnifier's lens over the row shows the bar enlarged (smoothed: near its colours).
    auto near = [](uint32_t a, uint32_t b) {
        for (int nShift = 0; nShift < 24; nShift += 8) {
            int d = static_cast<int>((a >> nShift) & 0xFF) - static_cast<int>((b >> nShift) & 0xFF);
            if (d > 40 || d < -40)
                return false;
        }
        return true;
    };
    jxtest::ScreenImage shown = jxtest::CaptureComposedScreen();
    int nEnlarged = 0;
    for (int y = 0; y < nBarTop; ++y)
        for (int x = 0; x < shown.nWidth; ++x)
            nEnlarged += near(shown.At(x, y), 0x0000C8) || near(shown.At(x, y), 0xFFFF37) ? 1 : 0;
    EXPECT_GT(nEnlarged, 4 * (nBarBottom - nBarTop));
    harness.Up();
    harness.AdvanceClock(50);
    h.RunOnWindow([&](UiRichEdit& edit) { bMagnifying = edit.IsMagnifying(); });
    EXPECT_FALSE(bMagnifying);
    shown = jxtest::CaptureComposedScreen();
    EXPECT_EQ(barPixels(shown, 0, shown.nHeight, 0, shown.nWidth), 0);
}

} // namespace

namespace {

// Setting the text of a read-only note traces its link pass's time on the debug output, whatever the
// debug zones; an editable control traces nothing of it.
TEST(RichEditText, AReadOnlySetTextTracesItsLinkPass)
{
    std::mutex lock;
    std::vector<std::u16string> lines;
    jxplat::SetDebugOutputSink([&](const std::u16string& line) {
        std::lock_guard<std::mutex> guard(lock);
        if (line.rfind(u"FindLink", 0) == 0)
            lines.push_back(line);
    });
    const std::pair<BOOL, std::vector<std::u16string>> cases[] = {
        {TRUE, {u"FindLink Time:0\n"}},
        {FALSE, {}},
    };
    for (const auto& c : cases) {
        const BOOL bReadOnly = c.first;
        const std::vector<std::u16string>& expected = c.second;
        CRichEditHarness h([&](UiRichEdit& edit) { edit.SetReadOnly(bReadOnly); });
        h.RunOnWindow([](UiRichEdit& edit) { edit.SetText(u"see www.a.cn", FALSE); });
        std::lock_guard<std::mutex> guard(lock);
        EXPECT_EQ(lines, expected) << "read-only " << bReadOnly;
        lines.clear();
    }
    jxplat::SetDebugOutputSink(nullptr);
}

} // namespace
