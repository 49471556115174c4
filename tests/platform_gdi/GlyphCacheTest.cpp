// The shared glyph cache (bounded, least recently used first out, faces dropped whole, threads racing
// on one key), glyph coverage blending, and text drawn while another thread measures through a cache
// that keeps evicting.
#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <string>
#include <thread>

#include <windows.h>

#include "BlitEngine.h"
#include "GdiTestUtil.h"
#include "GlyphCache.h"

namespace {

using jxgdi::CGlyph;
using jxgdi::CGlyphCache;

// Checks the glyph cache first on its own, with made-up glyphs in caches of chosen size, and then
// through GDI text calls that go through the shared one. The cache tests compare shared pointers,
// so they tell the very same glyph from an equal copy. The thread tests take a result on one
// thread and demand the same result under contention. This helper fills every coverage byte with
// the low byte of the advance, which lets a test recognise a glyph by its contents.
std::shared_ptr<const CGlyph> MakeGlyph(int w, int h, int advance)
{
    auto g = std::make_shared<CGlyph>();
    g->m_nWidth = w;
    g->m_nHeight = h;
    g->m_nAdvance = advance;
    g->m_cov.assign(size_t(w) * size_t(h), uint8_t(advance));
    return g;
}

TEST(GlyphCache, StaysWithinItsBytesAndKeepsWhatIsUsed)
{
    // The limit is built from the real cost of one glyph, so the test holds whatever the cache
    // counts beyond the coverage bytes.
    const size_t cbGlyph = CGlyphCache::CostOf(*MakeGlyph(24, 24, 1));
    const size_t cbLimit = 16 * 8 * cbGlyph; // eight glyphs a shard
    CGlyphCache cache(cbLimit);
    auto kept = cache.Insert(1, U'字', MakeGlyph(24, 24, 7));
    for (char32_t cp = 0x4E00; cp < 0x4E00 + 2000; ++cp) {
        cache.Insert(2, cp, MakeGlyph(24, 24, 1));
        // This lookup is also the use that keeps the glyph recent. Without it, the glyph would age
        // like the 2000 others and be evicted.
        ASSERT_EQ(cache.Find(1, U'字'), kept) << "the glyph used all along was evicted";
        ASSERT_LE(cache.Bytes(), cbLimit);
    }
    // At most 16 * 8 = 128 glyphs of this cost fit the limit.
    EXPECT_LT(cache.Count(), 16u * 8u + 1u);
    EXPECT_EQ(cache.Find(2, 0x4E00), nullptr) << "the oldest glyph unused since stayed";
    EXPECT_NE(cache.Find(2, 0x4E00 + 1999), nullptr) << "the newest glyph is gone";
}

TEST(GlyphCache, DroppedFaceTakesOnlyItsGlyphsAndHeldOnesStayValid)
{
    CGlyphCache cache(size_t(1) << 20);
    for (char32_t cp = U'a'; cp <= U'z'; ++cp) {
        cache.Insert(5, cp, MakeGlyph(8, 12, 3));
        cache.Insert(6, cp, MakeGlyph(8, 12, 4));
    }
    // Holding a reference across DropFace shows that dropping only takes the cache's own reference
    // away.
    std::shared_ptr<const CGlyph> held = cache.Find(5, U'q');
    cache.DropFace(5);
    EXPECT_EQ(cache.Count(), 26u);
    EXPECT_EQ(cache.Find(5, U'q'), nullptr);
    ASSERT_NE(cache.Find(6, U'q'), nullptr);
    EXPECT_EQ(cache.Find(6, U'q')->m_nAdvance, 4);
    // 8 * 12 = 96 coverage bytes, each still 3 as MakeGlyph wrote them, so the last one is at 95.
    EXPECT_EQ(held->m_cov.size(), 96u);
    EXPECT_EQ(held->m_cov[95], 3);
}

TEST(GlyphCache, FirstInsertWinsAndATooLargeGlyphIsDrawnButNotKept)
{
    // This leaves 4096 bytes for each of 16 shards: a 10 by 10 glyph with its 100 coverage bytes
    // fits, while 200 by 200 needs 40000 and can't.
    CGlyphCache cache(16 * 4096);
    auto first = cache.Insert(1, U'x', MakeGlyph(10, 10, 1));
    EXPECT_EQ(cache.Insert(1, U'x', MakeGlyph(10, 10, 2)), first);
    auto huge = MakeGlyph(200, 200, 9);
    // The caller gets its own glyph back and can draw it, though the lookup below finds nothing.
    EXPECT_EQ(cache.Insert(1, U'W', huge), huge);
    EXPECT_EQ(cache.Find(1, U'W'), nullptr);
    EXPECT_EQ(cache.Find(1, U'x'), first) << "a glyph too large to keep emptied the shard";
}

TEST(GlyphCache, ThreadsRacingOnOneKeyAllGetTheOneCached)
{
    CGlyphCache cache(size_t(1) << 20);
    // A starting gate: the threads spin until all four have arrived, so that their inserts overlap
    // as closely as possible.
    std::atomic<int> ready{0};
    std::shared_ptr<const CGlyph> got[4];
    std::vector<std::thread> threads;
    for (int k = 0; k < 4; ++k)
        threads.emplace_back([&, k] {
            ++ready;
            while (ready.load() < 4) {
            }
            // Each thread offers a different glyph, so equal pointers afterwards can only mean
            // that the losers were handed the winner's.
            got[k] = cache.Insert(3, U'龙', MakeGlyph(16, 16, k));
        });
    for (auto& t : threads)
        t.join();
    for (int k = 1; k < 4; ++k)
        EXPECT_EQ(got[k], got[0]);
    EXPECT_EQ(cache.Find(3, U'龙'), got[0]);
}

// Fonts come and go (a few hundred sizes, each drawn once and deleted): the glyphs of the faces no font
// renders any more leave the shared cache with them instead of waiting to be evicted.
TEST(GlyphCache, GlyphsLeaveWithTheLastFontOfTheirFace)
{
    CTestCanvas canvas(64, 64);
    // The shared cache may already hold glyphs from earlier drawing, so only growth from this
    // point counts.
    const size_t before = jxgdi::SharedGlyphCache().Count();
    for (int size = 8; size < 308; ++size) {
        LOGFONTW lf{};
        lf.lfHeight = -size;
        lf.lfQuality = ANTIALIASED_QUALITY;
        HFONT font = CreateFontIndirectW(&lf);
        HGDIOBJ old = SelectObject(canvas.dc(), font);
        ExtTextOutW(canvas.dc(), 0, 0, 0, nullptr, u"i", 1, nullptr);
        // The font must leave the DC before it is deleted, or the DC would still be using it.
        SelectObject(canvas.dc(), old);
        DeleteObject(font);
    }
    // 300 sizes are drawn, so if every face left its glyph behind the count would grow by about
    // 300; fewer than 150 are tolerated.
    EXPECT_LT(jxgdi::SharedGlyphCache().Count(), before + 300 / 2);
}

// The vectorised blend must give what one pixel at a time gives, at every length and alignment.
TEST(GlyphBlend, CoverageSpanMatchesThePixelFormula)
{
    // The fixed seed gives the same pixels and coverage on each run, so a failure can be repeated.
    std::mt19937 rng(7);
    const uint32_t fg = 0x00336699;
    // The lengths sit on and beside multiples of 8 and 16, where a vector loop hands over to its
    // tail, and include the empty span.
    for (int n : {0, 1, 7, 8, 9, 15, 16, 17, 31, 33, 64, 100}) {
        for (int pattern = 0; pattern < 5; ++pattern) {
            std::vector<uint8_t> cov(size_t(n) + 1);
            for (int i = 0; i <= n; ++i) {
                switch (pattern) {
                case 0:
                    cov[i] = 0;
                    break;
                case 1:
                    cov[i] = 255;
                    break;
                case 2:
                    cov[i] = uint8_t(i * 37);
                    break;
                case 3:
                    cov[i] = uint8_t(rng());
                    break;
                default:
                    // Runs of eight: 0 to 7 are clear, 8 to 15 solid, 16 to 23 random, then clear
                    // again. One span thus mixes blocks that are uniform with blocks that are not.
                    cov[i] = (i / 8) % 3 == 0 ? 0 : (i / 8) % 3 == 1 ? 255 : uint8_t(rng());
                    break;
                }
            }
            std::vector<uint32_t> dest(size_t(n) + 1);
            for (uint32_t& px : dest)
                px = rng();
            // Offset 1 starts the span one element later in both arrays, which changes their
            // alignment; the empty span has no room for it.
            for (int offset : {0, 1}) {
                if (n - offset < 0)
                    continue;
                // Whole vectors are compared, so the pixel past the end, and the one before offset
                // 1, also show that nothing outside the span was written.
                std::vector<uint32_t> expected = dest, actual = dest;
                // Zero coverage must leave the destination untouched, top byte included, so the
                // formula is skipped there.
                for (int i = offset; i < n; ++i)
                    if (cov[i])
                        expected[i] = jxgdi::BlendPixel(fg, expected[i], cov[i]);
                jxgdi::CoverageSpan(fg, cov.data() + offset, actual.data() + offset, n - offset);
                ASSERT_EQ(actual, expected)
                    << "length " << n << " pattern " << pattern << " offset " << offset;
            }
        }
    }
}

HFONT MakeFont(int size)
{
    LOGFONTW lf{};
    // A negative height asks for the character height rather than the cell height. The caller
    // deletes the font.
    lf.lfHeight = -size;
    lf.lfQuality = ANTIALIASED_QUALITY;
    return CreateFontIndirectW(&lf);
}

std::vector<uint32_t> DrawLine(HFONT font, const char16_t* text)
{
    // A new canvas for each call keeps the pixels private to the calling thread; what concurrent
    // calls share is the font and whatever lies behind it.
    CTestCanvas c(300, 40);
    c.fill(0xFFFFFF);
    SelectObject(c.dc(), font);
    SetBkMode(c.dc(), TRANSPARENT);
    RECT rc{0, 0, 300, 40};
    DrawTextW(c.dc(), text, -1, &rc, DT_SINGLELINE | DT_VCENTER);
    std::vector<uint32_t> px;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 300; ++x)
            px.push_back(c.at(x, y));
    return px;
}

