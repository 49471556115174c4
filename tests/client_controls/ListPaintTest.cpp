// The client's lists painted off-screen: what each kind of row says and where, grey faces and their
// cache, the sorts over every mix of rows, member rows and message row heights.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ClientTestUtil.h"
#include "common/ClientTables.h"
#include "lines/TextLines.h"
#include "lists/ContactList.h"
#include "lists/MemberList.h"
#include "lists/MessageList.h"

namespace {

using jxtest::CTextLog;

// Allocates an entry the tests hand to a list through AddEntry and never delete themselves. The
// online flag is derived from the status: everything but PRESENCE_OFFLINE counts as online, away
// included.
ContactEntry* Person(const WCHAR* pszNumber, int nStatus, WORD nFace = 0)
{
    auto* p = new ContactEntry;
    p->m_strNumber = pszNumber;
    p->m_nStatus = static_cast<BYTE>(nStatus);
    p->m_bOnline = nStatus != PRESENCE_OFFLINE;
    p->m_nFace = nFace;
    return p;
}

// Starts from an online person numbered 10001 and turns it into a conversation, so a row without a
// nickname still has a number.
ContactEntry* Conversation(DWORD nSubKind, DWORD nUnread)
{
    auto* p = Person(u"10001", PRESENCE_ONLINE);
    p->m_nKind = CONTACT_KIND_CONVERSATION;
    p->m_nSubKind = nSubKind;
    p->m_nUnread = nUnread;
    return p;
}

// Paints every row of the list (82 px each) onto a fresh surface and returns the texts drawn.
std::vector<CTextLog::Entry> PaintRows(UiSimpleList& list, CSurface& surface)
{
    // The heights are summed from the list itself, so the same helper serves contact, member and
    // message rows. The caller must pass a surface at least this tall, or the pixels of the lower
    // rows are lost.
    int nHeight = 0;
    for (int i = 0; i < list.GetItemCount(); ++i)
        nHeight += list.GetItemHeight(i);
    list.SetPos(0, 0, 480, nHeight, 0);
    RECT rc{0, 0, 480, nHeight};
    CTextLog log;
    // Window and clip rectangles are the same and cover the full height, so no row is skipped by
    // clipping.
    list.OnPaint(surface.dc(), &rc, &rc);
    return log.Entries();
}

// The name is the remark, else the nickname, else the number. The second line is the signature if
// there is one, but a search result shows the number there instead: the last case expects 10001
// although its signature is set.
TEST(ContactList, PersonRowShowsRemarkNicknameOrNumberAndItsSecondLine)
{
    struct Case
    {
        const WCHAR* pszRemark;
        const WCHAR* pszNickname;
        const WCHAR* pszSignature;
        bool bSearch;
        const char16_t* pszName;
        const char16_t* pszSecond; // nullptr: no second line
    } cases[] = {
        {u"老王", u"王五", u"忙", false, u"老王", u"忙"},
        {u"", u"王五", u"", false, u"王五", nullptr},
        {u"", u"", u"", false, u"10001", nullptr},
        {u"", u"Tom & Jerry", u"a&b", false, u"Tom & Jerry", u"a&b"},
        {u"", u"王五", u"忙", true, u"王五", u"10001"},
    };
    for (const Case& c : cases) {
        CContactList list;
        ContactEntry* p = Person(u"10001", PRESENCE_ONLINE);
        p->m_strRemark = c.pszRemark;
        p->m_strNickname = c.pszNickname;
        p->m_strSignature = c.pszSignature;
        p->m_bSearchResult = c.bSearch ? 1 : 0;
        list.AddEntry(p);
        CSurface surface(82);
        auto entries = PaintRows(list, surface);
        // The count has to be right before entries[1] is read, and it also shows that an empty
        // signature draws no text at all.
        ASSERT_EQ(entries.size(), c.pszSecond ? 2u : 1u) << std::string(c.pszName, c.pszName + 0);
        EXPECT_EQ(entries[0].strText, c.pszName);
        EXPECT_EQ(entries[0].rcSurface.left, 108);
        int nNameMiddle = (entries[0].rcSurface.top + entries[0].rcSurface.bottom) / 2;
        if (c.pszSecond == nullptr) {
            // Alone, the name is centred in (T+10, B).
            EXPECT_NEAR(nNameMiddle, (10 + 82) / 2, 1);
            continue;
        }
        // With a second line the name moves up: its middle is at 25 instead of 46, and the second
        // line's middle is at 61.
        EXPECT_NEAR(nNameMiddle, (10 + 40) / 2, 1);
        EXPECT_EQ(entries[1].strText, c.pszSecond);
        EXPECT_NEAR((entries[1].rcSurface.top + entries[1].rcSurface.bottom) / 2, (50 + 72) / 2, 1);
    }
}

// The count is capped, so 250 shows as 99. The largest DWORD is included because read as a signed
// number it would be -1 and would not reach the cap.
TEST(ContactList, UnreadBadgeShowsAtMostNinetyNineAndNarrowsTheName)
{
    struct Case
    {
        DWORD nUnread;
        const char16_t* pszBadge; // nullptr: no badge
    } cases[] = {{0, nullptr}, {1, u"1"}, {99, u"99"}, {250, u"99"}, {0xFFFFFFFF, u"99"}};
    const WCHAR* pszLongName = u"一个非常非常长的名字一直写到行的尽头还没有结束";
    for (const Case& c : cases) {
        CContactList list;
        ContactEntry* p = Conversation(CONVERSATION_PERSON, c.nUnread);
        p->m_strNickname = pszLongName;
        list.AddEntry(p);
        CSurface surface(82);
        auto entries = PaintRows(list, surface);
        ASSERT_EQ(entries.size(), c.pszBadge ? 2u : 1u) << c.nUnread;
        // The name must end by 370 when there is a badge and by 440 when there is none.
        EXPECT_LE(entries[0].rcSurface.right, c.pszBadge ? 480 - 110 : 480 - 40);
        if (c.pszBadge == nullptr) {
            // The upper limit alone would also accept a name cut too early. Passing 370 shows that
            // the room left by the missing badge is used.
            EXPECT_GT(entries[0].rcSurface.right, 480 - 110) << "the name reaches on to R-40";
            continue;
        }
        EXPECT_EQ(entries[1].strText, c.pszBadge);
        EXPECT_EQ(entries[1].crText, RGB(255, 255, 255));
        // Centred on the badge both ways.
        EXPECT_NEAR((entries[1].rcSurface.left + entries[1].rcSurface.right) / 2, 480 - 80, 1);
        EXPECT_NEAR((entries[1].rcSurface.top + entries[1].rcSurface.bottom) / 2, 41, 1);
    }
}

// A group without a name falls back to its number. A system conversation shows a fixed caption,
// even though Conversation gave it the number 10001.
TEST(ContactList, GroupAndSystemRowsShowTheirNames)
{
    CContactList list;
    ContactEntry* pGroup = Person(u"20002", PRESENCE_ONLINE);
    pGroup->m_nKind = CONTACT_KIND_GROUP;
    list.AddEntry(pGroup);
    ContactEntry* pNamed = Person(u"20003", PRESENCE_ONLINE);
    pNamed->m_nKind = CONTACT_KIND_GROUP;
    pNamed->m_strGroupName = u"同学群";
    list.AddEntry(pNamed);
    list.AddEntry(Conversation(CONVERSATION_SYSTEM, 0));
    CSurface surface(3 * 82);
    auto entries = PaintRows(list, surface);
    std::vector<std::u16string> texts;
    for (const auto& e : entries)
        texts.push_back(e.strText);
    // The whole list is compared, so this also checks that no row draws a second line or a badge
    // here.
    EXPECT_EQ(texts, (std::vector<std::u16string>{u"20002", u"同学群", u"系统消息"}));
    EXPECT_EQ(entries[0].rcSurface.left, 116);
    // The second row starts at 82, so its middle is at 123.
    EXPECT_NEAR((entries[1].rcSurface.top + entries[1].rcSurface.bottom) / 2, 82 + 41, 1);
}

// The four offline rows use faces 5, 5, 0 and 900. The last is drawn as face 0, which leaves two
// different grey pictures; the online row with face 5 adds none.
TEST(ContactList, OfflineFacesAreGreyAndShareOneCacheEntryPerFace)
{
    CContactList list;
    list.AddEntry(Person(u"1", PRESENCE_OFFLINE, 5));
    list.AddEntry(Person(u"2", PRESENCE_OFFLINE, 5));
    list.AddEntry(Person(u"3", PRESENCE_ONLINE, 5));
    list.AddEntry(Person(u"4", PRESENCE_OFFLINE, 0));
    list.AddEntry(Person(u"5", PRESENCE_OFFLINE, 900)); // past the table: face 0 again
    CSurface surface(5 * 82);
    PaintRows(list, surface);
    EXPECT_EQ(list.GetGreyFaceCount(), 2u);
    // The face lies 28 pixels from the left and 12 below its row's top. For row 2 that is 176 to
    // 236 down the surface.
    auto faceOf = [](int nRow) { return RECT{28, nRow * 82 + 12, 88, nRow * 82 + 72}; };
    EXPECT_TRUE(surface.IsGrey(faceOf(0)));
    EXPECT_TRUE(surface.IsGrey(faceOf(1)));
    EXPECT_FALSE(surface.IsGrey(faceOf(2))) << "online faces keep their colours";
    EXPECT_TRUE(surface.IsGrey(faceOf(3)));
    EXPECT_TRUE(surface.IsGrey(faceOf(4)));
    // A second paint copies the cached faces.
    PaintRows(list, surface);
    // An unchanged count shows that painting again adds no further entries.
    EXPECT_EQ(list.GetGreyFaceCount(), 2u);
}

TEST(ContactList, ConversationWithAFacePastTheTableStoresFaceZero)
{
    CContactList list;
    ContactEntry* p = Conversation(CONVERSATION_PERSON, 0);
    p->m_nFace = 300;
    list.AddEntry(p);
    CSurface surface(82);
    PaintRows(list, surface);
    // The stored number itself has become 0 once the row is painted, not just the picture drawn
    // for it.
    EXPECT_EQ(list.GetEntry(0)->m_nFace, 0);
}

// Every kind of row with every presence and unread count that matters to the sorts.
std::vector<ContactEntry> MixedRows()
{
    // Three kinds, four statuses, two online flags and three unread counts make 72 rows. Status 7
    // and pairs where status and flag disagree are included because the comparators must stay
    // consistent for them too.
    std::vector<ContactEntry> rows;
    for (DWORD nKind : {CONTACT_KIND_PERSON, CONTACT_KIND_GROUP, CONTACT_KIND_CONVERSATION}) {
        for (int nStatus : {0, 1, 2, 7}) {
            for (DWORD bOnline : {0u, 1u}) {
                for (DWORD nUnread : {0u, 3u, 250u}) {
                    ContactEntry e;
                    e.m_nKind = nKind;
                    e.m_nStatus = static_cast<BYTE>(nStatus);
                    e.m_bOnline = bOnline;
                    e.m_nUnread = nUnread;
                    rows.push_back(e);
                }
            }
        }
    }
    return rows;
}

// Checks every triple of the 72 rows, 373,248 in all. A comparator that breaks these rules gives
// undefined behaviour in sorts such as std::sort. A failed ASSERT leaves only this function, so
// the caller still goes on to the next comparator.
void ExpectStrictWeakOrdering(const std::function<bool(const ContactEntry*, const ContactEntry*)>& less)
{
    std::vector<ContactEntry> rows = MixedRows();
    size_t n = rows.size();
    auto lt = [&](size_t a, size_t b) { return less(&rows[a], &rows[b]); };
    // Equivalent means that neither row sorts before the other; their fields may still differ.
    auto eq = [&](size_t a, size_t b) { return !lt(a, b) && !lt(b, a); };
    for (size_t a = 0; a < n; ++a) {
        ASSERT_FALSE(lt(a, a)) << "irreflexive at " << a;
        for (size_t b = 0; b < n; ++b) {
            ASSERT_FALSE(lt(a, b) && lt(b, a)) << "asymmetric " << a << " " << b;
            for (size_t c = 0; c < n; ++c) {
                if (lt(a, b) && lt(b, c))
                    ASSERT_TRUE(lt(a, c)) << "transitive " << a << " " << b << " " << c;
                // Easily broken by a comparator that looks at a field for some kinds only: a could
                // tie with b and b with c while a still sorts before c.
                if (eq(a, b) && eq(b, c))
                    ASSERT_TRUE(eq(a, c)) << "equivalence transitive " << a << " " << b << " " << c;
            }
        }
    }
}

TEST(ContactListSort, ComparatorsAreStrictWeakOrderingsOverEveryMixOfRows)
{
    ExpectStrictWeakOrdering(CContactList::CompareByStatus);
    ExpectStrictWeakOrdering(CContactList::CompareByUnread);
}

TEST(ContactListSort, ByStatusGroupsOnlineThenAwayThenOffline)
{
    CContactList list;
    // Four rows of status 0, three of 1 and four of 2, shuffled so that each group has to be
    // gathered from several places.
    int aStatus[] = {2, 0, 1, 2, 0, 1, 1, 2, 0, 0, 2};
    for (int nStatus : aStatus)
        list.AddEntry(Person(u"1", nStatus));
    list.SortByStatus();
    std::vector<int> sorted;
    for (int i = 0; i < list.GetItemCount(); ++i)
        sorted.push_back(list.GetEntry(i)->m_nStatus);
    EXPECT_EQ(sorted, (std::vector<int>{0, 0, 0, 0, 1, 1, 1, 2, 2, 2, 2}));
}

TEST(ContactListSort, ByUnreadPutsConversationsWithMoreUnreadFirst)
{
    CContactList list;
    for (DWORD n : {0u, 5u, 1u, 0u, 9u, 5u})
        list.AddEntry(Conversation(CONVERSATION_PERSON, n));
    // Its 100 is higher than any conversation's count, so a sort that ignored the kind would put
    // this row first instead of last.
    ContactEntry* pPerson = Person(u"1", PRESENCE_ONLINE);
    pPerson->m_nUnread = 100; // not a conversation: its count means nothing
    list.AddEntry(pPerson);
    list.SortByUnread();
    std::vector<DWORD> unread;
    // Stops after the six conversations; the seventh row is the person, checked by itself below.
    for (int i = 0; i < 6; ++i)
        unread.push_back(list.GetEntry(i)->m_nUnread);
    EXPECT_EQ(unread, (std::vector<DWORD>{9, 5, 5, 1, 0, 0}));
    // Compares the pointer, so the list must keep the very entry it was given and sorting must
    // only move it.
    EXPECT_EQ(list.GetEntry(6), pPerson);
}

TEST(MemberList, NameIsFollowedByItsNumberAndANamelessMemberShowsTheAccount)
{
    CMemberList list;
    auto* pNamed = new MemberEntry;
    pNamed->m_strName = u"张三";
    pNamed->m_strNumberText = u"(10001)";
    pNamed->m_nUin = 10001;
    list.AddEntry(pNamed);
    auto* pNameless = new MemberEntry;
    // Above the largest signed 32-bit value, 2147483647. Formatted as signed it would come out as
    // -294967296.
    pNameless->m_nUin = 4000000000u;
    pNameless->m_nFace = 200;
    list.AddEntry(pNameless);
    CSurface surface(2 * 82);
    auto entries = PaintRows(list, surface);
    // Two texts for the named member and one for the nameless member, whose account number stands
    // in for the name and is not repeated after it.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].strText, u"张三");
    EXPECT_EQ(entries[0].rcSurface.left, 116);
    EXPECT_EQ(entries[1].strText, u"(10001)");
    EXPECT_EQ(entries[1].crText, RGB(128, 128, 128));
    EXPECT_NEAR(entries[1].rcSurface.left, entries[0].rcSurface.right, 1);
    EXPECT_EQ(entries[2].strText, u"4000000000") << "account numbers are unsigned";
}

// The height is the larger of 96 and the text height plus 63. A text of 33 gives exactly 96, and
// 34 is the first to go past the minimum, with 97.
TEST(MessageList, RowHeightIsTheTextHeightPlusSixtyThreeAndAtLeastNinetySix)
{
    struct Case
    {
        int nText;
        int nRow;
    } cases[] = {{0, 96}, {23, 96}, {33, 96}, {34, 97}, {100, 163}};
    for (const Case& c : cases)
        EXPECT_EQ(MessageRowHeight(c.nText), c.nRow) << c.nText;

    CMessageList list;
    list.AddMessage(u"你好", u"小明", 10001, u"12:00", FALSE);
    EXPECT_EQ(list.GetItemHeight(0), 96) << "one line";
    std::u16string strLong;
    for (int i = 0; i < 60; ++i)
        strLong += u"长";
    list.AddMessage(strLong.c_str(), u"我", 10002, u"12:01", TRUE);
    ChatMessageEntry* pEntry = list.GetEntry(1);
    int nLaidOut = 0;
    // Adds up the lines the list laid out in AddMessage, which gives the expected height without
    // fixing where the text wraps.
    for (int i = 0; i < static_cast<int>(pEntry->m_pLines->GetCount()); ++i)
        nLaidOut += static_cast<CTextLine*>(pEntry->m_pLines->GetAt(i))->m_nHeight;
    // More than 46 pixels of text makes a row of over 109, so the minimum of 96 cannot hide an
    // error in the sum below.
    EXPECT_GT(nLaidOut, 2 * 23);
    EXPECT_EQ(list.GetItemHeight(1), nLaidOut + 63);
    // An index before the first row or past the last gives height 0.
    EXPECT_EQ(list.GetItemHeight(-1), 0);
    EXPECT_EQ(list.GetItemHeight(2), 0);
}

TEST(MessageList, DrawsSenderTimeAndTextWithEmoticonsAsPictures)
{
    // Has to come before AddMessage: the message is split into text and pictures when it is added,
    // as the items are examined below before anything is painted.
    RegisterEmoticonSmileys();
    CMessageList list;
    list.SetVariableHeight(TRUE);
    std::u16string strText = u"看";
    strText += EmoticonCodeTable[0];
    strText += u"好";
    list.AddMessage(strText.c_str(), u"小明", 10001, u"12:00", FALSE);
    ChatMessageEntry* pEntry = list.GetEntry(0);
    CTextLine* pRow = static_cast<CTextLine*>(pEntry->m_pLines->GetAt(0));
    // The items are the text before the code, the picture, and the text after it, all on the first
    // line. The check also guards the GetItem(1) call that follows.
    ASSERT_EQ(pRow->GetItemCount(), 3) << "the code became one picture";
    EXPECT_EQ(pRow->GetItem(1)->m_nKind, TEXT_ITEM_IMAGE);
    CSurface surface(96);
    auto entries = PaintRows(list, surface);
    const auto* pSender = FindText(entries, u"小明");
    const auto* pTime = FindText(entries, u"12:00");
    ASSERT_TRUE(pSender && pTime);
    EXPECT_EQ(pSender->crText, RGB(154, 166, 181));
    EXPECT_LE(pTime->rcSurface.right, 452);
    EXPECT_GE(pTime->rcSurface.right, 450) << "right-aligned";
    EXPECT_TRUE(FindText(entries, u"看") != nullptr);
    EXPECT_FALSE(jxtest::CTextLog().DrewContaining(EmoticonCodeTable[0]));
}

// The rows' bottoms are kept in one array: rectangles, hit tests, the list's height and the first row
// painted stay right as rows are removed from the middle and appended again.
TEST(MessageList, RowGeometryFollowsRemovalsAndAppends)
{
    CMessageList list;
    list.SetVariableHeight(TRUE);
    std::u16string strLong(60, u'长');
    // Short and long texts alternate so that neighbouring rows differ in height; with equal
    // heights a stale bottom could go unnoticed.
    for (int i = 0; i < 6; ++i)
        list.AddMessage(i % 2 == 0 ? u"短" : strLong.c_str(), u"小明", 10001, u"12:00", FALSE);
    // The rows start as S L S L S L. Removing 2 and appending a long one gives S L L S L L;
    // removing 0 and appending the last gives L L S L L and the new short row, six again.
    list.RemoveItem(2);
    list.AddMessage(strLong.c_str(), u"我", 10002, u"12:01", TRUE);
    list.RemoveItem(0);
    list.AddMessage(u"末", u"我", 10002, u"12:02", TRUE);
    ASSERT_EQ(list.GetItemCount(), 6);
    RECT rcClient{0, 0, 480, 0};
    int nTop = 0;
    for (int i = 0; i < list.GetItemCount(); ++i) {
        int nHeight = list.GetEntry(i)->m_nHeight;
        EXPECT_EQ(list.GetItemHeight(i), nHeight) << i;
        RECT rc;
        // rc is not initialised, so it may be read only after this call has succeeded.
        ASSERT_TRUE(list.GetItemRect(i, &rcClient, &rc));
        EXPECT_EQ(rc.top, nTop) << i;
        EXPECT_EQ(rc.bottom, nTop + nHeight) << i;
        EXPECT_EQ(list.ItemFromPoint(10, nTop), i);
        // A row owns its top pixel but not its bottom one: y = nTop + nHeight already belongs to
        // the next row, or to none after the last.
        EXPECT_EQ(list.ItemFromPoint(10, nTop + nHeight - 1), i);
        nTop += nHeight;
    }
    EXPECT_EQ(list.ItemFromPoint(10, nTop), -1);
    EXPECT_EQ(list.ItemFromPoint(10, -1), -1);
    // Called before the height is read, so that the list's own height takes in the rows removed
    // and added above.
    list.UpdateHeight();
    EXPECT_EQ(list.GetHeight(), nTop);

    // A clip over the last row paints only that row.
    HDC hdc = CreateCompatibleDC(nullptr);
    HBITMAP hBitmap = CreateCompatibleBitmap(hdc, 480, nTop);
    HGDIOBJ hOld = SelectObject(hdc, hBitmap);
    RECT rcWin{0, 0, 480, nTop};
    // The last 10 pixels lie well inside the final row, which is at least 96 tall, so no other row
    // touches the clip.
    RECT rcClip{0, nTop - 10, 480, nTop};
    jxtest::CTextLog log;
    list.OnPaint(hdc, &rcWin, &rcClip);
    EXPECT_TRUE(log.Drew(u"末"));
    // The remaining short row is at index 2, above the clip; its text in the log would mean that
    // painting began too early.
    EXPECT_FALSE(log.Drew(u"短"));
    // The bitmap has to be taken out of the DC first, since GDI does not delete a bitmap while it
    // is selected.
    SelectObject(hdc, hOld);
    DeleteObject(hBitmap);
    DeleteDC(hdc);

    list.RemoveAllItems();
    // Clearing the list brings the height to 0 without a call to UpdateHeight.
    EXPECT_EQ(list.GetHeight(), 0);
    // With no rows left, even the point that used to be the top of row 0 hits nothing.
    EXPECT_EQ(list.ItemFromPoint(10, 0), -1);
}

} // namespace
