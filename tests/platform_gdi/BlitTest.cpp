// Raster operations, overlapping copies, clipping, stretching, masks, alpha, gradients and palettes.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include <windows.h>

#include "GdiTestUtil.h"

namespace {

TEST(GdiBlit, RasterOperationsCombineSourcePatternAndDestinationOnAllBits)
{
    // The source and destination have non-zero top bytes, so the unused byte of a 32-bit pixel is
    // checked too. p is the brush colour below as it lies in a pixel, red above green above blue.
    const uint32_t s = 0x12345678, d = 0x9ABCDEF0, p = 0x00112233;
    struct Case
    {
        const char* name;
        DWORD rop;
        // Arguments come in the order pattern, source, destination. For SRCAND the expected pixel
        // is 0x12345678 & 0x9ABCDEF0 = 0x12345670.
        std::function<uint32_t(uint32_t, uint32_t, uint32_t)> expect;
    } cases[] = {
        {"SRCCOPY", SRCCOPY, [](uint32_t, uint32_t s, uint32_t) { return s; }},
        {"SRCPAINT", SRCPAINT, [](uint32_t, uint32_t s, uint32_t d) { return s | d; }},
        {"SRCAND", SRCAND, [](uint32_t, uint32_t s, uint32_t d) { return s & d; }},
        {"SRCINVERT", SRCINVERT, [](uint32_t, uint32_t s, uint32_t d) { return s ^ d; }},
        {"SRCERASE", SRCERASE, [](uint32_t, uint32_t s, uint32_t d) { return s & ~d; }},
        {"NOTSRCCOPY", NOTSRCCOPY, [](uint32_t, uint32_t s, uint32_t) { return ~s; }},
        {"NOTSRCERASE", NOTSRCERASE, [](uint32_t, uint32_t s, uint32_t d) { return ~(s | d); }},
        {"MERGECOPY", MERGECOPY, [](uint32_t p, uint32_t s, uint32_t) { return p & s; }},
        {"MERGEPAINT", MERGEPAINT, [](uint32_t, uint32_t s, uint32_t d) { return ~s | d; }},
        {"PATCOPY", PATCOPY, [](uint32_t p, uint32_t, uint32_t) { return p; }},
        {"PATPAINT", PATPAINT, [](uint32_t p, uint32_t s, uint32_t d) { return p | ~s | d; }},
        {"PATINVERT", PATINVERT, [](uint32_t p, uint32_t, uint32_t d) { return p ^ d; }},
        {"DSTINVERT", DSTINVERT, [](uint32_t, uint32_t, uint32_t d) { return ~d; }},
        {"BLACKNESS", BLACKNESS, [](uint32_t, uint32_t, uint32_t) { return 0u; }},
        {"WHITENESS", WHITENESS, [](uint32_t, uint32_t, uint32_t) { return 0xFFFFFFFFu; }},
    };
    CTestCanvas src(4, 4), dst(4, 4);
    HBRUSH brush = CreateSolidBrush(RGB(0x11, 0x22, 0x33));
    HGDIOBJ old = SelectObject(dst.dc(), brush);
    for (const Case& c : cases) {
        // Both canvases are refilled for each operation, since the one before has changed the
        // destination.
        src.fill(s);
        dst.fill(d);
        // Covers pixels 1 and 2 on both axes, so its two opposite corners are checked along with
        // the canvas corners outside it.
        ASSERT_TRUE(BitBlt(dst.dc(), 1, 1, 2, 2, src.dc(), 0, 0, c.rop)) << c.name;
        EXPECT_EQ(dst.at(1, 1), c.expect(p, s, d)) << c.name;
        EXPECT_EQ(dst.at(2, 2), c.expect(p, s, d)) << c.name;
        EXPECT_EQ(dst.at(0, 0), d) << c.name << " outside the rectangle";
        EXPECT_EQ(dst.at(3, 3), d) << c.name << " outside the rectangle";
    }
    // GDI does not delete a brush while it is selected into a DC, so the old one goes back first.
    SelectObject(dst.dc(), old);
    DeleteObject(brush);
}

// Moves an 8 by 8 block by up to three pixels each way, so the source and target overlap in all
// directions. Targets span 1 to 14 and stay inside the canvas.
TEST(GdiBlit, OverlappingCopiesBehaveAsMemmove)
{
    const int n = 16;
    for (DWORD rop : {SRCCOPY, SRCINVERT})
        for (int dy = -3; dy <= 3; ++dy)
            for (int dx = -3; dx <= 3; ++dx) {
                CTestCanvas c(n, n);
                std::vector<uint32_t> model(n * n);
                // The top byte is the pixel's index, since 255 * 7919 stays below 2^24. All 256
                // pixels therefore differ, and one copied from the wrong place is noticed.
                for (int i = 0; i < n * n; ++i)
                    model[i] = c.at(i % n, i / n) = 0x01000000u * uint32_t(i & 0xFF) + uint32_t(i) * 7919u;
                // The model reads only from this untouched copy, which is what makes it behave
                // like memmove. A plain top-down copy with dy = 1 would read rows it had already
                // overwritten.
                std::vector<uint32_t> before = model;
                for (int y = 0; y < 8; ++y)
                    for (int x = 0; x < 8; ++x) {
                        uint32_t sp = before[(4 + y) * n + 4 + x];
                        uint32_t& dp = model[(4 + dy + y) * n + 4 + dx + x];
                        // SRCINVERT needs the old destination as well, and takes it from the same
                        // copy.
                        dp = rop == SRCCOPY ? sp : (sp ^ before[(4 + dy + y) * n + 4 + dx + x]);
                    }
                ASSERT_TRUE(BitBlt(c.dc(), 4 + dx, 4 + dy, 8, 8, c.dc(), 4, 4, rop));
                for (int i = 0; i < n * n; ++i)
                    ASSERT_EQ(c.at(i % n, i / n), model[i]) << "dx " << dx << " dy " << dy << " pixel " << i;
            }
}

// Rows 4 to 13 move up or down by at most four, across the whole width, so the target lies between
// rows 0 and 17.
TEST(GdiBlit, FullWidthScrollsWithinOneBitmapBehaveAsMemmove)
{
    const int w = 12, h = 20;
    for (int dy = -4; dy <= 4; ++dy) {
        CTestCanvas c(w, h);
        std::vector<uint32_t> before(w * h);
        // The multiplier is odd, so different indices give different 32-bit values.
        for (int i = 0; i < w * h; ++i)
            before[i] = c.at(i % w, i / w) = uint32_t(i) * 2654435761u;
        ASSERT_TRUE(BitBlt(c.dc(), 0, 4 + dy, w, 10, c.dc(), 0, 4, SRCCOPY));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // With dy = 2, rows 6 to 15 are the moved ones and row 6 must hold the old row 4.
                // Source rows outside the target keep their contents.
                bool moved = y >= 4 + dy && y < 14 + dy;
                uint32_t want = moved ? before[(y - dy) * w + x] : before[y * w + x];
                ASSERT_EQ(c.at(x, y), want) << "dy " << dy << " at " << x << "," << y;
            }
    }
}

