// Fonts, text output, measuring and DrawText's rules.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include <windows.h>

#include "GdiTestUtil.h"

namespace {

// Checks font selection, measuring, ExtTextOut and DrawText by comparing reported sizes with one
// another and with the pixels drawn. A test makes its fonts with Font, which records them for
// TearDown, and readies a canvas with Prepare: white ground, black text, transparent background.
// Anything not white is then ink, and inkBox bounds it. Expected sizes mostly come from Extent or
// the text metrics of the font selected at that moment, so the order of SelectObject calls
// matters.
class GdiText : public ::testing::Test
{
protected:
    HFONT Font(int height, int weight = FW_NORMAL, BYTE quality = ANTIALIASED_QUALITY, LONG escapement = 0,
               const char16_t* face = u"")
    {
        LOGFONTW lf{};
        lf.lfHeight = height;
        lf.lfWeight = weight;
        lf.lfQuality = quality;
        lf.lfEscapement = lf.lfOrientation = escapement;
        lf.lfCharSet = DEFAULT_CHARSET;
        // Copying stops at 31 characters, which leaves the zero from the initialiser as the
        // terminator even for a face name that is too long.
        for (int i = 0; face[i] && i < LF_FACESIZE - 1; ++i)
            lf.lfFaceName[i] = face[i];
        HFONT f = CreateFontIndirectW(&lf);
        m_fonts.push_back(f);
        return f;
    }
    void TearDown() override
    {
        // The canvases are locals of the test body and are gone by now, whereas a test may still
        // have the fonts selected while it runs.
        for (HFONT f : m_fonts)
            DeleteObject(f);
    }
    static SIZE Extent(HDC dc, const char16_t* text)
    {
        SIZE sz{};
        // The length counts UTF-16 units without the terminator, so a surrogate pair counts as
        // two.
        GetTextExtentPoint32W(dc, text, int(std::u16string(text).size()), &sz);
        return sz;
    }
    static void Prepare(CTestCanvas& c, HFONT font)
    {
        c.fill(0xFFFFFF);
        SelectObject(c.dc(), font);
        SetBkMode(c.dc(), TRANSPARENT);
        SetTextColor(c.dc(), RGB(0, 0, 0));
    }
    std::vector<HFONT> m_fonts;
};

TEST_F(GdiText, HeightsFacesAndMetrics)
{
    CTestCanvas c(8, 8);
    SelectObject(c.dc(), Font(-20));
    TEXTMETRICW tm{};
    ASSERT_TRUE(GetTextMetricsW(c.dc(), &tm));
    EXPECT_GE(tm.tmHeight, 20) << "a negative height is the character height";
    EXPECT_EQ(tm.tmAscent + tm.tmDescent, tm.tmHeight);
    // Internal leading is the part of the cell beyond the character height: a font asked for at
    // -20 with a cell of 24 rows would report 4.
    EXPECT_EQ(tm.tmInternalLeading, tm.tmHeight - 20);
    SelectObject(c.dc(), Font(30));
    ASSERT_TRUE(GetTextMetricsW(c.dc(), &tm));
    EXPECT_EQ(tm.tmHeight, 30) << "a positive height is the cell height";
    // INT32_MIN has no positive counterpart in 32 bits, so a mapper that simply negates the height
    // would overflow. Both extremes must still give a usable font of bounded size.
    for (LONG extreme : {LONG(INT32_MIN), LONG(INT32_MAX)}) {
        SelectObject(c.dc(), Font(extreme));
        ASSERT_TRUE(GetTextMetricsW(c.dc(), &tm));
        EXPECT_LE(tm.tmHeight, 4096);
    }
    SelectObject(c.dc(), Font(-20, FW_NORMAL, ANTIALIASED_QUALITY, 0, u"No Such Face At All"));
    WCHAR face[LF_FACESIZE] = {};
    ASSERT_GT(GetTextFaceW(c.dc(), LF_FACESIZE, face), 0);
    EXPECT_EQ(std::u16string(face), u"WenQuanYi Micro Hei");
    SIZE normal = Extent(c.dc(), u"Kivo");
    SelectObject(c.dc(), Font(-20, FW_BOLD));
    EXPECT_GT(Extent(c.dc(), u"Kivo").cx, normal.cx) << "synthesised bold is wider";
}

TEST_F(GdiText, MeasuredAdvancesMatchWhatIsDrawn)
{
    HFONT font = Font(-22);
    CTestCanvas whole(300, 40), parts(300, 40);
    Prepare(whole, font);
    Prepare(parts, font);
    // Every character here is a single UTF-16 unit, which lets the loop below draw and measure
    // unit by unit. A surrogate pair would be split in two.
    const char16_t* text = u"Kivo 你好, world";
    int n = int(std::u16string(text).size());
    ASSERT_TRUE(ExtTextOutW(whole.dc(), 5, 5, 0, nullptr, text, UINT(n), nullptr));
    int x = 5;
    for (int i = 0; i < n; ++i) {
        ExtTextOutW(parts.dc(), x, 5, 0, nullptr, text + i, 1, nullptr);
        ABC abc{};
        ASSERT_TRUE(GetCharABCWidthsW(parts.dc(), text[i], text[i], &abc));
        int w = 0;
        GetCharWidth32W(parts.dc(), text[i], text[i], &w);
        // abcB is unsigned while A and C may be negative, so the cast keeps the sum signed.
        EXPECT_EQ(abc.abcA + int(abc.abcB) + abc.abcC, w);
        EXPECT_EQ(Extent(parts.dc(), std::u16string(1, text[i]).c_str()).cx, w);
        x += w;
    }
    // The pen started at 5, so the distance travelled must be the width reported for the whole
    // string. Kerning or rounding applied only to whole strings would break this and the pixel
    // comparison that follows.
    EXPECT_EQ(x - 5, Extent(whole.dc(), text).cx);
    for (int y = 0; y < 40; ++y)
        for (int xx = 0; xx < 300; ++xx)
            ASSERT_EQ(whole.at(xx, y), parts.at(xx, y)) << xx << "," << y;

    int fit = 0, dx[32] = {};
    SIZE sz{};
    // Each dx entry is the width of the text up to and including that character. The limit of 60
    // affects only fit, so sz still covers the whole string. The checks on dx[fit - 1] and dx[fit]
    // need at least one character to fit and at least one not to.
    ASSERT_TRUE(GetTextExtentExPointW(whole.dc(), text, n, 60, &fit, dx, &sz));
    EXPECT_EQ(sz.cx, dx[n - 1]);
    EXPECT_LE(dx[fit - 1], 60);
    EXPECT_GT(dx[fit], 60);
}

TEST_F(GdiText, QualityModesAndRotation)
{
    CTestCanvas aa(80, 40), mono(80, 40);
    Prepare(aa, Font(-24, FW_NORMAL, ANTIALIASED_QUALITY));
    Prepare(mono, Font(-24, FW_NORMAL, NONANTIALIASED_QUALITY));
    ExtTextOutW(aa.dc(), 2, 2, 0, nullptr, u"Sa中", 3, nullptr);
    ExtTextOutW(mono.dc(), 2, 2, 0, nullptr, u"Sa中", 3, nullptr);
    int grey = 0, monoGrey = 0, monoInk = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 80; ++x) {
            // Each comparison adds 0 or 1, counting pixels that are neither pure white nor pure
            // black. Smoothed edges give such pixels; the mode without antialiasing must give
            // none.
            grey += aa.at(x, y) != 0xFFFFFF && aa.at(x, y) != 0;
            monoGrey += mono.at(x, y) != 0xFFFFFF && mono.at(x, y) != 0;
            monoInk += mono.at(x, y) == 0;
        }
    EXPECT_GT(grey, 10);
    EXPECT_EQ(monoGrey, 0);
    EXPECT_GT(monoInk, 20);

