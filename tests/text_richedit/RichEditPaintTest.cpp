// The rich edit control's pictures: emoticons, a link and a selection with its handles and bubble; a
// read-only note with long text scrolled to its middle.
#include <gtest/gtest.h>

#include "RichEditTestWindow.h"
#include "lines/TextChars.h"
#include "rich/RichTextDoc.h"

namespace {

TEST(RichEditPaint, EmoticonsLinkAndSelectionWithHandlesAndBubble)
{
    CRichEditHarness h([](UiRichEdit& edit) {
        edit.EnableSmileyCodes(TRUE);
        edit.SetFrameStyle(RICHEDIT_FRAME_ROUNDED);
        edit.SetBackground(0xFFFFFF, TRUE);
    });
    const std::u16string strText = std::u16string(u"Hello :-) see ") + static_cast<char16_t>(LINK_URL_BEGIN) +
                                   u"www.kivo.cn" + static_cast<char16_t>(LINK_URL_END) +
                                   u" B-)\r\n你好，今天天气不错 :-D\r\nthird line";
    h.RunOnWindow([&](UiRichEdit& edit) { edit.SetText(strText.c_str(), FALSE); });
    h.Focus();
    // The bubble's "select" takes everything from the start to the caret, here inside the second row.
    h.RunOnWindow([](UiRichEdit& edit) {
        edit.GetDoc()->SetCaretLine(1);
        edit.GetDoc()->SetCaretCol(5);
        edit.OnBubbleItem(0);
    });
    h.Harness().AdvanceClock(100);
    RECT rc{0, 0, 480, 420};
    EXPECT_TRUE(h.Harness().ScreenMatches("text_richedit", "emoticons_link_selection", &rc));
}

TEST(RichEditPaint, ReadOnlyLongTextScrolledToItsMiddle)
{
    CRichEditHarness h([](UiRichEdit& edit) {
        edit.SetReadOnly(TRUE);
        edit.SetFrameStyle(RICHEDIT_FRAME_RECT);
        edit.SetBackground(0xF4F0EC, TRUE);
    });
    std::u16string strText;
    for (int i = 1; i <= 40; ++i)
        strText += u"Note line " + std::u16string(1, static_cast<char16_t>(u'0' + i / 10)) +
                   std::u16string(1, static_cast<char16_t>(u'0' + i % 10)) + u": 备忘录的一行\r\n";
    h.RunOnWindow([&](UiRichEdit& edit) {
        edit.SetText(strText.c_str(), FALSE);
        int nExtent = edit.GetContentHeight() + 20;
        edit.ScrollTo(SCROLL_TO_POSITION, -(nExtent - edit.GetHeight()) / 2, FALSE);
    });
    h.Harness().AdvanceClock(100);
    RECT rc{0, 0, 480, 420};
    EXPECT_TRUE(h.Harness().ScreenMatches("text_richedit", "read_only_scrolled_middle", &rc));
}

} // namespace
