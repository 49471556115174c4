// Rich-text elements, rows and the document: measuring, word wrap, positions, hit tests and editing.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "../framework_drawing/DrawingTestUtil.h"
#include "RichTextTestUtil.h"
#include "draw/Image.h"
#include "jxplat/device.h"
#include "jxplat/devicetemplate.h"
#include "lines/TextChars.h"

namespace {

// Checks the rich-text document from single elements up to whole rows, mostly by laying out a
// short string at a chosen width and comparing the rows, written out as text by DescribeRows, with
// what is expected. The fixture owns one test owner and one document; Doc() replaces that
// document, so element and row pointers taken before a call to it are dead afterwards. Columns
// count elements, not characters: an icon made from three characters takes one column, and link
// markers and the closing return take one each. Tests that need other elements build them by hand
// and insert them.
class RichTextDocTest : public ::testing::Test
{
protected:
    // gtest runs this once for each suite, and MixedRowsTest inherits it, so in a full run the
    // template is installed a second time in the same process.
    static void SetUpTestSuite() { ASSERT_TRUE(jxplat::InstallDeviceTemplate()); }

    // A document holding text, laid out at once, as the control's SetText does it (rows cleared first).
    CRichTextDoc* Doc(const std::u16string& text, int nWidth)
    {
        m_pDoc.reset(NewTestDoc(&m_owner, nWidth));
        m_pDoc->ClearLines();
        m_pDoc->SetText(text.c_str(), FALSE);
        return m_pDoc.get();
    }

    // Declared before m_pDoc so that it is destroyed after it: the document holds a pointer to
    // this owner.
    CTestOwner m_owner;
    std::unique_ptr<CRichTextDoc> m_pDoc;
};

// Writes a one-colour PNG into the device's Temp folder and returns its path as the device spells
// it, with backslashes and without the root. The name is widened one char at a time, so it must be
// plain ASCII.
std::u16string WritePicture(const char* pszName, int nWidth, int nHeight)
{
    std::filesystem::create_directories(jxplat::DeviceRoot() + "/Temp");
    jxtest::ScreenImage image;
    image.nWidth = nWidth;
    image.nHeight = nHeight;
    // The cast comes first so that the product is computed as size_t rather than int.
    image.pixels.assign(static_cast<size_t>(nWidth) * nHeight, 0x0000C000);
    EXPECT_TRUE(jxtest::SavePng(image, jxplat::DeviceRoot() + "/Temp/" + pszName));
    std::u16string path = u"\\Temp\\";
    for (const char* p = pszName; *p; ++p)
        path += static_cast<char16_t>(*p);
    return path;
}

TEST_F(RichTextDocTest, NewDocumentHoldsOneReturn)
{
    CRichTextDoc doc;
    EXPECT_EQ(1, doc.GetLineCount());
    EXPECT_EQ(1, doc.GetElementCount());
    EXPECT_EQ(1, doc.GetTextLength());
    EXPECT_TRUE(doc.GetElement(0, 0)->IsReturn());
    int l = 0;
    int c = 0;
    doc.DeleteCharAt(0, 0); // the closing CR stays
    EXPECT_EQ(1, doc.GetElementCount());
    EXPECT_FALSE(doc.NextPosition(&l, &c));
    EXPECT_EQ(1, l); // advanced past the end all the same
}

TEST_F(RichTextDocTest, CharactersMeasure)
{
    CRichTextDoc doc;
    struct Case
    {
        WCHAR ch;
        int nWidth; // -1: the glyph's
        int nHeight;
    } cases[] = {{0x4E01, 27, 27}, {0x4E00, -1, 27}, {u'a', -1, 27},
                 {u'\t', 0, 0},    {u'\n', 0, 0},    {0x2060, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.ch));
        CRichTextChar ch;
        ch.SetDocument(&doc);
        ch.SetValue(c.ch);
        // Starts at a value no case expects, so a Measure that returns TRUE without writing its
        // outputs fails even where the right answer is 0.
        int w = -5;
        int h = -5;
        EXPECT_TRUE(ch.Measure(&w, &h));
        EXPECT_EQ(c.nWidth < 0 ? DocCharWidth(c.ch, 27) : c.nWidth, w);
        EXPECT_EQ(c.nHeight, h);
        EXPECT_EQ(w, ch.GetWidth());
    }
}