// A clip of many rectangles (three holes) against fills, copies and lines: every rectangle of it
// counts, however many there are.
TEST(GdiBlit, ClipOfManyRectanglesLimitsEveryDrawing)
{
    // Right and bottom are exclusive: the first hole covers pixels 2 and 3 on each axis.
    const RECT holes[] = {{2, 2, 4, 4}, {8, 3, 10, 6}, {5, 10, 12, 12}};
    auto inHole = [&](int x, int y) {
        for (const RECT& h : holes)
            if (x >= h.left && x < h.right && y >= h.top && y < h.bottom)
                return true;
        return false;
    };
    CTestCanvas src(16, 16);
    src.fill(0x00FF00);
    HPEN blue = CreatePen(PS_SOLID, 1, RGB(0, 0, 255));
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    RECT all{0, 0, 16, 16};
    struct Case
    {
        const char* name;
        uint32_t colour;
        std::function<void(HDC)> draw;
    } cases[] = {
        {"fill", 0xFF0000u, [&](HDC hdc) { FillRect(hdc, &all, red); }},
        {"copy", 0x00FF00u, [&](HDC hdc) { BitBlt(hdc, 0, 0, 16, 16, src.dc(), 0, 0, SRCCOPY); }},
        {"line", 0x0000FFu,
         [&](HDC hdc) {
             HGDIOBJ old = SelectObject(hdc, blue);
             // LineTo leaves out its end point, so going to x = 16 is what paints column 15.
             for (int y = 0; y < 16; ++y) {
                 MoveToEx(hdc, 0, y, nullptr);
                 LineTo(hdc, 16, y);
             }
             SelectObject(hdc, old);
         }},
    };
    for (const Case& k : cases) {
        // A new canvas for each case starts without a clip, so holes do not carry over.
        CTestCanvas c(16, 16);
        c.fill(0);
        // Each call takes one more rectangle out of the clip, which ends up as the canvas minus
        // all three.
        for (const RECT& h : holes)
            ExcludeClipRect(c.dc(), h.left, h.top, h.right, h.bottom);
        k.draw(c.dc());
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                uint32_t want = !inHole(x, y) ? k.colour : 0u;
                ASSERT_EQ(c.at(x, y), want) << k.name << " at " << x << "," << y;
            }
    }
    DeleteObject(blue);
    DeleteObject(red);
}

