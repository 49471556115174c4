// Service menus: required fields, lists, content types and placeholder expansion.
#include "Frame.h"
#include "ProtocolTestUtil.h"
#include "ServiceMenu.h"
#include "Text16.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Checks ParseServiceMenu and ExpandPlaceholders against a context that SetUp builds anew for each
// test, with the number 12345678, the mobile number 13912345678 and the client block of
// TestSettings. The placeholder tests send their text through Expand and compare the string that
// comes back. The menu tests hand over a whole `NAME=value&...` text, look at the record or at the
// null returned for a refused one, and pass the result to FreeServiceMenu. The context is owned by
// a unique_ptr whose deleter is FreeContext, so it ends in FreeProtocolContext and not in
// `delete`.
struct FreeContext
{
    void operator()(ProtocolContext* p) const { FreeProtocolContext(p); }
};

class ServiceMenuTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pContext.reset(NewProtocolContextWithSettings(12345678, u"13912345678", TestSettings()));
    }

    // ExpandPlaceholders may hand back a different buffer, so the text goes in a CodecAlloc block
    // with room for the terminator, and from then on only the returned pointer is read and freed.
    // The result is copied out before CodecFree.
    std::u16string Expand(const std::u16string& text)
    {
        WCHAR* p = static_cast<WCHAR*>(CodecAlloc((text.size() + 1) * sizeof(WCHAR)));
        CopyText16(p, text.c_str(), text.size());
        p = ExpandPlaceholders(m_pContext.get(), p);
        std::u16string result(p);
        CodecFree(p);
        return result;
    }

    std::unique_ptr<ProtocolContext, FreeContext> m_pContext;
};

std::u16string Str(const WCHAR* p)
{
    // A null field becomes visible text, so a comparison fails with a message; building a
    // u16string from null would be undefined.
    return p ? std::u16string(p) : u"(null)";
}

TEST_F(ServiceMenuTest, PlaceholdersAreReplacedFromLeftToRight)
{
    // Unknown names, `||TIME||` and an unclosed `||KIVONO` must come through unchanged. In
    // `|||KIVONO||` the match starts at the second bar, so the first one stays and the result is
    // `|12345678`.
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"id=||KIVONO||", u"id=12345678"},
        {u"||KIVONICK||/||MOBILENO||", u"12345678/13912345678"},
        {u"l=||LICENCE||!", u"l=ABCDEFGHIJKLMNOP!"},
        {u"t=||TIME||", u"t=||TIME||"},
        {u"||UNKNOWN|| ||KIVONO||", u"||UNKNOWN|| 12345678"},
        {u"|||KIVONO||", u"|12345678"},
        {u"||KIVONO", u"||KIVONO"},
        {u"||", u"||"},
        {u"", u""},
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(Expand(input), expected) << std::string(input.begin(), input.end());
}

TEST_F(ServiceMenuTest, AnEmptyMobileNumberLeavesItsPlaceholder)
{
    m_pContext.reset(NewProtocolContextWithSettings(12345678, nullptr, TestSettings()));
    EXPECT_EQ(Expand(u"m=||MOBILENO||"), u"m=||MOBILENO||");
}

TEST_F(ServiceMenuTest, AMenuGivesItsItemsDecodedAndExpanded)
{
    // Lists are split at commas before the escapes are decoded: `Yes,No%2C%20thanks` is two items,
    // the second holding a comma of its own. The types have no separator, one letter per item,
    // here in lower case. The leading comma of `,STOP` makes the first content empty, which is
    // expected as null.
    const WCHAR* pText = u"SUBJECT=Hello%21&DESC=Pick%20one&RESPCONDITION=a&RESPDESC=Yes,No%2C%20thanks"
                         u"&RESPCONTENTTYPES=wq&RESPDEST=http://x/?u=||KIVONO||,10086&RESPCONTENTS=,STOP";
    ServiceMenuRecord* pMenu = ParseServiceMenu(m_pContext.get(), pText);
    ASSERT_NE(pMenu, nullptr);
    EXPECT_EQ(Str(pMenu->m_pszSubject), u"Hello!");
    EXPECT_EQ(Str(pMenu->m_pszDesc), u"Pick one") << "DESC= is not taken from RESPDESC=";
    EXPECT_EQ(pMenu->m_nCondition, SERVICE_MENU_CONDITION_AUTO);
    // Stops the test on a wrong count, before the items are indexed.
    ASSERT_EQ(pMenu->m_nItemCount, 2);
    EXPECT_EQ(Str(pMenu->m_aItems[0].m_pszDesc), u"Yes");
    EXPECT_EQ(Str(pMenu->m_aItems[1].m_pszDesc), u"No, thanks");
    EXPECT_EQ(pMenu->m_aItems[0].m_nContentType, SERVICE_MENU_CONTENT_W);
    EXPECT_EQ(pMenu->m_aItems[1].m_nContentType, SERVICE_MENU_CONTENT_Q);
    EXPECT_EQ(Str(pMenu->m_aItems[0].m_pszDest), u"http://x/?u=12345678");
    EXPECT_EQ(Str(pMenu->m_aItems[1].m_pszDest), u"10086");
    EXPECT_EQ(pMenu->m_aItems[0].m_pszContent, nullptr);
    EXPECT_EQ(Str(pMenu->m_aItems[1].m_pszContent), u"STOP");
    FreeServiceMenu(pMenu);
}