    CTestCanvas up(60, 120);
    Prepare(up, Font(-20, FW_NORMAL, ANTIALIASED_QUALITY, 900));
    ExtTextOutW(up.dc(), 10, 110, 0, nullptr, u"Kivo", 4, nullptr);
    RECT ink = up.inkBox(0xFFFFFF);
    // At 90 degrees the baseline climbs from (10, 110) and the tops of the letters face left, so
    // the cell extends up and to the right of that point. The word becomes taller than wide, with
    // its ink above row 110 and from column 10 on.
    EXPECT_GT(ink.bottom - ink.top, 2 * (ink.right - ink.left)) << "900 tenths of a degree runs upwards";
    EXPECT_LE(ink.bottom, 110);
    EXPECT_GE(ink.left, 10);
}

TEST_F(GdiText, BackgroundOpaqueAndClippedOutput)
{
    CTestCanvas c(100, 40);
    Prepare(c, Font(-20));
    SetBkColor(c.dc(), RGB(0, 255, 0));
    RECT rc{10, 10, 30, 30};
    // ETO_OPAQUE fills the rectangle with the background colour even though the background mode is
    // transparent. Six wide letters overrun its 20 columns, so the ink ends at 30 only if the
    // clipping works.
    ExtTextOutW(c.dc(), 10, 10, ETO_OPAQUE | ETO_CLIPPED, &rc, u"WWWWWW", 6, nullptr);
    EXPECT_EQ(c.at(29, 29), 0x00FF00u);
    EXPECT_EQ(c.inkBox(0xFFFFFF).right, 30) << "clipped to the rectangle";
    c.fill(0xFFFFFF);
    SetBkMode(c.dc(), OPAQUE);
    // No rectangle is passed this time, so the green at the corner can come only from the opaque
    // background mode.
    ExtTextOutW(c.dc(), 0, 0, 0, nullptr, u"i", 1, nullptr);
    EXPECT_EQ(c.at(0, 0), 0x00FF00u) << "an opaque background fills the cell";
}

