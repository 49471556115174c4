// The drawing helpers, text, pictures with alpha and the skin backgrounds, each compared with its
// reference picture.
#include <gtest/gtest.h>

#include "DrawingTestUtil.h"
#include "draw/ImageCache.h"
#include "draw/Skin.h"
#include "draw/Theme.h"
#include "jxplat/devicetemplate.h"

namespace {

// Each test draws one group of helpers onto its own in-memory canvas and compares the whole canvas
// once, at the end, with a named reference picture of this area. The positions are laid out by
// hand so that the samples stay apart; moving one changes the picture as much as a change in a
// helper does. The device template is installed once, before the first test, and the tests share
// no canvas. Fonts and pictures are borrowed from the process-wide caches and are not deleted
// here.
const char kArea[] = "framework_drawing";

class DrawingScreenshot : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(jxplat::InstallDeviceTemplate()); }
};

// A 60 x 40 source for the slices: caps of 10 in two colours, a striped middle.
void PaintSliceSource(CCanvas& src)
{
    // The order decides the corners: the top and bottom bands go over the side caps, so pixel (0,
    // 0) ends up green, and the side colours remain only from row 10 to row 29.
    src.Fill(RGB(240, 240, 240));
    src.FillRectColour({0, 0, 10, 40}, RGB(200, 60, 60));
    src.FillRectColour({50, 0, 60, 40}, RGB(60, 60, 200));
    src.FillRectColour({0, 0, 60, 10}, RGB(60, 160, 60));
    src.FillRectColour({0, 30, 60, 40}, RGB(160, 120, 40));
    // Stripes 4 wide start at 10, 18, 26, 34 and 42. The 40-wide middle holds five whole periods,
    // so repeated tiles join without a seam, while stretching visibly widens the stripes.
    for (int x = 10; x < 50; x += 8)
        src.FillRectColour({x, 10, x + 4, 30}, RGB(90, 90, 90));
}

TEST_F(DrawingScreenshot, DrawingHelpers)
{
    CCanvas c(480, 360, RGB(255, 255, 255));
    HDC hdc = c.Dc();
    RECT rc = {10, 10, 150, 60};
    GradientFillRect(hdc, &rc, RGB(255, 0, 0), RGB(0, 0, 255), GRADIENT_MODE_HORIZONTAL);
    rc = {160, 10, 300, 60};
    GradientFillRect(hdc, &rc, RGB(255, 255, 0), RGB(0, 128, 0), GRADIENT_MODE_VERTICAL);
    rc = {310, 10, 470, 60};
    FillRoundRect(hdc, &rc, 20, RGB(0x87, 0x8A, 0x8E), RGB(0xFA, 0xFA, 0xFA));

    // A tinted band lies behind the rounded shapes, so that corners they leave unpainted show its
    // colour.
    c.FillRectColour({0, 70, 480, 170}, RGB(220, 230, 240));
    rc = {10, 80, 110, 160};
    FillRoundGradient(hdc, &rc, 14, RGB(0x36, 0x90, 0xF0), RGB(0x1A, 0x62, 0xDB));
    rc = {120, 80, 220, 160};
    FillRoundGradientTop(hdc, &rc, 14, RGB(0x36, 0x90, 0xF0), RGB(0x1A, 0x62, 0xDB));
    rc = {230, 80, 330, 160};
    FillRoundGradientBottom(hdc, &rc, 14, RGB(0x36, 0x90, 0xF0), RGB(0x1A, 0x62, 0xDB));
    rc = {340, 80, 400, 160};
    FillRoundRectTop(hdc, &rc, 14, RGB(0x87, 0x8A, 0x8E), RGB(0xFA, 0xFA, 0xFA));
    rc = {410, 80, 470, 160};
    FillRoundRectBottom(hdc, &rc, 14, RGB(0x87, 0x8A, 0x8E), RGB(0xFA, 0xFA, 0xFA));

    CCanvas src(60, 40);
    PaintSliceSource(src);
    RECT rcSrc = {0, 0, 60, 40};
    rc = {10, 180, 170, 220};
    // The target is 160 wide; less two caps of 10 that leaves 140 for a middle of 40, which is
    // three and a half tiles. The uneven fit makes the cut last tile part of the reference.
    DrawImage3SliceH(hdc, &rc, src.Dc(), &rcSrc, SLICE_MODE_TILE, 10, 10, FALSE);
    rc = {10, 230, 170, 270};
    DrawImage3SliceH(hdc, &rc, src.Dc(), &rcSrc, SLICE_MODE_STRETCH, 10, 10, FALSE);
    rc = {180, 180, 240, 350};
    // Here the target keeps the source width of 60 and grows in height to 170, leaving 150 between
    // the caps for a middle of 20.
    DrawImage3SliceV(hdc, &rc, src.Dc(), &rcSrc, SLICE_MODE_TILE, 10, 10, FALSE);
    rc = {250, 180, 360, 350};
    // Both directions grow: 110 x 170 less the borders leaves 90 x 150 for a centre of 40 x 20.
    DrawImageNineGrid(hdc, &rc, src.Dc(), &rcSrc, SLICE_MODE_TILE, 10, 10, 10, 10, FALSE);
    rc = {370, 180, 470, 350};
    DrawImageNineGrid(hdc, &rc, src.Dc(), &rcSrc, SLICE_MODE_STRETCH, 10, 10, 10, 10, FALSE);

    // Corner masks of two radii, green where the mask is white.
    CCanvas green(40, 40, RGB(0, 170, 0));
    for (int i = 0; i < 2; ++i) {
        // Radii 10 and 20 give boxes of 20 and 40 pixels at x = 10 and x = 50, so they do not
        // touch. The green canvas is 40 x 40 because the larger box needs all of it.
        int r = i == 0 ? 10 : 20;
        MaskBlt(hdc, 10 + i * 40, 290, 2 * r, 2 * r, green.Dc(), 0, 0, GetCircleMask(r), 0, 0, 0xAACC0020);
    }
    DrawLine(hdc, 10, 280, 170, 280, RGB(0, 0, 0));
    DrawLine(hdc, 100, 290, 170, 350, RGB(200, 0, 0));
    rc = {110, 290, 170, 320};
    FillRectangle(hdc, &rc, RGB(0, 0, 0), RGB(255, 220, 0));
    EXPECT_TRUE(jxtest::MatchesReference(c.Image(), kArea, "drawing_helpers"));
}