TEST(GdiBlit, ClipRegionsViewportAndSavedStatesLimitFills)
{
    CTestCanvas c(20, 20);
    c.fill(0);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    HRGN rgn = CreateRectRgn(2, 2, 12, 12);
    EXPECT_EQ(SelectClipRgn(c.dc(), rgn), SIMPLEREGION);
    DeleteObject(rgn); // the DC keeps its own copy
    // Saves the plain rectangle 2 to 12, to be brought back after the clip has been cut up.
    int saved = SaveDC(c.dc());
    // Cutting a hole in the middle leaves an area that is no longer one rectangle, hence
    // COMPLEXREGION. The next intersection keeps the hole, as it lies left of x = 10.
    EXPECT_EQ(ExcludeClipRect(c.dc(), 4, 4, 6, 6), COMPLEXREGION);
    EXPECT_EQ(IntersectClipRect(c.dc(), 0, 0, 10, 20), COMPLEXREGION);
    RECT box;
    EXPECT_EQ(GetClipBox(c.dc(), &box), COMPLEXREGION);
    // The box encloses the clip and does not show the hole; the pixel loop below checks that.
    EXPECT_EQ(box.left, 2);
    EXPECT_EQ(box.top, 2);
    EXPECT_EQ(box.right, 10);
    EXPECT_EQ(box.bottom, 12);
    RECT all{0, 0, 20, 20};
    FillRect(c.dc(), &all, red);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            bool inside = x >= 2 && x < 10 && y >= 2 && y < 12 && !(x >= 4 && x < 6 && y >= 4 && y < 6);
            ASSERT_EQ(c.at(x, y), inside ? 0xFF0000u : 0u) << x << "," << y;
        }
    ASSERT_TRUE(RestoreDC(c.dc(), saved));
    c.fill(0);
    POINT old;
    // Logical 0,0 now falls on device pixel 5,5, while the clip stays where it was on the device.
    // The 3 by 3 fill therefore lands on pixels 5 to 7.
    SetViewportOrgEx(c.dc(), 5, 5, &old);
    RECT small{0, 0, 3, 3};
    FillRect(c.dc(), &small, red);
    EXPECT_EQ(c.at(5, 5), 0xFF0000u);
    EXPECT_EQ(c.at(7, 7), 0xFF0000u);
    EXPECT_EQ(c.at(8, 8), 0u);
    EXPECT_EQ(c.at(4, 4), 0u);
    EXPECT_EQ(GetClipBox(c.dc(), &box), SIMPLEREGION);
    EXPECT_EQ(box.left, -3); // the restored region, in logical coordinates
    EXPECT_EQ(box.right, 7);
    // A null region removes the clip, leaving the whole bitmap: device 0 to 20 is -5 to 15 in
    // logical units.
    SelectClipRgn(c.dc(), nullptr);
    EXPECT_EQ(GetClipBox(c.dc(), &box), SIMPLEREGION);
    EXPECT_EQ(box.left, -5);
    EXPECT_EQ(box.right, 15);
    DeleteObject(red);
}

TEST(GdiBlit, StretchModesPickNearestOrInterpolate)
{
    CTestCanvas src(2, 2), dst(4, 4);
    src.at(0, 0) = 0x000010;
    src.at(1, 0) = 0x000020;
    src.at(0, 1) = 0x000030;
    src.at(1, 1) = 0x000040;
    // Takes the nearest source pixel without mixing, so each of the four becomes a 2 by 2 block.
    SetStretchBltMode(dst.dc(), COLORONCOLOR);
    ASSERT_TRUE(StretchBlt(dst.dc(), 0, 0, 4, 4, src.dc(), 0, 0, 2, 2, SRCCOPY));
    const uint32_t expect[4][4] = {{0x10, 0x10, 0x20, 0x20},
                                   {0x10, 0x10, 0x20, 0x20},
                                   {0x30, 0x30, 0x40, 0x40},
                                   {0x30, 0x30, 0x40, 0x40}};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(dst.at(x, y), expect[y][x]) << x << "," << y;
    // A negative width mirrors.
    ASSERT_TRUE(StretchBlt(dst.dc(), 3, 0, -4, 4, src.dc(), 0, 0, 2, 2, SRCCOPY));
    // Only left and right are swapped: the top-left pixel now comes from source 1,0 and the
    // bottom-right one from source 0,1.
    EXPECT_EQ(dst.at(0, 0), 0x20u);
    EXPECT_EQ(dst.at(3, 3), 0x30u);

    CTestCanvas ramp(2, 1), wide(8, 1);
    ramp.at(0, 0) = 0xFF000000;
    ramp.at(1, 0) = 0xFFFFFFFF;
    SetStretchBltMode(wide.dc(), HALFTONE);
    ASSERT_TRUE(StretchBlt(wide.dc(), 0, 0, 8, 1, ramp.dc(), 0, 0, 2, 1, SRCCOPY));
    EXPECT_EQ(wide.at(0, 0) & 0xFF, 0u);
    EXPECT_EQ(wide.at(7, 0) & 0xFF, 0xFFu);
    // Counts values strictly between black and white. Nearest-pixel scaling would give none;
    // asking for three proves interpolation without fixing the filter's exact weights.
    int smooth = 0;
    for (int x = 1; x < 8; ++x) {
        EXPECT_GE(wide.at(x, 0) & 0xFF, wide.at(x - 1, 0) & 0xFF);
        smooth += (wide.at(x, 0) & 0xFF) != 0 && (wide.at(x, 0) & 0xFF) != 0xFF;
    }
    EXPECT_GE(smooth, 3);
}