TEST_F(GdiText, DrawTextAlignsOnlySingleLinesVertically)
{
    CTestCanvas c(200, 100);
    Prepare(c, Font(-20));
    RECT rc{0, 0, 200, 100};
    // DT_CENTER works without DT_SINGLELINE, so the text moves to the middle horizontally but
    // stays at the top.
    DrawTextW(c.dc(), u"Kivo", -1, &rc, DT_VCENTER | DT_CENTER);
    RECT ink = c.inkBox(0xFFFFFF);
    EXPECT_LT(ink.top, 20) << "DT_VCENTER without DT_SINGLELINE does nothing";
    EXPECT_GT(ink.left, 70);
    c.fill(0xFFFFFF);
    int h = DrawTextW(c.dc(), u"Kivo", -1, &rc, DT_VCENTER | DT_SINGLELINE | DT_RIGHT);
    ink = c.inkBox(0xFFFFFF);
    EXPECT_GT(ink.top, 35);
    EXPECT_LT(ink.bottom, 65);
    EXPECT_GE(ink.right, 195);
    TEXTMETRICW tm{};
    GetTextMetricsW(c.dc(), &tm);
    // For vertically centred text the return value runs from the top of the rectangle to the
    // bottom of the text, not just the text height. A cell of 24 rows would give (100 - 24) / 2 +
    // 24 = 62.
    EXPECT_EQ(h, (100 - tm.tmHeight) / 2 + tm.tmHeight);
    c.fill(0xFFFFFF);
    DrawTextW(c.dc(), u"Kivo", -1, &rc, DT_BOTTOM | DT_SINGLELINE);
    EXPECT_GT(c.inkBox(0xFFFFFF).top, 70);
}

// A single line wholly outside the clip draws nothing and reports the height it reports when drawn.
TEST_F(GdiText, DrawTextOutsideTheClipReportsTheSameHeight)
{
    CTestCanvas c(200, 100);
    Prepare(c, Font(-20));
    const UINT formats[] = {DT_SINGLELINE, DT_SINGLELINE | DT_VCENTER, DT_SINGLELINE | DT_BOTTOM,
                            DT_SINGLELINE | DT_END_ELLIPSIS | DT_VCENTER};
    const char16_t* texts[] = {u"Kivo 你好", u""};
    for (UINT nFormat : formats) {
        for (const char16_t* pszText : texts) {
            RECT rc{0, 0, 200, 36};
            // Lifts the clip left by the previous round, so that the reference height comes from a
            // call that really draws.
            SelectClipRgn(c.dc(), nullptr);
            const int nShown = DrawTextW(c.dc(), pszText, -1, &rc, nFormat);
            c.fill(0xFFFFFF);
            // The text rectangle ends at row 36 and the clip starts at row 50, so no row of the
            // text can show.
            HRGN hRgn = CreateRectRgn(0, 50, 200, 100); // below the text's rectangle
            SelectClipRgn(c.dc(), hRgn);
            // SelectClipRgn works on a copy of the region, so the handle can be deleted while the
            // clip stays in force.
            DeleteObject(hRgn);
            EXPECT_EQ(DrawTextW(c.dc(), pszText, -1, &rc, nFormat), nShown) << nFormat;
            RECT ink = c.inkBox(0xFFFFFF);
            EXPECT_TRUE(IsRectEmpty(&ink)) << nFormat;
        }
    }
    SelectClipRgn(c.dc(), nullptr);
}