TEST_F(ServiceMenuTest, FewerTypesThanItemsGiveEveryItemTheFirst)
{
    // The single letter `H` stands against three items, and all three must get it.
    ServiceMenuRecord* pMenu =
        ParseServiceMenu(m_pContext.get(), u"SUBJECT=s&DESC=d&RESPCONDITION=S&RESPDESC=a,b,c&"
                                           u"RESPCONTENTTYPES=H&RESPDEST=1,2,3&RESPCONTENTS=x,y,z");
    ASSERT_NE(pMenu, nullptr);
    EXPECT_EQ(pMenu->m_nCondition, SERVICE_MENU_CONDITION_SILENT);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(pMenu->m_aItems[i].m_nContentType, SERVICE_MENU_CONTENT_H);
    FreeServiceMenu(pMenu);
}

const char16_t* const SEVENTEEN_ITEMS =
    u"SUBJECT=s&DESC=d&RESPCONDITION=M&RESPDESC=1,2,3,4,5,6,7,8,9,10,11,12,"
    u"13,14,15,16,17&RESPCONTENTTYPES=W&RESPDEST=1&RESPCONTENTS=x";

TEST_F(ServiceMenuTest, MalformedMenusAreRefused)
{
    // The rows up to the seventeen-item text each spoil one thing in an otherwise complete menu: a
    // missing field, a condition `X`, a type `Z`, an empty type list, or two items with one
    // destination.
    const char16_t* const cases[] = {
        u"DESC=d&RESPCONDITION=M&RESPDESC=a&RESPCONTENTTYPES=W&RESPDEST=1&RESPCONTENTS=x",
        u"SUBJECT=s&RESPCONDITION=M&RESPDESC=a&RESPCONTENTTYPES=W&RESPDEST=1&RESPCONTENTS=x",
        u"SUBJECT=s&DESC=d&RESPCONDITION=X&RESPDESC=a&RESPCONTENTTYPES=W&RESPDEST=1&RESPCONTENTS=x",
        u"SUBJECT=s&DESC=d&RESPCONDITION=M&RESPCONTENTTYPES=W&RESPDEST=1&RESPCONTENTS=x",
        u"SUBJECT=s&DESC=d&RESPCONDITION=M&RESPDESC=a&RESPCONTENTTYPES=Z&RESPDEST=1&RESPCONTENTS=x",
        u"SUBJECT=s&DESC=d&RESPCONDITION=M&RESPDESC=a&RESPCONTENTTYPES=W&RESPCONTENTS=x",
        u"SUBJECT=s&DESC=d&RESPCONDITION=M&RESPDESC=a,b&RESPCONTENTTYPES=W&RESPDEST=1&RESPCONTENTS=x,y",
        u"SUBJECT=s&DESC=d&RESPCONDITION=M&RESPDESC=a&RESPCONTENTTYPES=W&RESPDEST=1",
        u"SUBJECT=s&DESC=d&RESPCONDITION=M&RESPDESC=a&RESPCONTENTTYPES=&RESPDEST=1&RESPCONTENTS=x",
        SEVENTEEN_ITEMS,
        u"",
    };
    for (const char16_t* pText : cases) {
        ServiceMenuRecord* pMenu = ParseServiceMenu(m_pContext.get(), pText);
        EXPECT_EQ(pMenu, nullptr) << std::string(pText, pText + TextLength16(pText));
        FreeServiceMenu(pMenu);
    }
}

} // namespace