TEST(GdiBlit, MaskBltChoosesForegroundWhereTheMaskIsSet)
{
    CTestCanvas src(4, 1), dst(4, 1);
    src.fill(0x00AAAAAA);
    // The leftmost pixel is the highest bit. One byte would hold the four pixels, but CreateBitmap
    // expects rows padded to 16 bits.
    const uint8_t maskRow[2] = {0xA0, 0}; // 1 0 1 0
    HBITMAP mask = CreateBitmap(4, 1, 1, 1, maskRow);
    dst.fill(0x00111111);
    // The top byte AA is the operation for clear mask bits and keeps the destination; the rest is
    // SRCCOPY, used where the mask is set.
    ASSERT_TRUE(MaskBlt(dst.dc(), 0, 0, 4, 1, src.dc(), 0, 0, mask, 0, 0, 0xAACC0020));
    EXPECT_EQ(dst.at(0, 0), 0x00AAAAAAu);
    EXPECT_EQ(dst.at(1, 0), 0x00111111u);
    EXPECT_EQ(dst.at(2, 0), 0x00AAAAAAu);
    EXPECT_EQ(dst.at(3, 0), 0x00111111u);
    dst.fill(0x00111111);
    // The roles are swapped, and the mask is read from x = 1, so its bits are 0 1 0: copy, keep,
    // copy.
    ASSERT_TRUE(MaskBlt(dst.dc(), 0, 0, 3, 1, src.dc(), 0, 0, mask, 1, 0, MAKEROP4(0x00AA0029, SRCCOPY)));
    EXPECT_EQ(dst.at(0, 0), 0x00AAAAAAu); // mask pixel 1 is 0
    EXPECT_EQ(dst.at(1, 0), 0x00111111u);
    EXPECT_EQ(dst.at(2, 0), 0x00AAAAAAu);
    DeleteObject(mask);
}

// Reference result for one pixel, with each division rounded to nearest. Source alpha 128 with sca
// 128 gives (16384 + 127) / 255 = 64; a channel of 200 over 100 then gives (12800 + 19100 + 127) /
// 255 = 125.
uint32_t StraightBlend(uint32_t s, uint32_t d, int sca, bool perPixel)
{
    int a = perPixel ? int((s >> 24) * sca + 127) / 255 : sca;
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        // With per-pixel alpha the top byte is blended as if the source held 255, giving a + d *
        // (255 - a) / 255. Without it the top byte is mixed like any colour.
        int sc = (shift == 24 && perPixel) ? 255 : int((s >> shift) & 0xFF);
        int dc = int((d >> shift) & 0xFF);
        out |= uint32_t((sc * a + dc * (255 - a) + 127) / 255) << shift;
    }
    return out;
}

