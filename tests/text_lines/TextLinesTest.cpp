// Display text: measuring, wrapping into rows, smiley pictures and link drawing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../framework_drawing/DrawingTestUtil.h"
#include "draw/FontCache.h"
#include "draw/Image.h"
#include "draw/ImageCache.h"
#include "draw/Skin.h"
#include "jxplat/device.h"
#include "jxplat/devicetemplate.h"
#include "lines/Smileys.h"
#include "lines/TextChars.h"
#include "lines/TextLines.h"

namespace {

// The measuring DC and the layouts must share this size, because expected row widths are computed
// from glyphs measured in one and compared with rows built by the other.
const int FONT_SIZE = 23;

// A memory DC with the message list's font selected.
class CMeasureDC
{
public:
    CMeasureDC() : m_hdc(CreateCompatibleDC(nullptr))
    {
        // The font replaced here is kept so the destructor can select it back before the DC is
        // deleted.
        m_hOld = SelectObject(m_hdc, GetFont(FONT_SIZE, FW_NORMAL, FALSE, FALSE, 0, 0));
    }
    ~CMeasureDC()
    {
        SelectObject(m_hdc, m_hOld);
        DeleteDC(m_hdc);
    }
    HDC Dc() const { return m_hdc; }
    // The advance of one character, the sum of its A, B and C widths. A and C can be negative
    // where a glyph overhangs its cell, and abcB is unsigned, so the cast keeps the sum signed.
    int Width(WCHAR ch) const
    {
        ABC abc = {};
        GetCharABCWidthsW(m_hdc, ch, ch, &abc);
        return abc.abcA + static_cast<int>(abc.abcB) + abc.abcC;
    }

private:
    HDC m_hdc;
    HGDIOBJ m_hOld;
};

// Rows as text: '|' between rows, a picture as [code].
std::u16string Describe(CPtrArray* pRows)
{
    // Markers and the closing '\r' of a row are written out like other characters, so an expected
    // string has to contain them too.
    std::u16string out;
    for (UINT r = 0; r < pRows->GetCount(); ++r) {
        auto* pRow = static_cast<CTextLine*>(pRows->GetAt(r));
        if (r > 0)
            out += u'|';
        for (int i = 0; i < pRow->GetItemCount(); ++i) {
            CTextLineItem* pItem = pRow->GetItem(i);
            if (pItem->m_nKind == TEXT_ITEM_CHAR) {
                out += static_cast<CTextLineChar*>(pItem)->GetValue();
            } else {
                out += u'[';
                // A picture gives back the code it was made from, so ":-)" comes out as "[:-)]"
                // when replaced and as ":-)" when left as text.
                out += static_cast<CTextLineImage*>(pItem)->GetValue()->GetBuffer();
                out += u']';
            }
        }
    }
    return out;
}

// A 12 x 12 picture file for smileys registered from a file.
std::u16string WriteSmileyPicture()
{
    std::filesystem::create_directories(jxplat::DeviceRoot() + "/Temp");
    jxtest::ScreenImage image;
    image.nWidth = image.nHeight = 12;
    // The pixel count must be width times height: 12 * 12 = 144.
    image.pixels.assign(144, 0x00FF8800);
    EXPECT_TRUE(jxtest::SavePng(image, jxplat::DeviceRoot() + "/Temp/smile.png"));
    // The same file as saved above, but named as a device path: backslashes, and without the
    // DeviceRoot() prefix.
    return u"\\Temp\\smile.png";
}

// The table holds a raw pointer to the new entry, so each call needs an EraseSmiley with the same
// code, or the code stays active for later tests in the process.
void RegisterFileSmiley(const std::u16string& code, const std::u16string& path)
{
    InitSmileyTable();
    auto* pEntry = new SmileyEntry;
    pEntry->m_nSource = SMILEY_SOURCE_FILE;
    pEntry->m_strPath = path.c_str();
    GetSmileyTable()[code] = pEntry;
}

// Table entries are never freed by the system; a test that adds one takes it out again.
void EraseSmiley(const std::u16string& code)
{
    auto it = GetSmileyTable().find(code);
    ASSERT_NE(GetSmileyTable().end(), it);
    // The entry is deleted through the iterator, so this has to come before the erase that
    // invalidates it.
    delete it->second;
    GetSmileyTable().erase(it);
}

class TextLinesTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(jxplat::InstallDeviceTemplate()); }

    // Lays text out in a rectangle whose left and top are not zero, so a width taken from the
    // right edge alone, or a height not added to the top, would show. The caller owns the rows and
    // frees them with DeleteTextLines.
    CPtrArray* Build(const std::u16string& text, int nWidth, BOOL bSmileys, RECT* prcOut = nullptr)
    {
        RECT rc = {10, 20, 10 + nWidth, 20};
        CPtrArray* pRows = BuildTextLines(m_dc.Dc(), FONT_SIZE, CWideString(text.c_str()), &rc, bSmileys);
        // Copied after the layout, which moves the bottom edge down by the height of the rows.
        if (prcOut)
            *prcOut = rc;
        return pRows;
    }

    CMeasureDC m_dc;
};