TEST_F(DrawingScreenshot, TextAlignmentsEllipsisAndWordBreak)
{
    CCanvas c(480, 420, RGB(255, 255, 255));
    HDC hdc = c.Dc();
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, RGB(0, 0, 0));
    // The object first selected in the DC is kept through the later font changes and put back at
    // the end.
    HGDIOBJ hOld = SelectObject(hdc, GetFont(22, FW_NORMAL, FALSE, FALSE, 0, 0));
    RECT rc = {10, 10, 470, 40};
    DrawTextString(hdc, u"Latin text: The quick brown fox 0123", &rc, DT_LEFT | DT_SINGLELINE | DT_VCENTER);
    SelectObject(hdc, GetFont(26, FW_BOLD, FALSE, FALSE, 0, 0));
    rc = {10, 44, 470, 80};
    DrawTextString(hdc, u"中文文字：好友列表和聊天记录", &rc, DT_LEFT | DT_SINGLELINE | DT_VCENTER);

    // The nine single-line placements, one framed box each: rows top, middle, bottom; columns left,
    // centre, right.
    SelectObject(hdc, GetFont(18, FW_NORMAL, FALSE, FALSE, 0, 0));
    HBRUSH hFrame = CreateSolidBrush(RGB(180, 180, 180));
    const UINT kH[] = {DT_LEFT, DT_CENTER, DT_RIGHT};
    const UINT kV[] = {DT_TOP, DT_VCENTER, DT_BOTTOM};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // Boxes are 150 x 36 with gaps of 5 and 2. For i = 1 and j = 2 the box runs from (320,
            // 124) to (470, 160).
            RECT box = {10 + j * 155, 86 + i * 38, 160 + j * 155, 122 + i * 38};
            FrameRect(hdc, &box, hFrame);
            DrawTextString(hdc, u"好友 Ab", &box, kH[j] | kV[i] | DT_SINGLELINE);
        }

    // End ellipsis in a short box, Latin and Chinese.
    rc = {10, 206, 170, 236};
    FrameRect(hdc, &rc, hFrame);
    DrawTextString(hdc, u"A long line that cannot fit", &rc,
                   DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
    rc = {180, 206, 320, 236};
    FrameRect(hdc, &rc, hFrame);
    DrawTextString(hdc, u"这是一行放不下的很长的文字", &rc,
                   DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);

    // Word break: the measured rectangle is framed, then the text drawn in it.
    const WCHAR* pszText = u"Word break wraps this sentence at spaces, and 中文在任意字之间换行。";
    // With DT_CALCRECT nothing is drawn: the width of 220 is the wrapping limit and the bottom is
    // moved down to fit the text, so the rectangle can start with no height.
    RECT rcCalc = {10, 246, 230, 246};
    DrawTextString(hdc, pszText, &rcCalc, DT_LEFT | DT_WORDBREAK | DT_CALCRECT);
    // Measuring may not widen the box past its limit, and the height check catches text that
    // stayed on one line.
    EXPECT_LE(rcCalc.right, 230);
    EXPECT_GT(rcCalc.bottom - rcCalc.top, 40);
    FrameRect(hdc, &rcCalc, hFrame);
    DrawTextString(hdc, pszText, &rcCalc, DT_LEFT | DT_WORDBREAK);
    RECT rcCentre = {250, 246, 470, 410};
    FrameRect(hdc, &rcCentre, hFrame);
    SetTextColor(hdc, RGB(0x00, 0x73, 0xD7));
    DrawTextString(hdc, pszText, &rcCentre, DT_CENTER | DT_WORDBREAK);
    DeleteObject(hFrame);
    SelectObject(hdc, hOld);
    // Glyph edges may differ by a shade between FreeType builds.
    EXPECT_TRUE(jxtest::MatchesReference(c.Image(), kArea, "text", {8, 40}));
}