TEST(GdiBlit, AlphaBlendFollowsTheStraightAlphaFormula)
{
    // A fixed seed repeats the same pixels on each run, so a reported index can be looked into
    // again.
    std::mt19937 rng(7);
    for (int sca : {255, 128, 17})
        for (bool perPixel : {true, false}) {
            CTestCanvas src(16, 16), dst(16, 16);
            std::vector<uint32_t> s(256), d(256);
            for (int i = 0; i < 256; ++i) {
                s[i] = src.at(i % 16, i / 16) = rng();
                d[i] = dst.at(i % 16, i / 16) = rng();
            }
            // Alpha 0 with white colour bytes tells straight from premultiplied blending: the
            // latter would add the white to the destination.
            src.at(0, 0) = s[0] = 0x00FFFFFF; // the framework's transparent pixel
            BLENDFUNCTION bf{AC_SRC_OVER, 0, BYTE(sca), BYTE(perPixel ? AC_SRC_ALPHA : 0)};
            ASSERT_TRUE(AlphaBlend(dst.dc(), 0, 0, 16, 16, src.dc(), 0, 0, 16, 16, bf));
            for (int i = 0; i < 256; ++i) {
                uint32_t want = StraightBlend(s[i], d[i], sca, perPixel), got = dst.at(i % 16, i / 16);
                // Each channel may differ by one, which leaves room for another way of rounding.
                for (int shift = 0; shift < 32; shift += 8)
                    ASSERT_NEAR(int((got >> shift) & 0xFF), int((want >> shift) & 0xFF), 1)
                        << "pixel " << i << " sca " << sca << " perPixel " << perPixel;
            }
            if (perPixel)
                EXPECT_EQ(dst.at(0, 0), d[0]);
        }
    CTestCanvas src(4, 4), dst(4, 4);
    BLENDFUNCTION bf{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    // The source would reach from 1 to 5 in a bitmap four pixels wide, and the call must fail
    // instead of clipping it.
    EXPECT_FALSE(AlphaBlend(dst.dc(), 0, 0, 4, 4, src.dc(), 1, 1, 4, 4, bf)) << "source outside its bitmap";
}

TEST(GdiBlit, GradientFillRunsFromTheFirstColourTowardTheSecond)
{
    for (ULONG mode : {GRADIENT_FILL_RECT_H, GRADIENT_FILL_RECT_V}) {
        CTestCanvas c(64, 64);
        // Vertex colours are 16 bits per channel with the visible byte on top, so 0xFF00 is full
        // intensity. The first vertex is red, the second blue.
        TRIVERTEX v[2] = {{0, 0, 0xFF00, 0x0000, 0x0000, 0}, {64, 64, 0x0000, 0x0000, 0xFF00, 0}};
        GRADIENT_RECT gr{0, 1};
        ASSERT_TRUE(GradientFill(c.dc(), v, 2, &gr, 1, mode));
        EXPECT_EQ(c.at(0, 0), 0xFF0000u);
        bool horizontal = mode == GRADIENT_FILL_RECT_H;
        for (int i = 1; i < 64; ++i) {
            uint32_t prev = horizontal ? c.at(i - 1, 10) : c.at(10, i - 1),
                     cur = horizontal ? c.at(i, 10) : c.at(10, i);
            // Red may only fall and blue may only rise along the axis; exact steps are left open.
            EXPECT_LE((cur >> 16) & 0xFF, (prev >> 16) & 0xFF);
            EXPECT_GE(cur & 0xFF, prev & 0xFF);
            EXPECT_EQ(horizontal ? c.at(i, 0) : c.at(0, i), cur) << "constant across the other axis";
        }
        uint32_t last = horizontal ? c.at(63, 0) : c.at(0, 63);
        // The second colour belongs to coordinate 64, just outside. Pixel 63 gets about 63/64 of
        // it, 0xFB, so the bound sits a little below that.
        EXPECT_GE(last & 0xFF, 0xF8u);
    }
}

TEST(GdiBlit, EightBitSectionsTakeTheNearestPaletteEntry)
{
    CTestCanvas pal(4, 4, 8, {0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0x808080});
    HBRUSH almostRed = CreateSolidBrush(RGB(250, 10, 10));
    RECT r{0, 0, 2, 2};
    FillRect(pal.dc(), &r, almostRed);
    // The brush colour is not in the palette, and entry 1, pure red, is the closest.
    EXPECT_EQ(pal.index(0, 0), 1);
    EXPECT_EQ(pal.index(2, 2), 0);
    CTestCanvas src(4, 4);
    src.fill(0x7A7F85);
    ASSERT_TRUE(BitBlt(pal.dc(), 2, 2, 2, 2, src.dc(), 0, 0, SRCCOPY));
    // 0x7A7F85 differs from the grey entry by only 6, 1 and 5, so index 4 is stored.
    EXPECT_EQ(pal.index(3, 3), 4);
    // Reading goes back through the palette and returns the entry's colour, not the one that was
    // copied.
    EXPECT_EQ(GetPixel(pal.dc(), 3, 3), RGB(0x80, 0x80, 0x80));
    DeleteObject(almostRed);

    // StretchDIBits of a bottom-up 8-bit DIB: its first row in memory is the bottom row.
    std::vector<uint8_t> buf(sizeof(BITMAPINFOHEADER) + 256 * 4);
    auto* bmi = reinterpret_cast<BITMAPINFO*>(buf.data());
    bmi->bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 2, 2, 1, 8, BI_RGB, 8, 0, 0, 0, 0};
    // RGBQUAD starts with blue, so this entry is 0x102030 as a pixel.
    bmi->bmiColors[1] = RGBQUAD{0x30, 0x20, 0x10, 0};
    bmi->bmiColors[2] = RGBQUAD{0x60, 0x50, 0x40, 0};
    // DIB rows are padded to four bytes: two indices and two fill bytes each.
    const uint8_t bits[8] = {1, 1, 0, 0, 2, 2, 0, 0};
    CTestCanvas out(4, 4);
    EXPECT_EQ(StretchDIBits(out.dc(), 0, 0, 4, 4, 0, 0, 2, 2, bits, bmi, DIB_RGB_COLORS, SRCCOPY), 2);
    // The top of the output shows the second row in memory, index 2, and the bottom shows the
    // first, index 1.
    EXPECT_EQ(out.at(0, 0), 0x405060u);
    EXPECT_EQ(out.at(3, 3), 0x102030u);
}