TEST(TextCharsTest, FormatCharactersAndLinkMarkers)
{
    // Values on both sides of a range's edge, such as 0x2000 and 0x2001. A kind of 0 opens a link,
    // 1 ends it, and -1 means the character is no marker.
    struct Case
    {
        WCHAR ch;
        BOOL bFormat;
        BOOL bMarker;
        int nKind;
    } cases[] = {
        {0x2000, FALSE, FALSE, -1}, {0x2001, TRUE, FALSE, -1}, {0x200E, TRUE, FALSE, -1},
        {0x200F, FALSE, FALSE, -1}, {0x2029, TRUE, FALSE, -1}, {0x202E, TRUE, FALSE, -1},
        {0x2060, TRUE, FALSE, -1},  {0x2063, TRUE, FALSE, -1}, {0x2064, FALSE, FALSE, -1},
        {0x206B, TRUE, FALSE, -1},  {0x206E, TRUE, FALSE, -1}, {u'\t', TRUE, FALSE, -1},
        {u'\n', TRUE, FALSE, -1},   {u'\r', FALSE, FALSE, -1}, {0x7F, FALSE, TRUE, 0},
        {0x81, FALSE, TRUE, 1},     {0x8D, FALSE, TRUE, 0},    {0x8F, FALSE, TRUE, 1},
        {0x90, FALSE, TRUE, 0},     {0x9D, FALSE, TRUE, 1},    {0x80, FALSE, FALSE, -1},
        {0x8E, FALSE, FALSE, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.ch));
        EXPECT_EQ(c.bFormat, IsFormatChar(c.ch));
        // Set afresh for each case: for a character that is no marker the function must leave this
        // untouched, so -1 has to survive.
        int nKind = -1;
        EXPECT_EQ(c.bMarker, GetLinkMarkerKind(c.ch, &nKind));
        EXPECT_EQ(c.nKind, nKind);
    }
}

TEST(SmileyTableTest, BuiltInCodesAndCustomRedirection)
{
    InitSmileyTable();
    CSmileyTable& table = GetSmileyTable();
    ASSERT_EQ(18u, table.size());
    EXPECT_EQ(448, table[u":-)"]->m_nResV2Id);
    EXPECT_EQ(461, table[u"囧"]->m_nResV2Id);
    EXPECT_EQ(466, table[u"^(oo)^"]->m_nResV2Id);
    // From 448 to 466 there are 19 numbers for 18 codes; 451 must belong to none of them.
    for (const auto& entry : table)
        EXPECT_NE(451, entry.second->m_nResV2Id);

    // The first code is new and adds an entry, the second exists and is redirected in place, so 18
    // becomes 19 and not 20. The redirected entry keeps its m_nResV2Id; only its source and
    // m_nResId change.
    SetCustomSmiley(CWideString(u"\x14O"), 262);
    SetCustomSmiley(CWideString(u":-D"), 263);
    EXPECT_EQ(19u, table.size());
    EXPECT_EQ(u"\x14O", table.begin()->first); // the client's codes sort first
    EXPECT_EQ(SMILEY_SOURCE_PROGRAM, table[u":-D"]->m_nSource);
    EXPECT_EQ(263, table[u":-D"]->m_nResId);
    EXPECT_EQ(449, table[u":-D"]->m_nResV2Id);
    EraseSmiley(u"\x14O");
    // The table is shared by the whole process, so the built-in entry gets its skin source back
    // for the tests that follow.
    table[u":-D"]->m_nSource = SMILEY_SOURCE_SKIN;
}

