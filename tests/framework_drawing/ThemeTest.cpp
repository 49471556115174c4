// Theme colours from the registry, the font cache and the drawing helpers' refusals.
#include <gtest/gtest.h>

#include "DrawingTestUtil.h"
#include "draw/Theme.h"

namespace {

// Checks theme colours against the registry, then the font and mask caches, rectangle centring and
// the sliced drawing helpers. The colour table is filled once from this key and kept, so a stored
// value must be in place before the first colour is asked for. The cache tests compare handles to
// show that equal arguments share one object, which the cache and not the caller releases. The
// slicing tests draw from a coloured strip onto a white canvas, where any stray pixel shows.
const WCHAR kColorsKey[] = u"SOFTWARE\\Corvane\\Theme\\Colors";

TEST(ThemeColors, EmptyRegistryGetsEveryDefaultWrittenBackAndAStoredValueIsRead)
{
    // Only this test touches the colours, so the table is read here for the first time.
    ASSERT_TRUE(RegWriteDword(HKEY_LOCAL_MACHINE, kColorsKey, u"SYSCLR_LIST_TEXT2", 0x123456));
    // One past the last index and the bit pattern of -1 both give the fixed fallback value instead
    // of reading outside the table.
    EXPECT_EQ(0xFF0000u, GetThemeColor(SYSCLR_COUNT));
    EXPECT_EQ(0xFF0000u, GetThemeColor(0xFFFFFFFF));
    // The stored value wins over the default, and the check of the registry below shows that
    // writing the defaults back did not replace it.
    EXPECT_EQ(0x123456u, GetThemeColor(SYSCLR_LIST_TEXT2));
    EXPECT_EQ(0xECECECu, GetThemeColor(SYSCLR_WINDOW_BG));
    EXPECT_EQ(0xBDECF6u, GetThemeColor(SYSCLR_LIST_ITEMBG_YELLOW_DARK));

    const struct
    {
        const WCHAR* pszName;
        DWORD dwExpected;
    } kWritten[] = {
        {u"SYSCLR_WINDOW_BG", 0xECECEC},
        {u"SYSCLR_LIST_TEXT2", 0x123456},
        {u"SYSCLR_CAPTION_BG1", 0xB4A8A2},
        {u"SYSCLR_LIST_SELECTED_BG_GRADIENT3", 0xFDFF6B},
        {u"SYSCLR_LIST_GRIDLINE_DARK_PRESSED", 0xAD8200},
        {u"SYSCLR_LIST_ITEMBG_YELLOW_DARK", 0xBDECF6},
    };
    for (const auto& entry : kWritten) {
        // Cleared for each entry, so a failed read cannot pass on the previous entry's value.
        DWORD dw = 0;
        EXPECT_TRUE(RegReadDword(HKEY_LOCAL_MACHINE, kColorsKey, entry.pszName, &dw));
        EXPECT_EQ(entry.dwExpected, dw);
    }
    // Every one of the 40 values is in the registry after the first run.
    HKEY hKey = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_LOCAL_MACHINE, kColorsKey, 0, KEY_QUERY_VALUE, &hKey));
    DWORD dwValues = 0;
    EXPECT_EQ(ERROR_SUCCESS, RegQueryInfoKeyW(hKey, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                              &dwValues, nullptr, nullptr, nullptr, nullptr));
    // An exact count also catches a default written under a wrong or additional name: the value
    // stored by this test plus 39 defaults make 40.
    EXPECT_EQ(static_cast<DWORD>(SYSCLR_COUNT), dwValues);
    RegCloseKey(hKey);
}