TEST_F(GdiText, DrawTextPrefixes)
{
    CTestCanvas c(200, 40);
    Prepare(c, Font(-20));
    RECT calc{0, 0, 0, 0};
    // DT_CALCRECT measures without drawing and writes the size into the rectangle. The prefix mark
    // takes no width of its own; with DT_NOPREFIX it counts as a character, and a doubled mark
    // counts as one.
    DrawTextW(c.dc(), u"&File", -1, &calc, DT_CALCRECT | DT_SINGLELINE);
    EXPECT_EQ(calc.right, Extent(c.dc(), u"File").cx);
    calc = RECT{0, 0, 0, 0};
    DrawTextW(c.dc(), u"&File", -1, &calc, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    EXPECT_EQ(calc.right, Extent(c.dc(), u"&File").cx);
    calc = RECT{0, 0, 0, 0};
    DrawTextW(c.dc(), u"a&&b", -1, &calc, DT_CALCRECT | DT_SINGLELINE);
    EXPECT_EQ(calc.right, Extent(c.dc(), u"a&b").cx);

    RECT rc{0, 0, 200, 40};
    DrawTextW(c.dc(), u"&File", -1, &rc, DT_SINGLELINE);
    CTestCanvas plain(200, 40);
    Prepare(plain, Font(-20));
    DrawTextW(plain.dc(), u"File", -1, &rc, DT_SINGLELINE);
    // No letter in the word reaches below the baseline, so the lower ink edge must come from the
    // underline.
    EXPECT_GT(c.inkBox(0xFFFFFF).bottom, plain.inkBox(0xFFFFFF).bottom)
        << "the prefixed letter is underlined";
    int fw = Extent(c.dc(), u"F").cx;
    TEXTMETRICW tm{};
    GetTextMetricsW(c.dc(), &tm);
    // The box's bottom is exclusive, so the last row with ink is one less. That row is probed at
    // the middle of the F and at the start of the e.
    int underlineRow = c.inkBox(0xFFFFFF).bottom - 1;
    EXPECT_NE(c.at(fw / 2, underlineRow), 0xFFFFFFu);
    EXPECT_EQ(c.at(fw + Extent(c.dc(), u"il").cx, underlineRow), 0xFFFFFFu) << "only under the F";
}

TEST_F(GdiText, DrawTextWordBreakMeasuresWidestLineAndTotalHeight)
{
    CTestCanvas c(10, 10);
    Prepare(c, Font(-20));
    TEXTMETRICW tm{};
    GetTextMetricsW(c.dc(), &tm);
    // The two extra pixels make sure the first two words fit on one line.
    int limit = Extent(c.dc(), u"alpha beta").cx + 2;
    RECT rc{10, 5, 10 + limit, 5};
    int h = DrawTextW(c.dc(), u"alpha beta gamma delta", -1, &rc, DT_CALCRECT | DT_WORDBREAK);
    int widest = std::max<int>(Extent(c.dc(), u"alpha beta").cx, Extent(c.dc(), u"gamma delta").cx);
    // Whether the last two words share a line depends on the font's widths. If they do not, each
    // gets its own line and the text takes three lines, which is why only a minimum of two is
    // checked.
    if (widest > limit)
        widest = std::max<int>(Extent(c.dc(), u"alpha beta").cx, Extent(c.dc(), u"gamma").cx);
    EXPECT_EQ(rc.left, 10);
    EXPECT_EQ(rc.right - rc.left, widest);
    EXPECT_EQ(h, rc.bottom - rc.top);
    EXPECT_EQ(h % tm.tmHeight, 0);
    EXPECT_GE(h / tm.tmHeight, 2);
    // A word wider than the rectangle widens it, unless an edit control breaks the word.
    RECT narrow{0, 0, 10, 0};
    DrawTextW(c.dc(), u"unbreakable", -1, &narrow, DT_CALCRECT | DT_WORDBREAK);
    EXPECT_EQ(narrow.right, Extent(c.dc(), u"unbreakable").cx);
    EXPECT_EQ(narrow.bottom, tm.tmHeight);
    // The rectangle holds just the first five letters, so the word needs a second line at least,
    // and the width must not grow as it did above.
    RECT edit{0, 0, Extent(c.dc(), u"unbre").cx, 0};
    DrawTextW(c.dc(), u"unbreakable", -1, &edit, DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL);
    EXPECT_GE(edit.bottom, 2 * tm.tmHeight);
    EXPECT_LE(edit.right, Extent(c.dc(), u"unbre").cx);
    // Chinese text breaks between characters; an explicit line break always starts a line.
    RECT cn{0, 0, 5 * Extent(c.dc(), u"文").cx, 0};
    // Ten characters in a width of five give exactly two lines, although the text has no space to
    // break at.
    DrawTextW(c.dc(), u"文泉驿微米黑字体测试", -1, &cn, DT_CALCRECT | DT_WORDBREAK);
    EXPECT_EQ(cn.bottom, 2 * tm.tmHeight);
    RECT lines{0, 0, 500, 0};
    // A carriage return with its line feed counts as one break, so there are three lines and not
    // four. With DT_SINGLELINE, below, breaks do not start a line.
    EXPECT_EQ(DrawTextW(c.dc(), u"one\r\ntwo\nthree", -1, &lines, DT_CALCRECT), 3 * tm.tmHeight);
    RECT single{0, 0, 500, 0};
    EXPECT_EQ(DrawTextW(c.dc(), u"one\r\ntwo", -1, &single, DT_CALCRECT | DT_SINGLELINE), tm.tmHeight);
}

TEST_F(GdiText, EndEllipsisFitsTheRectangle)
{
    CTestCanvas c(300, 40);
    Prepare(c, Font(-20));
    const char16_t* text = u"A rather long line of text that will not fit";
    RECT rc{10, 0, 110, 40};
    // DT_NOCLIP lets text that is too long show past column 110. Without it, clipping could hide a
    // wrong cut and the check on the right edge would pass regardless.
    DrawTextW(c.dc(), text, -1, &rc, DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOCLIP);
    RECT ink = c.inkBox(0xFFFFFF);
    EXPECT_LE(ink.right, 110);
    EXPECT_GT(ink.right, 90) << "the cut text and its dots fill the width";
    c.fill(0xFFFFFF);
    RECT fits{10, 0, 290, 40};
    DrawTextW(c.dc(), u"short", -1, &fits, DT_SINGLELINE | DT_END_ELLIPSIS);
    CTestCanvas plain(300, 40);
    Prepare(plain, Font(-20));
    DrawTextW(plain.dc(), u"short", -1, &fits, DT_SINGLELINE);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 300; ++x)
            ASSERT_EQ(c.at(x, y), plain.at(x, y)) << "text that fits is not cut";

    // Several lines in an edit control: the last whole line carries the ellipsis.
    TEXTMETRICW tm{};
    GetTextMetricsW(c.dc(), &tm);
    c.fill(0xFFFFFF);
    // The box is two and a half lines high. DT_EDITCONTROL leaves out a last line that is only
    // partly visible, so ink must end within two lines.
    RECT box{0, 0, 120, 2 * tm.tmHeight + tm.tmHeight / 2};
    DrawTextW(c.dc(), u"one two three four five six seven eight nine ten", -1, &box,
              DT_WORDBREAK | DT_EDITCONTROL | DT_END_ELLIPSIS);
    EXPECT_LE(c.inkBox(0xFFFFFF).bottom, 2 * tm.tmHeight);
}