// A thread keeps the picture it took for an entry, which must follow what the entry asks for and
// the image cache's clears (under AddressSanitizer a deleted picture handed out again is caught).
TEST_F(TextLinesTest, SmileyPicturesFollowTheEntryAndTheCache)
{
    InitSmileyTable();
    SmileyEntry* pEntry = GetSmileyTable()[u":-)"];
    ASSERT_NE(nullptr, GetResV2Module());
    CImage* pFirst = GetSmileyImage(pEntry);
    ASSERT_NE(nullptr, pFirst);
    EXPECT_EQ(pFirst, GetSmileyImage(pEntry));
    EXPECT_EQ(pFirst, GetImage(GetResV2Module(), 448, TRUE));

    // Nothing announces this change, so GetSmileyImage has to notice by itself that the picture it
    // kept is for another id.
    pEntry->m_nResV2Id = 449; // redirected
    EXPECT_EQ(GetImage(GetResV2Module(), 449, TRUE), GetSmileyImage(pEntry));
    pEntry->m_nResV2Id = 448;
    EXPECT_EQ(pFirst, GetSmileyImage(pEntry));

    // From here on pFirst may point to a deleted picture and must not be used. The new one is
    // compared with the cache's own and not with pFirst, since a new picture could be given the
    // old address.
    ClearImageCache();
    CImage* pAfter = GetSmileyImage(pEntry);
    ASSERT_NE(nullptr, pAfter);
    EXPECT_EQ(GetImage(GetResV2Module(), 448, TRUE), pAfter) << "the cache's new picture";
    EXPECT_GT(pAfter->GetWidth(), 0);
}

TEST_F(TextLinesTest, CharactersMeasure)
{
    // A link marker has no width but the full font height, while tabs, line feeds and the other
    // format characters take no room in either direction.
    struct Case
    {
        WCHAR ch;
        int nWidth; // -1: its glyph's width
        int nHeight;
    } cases[] = {
        {0x4E01, FONT_SIZE, FONT_SIZE},
        {0x4E00, -1, FONT_SIZE},
        {u'a', -1, FONT_SIZE},
        {u'\t', 0, 0},
        {u'\n', 0, 0},
        {0x200B, 0, 0},
        {LINK_URL_BEGIN, 0, FONT_SIZE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.ch));
        CTextLineChar item(c.ch);
        EXPECT_TRUE(item.Measure(m_dc.Dc(), FONT_SIZE));
        EXPECT_EQ(c.nWidth < 0 ? m_dc.Width(c.ch) : c.nWidth, item.m_nWidth);
        EXPECT_EQ(c.nHeight, item.m_nHeight);
    }
    // Width gives 0 if the measuring call fails, and the glyph cases above would then compare
    // against nothing; this shows that the font really has widths.
    EXPECT_GT(m_dc.Width(u'a'), 0);
}

