/*
 * Checks the list files for contacts, for ids with texts and for settings, along with the text
 * helpers they are tested beside. A list is saved as a mark followed by records, with fields split
 * by slashes and each record ended by the byte 0x0C. A typical test fills a list, saves it, loads
 * it and compares, and the load is needed because a successful save empties the list. Where the
 * exact bytes or damaged records matter, the file is read or written raw through the DeviceFiles
 * helpers.
 */
#include <gtest/gtest.h>

#include <string>

#include "DeviceFiles.h"
#include "ListFiles.h"
#include "TextConvert.h"

namespace {

// For the tests that write raw bytes: unlike Save, WriteDeviceFile needs the folder to exist.
const WCHAR* kFolder = u"\\Disk\\JxKivo";

ContactFileEntry Contact(DWORD nTeam, DWORD nUin, DWORD nFace, const WCHAR* pszName)
{
    ContactFileEntry entry;
    entry.m_nTeam = nTeam;
    entry.m_nUin = nUin;
    entry.m_nFace = nFace;
    entry.m_strName = pszName;
    return entry;
}

// The flag matters for comparing: left at 0, entries are matched by id alone.
KeyTextEntry KeyText(DWORD nId, const WCHAR* pszText, DWORD nFlag = 0)
{
    KeyTextEntry entry;
    entry.m_nId = nId;
    entry.m_strText = pszText;
    entry.m_nFlag = nFlag;
    return entry;
}

std::u16string Text(const CWideString& str)
{
    return std::u16string(str.GetBuffer());
}

TEST(ContactListFile, RoundTripKeepsNamesWithSlashesAndTheFolderIsMadeOnFirstSave)
{
    const WCHAR* pszPath = u"\\Disk\\JxKivo\\10001\\FriendInfo";
    CContactListFile file;
    // The name is the last field, so a slash in it does not split it: the record is 10001/1/3/A/B.
    file.AddUnique(Contact(1, 10001, 3, u"A/B"));
    file.AddUnique(Contact(200, 10002, 0, u""));
    // This account is larger than 2147483647, so it would come back wrong if it were read as a
    // signed 32-bit number.
    file.AddUnique(Contact(2, 3000000000u, 7, u"张三"));
    // Team, face and name all differ, but the account is already in the list, and that alone
    // decides.
    EXPECT_EQ(file.AddUnique(Contact(5, 10001, 9, u"dup")), 0);
    ASSERT_EQ(file.Save(pszPath), 1);
    EXPECT_EQ(file.GetCount(), 0);

    ASSERT_EQ(file.Load(pszPath), 1);
    ASSERT_EQ(file.GetCount(), 3);
    EXPECT_EQ(file.GetEntry(0)->m_nTeam, 1u);
    EXPECT_EQ(file.GetEntry(0)->m_nFace, 3u);
    EXPECT_EQ(Text(file.GetEntry(0)->m_strName), u"A/B");
    EXPECT_EQ(file.GetEntry(1)->m_nTeam, 200u);
    EXPECT_EQ(Text(file.GetEntry(1)->m_strName), u"");
    EXPECT_EQ(file.GetEntry(2)->m_nUin, 3000000000u);
    EXPECT_EQ(Text(file.GetEntry(2)->m_strName), u"张三");
    // A position past the end gives null, so callers can test the pointer.
    EXPECT_EQ(file.GetEntry(3), nullptr);
}

TEST(ContactListFile, RecordEndInsideANameCannotSplitTheRecord)
{
    const WCHAR* pszPath = u"\\Disk\\JxKivo\\Stranger";
    CContactListFile file;
    // The literal is in two parts because a hex escape takes in every hex digit that follows it;
    // joined up, the 5 would become part of the character.
    file.AddUnique(Contact(200, 10003, 1,
                           u"a\x000C"
                           u"5/6/7/x"));
    file.AddUnique(Contact(200, 10004, 2, u"b"));
    ASSERT_EQ(file.Save(pszPath), 1);
    ASSERT_EQ(file.Load(pszPath), 1);
    ASSERT_EQ(file.GetCount(), 2);
    // The record end inside the name comes back as a blank. Had it been written as it was, the
    // rest would have loaded as a contact of its own, with account 5, team 6, face 7 and name x.
    EXPECT_EQ(Text(file.GetEntry(0)->m_strName), u"a 5/6/7/x");
    EXPECT_EQ(file.GetEntry(1)->m_nUin, 10004u);
}

TEST(ContactListFile, CharactersOutsideTheCodePageBecomeQuestionMarks)
{
    const WCHAR* pszPath = u"\\Disk\\JxKivo\\Odd";
    CContactListFile file;
    // A Hangul syllable, which the code page of the file cannot hold; it comes back as one
    // question mark.
    file.AddUnique(Contact(1, 10005, 0, u"x\xAC00y"));
    ASSERT_EQ(file.Save(pszPath), 1);
    ASSERT_EQ(file.Load(pszPath), 1);
    EXPECT_EQ(Text(file.GetEntry(0)->m_strName), u"x?y");
}

TEST(ContactListFile, MalformedRecordsAreSkippedAndTheRestLoads)
{
    const WCHAR* pszPath = u"\\Disk\\JxKivo\\Mixed";
    EnsureDeviceFolder(kFolder);
    // "?" stands for the converted byte-order mark; then: good, no second "/", leading "/", short form.
    ASSERT_TRUE(WriteDeviceFile(pszPath, "?10001/1/2/ok\x0C"
                                         "10002/1\x0C"
                                         "/3/4/5\x0C"
                                         "10006/4/abc\x0C\x0C"));
    CContactListFile file;
    ASSERT_EQ(file.Load(pszPath), 1);
    // Only 10001 and 10006 are left. The empty record at the end adds nothing, and the short form
    // 10006/4/abc is accepted with face 0.
    ASSERT_EQ(file.GetCount(), 2);
    EXPECT_EQ(Text(file.GetEntry(0)->m_strName), u"ok");
    EXPECT_EQ(file.GetEntry(1)->m_nUin, 10006u);
    EXPECT_EQ(file.GetEntry(1)->m_nTeam, 4u);
    EXPECT_EQ(file.GetEntry(1)->m_nFace, 0u);
}

TEST(ContactListFile, EditsFindByAccount)
{
    CContactListFile file;
    file.AddUnique(Contact(1, 1, 0, u"one"));
    file.AddUnique(Contact(1, 2, 0, u"two"));
    file.SetFaceName(2, 9, u"deux");
    EXPECT_EQ(file.GetEntry(1)->m_nFace, 9u);
    EXPECT_EQ(Text(file.GetEntry(1)->m_strName), u"deux");
    // Only the account is compared, so the other fields of the entry asked for can be left blank.
    EXPECT_EQ(file.Find(Contact(0, 2, 0, u"")), 1);
    file.EraseAt(0);
    EXPECT_EQ(file.GetCount(), 1);
    EXPECT_EQ(file.Find(Contact(0, 1, 0, u"")), -1);
    // A position past the end is ignored and the list stays as it is.
    file.EraseAt(5);
    EXPECT_EQ(file.GetCount(), 1);
}

// The by-account edits of long lists are looked up in an index; it follows every change: an account
// changed through GetEntry, a duplicate made that way (the first one is found), erases and a reload.
TEST(ContactListFile, EditsByAccountFollowChangesMadeThroughEntriesAndErases)
{
    CContactListFile file;
    for (DWORD nUin = 1; nUin <= 3; ++nUin)
        file.AddUnique(Contact(1, nUin, 0, u""));
    file.GetEntry(1)->m_nUin = 7; // 1, 7, 3
    // Account 7 is now taken by the changed entry, while 2 has become free, so the next line can
    // add it again.
    EXPECT_EQ(file.AddUnique(Contact(1, 7, 0, u"")), 0);
    EXPECT_EQ(file.AddUnique(Contact(1, 2, 0, u"")), 1); // 1, 7, 3, 2
    file.GetEntry(2)->m_nUin = 1;                        // 1, 7, 1, 2
    file.SetFaceName(1, 5, u"first");
    EXPECT_EQ(Text(file.GetEntry(0)->m_strName), u"first");
    EXPECT_EQ(Text(file.GetEntry(2)->m_strName), u"");
    file.EraseAt(0); // 7, 1, 2
    // The erase moved the remaining entry with account 1 from position 2 to 1; a lookup still
    // using the old positions would change the wrong entry.
    file.SetFaceName(1, 6, u"second");
    EXPECT_EQ(Text(file.GetEntry(1)->m_strName), u"second");
    EXPECT_EQ(file.AddUnique(Contact(1, 1, 0, u"")), 0);
    file.Clear();
    // Clearing must also forget the accounts, or 7 would be refused here as a duplicate.
    EXPECT_EQ(file.AddUnique(Contact(1, 7, 0, u"")), 1);
    EXPECT_EQ(file.GetCount(), 1);
}

TEST(KeyTextListFile, RoundTripPlainAndWithFlag)
{
    const WCHAR* pszPlain = u"\\Disk\\JxKivo\\10001\\FriendSig";
    const WCHAR* pszFlag = u"\\Disk\\JxKivo\\10001\\Group";
    CKeyTextListFile file;
    file.AddUnique(KeyText(10002, u"hello/world"));
    file.AddUnique(KeyText(10003, u""));
    ASSERT_EQ(file.Save(pszPlain), 1);
    ASSERT_EQ(file.Load(pszPlain), 1);
    ASSERT_EQ(file.GetCount(), 2);
    EXPECT_EQ(Text(file.GetEntry(0)->m_strText), u"hello/world");

    // The two loaded entries are still in the list; without this they would be saved too and the
    // count below would be 3.
    file.Clear();
    file.AddUnique(KeyText(77, u"123456/群名", 1));
    ASSERT_EQ(file.SaveWithFlag(pszFlag), 1);
    ASSERT_EQ(file.LoadWithFlag(pszFlag), 1);
    ASSERT_EQ(file.GetCount(), 1);
    EXPECT_EQ(file.GetEntry(0)->m_nId, 77u);
    EXPECT_EQ(file.GetEntry(0)->m_nFlag, 1u);
    EXPECT_EQ(Text(file.GetEntry(0)->m_strText), u"123456/群名");
}

TEST(KeyTextListFile, RecordWithoutSeparatorIsItsOwnIdAndText)
{
    const WCHAR* pszPath = u"\\Disk\\JxKivo\\Bare";
    EnsureDeviceFolder(kFolder);
    ASSERT_TRUE(WriteDeviceFile(pszPath, "?12\x0C/skipped\x0C"
                                         "5/five"));
    CKeyTextListFile file;
    ASSERT_EQ(file.Load(pszPath), 1);
    // The record that starts with a slash has no id and is dropped. "12" has no slash at all, so
    // the same characters serve as id and as text.
    ASSERT_EQ(file.GetCount(), 2);
    EXPECT_EQ(file.GetEntry(0)->m_nId, 12u);
    EXPECT_EQ(Text(file.GetEntry(0)->m_strText), u"12");
    EXPECT_EQ(Text(file.GetEntry(1)->m_strText), u"five");
}

TEST(KeyTextListFile, EqualityUsesTheTextOnlyWhenTheFlagIsSet)
{
    CKeyTextListFile file;
    file.AddUnique(KeyText(1, u"a"));
    EXPECT_EQ(file.Find(KeyText(1, u"other")), 0);
    // With the flag set the id no longer settles it: the text "other" differs from "a", so nothing
    // is found.
    EXPECT_EQ(file.Find(KeyText(1, u"other", 1)), -1);
    // For the same reason this entry is added, and id 1 is now in the list twice, with "a" and
    // with "b".
    EXPECT_EQ(file.AddUnique(KeyText(1, u"b", 1)), 1);
    // This way of adding looks at the id alone, whatever the text, so it refuses.
    EXPECT_EQ(file.AddUniqueById(KeyText(1, u"c")), 0);
    EXPECT_EQ(file.SetTextById(1, u"z"), 1);
    EXPECT_EQ(file.SetTextById(9, u"z"), 0);
    // Turns the second entry from id 1 into id 2, which is why the search below finds 2 at
    // position 1.
    EXPECT_EQ(file.SetEntryAt(1, 2, u"y"), 1);
    EXPECT_EQ(file.FindById(2), 1);
}

TEST(KeyTextListFile, EditsByIdFollowChangedIdsErasesAndReloads)
{
    const WCHAR* pszPath = u"\\Disk\\JxKivo\\10001\\GroupID";
    CKeyTextListFile file;
    for (DWORD nId = 1; nId <= 3; ++nId)
        file.AddUniqueById(KeyText(nId, u""));
    EXPECT_EQ(file.SetEntryAt(0, 9, u"nine"), 1); // 9, 2, 3
    // Id 1 became free when the first entry was changed to 9, so it can be added again.
    EXPECT_EQ(file.AddUniqueById(KeyText(1, u"one")), 1);
    EXPECT_EQ(file.SetTextById(9, u"neuf"), 1);
    EXPECT_EQ(Text(file.GetEntry(0)->m_strText), u"neuf");
    file.GetEntry(2)->m_nId = 2; // 9, 2, 2, 1: the first 2 is the one set
    file.SetFlagTextById(2, 1, u"two");
    EXPECT_EQ(Text(file.GetEntry(1)->m_strText), u"two");
    EXPECT_EQ(Text(file.GetEntry(2)->m_strText), u"");
    file.EraseAt(1); // 9, 2, 1
    // The first 2 is gone, so the id must now lead to the entry that moved up to position 1.
    EXPECT_EQ(file.SetTextById(2, u"deux"), 1);
    EXPECT_EQ(Text(file.GetEntry(1)->m_strText), u"deux");
    ASSERT_EQ(file.Save(pszPath), 1);
    EXPECT_EQ(file.SetTextById(9, u"x"), 0) << "saving empties the list";
    ASSERT_EQ(file.Load(pszPath), 1);
    // The file held 9, 2, 1, so after loading id 1 is taken again, and the next edit finds it at
    // position 2.
    EXPECT_EQ(file.AddUniqueById(KeyText(1, u"")), 0);
    EXPECT_EQ(file.SetTextById(1, u"un"), 1);
    EXPECT_EQ(Text(file.GetEntry(2)->m_strText), u"un");
}

TEST(ListFile, EmptyListWritesOnlyTheMarkAndSavingEmptiesTheList)
{
    const WCHAR* pszPath = u"\\Disk\\JxKivo\\Empty";
    CKeyTextListFile file;
    ASSERT_EQ(file.Save(pszPath), 1);
    // The single byte is the mark that each file begins with, and it must not load as a record.
    EXPECT_EQ(ReadDeviceFile(pszPath).size(), 1u);
    ASSERT_EQ(file.Load(pszPath), 1);
    EXPECT_EQ(file.GetCount(), 0);

    file.AddUnique(KeyText(1, u"x"));
    ASSERT_EQ(file.Save(pszPath), 1);
    // The save before has emptied the list, so this one writes an empty list over the entry and
    // the load finds nothing.
    ASSERT_EQ(file.Save(pszPath), 1);
    EXPECT_EQ(file.Load(pszPath), 1);
    EXPECT_EQ(file.GetCount(), 0);
}

TEST(ListFile, MissingFileOrEmptyPathLoadsNothing)
{
    CSettingListFile file;
    // Nothing to load gives 0, whether the file is absent or the path is empty or null.
    EXPECT_EQ(file.Load(u"\\Disk\\JxKivo\\NoSuchFile"), 0);
    EXPECT_EQ(file.Load(u""), 0);
    EXPECT_EQ(file.Load(nullptr), 0);
}

TEST(ListFile, FailedSaveLeavesTheOldFileAndTheList)
{
    const WCHAR* pszPath = u"\\Disk\\JxKivo\\Status";
    CKeyTextListFile file;
    file.AddUnique(KeyText(10001, u"1"));
    ASSERT_EQ(file.Save(pszPath), 1);
    std::string strOld = ReadDeviceFile(pszPath);
    // The file cannot be replaced: it is open without leave to rename it away.
    HANDLE hHeld = CreateFileW(pszPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(hHeld, INVALID_HANDLE_VALUE);
    // Accepted although the account is the same as before, because the first save emptied the
    // list.
    file.AddUnique(KeyText(10001, u"3"));
    // A save that fails keeps the entries, so the same list can be saved again once the file is
    // free.
    EXPECT_EQ(file.Save(pszPath), -1);
    EXPECT_EQ(file.GetCount(), 1);
    CloseHandle(hHeld);
    EXPECT_EQ(ReadDeviceFile(pszPath), strOld);
    EXPECT_EQ(file.Save(pszPath), 1);
    ASSERT_EQ(file.Load(pszPath), 1);
    EXPECT_EQ(Text(file.GetEntry(0)->m_strText), u"3");
}

TEST(SettingListFile, SixNumbersRoundTrip)
{
    const WCHAR* pszPath = u"\\Disk\\JxKivo\\Setting";
    CSettingListFile file;
    SettingEntry entry;
    entry.m_nUin = 10001;
    entry.m_bRememberPassword = 1;
    entry.m_bSoundPrompt = 0;
    entry.m_bReceiveGroupMessages = 1;
    entry.m_bRefreshAllOnLogin = 1;
    entry.m_nAccessPointIndex = 4;
    EXPECT_EQ(file.AddUnique(entry), 1);
    // The same account a second time is refused, as in the other lists.
    EXPECT_EQ(file.AddUnique(entry), 0);
    ASSERT_EQ(file.Save(pszPath), 1);
    // After the mark come the account, the four switches in the order they were set above, and the
    // access point. The lone 0 and the 4 would show up if fields changed places.
    EXPECT_EQ(ReadDeviceFile(pszPath), std::string("?10001/1/0/1/1/4\x0C"));
    ASSERT_EQ(file.Load(pszPath), 1);
    ASSERT_EQ(file.GetCount(), 1);
    EXPECT_EQ(file.GetEntry(0)->m_nAccessPointIndex, 4u);
    EXPECT_EQ(file.GetEntry(0)->m_bRefreshAllOnLogin, 1u);
}

TEST(TextConvert, TimeFormats)
{
    SYSTEMTIME st{};
    st.wMonth = 3;
    st.wDay = 9;
    st.wHour = 8;
    st.wMinute = 5;
    st.wSecond = 7;
    EXPECT_EQ(Text(FormatRecordTime(st)), u"3-9 8:05:07");
    EXPECT_EQ(Text(FormatClockTime(st)), u"8:05:07");
    st.wMonth = 12;
    st.wDay = 31;
    st.wHour = 23;
    st.wMinute = 59;
    st.wSecond = 0;
    // Hours run to 23, and a second of 0 is still written with two digits.
    EXPECT_EQ(Text(FormatRecordTime(st)), u"12-31 23:59:00");
}

TEST(TextConvert, CodePageRoundTripAndFileSize)
{
    std::string strNarrow = WideToNarrow(u"中文abc", 936);
    // Each of the two Chinese characters takes two bytes in code page 936 and each letter one,
    // which makes 2 * 2 + 3 = 7.
    EXPECT_EQ(strNarrow.size(), 7u);
    EXPECT_EQ(NarrowToWide(strNarrow.data(), static_cast<int>(strNarrow.size()), 936), u"中文abc");
    EXPECT_EQ(WideToNarrow(u"", 936), "");
    EnsureDeviceFolder(kFolder);
    ASSERT_TRUE(WriteDeviceFile(u"\\Disk\\JxKivo\\Sized", "12345"));
    EXPECT_EQ(QueryFileSize(u"\\Disk\\JxKivo\\Sized"), 5u);
    // A missing file has size 0, the same as an empty one would have.
    EXPECT_EQ(QueryFileSize(u"\\Disk\\JxKivo\\Absent"), 0u);
}

} // namespace