TEST_F(DrawingScreenshot, PicturesWithAlphaOverColouredBackground)
{
    CCanvas c(480, 200, RGB(255, 255, 255));
    HDC hdc = c.Dc();
    const COLORREF kStripes[] = {RGB(220, 60, 60), RGB(60, 160, 80), RGB(40, 90, 200), RGB(240, 200, 40)};
    // Four stripes of 120 fill the 480 columns, so the pictures blend with several colours and a
    // wrong alpha shows.
    for (int i = 0; i < 4; ++i)
        c.FillRectColour({i * 120, 0, (i + 1) * 120, 200}, kStripes[i]);
    HMODULE hV2 = GetResV2Module();
    const UINT kPictures[] = {448, 449, 454, 461, 466, 111, 110, 101, 156, 320, 124, 125, 152, 301, 138, 139};
    int x = 10;
    int y = 10;
    for (UINT id : kPictures) {
        CImage* p = GetImage(hV2, id, TRUE);
        ASSERT_NE(nullptr, p) << id;
        RECT rc = {x, y, x + p->GetWidth(), y + p->GetHeight()};
        p->Draw(hdc, &rc, FALSE, FALSE);
        // Pictures follow each other with a gap of 12. Once x passes 400 the next one starts a new
        // row 70 lower, so a picture taller than 70 would be overlapped by that row.
        x += p->GetWidth() + 12;
        if (x > 400) {
            x = 10;
            y += 70;
        }
    }
    // The same picture without its alpha, and an opaque one asked for with alpha.
    CImage* pOpaque = GetImage(hV2, 111, FALSE);
    RECT rc = {380, 150, 420, 190};
    pOpaque->Draw(hdc, &rc, FALSE, FALSE);
    CImage* pSolid = GetImage(hV2, 177, TRUE);
    rc = {430, 150, 470, 190};
    pSolid->Draw(hdc, &rc, TRUE, FALSE);
    EXPECT_TRUE(jxtest::MatchesReference(c.Image(), kArea, "alpha_pictures"));
}