TEST_F(TextLinesTest, TextWrapsIntoRows)
{
    // Row widths are built from measured glyphs, so the cases hold for whatever widths the font
    // has. 0x2570 is the first character of the code ╰_╯.
    const int a = m_dc.Width(u'a');
    const int sp = m_dc.Width(u' ');
    const int arc = m_dc.Width(0x2570);
    // A row of 5 * a + 1 holds five letters, so eight split as 5 and 3. In 4 * a + sp "aaa a"
    // fits, but the break goes back to the space. Two Chinese characters take 46 of 51 pixels and
    // a third would need 69. A code whose first character alone fits moves whole to the next row.
    // A line feed ends a row only in text without CR LF; otherwise it stays inside the row.
    struct Case
    {
        const char* pszName;
        std::u16string text;
        int nWidth;
        BOOL bSmileys;
        std::u16string rows;
    } cases[] = {
        {"empty text", u"", 100, TRUE, u""},
        {"smiley code", u"x:-)y", 400, TRUE, u"x[:-)]y"},
        {"smileys off", u":-)", 400, FALSE, u":-)"},
        {"picture codes of CJK", u"囧╰_╯", 400, TRUE, u"[囧][╰_╯]"},
        {"CR LF breaks", u"ab\r\ncd\r\n", 400, TRUE, u"ab\r|cd\r"},
        {"LF breaks", u"ab\ncd", 400, TRUE, u"ab\r|cd"},
        {"lone LF among CR LF", u"a\r\nb\nc", 400, TRUE, u"a\r|b\nc"},
        {"empty paragraph", u"a\n\nb", 400, TRUE, u"a\r|\r|b"},
        {"long Latin word", u"aaaaaaaa", 5 * a + 1, TRUE, u"aaaaa|aaa"},
        {"wrap after a space", u"aaa aaa", 4 * a + sp, TRUE, u"aaa |aaa"},
        {"run of spaces", u"aa    aa", 2 * a + 2 * sp, TRUE, u"aa  |  aa"},
        {"Chinese anywhere", u"你好世界啊", 2 * FONT_SIZE + 5, TRUE, u"你好|世界|啊"},
        {"after a Chinese character", u"a你aaaa", 4 * a + FONT_SIZE, TRUE, u"a你|aaaa"},
        {"no break but the row's first", u"你aaaa", 3 * a + FONT_SIZE, TRUE, u"你aaa|a"},
        {"markers take no space",
         u"\x8D"
         u"aaaa\x8F",
         4 * a, TRUE,
         u"\x8D"
         u"aaaa\x8F"},
        {"link wraps with its word",
         u"aa \x8D"
         u"aaa\x8F",
         3 * a + sp, TRUE,
         u"aa |\x8D"
         u"aaa\x8F"},
        {"code split by the wrap", u"a ╰_╯", a + sp + arc, TRUE, u"a |[╰_╯]"},
        {"unloadable code stays text", u"\x14Q", 400, TRUE, u"\x14Q"},
    };
    // Registered before the loop because the last case needs a code that the table knows but whose
    // picture cannot be loaded.
    SetCustomSmiley(CWideString(u"\x14Q"), 9999); // no such program picture
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        RECT rc = {};
        CPtrArray* pRows = Build(c.text, c.nWidth, c.bSmileys, &rc);
        EXPECT_EQ(c.rows, Describe(pRows));
        int nHeight = 0;
        for (UINT r = 0; r < pRows->GetCount(); ++r)
            nHeight += static_cast<CTextLine*>(pRows->GetAt(r))->m_nHeight;
        // Build starts with top and bottom at 20, so the bottom ends at 20 plus the heights of all
        // rows.
        EXPECT_EQ(20 + nHeight, rc.bottom);
        EXPECT_TRUE(DeleteTextLines(pRows));
    }
    EraseSmiley(u"\x14Q");
    EXPECT_FALSE(DeleteTextLines(nullptr));
}

TEST_F(TextLinesTest, LongestCodeWinsAndPicturesAreShared)
{
    const std::u16string path = WriteSmileyPicture();
    RegisterFileSmiley(u"-)", path);    // sorts before ":-)" and ends where it ends
    RegisterFileSmiley(u"zz:-)", path); // longer still, only where the text has it
    CPtrArray* pRows = Build(u":-) zz:-) -)", 400, TRUE);
    EXPECT_EQ(u"[:-)] [zz:-)] [-)]", Describe(pRows));
    auto* pRow = static_cast<CTextLine*>(pRows->GetAt(0));
    // Items are counted with the spaces between the codes: pictures at 0, 2 and 4, spaces at 1 and
    // 3. Items 2 and 4 are the two that use the file.
    auto* pFirst = static_cast<CTextLineImage*>(pRow->GetItem(2));
    auto* pSecond = static_cast<CTextLineImage*>(pRow->GetItem(4));
    EXPECT_EQ(12 + 2, pFirst->m_nWidth); // file pictures get a pixel of room on each side
    EXPECT_EQ(12, pFirst->m_nHeight);
    EXPECT_EQ(pFirst->m_pImage, pSecond->m_pImage); // decoded once
    EXPECT_EQ(12, pRow->GetTextLength());           // a picture counts its code
    CWideString text;
    pRow->GetText(text);
    EXPECT_TRUE(text.EqualsText(u":-) zz:-) -)"));
    DeleteTextLines(pRows);
    EraseSmiley(u"-)");
    EraseSmiley(u"zz:-)");
}

