/*
 * Checks that a password text can be protected, recognised, opened again and refused once altered,
 * and that an entry holding a plain password still loads. Most tests call ProtectPasswordText and
 * UnprotectPasswordText directly; the last one sends the texts through a CKeyTextListFile that is
 * saved to a device file and loaded back.
 */
#include <gtest/gtest.h>

#include <string>

#include "AccountPassword.h"
#include "DeviceFiles.h"
#include "ListFiles.h"

namespace {

std::u16string Text(const CWideString& str)
{
    return std::u16string(str.GetBuffer());
}

TEST(AccountPassword, ProtectedTextOpensAgainAndFitsAListRecord)
{
    CWideString strStored = ProtectPasswordText(u"pa/ss中");
    std::u16string strText = Text(strStored);
    ASSERT_FALSE(strText.empty());
    EXPECT_TRUE(IsProtectedPasswordText(strStored.GetBuffer()));
    // A list record ends at U+000C and its fields are split at slashes, so neither may stand in
    // the protected text, although this password has a slash of its own.
    EXPECT_EQ(strText.find(u'/'), std::u16string::npos);
    EXPECT_EQ(strText.find(u'\x000C'), std::u16string::npos);
    EXPECT_EQ(strText.find(u"pa"), std::u16string::npos);
    EXPECT_EQ(Text(UnprotectPasswordText(strStored.GetBuffer())), u"pa/ss中");
}

TEST(AccountPassword, PlainAndEmptyAndDamagedTexts)
{
    struct Case
    {
        const WCHAR* pszStored;
        const WCHAR* pszPassword;
    } cases[] = {
        {u"secret", u"secret"},
        {u"P1:ABCD", u"P1:ABCD"}, // looks like the marker's letters, but is a plain password
        {u"", u""},
        {u"\x0001P1:00FF", u""}, // protected form that does not open
        {u"\x0001P1:zz", u""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Text(UnprotectPasswordText(c.pszStored)), c.pszPassword) << Utf8(c.pszStored);
    EXPECT_TRUE(ProtectPasswordText(u"").IsEmpty());
}

TEST(AccountPassword, TamperedProtectedTextIsRefused)
{
    std::u16string strText = Text(ProtectPasswordText(u"123456"));
    // A final 0 becomes 1 and anything else becomes 0, so the changed text is sure to differ from
    // the stored one.
    strText[strText.size() - 1] = strText.back() == u'0' ? u'1' : u'0';
    EXPECT_EQ(Text(UnprotectPasswordText(strText.c_str())), u"");
}

TEST(AccountPassword, PlainAccountEntryStillLoadsAndIsSavedProtected)
{
    const WCHAR* pszPath = u"\\Disk\\JxKivo\\Account";
    CKeyTextListFile file;
    KeyTextEntry entry;
    entry.m_nId = 10001;
    entry.m_strText = u"oldplain";
    file.AddUnique(entry);
    ASSERT_EQ(file.Save(pszPath), 1);

    // Saving empties the list, so the entry must be loaded back before it can be looked at.
    ASSERT_EQ(file.Load(pszPath), 1);
    KeyTextEntry* pLoaded = file.GetEntry(0);
    ASSERT_NE(pLoaded, nullptr);
    EXPECT_EQ(Text(UnprotectPasswordText(pLoaded->m_strText.GetBuffer())), u"oldplain");

    pLoaded->m_strText = ProtectPasswordText(u"oldplain");
    ASSERT_EQ(file.Save(pszPath), 1);
    ASSERT_EQ(file.Load(pszPath), 1);
    EXPECT_TRUE(IsProtectedPasswordText(file.GetEntry(0)->m_strText.GetBuffer()));
    EXPECT_EQ(Text(UnprotectPasswordText(file.GetEntry(0)->m_strText.GetBuffer())), u"oldplain");
}

} // namespace