TEST_F(RichTextDocTest, RowsTextAlignmentAndKinds)
{
    // The literal is cut after \x8D because a hex escape takes every hex digit that follows:
    // "\x8Db" would be read as one character. The same cut is needed wherever a marker stands
    // before a digit or a letter from a to f.
    CRichTextDoc* pDoc = Doc(u"a:-)\x8D"
                             u"b\x8F",
                             400);
    CRichTextLine* pRow = pDoc->GetLine(0);
    ASSERT_EQ(u"~a[:-)]\x8D"
              u"b\x8F\r",
              DescribeRows(pDoc, true));
    CWideString text;
    pRow->GetAllText(&text);
    EXPECT_TRUE(text.EqualsText(u"a:-)b\r")); // exactly: icons give their codes, markers nothing
    EXPECT_EQ(6, pRow->GetAllTextLength());
    // The first three elements are a, the icon and the link marker: 1 + 3 + 0 = 4. The b at index
    // 3 is not counted.
    EXPECT_EQ(4, pRow->GetTextLength(0, 3));
    pRow->GetText(&text, 1, 1);
    EXPECT_TRUE(text.EqualsText(u":-)"));
    // The string still holds ":-)" from the call above, so a range whose end lies before its start
    // must clear it, not just add nothing.
    pRow->GetText(&text, 3, 1);
    EXPECT_TRUE(text.IsEmpty());

    // A row of this kind takes one element: a second one is refused, and so is a null pointer.
    CRichTextLine single(LINE_KIND_SINGLE);
    CRichTextPicture first;
    CRichTextPicture second;
    EXPECT_TRUE(single.InsertElement(&first, -1));
    EXPECT_FALSE(single.InsertElement(&second, -1));
    EXPECT_FALSE(single.InsertElement(nullptr, -1));
    // The pictures are locals declared after the row and so are destroyed before it; they must be
    // taken out while they still exist. The same holds for the block in the centred row below.
    single.RemoveElements(0, 1);

    CRichTextLine centred;
    CRichTextElement block;
    block.SetRect(0, 0, 101, 20, 0);
    centred.InsertElement(&block, -1);
    centred.SetAlign(ALIGN_CENTER);
    centred.AlignLine();
    // The numbers fit a row 480 wide: (480 - 101) / 2 is 189 in whole numbers and 189 + 101 = 290.
    // Right aligned, the block starts at 480 - 101 = 379. The odd width pins down which way the
    // half pixel is rounded.
    EXPECT_EQ(189, centred.GetContentLeft());
    EXPECT_EQ(290, centred.GetContentRight());
    centred.SetAlign(ALIGN_RIGHT);
    centred.AlignLine();
    EXPECT_EQ(379, centred.GetContentLeft());
    centred.RemoveElements(0, 1);
}

TEST_F(RichTextDocTest, PictureOfNoHeightMeasuresWithoutDividing)
{
    CRichTextPicture picture;
    EXPECT_FALSE(picture.Measure(nullptr, nullptr)); // no image yet
    picture.m_pImage = new CImage;                   // a picture that failed to decode: 0 x 0
    picture.SetWantedHeight(40);
    EXPECT_TRUE(picture.Measure(nullptr, nullptr));
    EXPECT_EQ(40, picture.GetHeight());
    // With no height there is no ratio to scale the width by, so only the fixed 14 remains, the
    // same amount that a 30 pixel wide picture gets on top of its own width in the backspace test.
    EXPECT_EQ(14, picture.GetWidth());
}

