/*
 * Checks the XML reader through the handles it returns: text or a file goes in, a CXmlNode comes
 * out, and an XmlParseResult filled by the same call tells the error and its place. The cases
 * cover error positions, entities, root search, trees kept after an error, handle lifetime, very
 * deep nesting and file encodings. An error does not imply an empty node, so tests look at both
 * the result and the tree.
 */
#include <gtest/gtest.h>

#include <string>

#include "DeviceFiles.h"
#include "XmlNode.h"

namespace {

// Gives a null pointer a visible text of its own, so that a comparison tells a missing string from
// an empty one and never builds a string from null.
std::u16string Str(const WCHAR* psz)
{
    return psz != nullptr ? std::u16string(psz) : std::u16string(u"(null)");
}

struct ErrorCase
{
    const char16_t* pszText;
    int nError;
    // Line and column both count from 1, and a line break starts the column again. An error met at
    // the end of the text lies one past its last character.
    int nLine;
    int nColumn;
};

TEST(XmlReader, ErrorsCarryTheirLineAndColumn)
{
    // In "<a>x &#6z; y</a>" the ampersand is the sixth character, so the error points at the start
    // of the entity, not at the bad digit. "<a><b></a" has nine characters and fails at column 10,
    // where the closing bracket is wanted.
    const ErrorCase cases[] = {
        {u"<a>\n<b>x</b>\n&foo;</a>", XMLNODE_ERROR_BAD_ENTITY, 3, 1},
        {u"<a>x &#6z; y</a>", XMLNODE_ERROR_BAD_ENTITY, 1, 6},
        {u"<a><b></a", XMLNODE_ERROR_UNEXPECTED_TOKEN, 1, 10},
        {u"<a>\n  </b>", XMLNODE_ERROR_END_TAG_MISMATCH, 2, 3},
        {u"<a>< b/></a>", XMLNODE_ERROR_MISSING_TAG_NAME, 1, 5},
        {u"<a></ >", XMLNODE_ERROR_MISSING_END_TAG_NAME, 1, 4},
        {u"<a><!-- open", XMLNODE_ERROR_UNCLOSED_CLEAR_SECTION, 1, 4},
        {u"<a b=>", XMLNODE_ERROR_UNEXPECTED_TOKEN, 1, 6},
        {u"<a><b>", XMLNODE_ERROR_MISSING_END_TAG, 1, 7},
        {u"just text", XMLNODE_ERROR_NO_ELEMENT, 1, 10},
    };
    for (const ErrorCase& c : cases) {
        XmlParseResult result;
        CXmlNode::ParseString(c.pszText, nullptr, &result);
        EXPECT_EQ(result.m_nError, c.nError) << Utf8(c.pszText);
        EXPECT_EQ(result.m_nLine, c.nLine) << Utf8(c.pszText);
        EXPECT_EQ(result.m_nColumn, c.nColumn) << Utf8(c.pszText);
    }
}

TEST(XmlReader, EntitiesTrimmingAndClearSections)
{
    XmlParseResult result;
    // Both numeric forms, decimal 65 and hexadecimal 41, give "A", and &AMP; shows that entity
    // names ignore case. The blanks around the text are trimmed.
    CXmlNode root = CXmlNode::ParseString(
        u"<R><m><s>  &#65;&#x41;&AMP;&lt;&gt;&quot;&apos; </s><s><!-- note -->after</s></m></R>", u"R",
        &result);
    ASSERT_EQ(result.m_nError, XMLNODE_ERROR_NONE);
    // The element is written "m" but asked for as "M": child names are matched without regard to
    // case.
    CXmlNode m = root.GetChildNode(u"M", 0);
    ASSERT_FALSE(m.IsEmpty());
    EXPECT_EQ(Str(m.GetChildAt(0).GetText(0)), u"AA&<>\"'");
    CXmlNode second = m.GetChildAt(1);
    // The comment is kept whole, markers included, in the clear list and does not count as text,
    // so "after" is text number 0 and index 1 is already past the end.
    EXPECT_EQ(second.GetClearCount(), 1);
    EXPECT_EQ(Str(second.GetClear(0)), u"<!-- note -->");
    EXPECT_EQ(second.GetTextCount(), 1);
    EXPECT_EQ(Str(second.GetText(0)), u"after");
    EXPECT_EQ(second.GetText(1), nullptr);
}

TEST(XmlReader, DeclarationAttributesAndRootSearch)
{
    XmlParseResult result;
    // The name "r" finds the element "R" behind the declaration. The value v needs no quotes, and
    // flag, which has no value, reads as an empty string and not as null.
    CXmlNode root = CXmlNode::ParseString(
        u"<?xml version=\"1.0\" encoding='UTF-8'?>\n<R>\n<m k=v flag/>\n</R>\n", u"r", &result);
    ASSERT_EQ(result.m_nError, XMLNODE_ERROR_NONE);
    EXPECT_EQ(Str(root.GetName()), u"R");
    CXmlNode m = root.GetChildAt(0);
    ASSERT_EQ(m.GetAttributeCount(), 2);
    EXPECT_EQ(Str(m.GetAttributeName(0)), u"k");
    EXPECT_EQ(Str(m.GetAttributeValue(0)), u"v");
    EXPECT_EQ(Str(m.GetAttributeValue(1)), u"");

    // Without a root name the first node is returned as it stands, here the declaration itself
    // rather than the element after it.
    CXmlNode decl = CXmlNode::ParseString(u"<?xml version=\"1.0\"?><R/>", nullptr, &result);
    EXPECT_TRUE(decl.IsDeclaration());
    EXPECT_EQ(Str(decl.GetAttributeValue(0)), u"1.0");

    // The text is well formed, but no element has the wanted name, so the node is empty and the
    // error is NO_ROOT.
    CXmlNode missing = CXmlNode::ParseString(u"<a/>", u"R", &result);
    EXPECT_TRUE(missing.IsEmpty());
    EXPECT_EQ(result.m_nError, XMLNODE_ERROR_NO_ROOT);
}

TEST(XmlReader, OuterEndTagClosesInnerElementsAndPartialTreeIsKept)
{
    XmlParseResult result;
    // The tag </a> also ends the open c and b, and this counts as no error.
    CXmlNode root = CXmlNode::ParseString(u"<a><b><c>x</a>", nullptr, &result);
    EXPECT_EQ(result.m_nError, XMLNODE_ERROR_NONE);
    EXPECT_EQ(Str(root.GetChildAt(0).GetChildAt(0).GetText(0)), u"x");

    // Here nothing closes the second m or R. The error is reported, yet the returned root still
    // holds what was read before the end.
    root = CXmlNode::ParseString(u"<R><m><s>kept</s></m><m>", nullptr, &result);
    EXPECT_EQ(result.m_nError, XMLNODE_ERROR_MISSING_END_TAG);
    ASSERT_FALSE(root.IsEmpty());
    EXPECT_EQ(Str(root.GetChildAt(0).GetChildAt(0).GetText(0)), u"kept");
}

TEST(XmlReader, OneBadEntityLeavesTheRestOfTheHistoryReadable)
{
    XmlParseResult result;
    CXmlNode root = CXmlNode::ParseString(
        u"<R><m><s>one</s></m><m><s>bad &nope; text</s></m><m><s>three</s></m></R>", u"R", &result);
    // The bad entity costs only the text it stands in: the second s exists with a text count of 0,
    // while the elements before and after it keep theirs. The error is still reported though
    // reading went on to the end.
    EXPECT_EQ(result.m_nError, XMLNODE_ERROR_BAD_ENTITY);
    ASSERT_EQ(root.GetChildCount(), 3);
    EXPECT_EQ(Str(root.GetChildAt(0).GetChildAt(0).GetText(0)), u"one");
    EXPECT_EQ(root.GetChildAt(1).GetChildAt(0).GetTextCount(), 0);
    EXPECT_EQ(Str(root.GetChildAt(2).GetChildAt(0).GetText(0)), u"three");
}

TEST(XmlReader, ChildHandlesOutliveTheirRoot)
{
    XmlParseResult result;
    CXmlNode child;
    {
        CXmlNode root = CXmlNode::ParseString(u"<a><b>x</b></a>", nullptr, &result);
        // The handle is taken out of the block so that root is destroyed first. The child must
        // keep its own node alive, while its parent link turns into an empty node instead of
        // dangling.
        child = root.GetChildAt(0);
    }
    EXPECT_EQ(Str(child.GetText(0)), u"x");
    EXPECT_TRUE(child.GetParent().IsEmpty());
    int nPos = 0;
    EXPECT_TRUE(child.FindNextChild(u"b", &nPos).IsEmpty());
    // A default handle refers to no node, and asking it for a child gives another empty node.
    EXPECT_TRUE(CXmlNode().GetChildAt(0).IsEmpty());
}

// Nesting is bounded by memory only: neither parsing, finding the root nor freeing the tree recurses.
TEST(XmlReader, DeepNestingNeitherOverflowsNorLosesTheTree)
{
    const size_t nDepth = 50000; // the recursive reader ran out of stack at 40 000
    std::u16string strOpen, strClose;
    for (size_t i = 0; i < nDepth; ++i) {
        strOpen += u"<a>";
        strClose += u"</a>";
    }
    XmlParseResult result;
    CXmlNode root = CXmlNode::ParseString((strOpen + u"deep" + strClose).c_str(), nullptr, &result);
    EXPECT_EQ(result.m_nError, XMLNODE_ERROR_NONE);
    CXmlNode node = root;
    // Starts at 1 because the root is itself a level. The walk down is a loop, as a recursive one
    // could exhaust the stack in the test itself.
    size_t nLevels = 1;
    while (node.GetChildCount() == 1) {
        node = node.GetChildAt(0);
        ++nLevels;
    }
    EXPECT_EQ(nLevels, nDepth);
    EXPECT_EQ(Str(node.GetText(0)), u"deep");

    root = CXmlNode::ParseString(strOpen.c_str(), nullptr, &result);
    EXPECT_EQ(result.m_nError, XMLNODE_ERROR_MISSING_END_TAG);
    EXPECT_FALSE(root.IsEmpty());
    // One outer end tag closes every element inside it.
    root = CXmlNode::ParseString((u"<b>" + strOpen + u"</b>").c_str(), nullptr, &result);
    EXPECT_EQ(result.m_nError, XMLNODE_ERROR_NONE);

    // These declarations have no end tags, so the search for R must get past 50000 of them. The
    // child count shows that the element found is the real one.
    std::u16string strDeclarations;
    for (size_t i = 0; i < nDepth; ++i)
        strDeclarations += u"<?d>";
    root = CXmlNode::ParseString((strDeclarations + u"<R><m/></R>").c_str(), u"R", &result);
    EXPECT_EQ(result.m_nError, XMLNODE_ERROR_NONE);
    EXPECT_EQ(Str(root.GetName()), u"R");
    EXPECT_EQ(root.GetChildCount(), 1);
}

TEST(XmlReader, FileErrorsAndEncodings)
{
    XmlParseResult result;
    CXmlNode::ParseString(nullptr, nullptr, &result);
    EXPECT_EQ(result.m_nError, XMLNODE_ERROR_NO_TEXT);
    CXmlNode::ParseFile(u"\\Disk\\none", nullptr, &result);
    EXPECT_EQ(result.m_nError, XMLNODE_ERROR_CANNOT_OPEN);
    // The folder has to exist before the files below are written into it.
    EnsureDeviceFolder(u"\\Disk\\x");
    WriteDeviceFile(u"\\Disk\\x\\empty", "");
    CXmlNode::ParseFile(u"\\Disk\\x\\empty", nullptr, &result);
    EXPECT_EQ(result.m_nError, XMLNODE_ERROR_EMPTY_FILE);
    // C3 opens a two-byte UTF-8 sequence, but 28 is no continuation byte, so the file cannot be
    // converted.
    WriteDeviceFile(u"\\Disk\\x\\bad8", "<a>\xC3\x28</a>");
    CXmlNode::ParseFile(u"\\Disk\\x\\bad8", nullptr, &result);
    EXPECT_EQ(result.m_nError, XMLNODE_ERROR_CANNOT_CONVERT);

    // The same document is written three times, each with its byte order mark. The first Chinese
    // character, U+4E2D, becomes 2D 4E in little endian, 4E 2D in big endian and E4 B8 AD in
    // UTF-8, and all three files must read back alike.
    const std::u16string strText = u"<R><m><s>中文 &amp; x</s></m></R>";
    std::string strLittle("\xFF\xFE", 2), strBig("\xFE\xFF", 2),
        strUtf8 = "\xEF\xBB\xBF<R><m><s>\xE4\xB8\xAD\xE6\x96\x87 &amp; x</s></m></R>";
    for (char16_t ch : strText) {
        strLittle += static_cast<char>(ch & 0xFF);
        strLittle += static_cast<char>(ch >> 8);
        strBig += static_cast<char>(ch >> 8);
        strBig += static_cast<char>(ch & 0xFF);
    }
    const std::pair<const WCHAR*, std::string> files[] = {
        {u"\\Disk\\x\\le", strLittle}, {u"\\Disk\\x\\be", strBig}, {u"\\Disk\\x\\u8", strUtf8}};
    for (const auto& file : files) {
        ASSERT_TRUE(WriteDeviceFile(file.first, file.second));
        CXmlNode root = CXmlNode::OpenFile(file.first, u"R", &result);
        EXPECT_EQ(result.m_nError, XMLNODE_ERROR_NONE) << Utf8(file.first);
        EXPECT_EQ(Str(root.GetChildAt(0).GetChildAt(0).GetText(0)), u"中文 & x") << Utf8(file.first);
    }
}

} // namespace
