// Pictures of the edit box: empty with its hint, a long text with the caret at its scrolled end, and
// a password, and a selection with its handles and bubble.
#include <gtest/gtest.h>

#include "EditTestWindow.h"

namespace {

// The box and a margin around it.
const RECT kShot{0, 80, 480, 180};

TEST(EditPaint, EmptyBoxShowsItsHintBesideItsLabel)
{
    CEditHarness h;
    h.RunOnWindow([](UiEdit& edit) {
        edit.SetLabel(u"帐号", FALSE);
        edit.SetLeftMargin(120);
        edit.SetHintText(u"请输入号码");
        edit.Invalidate(nullptr);
    });
    EXPECT_TRUE(h.Harness().ScreenMatches("framework_text", "edit_hint", &kShot));
}

TEST(EditPaint, LongTextWithTheCaretScrolledToItsEnd)
{
    CEditHarness h;
    h.RunOnWindow([](UiEdit& edit) { edit.SetText(u"一行很长的文字 with latin letters, 滚到了末尾"); });
    h.Focus();
    EXPECT_TRUE(h.Harness().ScreenMatches("framework_text", "edit_scrolled_caret", &kShot));
}

TEST(EditPaint, PasswordShowsStarsAndTheLastCharacterTyped)
{
    CEditHarness h;
    h.RunOnWindow([](UiEdit& edit) {
        edit.SetPasswordMode();
        edit.SetText(u"secret");
    });
    h.Focus();
    h.Harness().Text(u"7");
    EXPECT_TRUE(h.Harness().ScreenMatches("framework_text", "edit_password", &kShot));
}

TEST(EditPaint, SelectionWithItsHandlesAndTheBubble)
{
    CEditHarness h;
    h.RunOnWindow([](UiEdit& edit) {
        edit.SetPos(20, 200, 440, 60, 0);
        edit.SetText(u"选中这几个字 and more");
        InvalidateRect(edit.GetHostWnd(), nullptr, FALSE);
    });
    h.Harness().Tap(400, 230);
    h.Harness().AdvanceClock(600);
    h.Harness().Tap(400, 230);
    h.RunOnWindow([](UiEdit& edit) { edit.OnBubbleItem(0); }); // select from the start to the caret
    h.RunOnWindow([](UiEdit& edit) {
        ASSERT_TRUE(edit.IsSelecting());
        ASSERT_TRUE(edit.IsBubbleShown());
    });
    const RECT rc{0, 60, 480, 320};
    EXPECT_TRUE(h.Harness().ScreenMatches("framework_text", "edit_selection", &rc));
}

} // namespace