TEST_F(RichTextDocTest, TextWrapsIntoRows)
{
    // Widths are put together from measured glyphs so that each break falls where the case wants
    // it, whatever the font's metrics. For example, 4 * a + sp has room for "aaa a", yet the row
    // must end after the space because the second word is not split. With 3 * a plus a colon, the
    // colon first fits on row 0 and has to leave it once the code is complete.
    const int a = DocCharWidth(u'a');
    const int sp = DocCharWidth(u' ');
    struct Case
    {
        const char* pszName;
        std::u16string text;
        int nWidth;
        std::u16string rows;
    } cases[] = {
        {"long Latin word", u"aaaaaaaa", 5 * a, u"aaaaa|aaa\r"},
        {"wrap after a space", u"aaa aaa", 4 * a + sp, u"aaa |aaa\r"},
        {"runs of spaces", u"aa    aa", 2 * a + 2 * sp, u"aa  |  aa\r"},
        {"Chinese anywhere", u"你好世界啊", 55, u"你好|世界|啊\r"},
        {"paragraphs", u"aa\raa", 400, u"aa\r|aa\r"},
        {"smiley code as one icon", u"x:-)y", 400, u"~x[:-)]y\r"},
        {"smiley code begun on the row before", u"aaa:-)", 3 * a + DocCharWidth(u':'), u"aaa|~[:-)]\r"},
        {"link markers take no space",
         u"\x8D"
         u"aaaa\x8F",
         4 * a,
         u"~\x8D"
         u"aaaa\x8F\r"},
        {"TAB and link colour",
         u"aa aa\taa aa \x8D"
         u"aa\x8F",
         4 * a + sp,
         u"aa |~aa\taa |~aa \x8D"
         u"aa\x8F\r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        // Doc() puts the new document in m_pDoc, which the loop below reads; it has to run first.
        EXPECT_EQ(c.rows, DescribeRows(Doc(c.text, c.nWidth), true));
        // Left aligned, each row's content ends at the width of what it holds.
        for (int r = 0; r < m_pDoc->GetLineCount(); ++r) {
            CRichTextLine* pRow = m_pDoc->GetLine(static_cast<UINT>(r));
            EXPECT_EQ(pRow->GetTotalWidth(), pRow->GetContentRight()) << "row " << r;
        }
    }
}

// An icon holds a short code in itself and a longer one beyond; a clone holds copies of either.
TEST_F(RichTextDocTest, IconsKeepTheirCodesShortOrLong)
{
    for (const std::u16string code : {u":-)", u"^(oo)^"}) {
        SCOPED_TRACE(std::string(code.begin(), code.end()));
        CRichTextDoc* pDoc = Doc(u"a" + code, 400);
        ASSERT_EQ(u"a[" + code + u"]\r", DescribeRows(pDoc));
        auto* pIcon = static_cast<CRichTextIcon*>(pDoc->GetElement(0, 1));
        std::unique_ptr<CRichTextElement> pClone(pIcon->Clone());
        ASSERT_EQ(code.size(), pClone->GetCodeCount());
        EXPECT_EQ(code, static_cast<CRichTextIcon*>(pClone.get())->GetCodeText().GetBuffer());
        // GetCode returns pointers to elements, so this demands separate objects behind the equal
        // text: neither icon may depend on elements the other one holds.
        for (UINT k = 0; k < code.size(); ++k)
            EXPECT_NE(pIcon->GetCode(k), pClone->GetCode(k));
    }
}

TEST_F(RichTextDocTest, LinkTextIsBlueAndUnderlined)
{
    CRichTextDoc* pDoc = Doc(u"a\x8D"
                             u"b\x8F",
                             400);
    auto* pB = static_cast<CRichTextChar*>(pDoc->GetElement(0, 2));
    // Colours are in COLORREF order, with blue in the high byte, so 0xFF0000 is blue and 0x0000FF
    // would be red.
    EXPECT_EQ(0xFF0000u, pB->GetColor());
    EXPECT_TRUE(pB->GetUnderline());
    EXPECT_EQ(0, pDoc->GetElement(0, 1)->GetWidth());
    auto* pA = static_cast<CRichTextChar*>(pDoc->GetElement(0, 0));
    EXPECT_EQ(0x000006u, pA->GetColor());
    EXPECT_FALSE(pA->GetUnderline());
}

TEST_F(RichTextDocTest, SmileyMatchMovesTheCaretBack)
{
    // With smileys off the code is laid out as three plain characters, which lets the caret stand
    // at column 3, behind them. Switching them on and laying out again then turns those three
    // columns into one.
    m_owner.m_bSmileys = FALSE;
    CRichTextDoc* pDoc = Doc(u":-)x", 400);
    pDoc->SetCaretLine(0);
    pDoc->SetCaretCol(3);
    m_owner.m_bSmileys = TRUE;
    int nAdjust = 0;
    pDoc->Relayout(0, 1, &nAdjust);
    // Three elements became one, so the change is 1 - 3 = -2, and column 3 becomes column 1, right
    // after the icon.
    EXPECT_EQ(-2, nAdjust);
    EXPECT_EQ(u"[:-)]x\r", DescribeRows(pDoc));

    // Typed one by one, the code becomes an icon and the caret stands after it.
    pDoc = Doc(u"", 400);
    for (WCHAR ch : std::u16string(u":-)"))
        pDoc->OnChar(ch, 0, FALSE);
    EXPECT_EQ(u"[:-)]\r", DescribeRows(pDoc));
    EXPECT_EQ(0, pDoc->GetCaretLine());
    EXPECT_EQ(1, pDoc->GetCaretCol());
}

// Rows: 0 "ab[:-)]c\r", 1 empty, 2 "[:-)]你好\r".
class MixedRowsTest : public RichTextDocTest
{
protected:
    void SetUp() override
    {
        Doc(u"ab:-)c\r:-)你好", 400);
        ASSERT_EQ(u"ab[:-)]c\r|[:-)]你好\r", DescribeRows(m_pDoc.get()));
        // Inserted by hand after the layout, as a row without even a return. It moves the second
        // paragraph to row 2, and its height of 30 is part of the y values in HitTests.
        auto* pEmpty = new CRichTextLine;
        pEmpty->SetHeight(30);
        m_pDoc->InsertLine(pEmpty, 1);
    }
};

TEST_F(MixedRowsTest, Navigation)
{
    // The empty row is not treated alike in both directions: "next" from (0,4) stops on it at
    // (1,0), while "prev" from (2,0) passes over it to (0,4). The element moves skip it both ways.
    // A failed "next" at the end still leaves (3,0), one row too far.
    struct Move
    {
        const char* pszWhat;
        int nLine, nCol;
        BOOL bResult;
        int nOutLine, nOutCol;
    } moves[] = {
        {"prev", 0, 0, FALSE, 0, 0},        {"prev", 0, 3, TRUE, 0, 2},
        {"prev", 2, 0, TRUE, 0, 4},         {"prev", 1, 0, TRUE, 0, 4},
        {"next", 0, 4, TRUE, 1, 0},         {"next", 1, 0, TRUE, 2, 0},
        {"next", 2, 3, FALSE, 3, 0},        {"next element", 0, 4, TRUE, 2, 0},
        {"prev element", 2, 0, TRUE, 0, 4}, {"prev element", 0, 0, FALSE, 0, 0},
    };
    CRichTextDoc* d = m_pDoc.get();
    for (const Move& m : moves) {
        SCOPED_TRACE(testing::Message() << m.pszWhat << " " << m.nLine << "," << m.nCol);
        // PrevPosition and NextPosition change l and c in place, while the element calls take
        // their start from m and use l and c for output alone.
        int l = m.nLine;
        int c = m.nCol;
        BOOL b;
        if (std::string(m.pszWhat) == "prev")
            b = d->PrevPosition(&l, &c);
        else if (std::string(m.pszWhat) == "next")
            b = d->NextPosition(&l, &c);
        else if (std::string(m.pszWhat) == "next element")
            b = d->NextElement(m.nLine, m.nCol, &l, &c);
        else
            b = d->PrevElement(m.nLine, m.nCol, &l, &c);
        EXPECT_EQ(m.bResult, b);
        EXPECT_EQ(m.nOutLine, l);
        EXPECT_EQ(m.nOutCol, c);
    }
}

TEST_F(MixedRowsTest, OffsetsAndPositions)
{
    CRichTextDoc* d = m_pDoc.get();
    // Row 0 gives 1 + 1 + 3 + 1 + 1 = 7 characters, row 1 none and row 2 gives 3 + 1 + 1 + 1 = 6.
    // As elements they are 5 + 0 + 4 = 9.
    EXPECT_EQ(13, d->GetTextLength());
    EXPECT_EQ(9, d->GetElementCount());
    EXPECT_EQ(5, d->GetTextOffset(0, 0, 0, 3));
    // The end position is not counted: all 7 characters of row 0 plus the 3 of the icon at (2,0).
    EXPECT_EQ(10, d->GetTextOffset(0, 0, 2, 1));
    EXPECT_EQ(3, d->GetTextOffset(2, 0, 2, 1));
    EXPECT_EQ(0, d->GetTextOffset(3, 0, 3, 0));
    // The icon, c and the return remain in row 0, and the icon of row 2 follows: 3 + 1 = 4. A
    // range that runs backwards, as in the next check, gives 0.
    EXPECT_EQ(4, d->GetElementOffset(0, 2, 2, 1));
    EXPECT_EQ(0, d->GetElementOffset(2, 3, 2, 1));

    // "normalize" carries a column beyond its row on into later rows: row 0 has five elements and
    // row 1 none, so column 5 is (2,0) and 6 is (2,1). Past the end the two calls differ:
    // "normalize" yields no position, while an offset of 99 stops at (2,4), behind the last
    // element.
    struct Case
    {
        const char* pszWhat;
        UINT nLine, nValue;
        int nOutLine, nOutCol;
    } cases[] = {
        {"normalize", 0, 4, 0, 4},    {"normalize", 0, 5, 2, 0},   {"normalize", 0, 6, 2, 1},
        {"normalize", 2, 4, -1, -1},  {"from offset", 0, 4, 0, 4}, {"from offset", 0, 6, 2, 0},
        {"from offset", 0, 99, 2, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pszWhat << " " << c.nLine << "," << c.nValue);
        int l = -1;
        int col = -1;
        if (std::string(c.pszWhat) == "normalize")
            d->NormalizePosition(c.nLine, c.nValue, &l, &col);
        else
            d->PositionFromOffset(c.nLine, 0, c.nValue, &l, &col);
        EXPECT_EQ(c.nOutLine, l);
        EXPECT_EQ(c.nOutCol, col);
    }

    CWideString text;
    // Unlike the offsets above, the end is included: 你 at (2,1) is part of the text.
    EXPECT_TRUE(d->GetText(0, 1, 2, 1, &text));
    EXPECT_TRUE(text.EqualsText(u"b:-)c\r:-)你"));

    int nPassed = 0;
    CRichTextIcon* pIcon = d->FindIcon(0, 3, &nPassed);
    EXPECT_EQ(d->GetElement(2, 0), pIcon); // later rows are searched from their start
    // The c and the return of row 0 are the two elements passed. When no icon follows, the count
    // is -1 rather than the number searched.
    EXPECT_EQ(2, nPassed);
    EXPECT_EQ(nullptr, d->FindIcon(2, 1, &nPassed));
    EXPECT_EQ(-1, nPassed);
}

TEST_F(MixedRowsTest, HitTests)
{
    CRichTextDoc* d = m_pDoc.get();
    const int a = DocCharWidth(u'a');
    const int b = DocCharWidth(u'b');
    const int h0 = d->GetLine(0)->GetHeight();
    // Five pixels into row 2, which begins below row 0 and the inserted row of 30.
    const int nRow2 = h0 + 30 + 5;
    const int nIcon = d->GetElement(2, 0)->GetWidth();
    struct Case
    {
        int x, y;
        int nLine, nCol;
    } cases[] = {
        {0, 0, 0, 0},              // x < 1 and y < 1
        {a / 2 + 1, 5, 0, 1},      // right of a's middle
        {a / 2 - 1, 5, 0, 0},      // left of it
        {a + b - 1, h0, 0, 2},     // on b's right half, at the row's bottom
        {399, 5, 0, 4},            // right of the content: before the final CR
        {5, h0 + 10, 1, 0},        // the empty row
        {nIcon + 14, nRow2, 2, 2}, // right half of 你
        {nIcon + 10, nRow2, 2, 1}, // left half of 你
        {399, 999, 2, 3},          // below everything: the last row
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        int l = -1;
        int col = -1;
        d->PositionFromPoint(c.x, c.y, &l, &col);
        EXPECT_EQ(c.nLine, l);
        EXPECT_EQ(c.nCol, col);
        d->SetCaretFromPoint(c.x, c.y); // the caret lands where the point names
        EXPECT_EQ(c.nLine, d->GetCaretLine());
    }
    int x = 0;
    int y = 0;
    d->GetPositionXY(0, 2, &x, &y);
    EXPECT_EQ(a + b, x);
    // The y given for a position is the bottom of its row, not the top; SnapPoint does the same,
    // and moves x from the right half of a to its right edge.
    EXPECT_EQ(h0, y);
    d->SnapPoint(a / 2 + 1, 5, &x, &y);
    EXPECT_EQ(a, x);
    EXPECT_EQ(h0, y);
}

TEST_F(RichTextDocTest, BackspaceSelectsAPictureBeforeDeletingIt)
{
    const std::u16string path = WritePicture("pic.png", 30, 20);
    CRichTextDoc* pDoc = Doc(u"ab", 400);
    EXPECT_EQ(2, pDoc->GetCaretCol());
    pDoc->InsertPicture(CWideString(path.c_str()));
    ASSERT_EQ(u"ab#\r", DescribeRows(pDoc));
    EXPECT_EQ(3, pDoc->GetCaretCol());
    CRichTextElement* pPicture = pDoc->GetElement(0, 2);
    EXPECT_EQ(30 + 14, pPicture->GetWidth());

    // Character 8 is backspace. The first one only selects the picture and leaves the rows as they
    // were; the second one, further down, deletes it, after which pPicture must not be used.
    pDoc->OnChar(8, 0, FALSE);
    ASSERT_EQ(u"ab#\r", DescribeRows(pDoc));
    EXPECT_TRUE(pPicture->IsSelected());

    // Drawn with its black frame, 3 pixels wide, 2 pixels outside the picture.
    CCanvas canvas(400, 100);
    RECT rc = {0, 0, 400, 100};
    pDoc->Paint(canvas.Dc(), &rc, &rc);
    // The image is drawn 10 pixels inside its element. The probes sit 10 above the row's bottom,
    // halfway up the 20 pixel high picture, so they cross its left frame edge and stay away from
    // the upper and lower ones.
    const int nLeft = pPicture->m_nX + 10;
    const int nBottom = pDoc->GetLine(0)->GetHeight();
    EXPECT_EQ(0x000000u, canvas.Rgb(nLeft - 2, nBottom - 10));
    EXPECT_EQ(0x00C000u, canvas.Rgb(nLeft + 5, nBottom - 10));
    EXPECT_EQ(0xFFFFFFu, canvas.Rgb(nLeft - 5, nBottom - 10));

    pDoc->OnChar(8, 0, FALSE);
    EXPECT_EQ(u"ab\r", DescribeRows(pDoc));
    EXPECT_EQ(2, pDoc->GetCaretCol());
    EXPECT_TRUE(pDoc->IsModified());
}

TEST_F(RichTextDocTest, AttributesAndDefaults)
{
    CRichTextDoc* pDoc = Doc(u"aaaa aaaa", 400);
    pDoc->SetFontWeight(700);
    // The new weight does not reach characters that are already in the document.
    EXPECT_EQ(400, static_cast<CRichTextChar*>(pDoc->GetElement(0, 0))->GetWeight());
    // Both ends are included: column 2 turns red and column 3 keeps its colour.
    pDoc->SetColorRange(0x0000FF, 0, 1, 0, 2);
    EXPECT_FALSE(pDoc->GetLine(0)->IsUniform());
    EXPECT_EQ(0x0000FFu, static_cast<CRichTextChar*>(pDoc->GetElement(0, 2))->GetColor());
    EXPECT_EQ(0x000006u, static_cast<CRichTextChar*>(pDoc->GetElement(0, 3))->GetColor());
    // A larger size everywhere wraps again.
    pDoc->SetRect(0, 0, 4 * DocCharWidth(u'a', 40) + DocCharWidth(u' ', 40), 600, 0);
    // The rectangle was set first, to just the width of "aaaa " at size 40, so that this layout
    // breaks after the space. Row 0 stays non-uniform because it still holds the two red
    // characters.
    pDoc->SetFontSize(40, TRUE);
    EXPECT_EQ(u"~aaaa |aaaa\r", DescribeRows(pDoc, true));
    EXPECT_EQ(40, pDoc->GetElement(1, 0)->GetHeight());
}

TEST_F(RichTextDocTest, LinksAreFoundWithinTheirLimit)
{
    // Columns: a 0, URL markers 1 and 4 around b and c, d 5, number markers 6 and 9 around the
    // digits, return 10. From d both searches fail, since each first meets a marker that belongs
    // to a neighbouring link.
    CRichTextDoc* pDoc = Doc(u"a\x8D"
                             u"bc\x8F"
                             u"d\x7F"
                             u"12\x81",
                             400);
    struct Case
    {
        bool bStart;
        int nCol;
        BOOL bFound;
        int nOutCol;
        int nKind;
    } cases[] = {
        {true, 3, TRUE, 1, LINK_KIND_URL},
        {false, 2, TRUE, 4, LINK_KIND_URL},
        {true, 5, FALSE, -1, -1},
        {false, 5, FALSE, -1, -1},
        {true, 7, TRUE, 6, LINK_KIND_NUMBER},
        {false, 7, TRUE, 9, LINK_KIND_NUMBER},
        {true, 0, FALSE, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.bStart ? "start " : "end ") << c.nCol);
        int l = -1;
        int col = -1;
        int nKind = -1;
        BOOL b = c.bStart ? pDoc->FindLinkStart(0, c.nCol, &l, &col, &nKind)
                          : pDoc->FindLinkEnd(0, c.nCol, &l, &col, &nKind);
        EXPECT_EQ(c.bFound, b);
        EXPECT_EQ(c.nOutCol, col);
        EXPECT_EQ(c.nKind, nKind);
    }
    // The walk gives up after 2048 elements.
    std::u16string far = u"\x90";
    far.append(2047, u'x');
    // The great width keeps everything in row 0, so columns equal string indexes. From 2047 back
    // to the marker at 0 is exactly 2048 elements; starting at the return, 2048, makes it one too
    // many.
    pDoc = Doc(far, 100000);
    int l = -1;
    int col = -1;
    int nKind = -1;
    EXPECT_TRUE(pDoc->FindLinkStart(0, 2047, &l, &col, &nKind));
    EXPECT_EQ(LINK_KIND_EMAIL, nKind);
    EXPECT_FALSE(pDoc->FindLinkStart(0, 2048, &l, &col, &nKind));
}