TEST_F(TextLinesTest, FindLineBreakWalksBackAcrossRows)
{
    CPtrArray* pRows = Build(u"ab cd\ref", 400, FALSE);
    ASSERT_EQ(u"ab cd\r|ef", Describe(pRows));
    // Row 0 holds a, b, space, c, d, '\r' as items 0 to 5. From "f" at 1,1 the search passes "e"
    // and stops at the '\r' at 0,5; from "d" it stops at the space at 0,2. The start item itself
    // counts, and a start outside the rows finds nothing.
    struct Case
    {
        int nRow;
        int nItem;
        BOOL bFound;
        int nOutRow;
        int nOutItem;
    } cases[] = {
        {1, 1, TRUE, 0, 5},  {0, 4, TRUE, 0, 2},  {0, 2, TRUE, 0, 2},   {0, 1, FALSE, 0, 0},
        {2, 0, FALSE, 0, 0}, {1, 2, FALSE, 0, 0}, {-1, 0, FALSE, 0, 0}, {0, -1, FALSE, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.nRow << "," << c.nItem);
        // Preset to -1 so that the zeros expected from a failed search prove that the function
        // wrote them.
        int nRow = -1;
        int nItem = -1;
        EXPECT_EQ(c.bFound, FindLineBreak(pRows, c.nRow, c.nItem, &nRow, &nItem));
        EXPECT_EQ(c.nOutRow, nRow);
        EXPECT_EQ(c.nOutItem, nItem);
    }
    DeleteTextLines(pRows);
}

TEST(TextLineTest, ItemOperations)
{
    CTextLine row;
    EXPECT_EQ(0, row.GetItemCount());
    EXPECT_FALSE(row.InsertItem(nullptr, -1));
    auto* pA = new CTextLineChar(u'a');
    // Position -1 appends and anything lower is refused. A refused item still belongs to the
    // caller, which is why pA can be inserted on the next line.
    EXPECT_FALSE(row.InsertItem(pA, -2));
    EXPECT_TRUE(row.InsertItem(pA, -1));
    EXPECT_TRUE(row.InsertItem(new CTextLineChar(LINK_URL_BEGIN), 0));
    EXPECT_TRUE(row.InsertItem(new CTextLineChar(u'b'), 2));
    EXPECT_EQ(2, row.GetTextLength()); // the marker counts nothing
    EXPECT_EQ(0, row.RemoveItems(3, 1));
    EXPECT_EQ(0, row.RemoveItems(0, 0));
    // The row now holds the marker, a, b, so this takes out pA. RemoveItems only detaches it, and
    // the test has to delete it itself.
    EXPECT_EQ(1, row.RemoveItems(1, 1));
    EXPECT_EQ(2, row.GetItemCount());
    delete pA;
    // A count beyond the end is cut to what is there: 9 asked for, 2 present.
    row.DeleteItems(0, 9);
    EXPECT_EQ(0, row.GetItemCount());
}