// Returns running totals: entry i is the width of the text from its start through character i.
std::vector<int> Positions(HDC hdc, const std::u16string& text)
{
    std::vector<int> dx(text.size());
    SIZE size{};
    int nFit = 0;
    GetTextExtentExPointW(hdc, text.data(), int(text.size()), 0, &nFit, dx.data(), &size);
    return dx;
}

// A layout thread measures large text that keeps the shared cache evicting while the window thread
// draws a line: both see exactly what they saw alone.
TEST(GlyphCacheThreads, WindowThreadDrawsWhileLayoutThreadMeasuresThroughEvictions)
{
    HFONT small = MakeFont(22), large = MakeFont(170);
    const char16_t* line = u"联系人的昵称 Nickname";
    const std::vector<uint32_t> drawn = DrawLine(small, line);
    std::u16string text;
    for (char16_t c = 0x4E00; c < 0x4E00 + 700; ++c)
        text += c; // some 700 glyphs of 170 pixels: several times what the cache keeps
    HDC hdcMeasure = CreateCompatibleDC(nullptr);
    SelectObject(hdcMeasure, large);
    // Measured before the layout thread exists, as drawn was, so both references are free of any
    // race. From here until the join only that thread uses hdcMeasure.
    const std::vector<int> measured = Positions(hdcMeasure, text);

    std::atomic<bool> done{false};
    std::atomic<int> wrongPositions{0};
    std::thread layout([&] {
        for (int round = 0; round < 3; ++round)
            if (Positions(hdcMeasure, text) != measured)
                ++wrongPositions;
        done = true;
    });
    int wrongLines = 0, lines = 0;
    // Draws for as long as the measuring lasts, and at least five lines even if it finishes early.
    while (!done.load() || lines < 5) {
        if (DrawLine(small, line) != drawn)
            ++wrongLines;
        ++lines;
    }
    // The thread uses the DC and the large font, so it must have ended before they are deleted.
    layout.join();
    EXPECT_EQ(wrongPositions.load(), 0);
    EXPECT_EQ(wrongLines, 0);
    DeleteDC(hdcMeasure);
    DeleteObject(small);
    DeleteObject(large);
}