TEST_F(DrawingScreenshot, SkinBackgroundsAndSeparators)
{
    CCanvas c(480, 1040, RGB(0xEC, 0xEC, 0xEC));
    HDC hdc = c.Dc();
    // Picture backgrounds, each normal then pressed.
    const UINT kPictureTypes[] = {1, 2, 5, 6, 7, 8, 9, 10, 528, 529, 530, 531, 532, 533};
    int y = 6;
    // Types are taken two at a time, k choosing the left or right half of the row. The list must
    // keep an even length, or kPictureTypes[i + k] reads past its end.
    for (size_t i = 0; i < sizeof(kPictureTypes) / sizeof(kPictureTypes[0]); i += 2) {
        for (int k = 0; k < 2; ++k) {
            for (int s = 0; s < 2; ++s) {
                // For k = 1 and s = 1 the box runs from x = 362 to 474. The 14 types make seven
                // rows of 66, so the next block starts at y = 468.
                RECT rc = {6 + k * 238 + s * 118, y, 6 + k * 238 + s * 118 + 112, y + 60};
                EXPECT_TRUE(DrawBackground(hdc, &rc, kPictureTypes[i + k], s, FALSE)) << kPictureTypes[i + k];
            }
        }
        y += 66;
    }
    // Centred pictures: switches, radio marks, the state dots and icons.
    const UINT kCentred[] = {11, 12, 265, 513, 514, 518, 520, 521, 546, 547, 549};
    for (size_t i = 0; i < sizeof(kCentred) / sizeof(kCentred[0]); ++i) {
        for (int s = 0; s < 2; ++s) {
            // Four types to a row, each with its two states side by side in 60-pixel cells. The 11
            // types fill three rows of 52, which fit the 160 added below; a thirteenth type would
            // need a fourth row and more height.
            LONG x = static_cast<LONG>((i % 4) * 120 + s * 60);
            LONG top = y + static_cast<LONG>(i / 4) * 52;
            RECT rc = {x, top, x + 60, top + 50};
            DrawBackground(hdc, &rc, kCentred[i], s, FALSE);
        }
    }
    y += 160;
    // Grouped rows and list rows with their separators, normal and pressed.
    c.FillRectColour({0, y, 480, y + 240}, RGB(255, 255, 255));
    const UINT kRows[] = {256, 257, 259, 258, 260};
    for (int s = 0; s < 2; ++s)
        for (int i = 0; i < 5; ++i) {
            // Rows of 44 touch each other, so separators are seen against their neighbours. The
            // fifth starts 6 lower with the same bottom, which leaves it 38 high and apart from
            // the group.
            RECT rc = {10 + s * 235, y + 6 + i * 44, 235 + s * 235, y + 6 + i * 44 + 44};
            if (i == 4)
                rc.top += 6;
            DrawBackground(hdc, &rc, kRows[i], s, FALSE);
        }
    y += 240;
    const UINT kLineTypes[] = {261, 262, 263, 264, 266, 534, 535, 536, 522};
    for (size_t i = 0; i < sizeof(kLineTypes) / sizeof(kLineTypes[0]); ++i)
        for (int s = 0; s < 2; ++s) {
            // Nine cells at steps of 53 just fit: the last runs from 428 to 478 on a canvas 480
            // wide.
            RECT rc = {static_cast<LONG>(4 + i * 53), y + s * 46, static_cast<LONG>(4 + i * 53 + 50),
                       y + s * 46 + 42};
            DrawBackground(hdc, &rc, kLineTypes[i], s, FALSE);
        }
    y += 98;
    // Each type is drawn as a horizontal line with a vertical one below it. This block starts at y
    // = 966 and ends at 1026, inside the canvas height of 1040, which must grow if a block is
    // added.
    for (UINT t = 525; t <= 533; ++t) {
        int x = 8 + static_cast<int>(t - 525) * 52;
        DrawSeparator(hdc, x, y, x + 46, y, t, TRUE);
        DrawSeparator(hdc, x + 20, y + 8, x + 20, y + 60, t, FALSE);
    }
    EXPECT_TRUE(jxtest::MatchesReference(c.Image(), kArea, "skin_backgrounds"));
}

TEST_F(DrawingScreenshot, FramesThumbsAndDragTrack)
{
    CCanvas c(480, 300, RGB(0xC8, 0xD4, 0xE0));
    HDC hdc = c.Dc();
    RECT rc = {10, 10, 230, 140};
    // The frame and gradient helpers report success and are checked at once; the thumb helpers
    // further down are judged by the picture alone.
    EXPECT_TRUE(DrawTiledFrame(hdc, &rc, TRUE));
    rc = {240, 10, 470, 140};
    EXPECT_TRUE(DrawTiledFrame(hdc, &rc, FALSE));
    rc = {10, 150, 200, 290};
    EXPECT_TRUE(DrawImageFrame(hdc, &rc));
    rc = {210, 150, 330, 290};
    EXPECT_TRUE(DrawSelectionGradient(hdc, &rc));
    rc = {340, 150, 360, 290};
    DrawVScrollThumb(hdc, &rc);
    rc = {365, 150, 385, 220};
    // The same helper gets two picture types and two heights, 70 and 65.
    DrawVScrollThumbImage(hdc, &rc, 266);
    rc = {365, 225, 385, 290};
    DrawVScrollThumbImage(hdc, &rc, 268);
    rc = {390, 150, 470, 170};
    DrawHScrollThumb(hdc, &rc);
    rc = {390, 180, 470, 290};
    DrawThumbDragTrack(hdc, &rc);
    EXPECT_TRUE(jxtest::MatchesReference(c.Image(), kArea, "frames_and_thumbs"));
}

} // namespace