TEST_F(GdiText, AnyTextFlagsAndRectangleAreSafe)
{
    CTestCanvas c(64, 64);
    // Besides ordinary letters there are tabs, line breaks and prefix marks, surrogates that may
    // land paired or alone, and a combining accent.
    const char16_t alphabet[] = {u'a', u' ',   u'&',   u'\t',  u'\r', u'\n', u'中',
                                 u'.', 0xD83D, 0xDE00, 0xDC00, u'W',  0x0301};
    // A fixed seed repeats the same cases on each run of one build. Another compiler may evaluate
    // the function arguments in a different order and so draw other values.
    std::mt19937 rng(11);
    for (int round = 0; round < 400; ++round) {
        SelectObject(c.dc(),
                     Font(-int(1 + rng() % 60), int(rng() % 1000), BYTE(rng() % 6), LONG(rng() % 3600)));
        std::u16string text;
        // Lengths run from 0 to 23, which keeps the text within the 32 entries of dx further down.
        for (int n = int(rng() % 24); n > 0; --n)
            text += alphabet[rng() % (sizeof(alphabet) / sizeof(alphabet[0]))];
        // Coordinates run from -8 to 71 independently, so rectangles may be empty, inverted or
        // partly off the canvas.
        RECT rc{int(rng() % 80) - 8, int(rng() % 80) - 8, int(rng() % 80) - 8, int(rng() % 80) - 8};
        UINT format = rng() & 0x1FFFF;
        SetBkMode(c.dc(), rng() % 2 ? OPAQUE : TRANSPARENT);
        DrawTextW(c.dc(), text.c_str(), int(text.size()), &rc, format);
        // If the random format contained DT_CALCRECT, the rectangle passed here is the one
        // DrawText has rewritten.
        ExtTextOutW(c.dc(), int(rng() % 80) - 8, int(rng() % 80) - 8, rng() % 2 ? ETO_CLIPPED : ETO_OPAQUE,
                    &rc, text.c_str(), UINT(text.size()), nullptr);
        int fit = 0, dx[32];
        SIZE sz;
        GetTextExtentExPointW(c.dc(), text.c_str(), int(text.size()), int(rng() % 100), &fit, dx, &sz);
        EXPECT_LE(fit, int(text.size()));
    }
}

} // namespace