TEST_F(RichTextDocTest, CompositionIsDeletedAsOneUnit)
{
    CRichTextDoc* pDoc = Doc(u"ab", 400);
    pDoc->OnChar(u'n', 0, TRUE);
    pDoc->OnChar(u'i', 0, TRUE);
    ASSERT_EQ(u"abni\r", DescribeRows(pDoc));
    EXPECT_TRUE(pDoc->GetElement(0, 3)->IsUnit());
    // The result is the number of elements removed. The a and b were not typed as composition, so
    // the second call finds no unit and returns 0.
    EXPECT_EQ(2, pDoc->DeleteBackUnit());
    EXPECT_EQ(u"ab\r", DescribeRows(pDoc));
    EXPECT_EQ(2, pDoc->GetCaretCol());
    EXPECT_EQ(0, pDoc->DeleteBackUnit());
}

// The caret never stands on a single-picture row: at column 0 it goes back to the text before, else on
// to the text after.
TEST_F(RichTextDocTest, CaretLeavesPictureRows)
{
    CRichTextDoc* pDoc = Doc(u"ab\rcd", 400);
    auto* pRow = new CRichTextLine(LINE_KIND_SINGLE);
    auto* pPicture = new CRichTextPicture;
    pPicture->SetPath(CWideString(u"\\Temp\\none.png"));
    // The size is set by hand, so the row has an extent without the picture being measured from an
    // image.
    pPicture->SetRect(0, 0, 60, 40, 0);
    pRow->InsertElement(pPicture, -1);
    pDoc->InsertLine(pRow, 1);
    ASSERT_EQ(u"ab\r|#|cd\r", DescribeRows(pDoc));
    EXPECT_EQ(1, pDoc->CountPictures(0, 3));
    CWideString path;
    pDoc->GetPicturePath(&path, 1);
    EXPECT_TRUE(path.EqualsText(u"\\Temp\\none.png"));
    pDoc->GetPicturePath(&path, 2);
    // The string held the path from the call before, so asking for a picture that is not there has
    // to clear it.
    EXPECT_TRUE(path.IsEmpty());

    pDoc->SetCaretLine(1);
    pDoc->SetCaretCol(0);
    pDoc->UpdateCaretXY();
    EXPECT_EQ(0, pDoc->GetCaretLine());
    EXPECT_EQ(2, pDoc->GetCaretCol()); // before the CR that ends the text before
    pDoc->SetCaretLine(1);
    pDoc->SetCaretCol(1);
    pDoc->UpdateCaretXY();
    EXPECT_EQ(2, pDoc->GetCaretLine());
    EXPECT_EQ(0, pDoc->GetCaretCol());
}

} // namespace