TEST(ThemeColors, ValueOfTheWrongSizeKeepsTheDefault)
{
    HKEY hKey = nullptr;
    DWORD dwDisposition = 0;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Test", 0, nullptr, 0,
                                             KEY_ALL_ACCESS, nullptr, &hKey, &dwDisposition));
    // A DWORD takes four bytes; this value has two, so the read at the end must fail although the
    // name exists.
    const BYTE kTwo[2] = {1, 2};
    RegSetValueExW(hKey, u"Short", 0, REG_BINARY, kTwo, sizeof(kTwo));
    RegCloseKey(hKey);
    DWORD dw = 0;
    // FALSE reports that nothing was found, yet the output still receives the default, so a caller
    // can use the colour without testing the result.
    EXPECT_FALSE(ReadThemeColor(&dw, u"NoSuchColour", 0x00ABCDEF));
    EXPECT_EQ(0x00ABCDEFu, dw);
    EXPECT_FALSE(RegReadDword(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Test", u"Short", &dw));
}

// Asks the font object itself for its properties, so the tests see what was really created and not
// what was requested. The structure starts zeroed, and a failed query would not match the
// qualities expected below.
LOGFONTW FontOf(HFONT h)
{
    LOGFONTW lf = {};
    GetObjectW(h, sizeof(lf), &lf);
    return lf;
}

TEST(FontCache, SameArgumentsGiveOneHandleAndQualityFollowsTheSize)
{
    HFONT hSmall = GetFont(16, FW_NORMAL, FALSE, FALSE, 0, 0);
    ASSERT_NE(nullptr, hSmall);
    EXPECT_EQ(hSmall, GetFont(16, FW_NORMAL, FALSE, FALSE, 0, 0));
    EXPECT_EQ(hSmall, GetFont(16, FW_NORMAL, FALSE, FALSE, 0, 4)); // automatic is ClearType below 18
    EXPECT_EQ(CLEARTYPE_QUALITY, FontOf(hSmall).lfQuality);
    // A negative height asks for 16 pixels of character height; a positive one would mean the cell
    // height, including internal leading.
    EXPECT_EQ(-16, FontOf(hSmall).lfHeight);

    // 18 is the first size at which the automatic quality changes to plain antialiasing.
    HFONT hLarge = GetFont(18, FW_NORMAL, FALSE, FALSE, 0, 0);
    EXPECT_EQ(ANTIALIASED_QUALITY, FontOf(hLarge).lfQuality);
    EXPECT_NE(hSmall, hLarge);

    // Each argument differs from the small font's. The 1 in fifth place becomes an escapement of
    // 900, which is 90 degrees in tenths of a degree, and the 3 in last place selects no
    // antialiasing.
    HFONT hBold = GetFont(16, FW_BOLD, TRUE, TRUE, 1, 3);
    EXPECT_NE(hSmall, hBold);
    LOGFONTW lf = FontOf(hBold);
    EXPECT_EQ(FW_BOLD, lf.lfWeight);
    EXPECT_EQ(1, lf.lfUnderline);
    EXPECT_EQ(1, lf.lfItalic);
    EXPECT_EQ(900, lf.lfEscapement);
    EXPECT_EQ(NONANTIALIASED_QUALITY, lf.lfQuality);
    EXPECT_EQ(hBold, GetFont(16, FW_BOLD, TRUE, TRUE, 1, 3));

    // Handles obtained earlier are dead from here on. The new one is not compared with the old,
    // since the system may reuse a handle's value.
    DeleteAllFonts();
    HFONT hAgain = GetFont(16, FW_NORMAL, FALSE, FALSE, 0, 0);
    EXPECT_NE(nullptr, hAgain);
    EXPECT_EQ(hAgain, GetFont(16, FW_NORMAL, FALSE, FALSE, 0, 0));
}

TEST(CircleMask, NoMaskBelowOneAndOneMaskPerRadius)
{
    EXPECT_EQ(nullptr, GetCircleMask(0));
    EXPECT_EQ(nullptr, GetCircleMask(-3));
    EXPECT_EQ(nullptr, CreateCircleMask(0));
    // A radius of 8 gives a square of 2 * 8 = 16 pixels a side at one bit per pixel.
    HBITMAP h = GetCircleMask(8);
    ASSERT_NE(nullptr, h);
    EXPECT_EQ(h, GetCircleMask(8));
    BITMAP bm = {};
    GetObjectW(h, sizeof(bm), &bm);
    EXPECT_EQ(16, bm.bmWidth);
    EXPECT_EQ(16, bm.bmHeight);
    EXPECT_EQ(1, bm.bmBitsPixel);
    // This releases the cached mask, so the handle must not be used afterwards.
    ClearCircleMaskCache();
}

TEST(CenterRect, KeepsTheSizeAndCentresWithIntegerDivision)
{
    // The outer rectangle is 101 x 50 and the inner 30 x 11. The spare 71 and 39 halve to 35 and
    // 19, giving left 10 + 35 = 45 and top 20 + 19 = 39. Halving position and size separately
    // would give 45 - 5 = 40 for the top, so the order of the divisions matters.
    RECT outer = {10, 20, 111, 70};
    RECT inner = {0, 0, 30, 11};
    CenterRect(&outer, &inner);
    EXPECT_EQ(45, inner.left);
    EXPECT_EQ(39, inner.top);
    EXPECT_EQ(75, inner.right);
    EXPECT_EQ(50, inner.bottom);
}

// A source strip of 30 x 10: red caps of 5, a green middle.
class SliceSource : public CCanvas
{
public:
    // The base fills the whole strip green before the caps are painted over it, leaving columns 5
    // to 24 green. Nothing in it is white, so a copied pixel stands out on a white target.
    SliceSource() : CCanvas(30, 10, RGB(0, 255, 0))
    {
        FillRectColour({0, 0, 5, 10}, RGB(255, 0, 0));
        FillRectColour({25, 0, 30, 10}, RGB(255, 0, 0));
    }
};

TEST(ThreeSlice, DrawsNothingWhereTheCapsDoNotFitOrLeaveNoMiddle)
{
    SliceSource src;
    CCanvas dest(100, 20);
    RECT rcSrc = {0, 0, 30, 10};
    const RECT kAll = {0, 0, 100, 20};
    const struct
    {
        RECT rcDest;
        RECT rcSrc;
        int nCapLeft;
        int nCapRight;
    } kCases[] = {
        {{0, 0, 9, 9}, rcSrc, 5, 5},           // destination shorter than its caps
        {{0, 0, 90, 10}, rcSrc, 20, 20},       // caps larger than the source
        {{0, 0, 90, 10}, rcSrc, 15, 15},       // a source middle of 0 to repeat
        {{0, 0, 90, 10}, {0, 0, 0, 10}, 0, 0}, // an empty source
    };
    // The same cases serve both directions: the vertical helper applies the caps to the heights,
    // and the nine-grid helper applies them to both axes. The result is 1 even when nothing is
    // drawn, so it cannot reveal a refusal.
    for (const auto& c : kCases) {
        for (int nMode : {SLICE_MODE_TILE, SLICE_MODE_STRETCH}) {
            EXPECT_EQ(1, DrawImage3SliceH(dest.Dc(), &c.rcDest, src.Dc(), &c.rcSrc, nMode, c.nCapLeft,
                                          c.nCapRight, FALSE));
            EXPECT_EQ(1, DrawImage3SliceV(dest.Dc(), &c.rcDest, src.Dc(), &c.rcSrc, nMode, c.nCapLeft,
                                          c.nCapRight, FALSE));
            EXPECT_EQ(1, DrawImageNineGrid(dest.Dc(), &c.rcDest, src.Dc(), &c.rcSrc, nMode, c.nCapLeft,
                                           c.nCapRight, c.nCapLeft, c.nCapRight, FALSE));
        }
    }
    // All 24 calls share this canvas, so one check at the end covers every case, mode and helper.
    EXPECT_TRUE(dest.AllOf(kAll, 0xFFFFFF));
}

TEST(ThreeSlice, TilesTheMiddleWholeThenPartlyAndKeepsTheCapsAtTheEnds)
{
    CCanvas src(30, 10, RGB(255, 0, 0));
    // Middle of 20: a blue first half and a green second half, so tiling is visible.
    src.FillRectColour({5, 0, 15, 10}, RGB(0, 0, 255));
    src.FillRectColour({15, 0, 25, 10}, RGB(0, 255, 0));
    CCanvas dest(60, 20);
    RECT rcDest = {0, 0, 60, 20};
    RECT rcSrc = {0, 0, 30, 10};
    // The caps leave 60 - 5 - 5 = 50 to fill from a source middle of 20. Tiles start at x = 5, 25
    // and 45, and the third is cut to its first 10 columns where the right cap begins at 55.
    // Stretching would show only one change from blue to green.
    DrawImage3SliceH(dest.Dc(), &rcDest, src.Dc(), &rcSrc, SLICE_MODE_TILE, 5, 5, FALSE);
    // Middle 50 = 20 + 20 + 10: blue, green, blue, green, blue.
    EXPECT_TRUE(dest.AllOf({0, 0, 5, 10}, 0xFF0000));
    EXPECT_TRUE(dest.AllOf({5, 0, 15, 10}, 0x0000FF));
    EXPECT_TRUE(dest.AllOf({15, 0, 25, 10}, 0x00FF00));
    EXPECT_TRUE(dest.AllOf({25, 0, 35, 10}, 0x0000FF));
    EXPECT_TRUE(dest.AllOf({35, 0, 45, 10}, 0x00FF00));
    EXPECT_TRUE(dest.AllOf({45, 0, 55, 10}, 0x0000FF));
    EXPECT_TRUE(dest.AllOf({55, 0, 60, 10}, 0xFF0000));
    // Only the source's height is drawn.
    EXPECT_TRUE(dest.AllOf({0, 10, 60, 20}, 0xFFFFFF));
}

} // namespace