// Threads measuring a font no one measured before race to note its advances: each sees the advances
// the glyphs themselves carry.
TEST(GlyphCacheThreads, ThreadsMeasuringAFreshFontAgreeWithItsGlyphs)
{
    HFONT font = MakeFont(31);
    std::u16string text;
    for (char16_t c = 0x20; c < 0x7F; ++c)
        text += c;
    for (char16_t c = 0x5000; c < 0x5000 + 600; ++c)
        text += c;
    std::vector<int> positions[4];
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int k = 0; k < 4; ++k)
        threads.emplace_back([&, k] {
            // Each thread has its own DC, and only the font is shared between them.
            HDC hdc = CreateCompatibleDC(nullptr);
            SelectObject(hdc, font);
            ++ready;
            while (ready.load() < 4) {
            }
            positions[k] = Positions(hdc, text);
            DeleteDC(hdc);
        });
    for (auto& t : threads)
        t.join();
    // The glyph widths are asked for only after the threads have finished; asking earlier could
    // fill in the advances they are meant to race for.
    HDC hdc = CreateCompatibleDC(nullptr);
    SelectObject(hdc, font);
    std::vector<int> fromGlyphs;
    int pen = 0;
    for (char16_t c : text) {
        ABC abc{};
        ASSERT_TRUE(GetCharABCWidthsW(hdc, c, c, &abc));
        // A, B and C add up to the advance, so pen grows as Positions does: advances of 5 and 7
        // give 5 and 12.
        pen += abc.abcA + int(abc.abcB) + abc.abcC;
        fromGlyphs.push_back(pen);
    }
    DeleteDC(hdc);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(positions[k], fromGlyphs) << "thread " << k;
    DeleteObject(font);
}

} // namespace