TEST(GdiBlit, MonochromeBitmapsUseTheTextAndBackgroundColours)
{
    HDC mem = CreateCompatibleDC(nullptr);
    // The bitmap takes its format from what the DC holds at that moment, so it must be created
    // before anything else is selected.
    HBITMAP compat = CreateCompatibleBitmap(mem, 8, 8);
    BITMAP bm{};
    ASSERT_EQ(GetObject(compat, sizeof(bm), &bm), int(sizeof(bm)));
    EXPECT_EQ(bm.bmBitsPixel, 1) << "a fresh memory DC holds a monochrome bitmap";
    HGDIOBJ old = SelectObject(mem, compat);
    CTestCanvas colour(8, 1);
    colour.fill(0x123456);
    colour.at(3, 0) = 0xFFFFFF;
    SetBkColor(colour.dc(), RGB(0x12, 0x34, 0x56)); // source pixels of this colour become white
    ASSERT_TRUE(BitBlt(mem, 0, 0, 8, 1, colour.dc(), 0, 0, SRCCOPY));
    CTestCanvas back(8, 1);
    // The way back uses the colours of the destination DC: clear bits take the text colour, set
    // bits the background colour. Pixel 3 did not match the source's background, so its bit is
    // clear and turns red.
    SetTextColor(back.dc(), RGB(255, 0, 0));
    SetBkColor(back.dc(), RGB(0, 0, 255));
    ASSERT_TRUE(BitBlt(back.dc(), 0, 0, 8, 1, mem, 0, 0, SRCCOPY));
    EXPECT_EQ(back.at(0, 0), 0x0000FFu) << "white bits take the background colour";
    EXPECT_EQ(back.at(3, 0), 0xFF0000u) << "black bits take the text colour";
    SelectObject(mem, old);
    DeleteObject(compat);
    DeleteDC(mem);
}

TEST(GdiBlit, ShapesDrawnOnAMonochromeMaskCutRoundCorners)
{
    HDC mem = CreateCompatibleDC(nullptr);
    HBITMAP mask = CreateBitmap(20, 20, 1, 1, nullptr);
    HGDIOBJ oldBmp = SelectObject(mem, mask);
    // CreateBitmap without initial bits leaves the contents undefined, so the mask is blackened
    // before drawing.
    PatBlt(mem, 0, 0, 20, 20, BLACKNESS);
    HGDIOBJ oldPen = SelectObject(mem, GetStockObject(WHITE_PEN));
    HGDIOBJ oldBrush = SelectObject(mem, GetStockObject(WHITE_BRUSH));
    // Corner ellipses as large as the box turn the rounded rectangle into a circle, leaving the
    // four corners black.
    ASSERT_TRUE(RoundRect(mem, 0, 0, 20, 20, 20, 20));
    EXPECT_EQ(GetPixel(mem, 10, 10), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(mem, 0, 0), RGB(0, 0, 0));
    SelectObject(mem, oldPen);
    SelectObject(mem, oldBrush);
    // Takes the mask out of its DC before MaskBlt uses it as a bare bitmap handle.
    SelectObject(mem, oldBmp);
    DeleteDC(mem);

    CTestCanvas gradient(10, 10), dst(10, 10);
    gradient.fill(0xFF0000);
    dst.fill(0x0000FF);
    // The top-left quadrant of the mask over the top-left corner: where it is white the gradient shows.
    ASSERT_TRUE(MaskBlt(dst.dc(), 0, 0, 10, 10, gradient.dc(), 0, 0, mask, 0, 0, 0xAACC0020));
    EXPECT_EQ(dst.at(0, 0), 0x0000FFu);
    EXPECT_EQ(dst.at(9, 9), 0xFF0000u);
    // Pixel 9,0 lies at the top of the circle, where the mask is already white.
    EXPECT_EQ(dst.at(9, 0), 0xFF0000u);
    DeleteObject(mask);
}

TEST(GdiBlit, PixelsAndPatternsAndInvalidHandles)
{
    CTestCanvas c(4, 4);
    c.fill(0x00FFFFFF);
    EXPECT_EQ(SetPixel(c.dc(), 1, 2, RGB(1, 2, 3)), RGB(1, 2, 3));
    EXPECT_EQ(c.at(1, 2), 0x010203u);
    EXPECT_EQ(GetPixel(c.dc(), 1, 2), RGB(1, 2, 3));
    EXPECT_EQ(GetPixel(c.dc(), 9, 9), CLR_INVALID);
    ASSERT_TRUE(PatBlt(c.dc(), 0, 0, 2, 1, DSTINVERT));
    // The inversion covers all 32 bits: 0x00FFFFFF becomes 0xFF000000, not 0.
    EXPECT_EQ(c.at(0, 0), 0xFF000000u);
    RECT r{2, 0, 4, 1};
    ASSERT_TRUE(InvertRect(c.dc(), &r));
    EXPECT_EQ(c.at(3, 0), 0xFF000000u);
    // Made-up and null handles must give a failure result, not be followed as pointers.
    EXPECT_FALSE(BitBlt(reinterpret_cast<HDC>(0x1234), 0, 0, 1, 1, c.dc(), 0, 0, SRCCOPY));
    EXPECT_FALSE(BitBlt(c.dc(), 0, 0, 1, 1, nullptr, 0, 0, SRCCOPY));
    EXPECT_FALSE(DeleteObject(reinterpret_cast<HGDIOBJ>(0x1234)));
}