// Drawing on a canvas: a plain row in one call, with '&' as typed; a link in blue until its end marker,
// across rows when the end marker is missing.
TEST_F(TextLinesTest, RowsDrawTextAndLinks)
{
    auto drawn = [&](const std::u16string& text, int nWidth) {
        auto pCanvas = std::make_unique<CCanvas>(300, 120);
        HGDIOBJ hOld = SelectObject(pCanvas->Dc(), GetFont(FONT_SIZE, FW_NORMAL, FALSE, FALSE, 0, 0));
        SetBkMode(pCanvas->Dc(), TRANSPARENT);
        SetTextColor(pCanvas->Dc(), 0);
        RECT rc = {0, 0, nWidth, 0};
        CPtrArray* pRows = BuildTextLines(pCanvas->Dc(), FONT_SIZE, CWideString(text.c_str()), &rc, TRUE);
        // The layout has set the bottom to the height of the rows; drawing gets the full canvas
        // height instead.
        rc.bottom = 120;
        DrawTextLines(pCanvas->Dc(), &rc, pRows, 0);
        DeleteTextLines(pRows);
        SelectObject(pCanvas->Dc(), hOld);
        return pCanvas;
    };
    // Counts exact matches only, so blended edge pixels are not included; the right and bottom
    // edges are outside the area.
    auto countColour = [](const CCanvas& canvas, RECT rc, uint32_t rgb) {
        int n = 0;
        for (int y = rc.top; y < rc.bottom; ++y)
            for (int x = rc.left; x < rc.right; ++x)
                n += canvas.Rgb(x, y) == rgb;
        return n;
    };
    const uint32_t BLUE_RGB = 0x0000FF;

    // '&' is drawn, not taken as a mnemonic, and descenders below the row's em are not cut off:
    // the text looks like ExtTextOut's.
    auto plain = drawn(u"a&gjp", 300);
    CCanvas expected(300, 120);
    HGDIOBJ hOld = SelectObject(expected.Dc(), GetFont(FONT_SIZE, FW_NORMAL, FALSE, FALSE, 0, 0));
    SetBkMode(expected.Dc(), TRANSPARENT);
    ExtTextOutW(expected.Dc(), 0, 0, 0, nullptr, u"a&gjp", 5, nullptr);
    SelectObject(expected.Dc(), hOld);
    int nDiffer = 0;
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 300; ++x)
            nDiffer += plain->Rgb(x, y) != expected.Rgb(x, y);
    EXPECT_EQ(0, nDiffer);

    const int a = m_dc.Width(u'a');
    // The literal is split after each marker because a hex escape takes every hex digit that
    // follows, and "\x8Daa" would be read as one character. Markers have no width, so the link
    // covers 2 * a to 4 * a.
    auto link = drawn(u"aa\x8D"
                      u"aa\x8F"
                      u"aa",
                      300);
    EXPECT_EQ(0, countColour(*link, RECT{0, 0, 2 * a, FONT_SIZE}, BLUE_RGB));
    EXPECT_GT(countColour(*link, RECT{2 * a, 0, 4 * a, FONT_SIZE + 4}, BLUE_RGB), 0);
    EXPECT_EQ(0, countColour(*link, RECT{4 * a + 1, 0, 300, 120}, BLUE_RGB));

    // An opening marker without its end: the rest of the text, the next rows too, is a link.
    auto open = drawn(u"aa\x7F"
                      u"aa\raa",
                      300);
    EXPECT_EQ(0, countColour(*open, RECT{0, 0, 2 * a, FONT_SIZE}, BLUE_RGB));
    // The second row starts at y = 23, one font height down; blue there means the link colour was
    // carried over the row break.
    EXPECT_GT(countColour(*open, RECT{0, FONT_SIZE, 2 * a, 2 * FONT_SIZE + 4}, BLUE_RGB), 0);
}

TEST_F(TextLinesTest, SkinSmileyIsDrawn)
{
    CCanvas canvas(100, 60);
    RECT rc = {0, 0, 100, 0};
    CPtrArray* pRows = BuildTextLines(canvas.Dc(), FONT_SIZE, CWideString(u":-)"), &rc, TRUE);
    // The casts below rely on item 0 being a picture, so the test stops here if the code stayed
    // text.
    ASSERT_EQ(u"[:-)]", Describe(pRows));
    auto* pImage = static_cast<CTextLineImage*>(static_cast<CTextLine*>(pRows->GetAt(0))->GetItem(0));
    ASSERT_NE(nullptr, pImage->m_pImage);
    EXPECT_EQ(pImage->m_pImage->GetHeight(), rc.bottom);
    rc.bottom = 60;
    DrawTextLines(canvas.Dc(), &rc, pRows, 0);
    // One pixel that is not white within the picture's area is enough to pass.
    EXPECT_FALSE(canvas.AllOf(RECT{0, 0, pImage->m_nWidth, pImage->m_nHeight}, 0xFFFFFF));
    DeleteTextLines(pRows);
}

} // namespace
