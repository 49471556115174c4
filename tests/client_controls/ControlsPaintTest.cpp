// The small controls painted off-screen: face pictures of the header, the auto-sizing button, the
// category header's caption and counter, and the grey face of an offline header.
#include <gtest/gtest.h>

#include "ClientTestUtil.h"
#include "common/ClientTables.h"
#include "controls/AutoSizeButton.h"
#include "controls/CategoryHeader.h"
#include "controls/CheckButton.h"
#include "controls/ContactHeader.h"
#include "draw/FontCache.h"
#include "draw/ImageCache.h"
#include "draw/Skin.h"

namespace {

using jxtest::CTextLog;

// A header's face drawn alone at its natural size.
void DrawFace(CImage* pImage, const CSurface& surface)
{
    // The 60 x 60 target matches the face width the test asserts, so the picture covers the whole
    // surface being compared.
    RECT rc{0, 0, 60, 60};
    pImage->Draw(surface.dc(), &rc, FALSE, FALSE);
}

// Each face is compared pixel by pixel with the bitmap resource it should come from. Face 57 gives
// 126 + 57 = 183, while 136 and 137 give 124 and 125. From 138 on, the picture is again that of
// face 0, image 126.
TEST(SetFaceImage, LoadsTheTablesPictureAndFaceZeroPastTheTable)
{
    struct Case
    {
        int nFace;
        UINT nImage;
    } cases[] = {{0, 126}, {57, 183}, {136, 124}, {137, 125}, {138, 126}, {1000, 126}};
    for (const Case& c : cases) {
        CContactHeader header;
        SetFaceImage(&header, c.nFace);
        // Checked before drawing, because two pictures that both failed to load would leave two
        // white surfaces that compare equal.
        ASSERT_EQ(header.m_imgFace.GetWidth(), 60) << c.nFace;
        CSurface loaded(60, 60), expected(60, 60);
        DrawFace(&header.m_imgFace, loaded);
        DrawFace(GetImage(GetModuleHandleW(nullptr), c.nImage, TRUE), expected);
        EXPECT_TRUE(loaded.SameAs(expected, RECT{0, 0, 60, 60}))
            << "face " << c.nFace << " image " << c.nImage;
    }
}

TEST(AutoSizeButton, GrowsToItsWrappedValueTextAndNeverBelowEighty)
{
    CAutoSizeButton button;
    button.SetPos(0, 0, 480, 80, 0);
    button.SetRightTextWidth(300);
    // With no value text, only the minimum height of 80 remains.
    button.SetTextAutoHeight(u"");
    EXPECT_EQ(button.GetHeight(), 80);

    const WCHAR* pszLong =
        u"这是一段很长的个人说明，它在三百像素的宽度里要折成好几行才能放下，所以按钮也要跟着变高。";
    button.SetTextAutoHeight(pszLong);
    HDC hdc = GetDC(nullptr);
    HGDIOBJ hOld =
        SelectObject(hdc, GetFont(button.GetRightTextSize(), button.GetFontWeight(), FALSE, FALSE, 0, 0));
    RECT rc{0, 0, 300, 0};
    // DT_CALCRECT draws nothing. It keeps the 300 pixel width and moves rc.bottom to the wrapped
    // height, so the button's own font has to be selected first for the two heights to agree.
    DrawTextW(hdc, pszLong, -1, &rc, DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX);
    SelectObject(hdc, hOld);
    ReleaseDC(nullptr, hdc);
    // Proves the text really wraps over several lines; otherwise the next check could be made on a
    // single-line height.
    ASSERT_GT(rc.bottom, 3 * button.GetRightTextSize());
    // The button adds 57 pixels to the measured text, so a text height of 100 would give 157.
    EXPECT_EQ(button.GetHeight(), rc.bottom + 57);
    EXPECT_EQ(button.GetWidth(), 480);
}

TEST(CategoryHeader, LongCaptionIsCutAndTheCounterFollowsAtMostTwoHundredFiftyPixelsOn)
{
    struct Case
    {
        const WCHAR* pszCaption;
        bool bCut;
    } cases[] = {{u"同学", false}, {u"我的好友和以前的同事以及所有认识的人", true}, {u"A&B", false}};
    for (const Case& c : cases) {
        CCategoryHeader header;
        header.SetPos(0, 0, 480, 72, 0);
        header.SetText(c.pszCaption);
        header.SetCountText(CWideString(u"[3/12]"));
        CSurface surface(72);
        CTextLog log;
        RECT rc{0, 0, 480, 72};
        header.OnPaint(surface.dc(), &rc, &rc);
        auto entries = log.Entries();
        // Stops the test here if a text is missing, since entries[0] and entries[1] are read next.
        // The order counts too: the caption is drawn before the counter.
        ASSERT_EQ(entries.size(), 2u) << "caption and counter";
        const auto& caption = entries[0];
        const auto& counter = entries[1];
        EXPECT_EQ(counter.strText, u"[3/12]");
        EXPECT_EQ(caption.rcSurface.left, 60);
        if (c.bCut) {
            // Either three full stops or the single ellipsis character is accepted.
            EXPECT_TRUE(caption.strText.ends_with(u"...") || caption.strText.ends_with(u"…"))
                << "cut with an ellipsis";
            EXPECT_LE(caption.rcSurface.right, 300);
            // A cut caption has 240 pixels, from 60 to 300. The usual gap of 10 then puts the
            // counter at 310, however much of its room the shortened text really fills.
            EXPECT_EQ(counter.rcSurface.left, 60 + 250);
        } else {
            EXPECT_EQ(caption.strText, std::u16string(c.pszCaption)) << "drawn as it is, '&' included";
            // A caption that fits pulls the counter in after it: one ending at 108 would put the
            // counter at 118.
            EXPECT_EQ(counter.rcSurface.left, caption.rcSurface.right + 10);
        }
        // One line, vertically centred in the header.
        EXPECT_NEAR((caption.rcSurface.top + caption.rcSurface.bottom) / 2, 36, 1);
    }
}

TEST(ContactHeader, FaceIsInColourUntilThePersonIsOfflineThenGrey)
{
    struct Case
    {
        int nStatus;
        bool bGrey;
    } cases[] = {{HEADER_STATUS_UNKNOWN, false}, {0, false}, {1, false}, {HEADER_STATUS_OFFLINE, true}};
    for (const Case& c : cases) {
        CContactHeader header;
        header.SetPos(0, 0, 480, 84, 0);
        header.SetText(u"小明");
        header.m_strNumber = u"(10001)";
        header.m_strDetail = u"今天天气不错";
        header.m_nStatus = c.nStatus;
        SetFaceImage(&header, 3);
        CSurface surface(84);
        RECT rc{0, 0, 480, 84};
        CTextLog log;
        header.OnPaint(surface.dc(), &rc, &rc);
        // The face alone, inside its frame.
        RECT rcFace{20 + 5, 11 + 5, 80 - 5, 71 - 5};
        // The tested square runs from 25 to 75 across and from 16 to 66 down, which keeps the
        // frame's own pixels out of the result. One pixel with unequal channels is enough for
        // IsGrey to return false.
        EXPECT_EQ(surface.IsGrey(rcFace), c.bGrey) << "status " << c.nStatus;
        auto entries = log.Entries();
        const auto* pName = FindText(entries, u"小明");
        const auto* pNumber = FindText(entries, u"(10001)");
        // pName and pNumber are dereferenced below, so a missing text must end the test here.
        ASSERT_TRUE(pName && pNumber && FindText(entries, u"今天天气不错"));
        EXPECT_GE(pNumber->rcSurface.left, pName->rcSurface.right) << "the number follows the name";
        EXPECT_LE(pNumber->rcSurface.left, pName->rcSurface.right + 2);
    }
}

TEST(CheckButton, MarkFollowsTheCheckInBothStyles)
{
    for (int nStyle : {CHECK_STYLE_ROW, CHECK_STYLE_RADIO}) {
        CSurface on(80), off(80);
        RECT rc{0, 0, 480, 80};
        // The row style has its mark at the right end and the radio style at the left, so the area
        // compared depends on the style.
        RECT rcMark = nStyle == CHECK_STYLE_ROW ? RECT{400, 0, 480, 80} : RECT{0, 0, 60, 80};
        for (bool bChecked : {true, false}) {
            CCheckButton button;
            button.SetPos(0, 0, 480, 80, 0);
            button.SetStyle(nStyle);
            button.SetCheck(bChecked);
            button.SetText(u"声音提示");
            CTextLog log;
            button.OnPaint((bChecked ? on : off).dc(), &rc, &rc);
            EXPECT_TRUE(log.Drew(u"声音提示"));
            EXPECT_EQ(button.GetCheck(), bChecked ? TRUE : FALSE);
        }
        // Only the mark's area is compared, so a difference elsewhere in the button cannot make
        // this pass.
        EXPECT_FALSE(on.SameAs(off, rcMark)) << "style " << nStyle;
    }
}

} // namespace