TEST(GdiBlit, ExtremeCoordinatesAndSizesAreClippedOrRefused)
{
    CTestCanvas c(8, 8);
    c.fill(0);
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    HGDIOBJ old = SelectObject(c.dc(), white);
    // Its width, INT32_MAX - INT32_MIN, does not fit in a signed 32-bit integer, so clipping has
    // to come before any such subtraction.
    RECT huge{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
    EXPECT_EQ(FillRect(c.dc(), &huge, white), 1);
    EXPECT_EQ(c.at(7, 7), 0xFFFFFFu);
    c.fill(0);
    // Each edge fits in 32 bits, but the width of 4000000000 does not. The ellipse, line and
    // gradient below span the same range.
    EXPECT_TRUE(Rectangle(c.dc(), -2000000000, -2000000000, 2000000000, 2000000000));
    EXPECT_TRUE(Ellipse(c.dc(), -2000000000, -2000000000, 2000000000, 2000000000));
    MoveToEx(c.dc(), -2000000000, 4, nullptr);
    EXPECT_TRUE(LineTo(c.dc(), 2000000000, 4));
    EXPECT_EQ(c.at(3, 4), 0u) << "the black pen crosses the canvas";
    TRIVERTEX v[2] = {{-2000000000, 0, 0, 0, 0, 0}, {2000000000, 8, 0xFF00, 0xFF00, 0xFF00, 0}};
    GRADIENT_RECT gr{0, 1};
    EXPECT_TRUE(GradientFill(c.dc(), v, 2, &gr, 1, GRADIENT_FILL_RECT_H));
    // Drawing that reaches past the canvas was clipped above; source rectangles this far outside
    // their bitmap must be refused.
    EXPECT_FALSE(BitBlt(c.dc(), 0, 0, INT32_MAX, INT32_MAX, c.dc(), INT32_MIN, 0, SRCCOPY));
    // INT32_MIN has no positive counterpart in 32 bits, so a mirrored width cannot simply be
    // negated.
    EXPECT_FALSE(StretchBlt(c.dc(), 0, 0, 8, 8, c.dc(), 0, 0, INT32_MIN, 8, SRCCOPY));
    BLENDFUNCTION bf{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    EXPECT_FALSE(AlphaBlend(c.dc(), 0, 0, 8, 8, c.dc(), 4, 4, INT32_MAX, INT32_MAX, bf));
    EXPECT_FALSE(SetViewportOrgEx(c.dc(), INT32_MAX, 0, nullptr));
    // Ten billion pixels overflow a 32-bit count. The next size would need 2^30 bytes and is
    // refused by a limit.
    EXPECT_EQ(CreateCompatibleBitmap(c.dc(), 100000, 100000), nullptr);
    EXPECT_EQ(CreateBitmap(16384, 16384, 1, 32, nullptr), nullptr) << "above the size a bitmap may take";
    SelectObject(c.dc(), old);
    DeleteObject(white);
}

TEST(GdiBlit, RegionsColourKeysSavedLevelsAndSectionInfo)
{
    // CombineRgn writes into an existing region, so r has to be created first, even if empty.
    HRGN a = CreateRectRgn(0, 0, 10, 10), b = CreateRectRgn(5, 5, 15, 15), r = CreateRectRgn(0, 0, 0, 0);
    struct
    {
        int mode, complexity;
        // One point that must lie in the result and one that must not. For RGN_XOR, 2,2 is only in
        // a, while 7,7 is in both and drops out.
        POINT in, out;
    } cases[] = {{RGN_AND, SIMPLEREGION, {7, 7}, {2, 2}},
                 {RGN_OR, COMPLEXREGION, {12, 12}, {12, 2}},
                 {RGN_XOR, COMPLEXREGION, {2, 2}, {7, 7}},
                 {RGN_DIFF, COMPLEXREGION, {2, 7}, {7, 7}},
                 {RGN_COPY, SIMPLEREGION, {2, 2}, {12, 12}}};
    for (const auto& c : cases) {
        EXPECT_EQ(CombineRgn(r, a, b, c.mode), c.complexity) << c.mode;
        EXPECT_TRUE(PtInRegion(r, c.in.x, c.in.y)) << c.mode;
        EXPECT_FALSE(PtInRegion(r, c.out.x, c.out.y)) << c.mode;
    }
    RECT box;
    CombineRgn(r, a, b, RGN_OR);
    EXPECT_EQ(GetRgnBox(r, &box), COMPLEXREGION);
    // The box of the union reaches 15 on both axes although 12,2 lies in neither square.
    EXPECT_EQ(box.right, 15);
    for (HRGN h : {a, b, r})
        DeleteObject(h);

    CTestCanvas src(4, 1), dst(4, 1);
    src.at(0, 0) = 0xFF00FF;
    src.at(1, 0) = 0x123456;
    src.at(2, 0) = 0xFF00FF;
    src.at(3, 0) = 0x654321;
    dst.fill(0);
    ASSERT_TRUE(TransparentBlt(dst.dc(), 0, 0, 4, 1, src.dc(), 0, 0, 4, 1, RGB(255, 0, 255)));
    // Source pixels 0 and 2 have the key colour, so the black destination shows through there.
    EXPECT_EQ(dst.at(0, 0), 0u);
    EXPECT_EQ(dst.at(1, 0), 0x123456u);
    EXPECT_EQ(dst.at(3, 0), 0x654321u);

    // Level one keeps the default black text colour and level two keeps 1,1,1. Restoring -1 undoes
    // the latest save only, while restoring by number goes back to that level and discards it.
    int first = SaveDC(dst.dc());
    SetTextColor(dst.dc(), RGB(1, 1, 1));
    SaveDC(dst.dc());
    SetTextColor(dst.dc(), RGB(2, 2, 2));
    EXPECT_TRUE(RestoreDC(dst.dc(), -1));
    EXPECT_EQ(GetTextColor(dst.dc()), RGB(1, 1, 1));
    EXPECT_TRUE(RestoreDC(dst.dc(), first));
    EXPECT_EQ(GetTextColor(dst.dc()), RGB(0, 0, 0));
    EXPECT_FALSE(RestoreDC(dst.dc(), first)) << "that level is gone";

    // Asking with the size of a DIBSECTION, not a BITMAP, also returns the header, where a
    // negative height means the top row comes first.
    DIBSECTION ds{};
    ASSERT_EQ(GetObject(dst.bitmap(), sizeof(ds), &ds), int(sizeof(ds)));
    EXPECT_EQ(ds.dsBm.bmWidth, 4);
    EXPECT_EQ(ds.dsBmih.biHeight, -1) << "top-down";
    EXPECT_NE(ds.dsBm.bmBits, nullptr);
    CTestCanvas pal(2, 1, 8, {0x000000, 0xFFFFFF});
    // The third byte is red. Changing entry 1 alters what GetPixel reports for index 1 although
    // the entry was white when the canvas was made.
    RGBQUAD red{0, 0, 255, 0};
    EXPECT_EQ(SetDIBColorTable(pal.dc(), 1, 1, &red), 1u);
    pal.index(0, 0) = 1;
    EXPECT_EQ(GetPixel(pal.dc(), 0, 0), RGB(255, 0, 0));
}

TEST(GdiShapes, RectanglesLinesAndRoundedCornersStayInsideTheirBox)
{
    CTestCanvas c(20, 20);
    c.fill(0);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    HBRUSH brush = CreateSolidBrush(RGB(0, 0, 255));
    HGDIOBJ oldPen = SelectObject(c.dc(), pen), oldBrush = SelectObject(c.dc(), brush);
    // Right and bottom are exclusive, so the red outline runs along pixels 2 and 7 and the blue
    // fill lies between.
    ASSERT_TRUE(Rectangle(c.dc(), 2, 2, 8, 8));
    EXPECT_EQ(c.at(2, 2), 0xFF0000u);
    EXPECT_EQ(c.at(7, 7), 0xFF0000u);
    EXPECT_EQ(c.at(4, 4), 0x0000FFu);
    EXPECT_EQ(c.at(8, 8), 0u) << "right and bottom edges are outside";
    c.fill(0);
    ASSERT_TRUE(RoundRect(c.dc(), 0, 0, 20, 20, 10, 10));
    EXPECT_EQ(c.at(0, 0), 0u) << "corner outside the rounding";
    EXPECT_EQ(c.at(10, 0), 0xFF0000u);
    EXPECT_EQ(c.at(10, 10), 0x0000FFu);
    c.fill(0);
    MoveToEx(c.dc(), 0, 5, nullptr);
    ASSERT_TRUE(LineTo(c.dc(), 10, 5));
    EXPECT_EQ(c.at(0, 5), 0xFF0000u);
    EXPECT_EQ(c.at(9, 5), 0xFF0000u);
    EXPECT_EQ(c.at(10, 5), 0u) << "the end point is not drawn";
    // The first SelectObject already saved the original pen in oldPen, so the pen replaced here
    // need not be remembered again.
    HPEN dash = CreatePen(PS_DASH, 1, RGB(0, 255, 0));
    SelectObject(c.dc(), dash);
    MoveToEx(c.dc(), 0, 9, nullptr);
    LineTo(c.dc(), 20, 9);
    int on = 0;
    for (int x = 0; x < 20; ++x)
        on += c.at(x, 9) == 0x00FF00u;
    // Only the share of green is checked: 6 to 14 of 20 pixels rules out a solid or an empty line
    // without fixing the dash lengths.
    EXPECT_GT(on, 5);
    EXPECT_LT(on, 15);
    // With the original pen and brush back in the DC, none of the three objects is in use when it
    // is deleted.
    SelectObject(c.dc(), oldPen);
    SelectObject(c.dc(), oldBrush);
    DeleteObject(pen);
    DeleteObject(dash);
    DeleteObject(brush);
}

} // namespace
