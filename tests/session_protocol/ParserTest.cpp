// Reply and notice bodies through ParseFrame: event kind and key fields, and every variable-length reply
// cut at every length.
#include "Commands.h"
#include "EventPayloads.h"
#include "Events.h"
#include "ParsedEvent.h"
#include "ProtocolTestUtil.h"
#include "ReplyParsers.h"
#include "ServiceMenu.h"
#include "Text16.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Checks what the reply parsers make of message bodies, with two table-driven tests. In the first,
// a row's body is wrapped into a frame by Parse, run through ParseFrame on a new context, and the
// resulting event goes to the row's check. The second parses a body whole and then at each shorter
// length, through ParseFrame and directly through ParseReplyBody, and compares how much was kept.
// Contexts start with TEST_KEY, the key Parse gives to MakeFrame, so the two must stay the same.
// Events own their payloads until FreeParsedEvent, so the checks run before it.
constexpr DWORD OWN_UIN = 12345678;

struct FreeContext
{
    void operator()(ProtocolContext* p) const { FreeProtocolContext(p); }
};
using ContextPtr = std::unique_ptr<ProtocolContext, FreeContext>;

ContextPtr NewTestContext()
{
    ContextPtr context(NewProtocolContextWithSettings(OWN_UIN, u"13912345678", TestSettings()));
    // Must be the key that Parse passes to MakeFrame, otherwise the enciphered bodies would not
    // decipher and those rows would end in EVENT_NONE.
    SetSessionKey(context.get(), TEST_KEY);
    return context;
}

// The cast is unchecked, so the event kind must have been matched to T and the payload must not be
// null. The reference is valid until FreeParsedEvent.
template <class T> const T& PayloadOf(const ParsedEvent& event)
{
    return *static_cast<const T*>(event.m_pPayload);
}

using Check = std::function<void(const ParsedEvent&, ProtocolContext*)>;

struct ReplyCase
{
    const char* name;
    WORD command;
    BYTE status;
    Bytes body;
    WORD kind;
    // Runs when the kind matched; null where the kind alone settles the row.
    Check check = nullptr;
    // Matters for replies that are matched to a pending request. The add and delete rows use 100,
    // the number their prepare step registers, or 101 for a deliberate miss.
    WORD sequence = 1;
    // Runs on the new context before the frame is parsed, for example to register the request that
    // the reply answers.
    std::function<void(ProtocolContext*)> prepare = nullptr;
};

std::u16string Repeat(char16_t c, size_t n)
{
    return std::u16string(n, c);
}

// A friend-information entry: account, 4 bytes, face code, 2 bytes, byte n, n bytes nickname.
BodyBuilder& FriendInfoEntry(BodyBuilder& b, DWORD uin, WORD face, const std::u16string& nick)
{
    // The length byte counts bytes and not characters, so 15 characters are announced as 30 and a
    // nickname here can have at most 127.
    return b.U32(uin).Fill(4).U16(face).Fill(2).U8(unsigned(nick.size() * 2)).Text(nick);
}

Bytes FriendInfoBody()
{
    BodyBuilder b;
    // The first word comes back as m_nNextIndex; three entries follow the second.
    b.U16(0xFFFF).U16(3);
    // 15 characters are 30 bytes, of which the parser keeps 24. The next account is found only if
    // the parser steps over all 30. Face code 9 is expected back as 3, a third of the wire value,
    // as with the other face codes checked in this table.
    FriendInfoEntry(b, 20001, 9, Repeat(u'N', 15));
    FriendInfoEntry(b, 20002, 0, u"\u5c0f\u7ea2");
    FriendInfoEntry(b, 20003, 3, u"z");
    return b;
}

Bytes SearchBody()
{
    BodyBuilder b;
    // The second counted text of an entry has no place in the result and must be stepped over. No
    // entry count stands in front, so the entries run to the end of the body.
    b.U32(30001).U16(12).Fill(4).Counted(u"Ann").Counted(u"skip me");
    // A nickname of 20 characters is longer than the 12 that are kept, and the empty text behind
    // it still takes its count field.
    b.U32(30002).U16(6).Fill(4).Counted(Repeat(u'B', 20)).Counted(u"");
    return b;
}

Bytes ProfileBody()
{
    BodyBuilder b;
    // The leading word selects the layout: 3 is the full profile, while the brief information rows
    // begin with 2.
    b.U16(3).U32(55555).Counted(u"Nick").Counted(u"Road 1");
    // Four texts that no check looks at. They have to be skipped by their own counts, or the age
    // behind them would be read from the wrong place.
    for (int i = 0; i < 4; ++i)
        b.Counted(u"x");
    // Age and gender are plain words between the counted texts, so one miscounted text before them
    // shows up as a wrong age.
    b.U16(28).U16(1).Counted(u"Real Name");
    for (int i = 0; i < 10; ++i)
        b.Counted(u"y");
    // Face code again, 15 on the wire and 5 in the record.
    b.U16(15);
    // The first two texts are passed over; the third becomes the description and the last the
    // city. As the city ends the body, any cut leaves the profile incomplete.
    b.Counted(u"a").Counted(u"b").Counted(u"About me").Counted(u"Hangzhou");
    return b;
}

Bytes GroupInfoBody()
{
    BodyBuilder b;
    // Sub-command 4 and result 0, then the group id, the group number and the flag byte, with 13
    // filler bytes before the name.
    b.U8(4).U8(0).U32(0x01020304).U32(777888).U8(9).Fill(13);
    b.Counted(Repeat(u'G', 50));                               // 100 bytes: keeps 60
    b.Fill(2).Counted(u"memo text").Counted(Repeat(u'T', 81)); // 162 bytes: keeps 160
    // A member takes 5 bytes, the account and one more byte. The third has 1 in that byte and is
    // still expected in the list.
    b.U32(40001).U8(0).U32(40002).U8(0).U32(40003).U8(1);
    return b;
}

Bytes RemarkPageBody()
{
    BodyBuilder b;
    // Sub-command 0 is a page of remarks, and the 1 behind it is expected as m_bLastPage.
    b.U8(0).U8(1);
    b.U32(50001).U8(0).Counted(u"Boss");
    // Six more texts follow the remark in an entry. They are not kept, but the second account is
    // found only by stepping over them.
    for (int i = 0; i < 6; ++i)
        b.Counted(u"f");
    // 25 characters against the 20 that are kept. The six empty texts after it check that a zero
    // count still moves the cursor over the count itself.
    b.U32(50002).U8(0).Counted(Repeat(u'R', 25));
    for (int i = 0; i < 6; ++i)
        b.Counted(u"");
    return b;
}

Bytes StatusEntry(DWORD uin, WORD status)
{
    BodyBuilder b;
    // An entry is 38 bytes: 4 for the account, 7 filler, 2 for the status at offset 11, which
    // makes 13, and 25 more filler.
    b.U32(uin).Fill(7).U16(status).Fill(38 - 13);
    return b;
}

Bytes GroupMessageBody(DWORD sender, const Bytes& text, WORD declared)
{
    BodyBuilder b;
    b.U16(43).U32(10000).U16(0);
    // The declared length covers the 10 filler bytes as well as the text. Six characters are
    // therefore declared as 10 + 12 = 22, and a value of 10 leaves no text at all.
    b.U32(777888).U8(6).U32(sender).U32(0xC0C0C0C0).U32(1700000000).U32(0xE0E0E0E0).U16(declared).Fill(10);
    b.Raw(text);
    return b;
}

// Two items are described by comma-separated lists that run in step. The trailing comma after c1
// leaves the second contents field empty, and the menu must still count two items.
const char16_t* const MENU = u"SUBJECT=Hi%20||KIVONO||&DESC=Pick&RESPCONDITION=M&RESPDESC=One,Two"
                             u"&RESPCONTENTTYPES=W,A&RESPDEST=d1,d2&RESPCONTENTS=c1,";

Bytes MenuMessage(const std::u16string& text)
{
    BodyBuilder b;
    // The length word is in bytes, twice the number of characters.
    b.U16(513).U32(10000).U16(unsigned(text.size() * 2)).Text(text);
    return b;
}

Bytes StatusListBody()
{
    BodyBuilder b;
    // The body announces 10 entries and holds two. The parser has to go by the bytes present, or
    // it would read behind the body.
    b.U8(0).U16(10).Raw(StatusEntry(20001, 10)).Raw(StatusEntry(20002, 30));
    return b;
}

Bytes TeamsBody()
{
    BodyBuilder b;
    // A team is one id byte and a 32-byte name field. The first name fills 4 bytes and is padded
    // with 28; the second takes all 32, so there is no room for a terminator on the wire and the
    // parser has to add its own.
    b.U8(0).U8(0).U32(9).U8(3).Text(u"\u597d\u53cb").Fill(28).U8(7).Text(Repeat(u'W', 16));
    return b;
}

Bytes UserListBody()
{
    BodyBuilder b;
    // The same bytes are spelled out in the user list row of Cases, so a change of the layout has
    // to be made in both places.
    b.U16(2).U32(30001).Fill(2).U16(3).Counted(u"Al").U8(0).U32(30002).Fill(2).U16(6).Counted(u"Bo").U8(0);
    return b;
}

Bytes SignaturesBody()
{
    BodyBuilder b;
    // The second signature has 110 characters, 220 bytes, and is cut to 200. It stands last, so
    // most cuts in the truncation test fall inside it.
    b.U8(3).U8(0).U32(0).U32(20001).U32(1).Counted(u"sig one").U32(20002).U32(2).Counted(Repeat(u'S', 110));
    return b;
}

Bytes GroupMembersBody()
{
    BodyBuilder b;
    // Sub-command 12 and result 0, then the group id. A member is an account, a face code, 2
    // filler bytes, a counted nickname and 4 more bytes, so its size varies with the nickname.
    b.U8(12).U8(0).U32(0x0A).U32(40001).U16(9).Fill(2).Counted(u"M1").Fill(4);
    // An empty nickname must not end the list; the member still counts.
    b.U32(40002).U16(0).Fill(2).Counted(u"").Fill(4);
    return b;
}

Bytes PushTextBody()
{
    BodyBuilder b;
    // The word 11 is the sub-type; a row of Cases sends 12 instead and expects no event. The 17
    // filler bytes stand between it and the text.
    b.U32(42).Fill(4).U32(1).Fill(20).U16(11).Fill(17).Text(u"news").Fill(2);
    return b;
}

std::vector<ReplyCase> Cases()
{
    // The block holds 0x10 to 0x1F, so a misplaced key byte can be recognised by its value.
    BodyBuilder prelogin;
    for (int i = 0; i < 16; ++i)
        prelogin.U8(0x10 + i);
    Bytes statusList = StatusListBody();
    Bytes teams = TeamsBody();
    // The bytes 20 00 after six characters end a group message text, so the word behind them must
    // not appear in the result.
    Bytes sixChars = BodyBuilder().Text(u"abcdef").U8(0x20).U8(0x00).Text(u"tail");

    // Registers a request with sequence number 100 for account 55555. The add-friend replies carry
    // no account, so the one in the event can come only from here.
    auto pendingAdd = [](ProtocolContext* c) { AddPendingRequest(c, CMD_ADD_FRIEND, 100, 55555); };
    return {
        {"prelogin key", CMD_PRELOGIN, 0, prelogin, EVENT_SESSION_KEY,
         [](const ParsedEvent&, ProtocolContext* c) {
             BYTE key[16];
             GetSessionKey(c, key);
             // Fifteen bytes arrive unchanged. Byte 6 is 0x16 in the reply and 0x57 in the
             // context, so the OR has added the bits 0x41.
             EXPECT_EQ(ToHex(key, 16), "101112131415"
                                       "57"
                                       "1718191a1b1c1d1e1f")
                 << "byte 6 ORed with the block's";
         }},
        {"prelogin too short for a key", CMD_PRELOGIN, 0, Bytes(15, 1), EVENT_NONE,
         [](const ParsedEvent&, ProtocolContext* c) {
             BYTE key[16];
             GetSessionKey(c, key);
             // 15 bytes are one short of a key. The old key has to stay whole, without a partial
             // overwrite.
             EXPECT_EQ(ToHex(key, 16), ToHex(TEST_KEY, 16));
         }},
        {"prelogin redirect", CMD_PRELOGIN, 2, BodyBuilder().U32(0x0A000001).U16(8000), EVENT_REDIRECT,
         [](const ParsedEvent& e, ProtocolContext*) {
             EXPECT_EQ(PayloadOf<RedirectPayload>(e).m_nIp, 0x0A000001u);
             EXPECT_EQ(PayloadOf<RedirectPayload>(e).m_nPort, 8000);
         }},
        {"prelogin other status", CMD_PRELOGIN, 1, prelogin, EVENT_NONE},
        {"login accepted", CMD_LOGIN, 0, BodyBuilder().Fill(10).U16(0x1234).U16(0x5678), EVENT_LOGIN_OK,
         [](const ParsedEvent& e, ProtocolContext*) {
             // The ten filler bytes in front of the two words are skipped.
             EXPECT_EQ(PayloadOf<LoginAcceptedPayload>(e).m_nWordA, 0x1234);
             EXPECT_EQ(PayloadOf<LoginAcceptedPayload>(e).m_nWordB, 0x5678);
         }},
        {"login refused with text", CMD_LOGIN, 1, BodyBuilder().Text(u"\u5bc6\u7801\u9519\u8bef"),
         EVENT_LOGIN_ERROR,
         [](const ParsedEvent& e, ProtocolContext*) {
             // This text has no count and runs to the end of the body. The size is in bytes, 4
             // characters giving 8, without the terminator.
             EXPECT_EQ(e.m_cbText, 8);
             EXPECT_EQ(std::u16string(static_cast<const WCHAR*>(e.m_pPayload)), u"\u5bc6\u7801\u9519\u8bef");
         }},
        {"login redirect", CMD_LOGIN, 2, BodyBuilder().U32(0xC0A80001).U16(443), EVENT_REDIRECT},
        {"login status 3 keeps its text", CMD_LOGIN, 3, BodyBuilder().Counted(u"locked"), EVENT_LOGIN_ERROR_3,
         [](const ParsedEvent& e, ProtocolContext*) {
             EXPECT_EQ(std::u16string(static_cast<const WCHAR*>(e.m_pPayload)), u"locked");
         }},
        {"login status 3 with an overlong count", CMD_LOGIN, 3, BodyBuilder().U16(40).Text(u"ab"),
         EVENT_LOGIN_ERROR_3,
         [](const ParsedEvent& e, ProtocolContext*) { EXPECT_EQ(e.m_pPayload, nullptr); }},
        {"login status 4 drops its text", CMD_LOGIN, 4, BodyBuilder().Counted(u"x"), EVENT_LOGIN_ERROR_4,
         [](const ParsedEvent& e, ProtocolContext*) { EXPECT_EQ(e.m_pPayload, nullptr); }},
        {"login unknown status", CMD_LOGIN, 9, Bytes(4), EVENT_NONE},
        {"friend list of 9 bytes is an empty page", CMD_GET_FRIEND_LIST, 0, BodyBuilder().U8(0).U32(7).U32(0),
         EVENT_FRIEND_LIST,
         [](const ParsedEvent& e, ProtocolContext*) {
             // 9 bytes are the header alone: one byte and two 32-bit words. That is a valid page
             // with no entries and not an error.
             EXPECT_EQ(PayloadOf<FriendListPage>(e).m_nCount, 0);
             EXPECT_EQ(PayloadOf<FriendListPage>(e).m_nSecondWord, 7u);
         }},
        {"friend list of 15 bytes holds one entry", CMD_GET_FRIEND_LIST, 0,
         BodyBuilder().U8(0).U32(7).U32(20002).U32(20001).U8(1).U8(0x14), EVENT_FRIEND_LIST,
         [](const ParsedEvent& e, ProtocolContext*) {
             const FriendListPage& page = PayloadOf<FriendListPage>(e);
             // 15 bytes are the 9-byte header and one entry of 6: account, type byte and team
             // byte.
             ASSERT_EQ(page.m_nCount, 1);
             EXPECT_EQ(page.m_nNextPos, 20002u);
             EXPECT_EQ(page.m_pEntries[0].m_nId, 20001u);
             EXPECT_EQ(page.m_pEntries[0].m_nType, 1);
             // 0x14 is 0001 0100 in binary; shifted right by two it gives 5.
             EXPECT_EQ(page.m_pEntries[0].m_nTeamId, 5) << "bits 2 to 5";
         }},
        {"friend list with a bad first byte", CMD_GET_FRIEND_LIST, 0, BodyBuilder().U8(1).U32(7).U32(0),
         EVENT_NONE},
        {"team list", CMD_GET_TEAM_LIST, 0, teams, EVENT_TEAM_LIST,
         [](const ParsedEvent& e, ProtocolContext*) {
             const TeamListPage& page = PayloadOf<TeamListPage>(e);
             // Checked with ASSERT because the lines below index the entries.
             ASSERT_EQ(page.m_nCount, 2);
             EXPECT_EQ(page.m_pEntries[0].m_nTeamId, 3);
             EXPECT_EQ(std::u16string(page.m_pEntries[0].m_szName), u"\u597d\u53cb");
             EXPECT_EQ(std::u16string(page.m_pEntries[1].m_szName), Repeat(u'W', 16));
         }},
        {"status list announcing 10 with two entries", CMD_GET_STATUS_LIST, 0, statusList, EVENT_STATUS_LIST,
         [](const ParsedEvent& e, ProtocolContext*) {
             const StatusListPage& page = PayloadOf<StatusListPage>(e);
             ASSERT_EQ(page.m_nCount, 2);
             EXPECT_EQ(page.m_pEntries[0].m_nUin, 20001u);
             // The wire status 10 is expected as 0 and 30 as 1; the friend status notice uses the
             // same mapping.
             EXPECT_EQ(page.m_pEntries[0].m_nStatus, 0);
             EXPECT_EQ(page.m_pEntries[1].m_nStatus, 1);
         }},
        {"friend information keeps 24 nickname bytes", CMD_GET_FRIEND_INFO, 0, FriendInfoBody(),
         EVENT_FRIEND_INFO,
         [](const ParsedEvent& e, ProtocolContext*) {
             const FriendInfoPage& page = PayloadOf<FriendInfoPage>(e);
             EXPECT_EQ(page.m_nNextIndex, 0xFFFF);
             ASSERT_EQ(page.m_nCount, 3);
             // 24 bytes are 12 of the 15 characters sent. The correct third account below shows
             // that the cut did not disturb the position.
             EXPECT_EQ(std::u16string(page.m_pEntries[0].m_szNick), Repeat(u'N', 12));
             EXPECT_EQ(page.m_pEntries[0].m_nFace, 3);
             EXPECT_EQ(std::u16string(page.m_pEntries[1].m_szNick), u"\u5c0f\u7ea2");
             EXPECT_EQ(page.m_pEntries[2].m_nUin, 20003u);
         }},
        {"friend status", CMD_FRIEND_STATUS, 0, BodyBuilder().U32(55555).U16(30), EVENT_FRIEND_STATUS,
         [](const ParsedEvent& e, ProtocolContext*) {
             EXPECT_EQ(PayloadOf<StatusChangePayload>(e).m_nUin, 55555u);
             // Wire value 30, as in the status list.
             EXPECT_EQ(PayloadOf<StatusChangePayload>(e).m_nStatus, 1);
         }},
        {"added by, no text", CMD_RECV_MESSAGE, 0, BodyBuilder().U16(1).U32(55555).U16(0), EVENT_ADDED_BY,
         [](const ParsedEvent& e, ProtocolContext*) {
             EXPECT_EQ(PayloadOf<MessagePayload>(e).m_nSender, 55555u);
             // A zero count gives a null pointer and not an empty string, so users of the payload
             // must test the pointer before reading the text.
             EXPECT_EQ(PayloadOf<MessagePayload>(e).m_pText, nullptr);
         }},
        {"friend request with text", CMD_RECV_MESSAGE, 0, BodyBuilder().U16(2).U32(55555).Counted(u"hello"),
         EVENT_FRIEND_REQUEST,
         [](const ParsedEvent& e, ProtocolContext*) {
             EXPECT_EQ(std::u16string(PayloadOf<MessagePayload>(e).m_pText), u"hello");
             // Five characters, counted in bytes.
             EXPECT_EQ(PayloadOf<MessagePayload>(e).m_cbText, 10);
         }},
        {"request rejected with an overlong count keeps no text", CMD_RECV_MESSAGE, 0,
         BodyBuilder().U16(4).U32(55555).U16(50).Text(u"ab"), EVENT_REQUEST_REJECTED,
         [](const ParsedEvent& e, ProtocolContext*) {
             // The count says 50 and 4 bytes are there. A notice keeps its event and loses the
             // text, whereas a buddy message with the same defect gives no event, as a row further
             // down checks.
             EXPECT_EQ(PayloadOf<MessagePayload>(e).m_pText, nullptr);
         }},
        {"system text", CMD_RECV_MESSAGE, 0, BodyBuilder().U16(6).U32(10000).Counted(u"notice"),
         EVENT_SYSTEM_TEXT},
        {"buddy message from the service is a system text", CMD_RECV_MESSAGE, 0,
         BodyBuilder().U16(9).U32(10000).Counted(u"hi"), EVENT_SYSTEM_TEXT},
        {"buddy message", CMD_RECV_MESSAGE, 0, BodyBuilder().U16(9).U32(55555).Counted(u"\u4f60\u597d"),
         EVENT_BUDDY_MESSAGE,
         [](const ParsedEvent& e, ProtocolContext*) {
             EXPECT_EQ(std::u16string(PayloadOf<MessagePayload>(e).m_pText), u"\u4f60\u597d");
         }},
        {"buddy message 10", CMD_RECV_MESSAGE, 0, BodyBuilder().U16(10).U32(55555).Counted(u"x"),
         EVENT_BUDDY_MESSAGE_10},
        {"buddy message longer than its body", CMD_RECV_MESSAGE, 0,
         BodyBuilder().U16(9).U32(55555).U16(9).Text(u"ab"), EVENT_NONE},
        {"buddy message without text", CMD_RECV_MESSAGE, 0, BodyBuilder().U16(9).U32(55555).U16(0),
         EVENT_NONE},
        {"group message from the own account", CMD_RECV_MESSAGE, 0,
         GroupMessageBody(OWN_UIN, BodyBuilder().Text(u"hello"), 20), EVENT_NONE},
        {"group message ends at 20 00", CMD_RECV_MESSAGE, 0, GroupMessageBody(55555, sixChars, 30),
         EVENT_GROUP_MESSAGE,
         [](const ParsedEvent& e, ProtocolContext*) {
             const GroupMessagePayload& m = PayloadOf<GroupMessagePayload>(e);
             EXPECT_EQ(std::u16string(m.m_pText), u"abcdef");
             // The declared 30 less the 10 filler bytes would allow 20 bytes of text, but the end
             // mark comes after 12.
             EXPECT_EQ(m.m_cbText, 12);
             EXPECT_EQ(m.m_nGroupNumber, 777888u);
             EXPECT_EQ(m.m_nSender, 55555u);
             EXPECT_EQ(m.m_nByteF, 6);
             EXPECT_EQ(m.m_nWordC, 0xC0C0C0C0u);
             EXPECT_EQ(m.m_nTime, 1700000000u);
             EXPECT_EQ(m.m_nWordE, 0xE0E0E0E0u);
         }},
        {"group message text cut to the bytes present", CMD_RECV_MESSAGE, 0,
         GroupMessageBody(55555, BodyBuilder().Text(u"abc").U8(0x41), 400), EVENT_GROUP_MESSAGE,
         [](const ParsedEvent& e, ProtocolContext*) {
             // Declared are 390 bytes of text, present are 7. The result is cut to what arrived,
             // and the odd last byte is dropped since it is half a character.
             EXPECT_EQ(std::u16string(PayloadOf<GroupMessagePayload>(e).m_pText), u"abc");
         }},
        {"group message with a field below 11", CMD_RECV_MESSAGE, 0,
         GroupMessageBody(55555, BodyBuilder().Text(u"abc"), 10), EVENT_NONE},
        {"service menu", CMD_RECV_MESSAGE, 0, MenuMessage(MENU), EVENT_SERVICE_MENU,
         [](const ParsedEvent& e, ProtocolContext*) {
             const ServiceMenuRecord& menu = PayloadOf<ServiceMenuRecord>(e);
             // The escape %20 becomes a space and the placeholder becomes 12345678, which is both
             // the own account and the display text of a new context.
             EXPECT_EQ(std::u16string(menu.m_pszSubject), u"Hi 12345678");
             EXPECT_EQ(menu.m_nItemCount, 2);
         }},
        {"service menu without destinations", CMD_RECV_MESSAGE, 0,
         MenuMessage(u"SUBJECT=a&DESC=b&RESPCONDITION=A&RESPDESC=x&RESPCONTENTTYPES=W&RESPCONTENTS=c"),
         EVENT_NONE},
        {"unknown message sub-type", CMD_RECV_MESSAGE, 0, BodyBuilder().U16(77).U32(1).Counted(u"x"),
         EVENT_NONE},
        {"message with a non-zero status", CMD_RECV_MESSAGE, 1, BodyBuilder().U16(9).U32(55555).Counted(u"x"),
         EVENT_NONE},
        {"own brief information renames the display text", CMD_GET_USER_INFO, 0,
         BodyBuilder().U16(2).U32(OWN_UIN).U16(6).U16(1).U16(2).Counted(
             u"\u5c0f\u660e\u540c\u5b66\u4eec\u597d\u554a"
             u"\u54c8\u54c8\u54c8\u54c8\u54c8\u54c8"),
         EVENT_USER_INFO,
         [](const ParsedEvent& e, ProtocolContext* c) {
             const UserInfoPayload& info = PayloadOf<UserInfoPayload>(e);
             EXPECT_EQ(info.m_info.m_nUin, OWN_UIN);
             EXPECT_EQ(info.m_info.m_nFace, 2);
             EXPECT_EQ(info.m_info.m_nSecondByte, 1);
             EXPECT_EQ(info.m_nThirdByte, 2);
             // The nickname sent has 13 characters and 12 are kept.
             EXPECT_EQ(TextLength16(info.m_info.m_szNick), 12u);
             WCHAR text[16];
             GetDisplayText(c, text, 16);
             // An answer about the own account also renames the context, with the same 12
             // characters as in the payload.
             EXPECT_EQ(std::u16string(text),
                       u"\u5c0f\u660e\u540c\u5b66\u4eec\u597d\u554a\u54c8\u54c8\u54c8\u54c8\u54c8");
         }},
        {"another account's brief information leaves the display text", CMD_GET_USER_INFO, 0,
         BodyBuilder().U16(2).U32(55555).U16(6).U16(1).U16(2).Counted(u"Other"), EVENT_USER_INFO,
         [](const ParsedEvent&, ProtocolContext* c) {
             WCHAR text[16];
             GetDisplayText(c, text, 16);
             // The display text is still the account in digits, because the answer was about
             // somebody else.
             EXPECT_EQ(std::u16string(text), u"12345678");
         }},
        {"profile", CMD_GET_USER_INFO, 0, ProfileBody(), EVENT_USER_PROFILE,
         [](const ParsedEvent& e, ProtocolContext*) {
             const ProfileRecord& p = PayloadOf<ProfileRecord>(e);
             // This payload is a ProfileRecord and not a UserInfoPayload, although the command is
             // the same as for the brief information. The event kind decides which cast is right.
             EXPECT_EQ(p.m_nUin, 55555u);
             EXPECT_EQ(std::u16string(p.m_szNick), u"Nick");
             EXPECT_EQ(std::u16string(p.m_szAddress), u"Road 1");
             EXPECT_EQ(p.m_nAge, 28);
             EXPECT_EQ(p.m_nGender, 1);
             EXPECT_EQ(std::u16string(p.m_szRealName), u"Real Name");
             // 15 on the wire. It lies behind the ten filler texts, so it also shows that they
             // were skipped correctly.
             EXPECT_EQ(p.m_nFace, 5);
             EXPECT_EQ(std::u16string(p.m_szDescription), u"About me");
             EXPECT_EQ(std::u16string(p.m_szCity), u"Hangzhou");
         }},
        {"user information of an unknown type", CMD_GET_USER_INFO, 0, BodyBuilder().U16(7).Fill(20),
         EVENT_NONE},
        {"search", CMD_SEARCH_USERS, 0, SearchBody(), EVENT_SEARCH_RESULT,
         [](const ParsedEvent& e, ProtocolContext*) {
             const SearchResultPage& page = PayloadOf<SearchResultPage>(e);
             ASSERT_EQ(page.m_nCount, 2);
             EXPECT_EQ(page.m_pEntries[0].m_nUin, 30001u);
             // Wire value 12, a third of which is 4.
             EXPECT_EQ(page.m_pEntries[0].m_nFace, 4);
             EXPECT_EQ(std::u16string(page.m_pEntries[0].m_szNick), u"Ann");
             EXPECT_EQ(std::u16string(page.m_pEntries[1].m_szNick), Repeat(u'B', 12));
         }},
        {"search without results",
         CMD_SEARCH_USERS,
         0,
         {},
         EVENT_SEARCH_RESULT,
         [](const ParsedEvent& e, ProtocolContext*) {
             // An empty body still gives an event, with a page of zero entries, so a search that
             // found nobody is reported and not lost.
             EXPECT_EQ(PayloadOf<SearchResultPage>(e).m_nCount, 0);
         }},
        {"add friend accepted", CMD_ADD_FRIEND, 0, BodyBuilder().U32(0).U16(0), EVENT_ADD_FRIEND_OK,
         [](const ParsedEvent& e, ProtocolContext*) {
             // Taken from the pending request with sequence number 100, since the body holds zeros
             // there. The word after them selects the result: 0 accepted, 1 needs authorisation, 4
             // refused.
             EXPECT_EQ(e.m_nUin, 55555u);
             EXPECT_EQ(e.m_pPayload, nullptr) << "the account travels in the integer field";
         },
         100, pendingAdd},
        {"add friend needs authorisation", CMD_ADD_FRIEND, 0, BodyBuilder().U32(0).U16(1),
         EVENT_ADD_FRIEND_NEED_AUTH,
         [](const ParsedEvent& e, ProtocolContext*) { EXPECT_EQ(e.m_nUin, 55555u); }, 100, pendingAdd},
        {"add friend refused", CMD_ADD_FRIEND, 0, BodyBuilder().U32(0).U16(4), EVENT_ADD_FRIEND_REFUSED,
         nullptr, 100, pendingAdd},
        {"add friend reply matching no request", CMD_ADD_FRIEND, 0, BodyBuilder().U32(0).U16(0), EVENT_NONE,
         nullptr, 101, pendingAdd},
        {"delete friend",
         CMD_DELETE_FRIEND,
         0,
         {},
         EVENT_DELETE_FRIEND_OK,
         [](const ParsedEvent& e, ProtocolContext*) { EXPECT_EQ(e.m_nUin, 66666u); },
         100,
         [](ProtocolContext* c) { AddPendingRequest(c, CMD_DELETE_FRIEND, 100, 66666); }},
        {"delete friend refused by the service",
         CMD_DELETE_FRIEND,
         3,
         {},
         EVENT_NONE,
         nullptr,
         100,
         [](ProtocolContext* c) { AddPendingRequest(c, CMD_DELETE_FRIEND, 100, 66666); }},
        {"user list", CMD_USER_LIST, 0,
         BodyBuilder()
             .U16(2)
             .U32(30001)
             .Fill(2)
             .U16(3)
             .Counted(u"Al")
             .U8(0)
             .U32(30002)
             .Fill(2)
             .U16(6)
             .Counted(u"Bo")
             .U8(0),
         EVENT_USER_LIST,
         [](const ParsedEvent& e, ProtocolContext*) {
             // The user list gives the same payload type as a search, though its entries are laid
             // out differently on the wire.
             const SearchResultPage& page = PayloadOf<SearchResultPage>(e);
             ASSERT_EQ(page.m_nCount, 2);
             EXPECT_EQ(std::u16string(page.m_pEntries[1].m_szNick), u"Bo");
             EXPECT_EQ(page.m_pEntries[1].m_nFace, 2);
         }},
        {"signatures", CMD_GET_SIGNATURES, 0,
         BodyBuilder()
             .U8(3)
             .U8(0)
             .U32(0)
             .U32(20001)
             .U32(1)
             .Counted(u"sig one")
             .U32(20002)
             .U32(2)
             .Counted(Repeat(u'S', 110)),
         EVENT_SIGNATURES,
         [](const ParsedEvent& e, ProtocolContext*) {
             const SignaturePage& page = PayloadOf<SignaturePage>(e);
             ASSERT_EQ(page.m_nCount, 2);
             EXPECT_EQ(std::u16string(page.m_aEntries[0].m_szText), u"sig one");
             // 220 bytes were sent. The stored size is the shortened one, so it agrees with the
             // 100 characters checked below.
             EXPECT_EQ(page.m_aEntries[1].m_cbText, 200);
             EXPECT_EQ(std::u16string(page.m_aEntries[1].m_szText), Repeat(u'S', 100));
         }},
        {"verification accepted", CMD_VERIFY_CODE, 0, BodyBuilder().U8(2).U8(0), EVENT_VERIFY_OK},
        {"verification picture after mode 2", CMD_VERIFY_CODE, 0,
         BodyBuilder().U8(2).U8(1).U16(3).U8(0x89).U8(0x50).U8(0x4E), EVENT_VERIFY_PICTURE,
         [](const ParsedEvent& e, ProtocolContext*) {
             const VerifyPicturePayload& p = PayloadOf<VerifyPicturePayload>(e);
             // Has to hold before the picture bytes are read, as ToHex is given a fixed length of
             // 3.
             ASSERT_EQ(p.m_cbPicture, 3);
             EXPECT_EQ(ToHex(p.m_pPicture, 3), "89504e");
         }},
        {"verification picture after a skipped field", CMD_VERIFY_CODE, 0,
         BodyBuilder().U8(1).Counted(u"why").U16(2).U8(1).U8(2), EVENT_VERIFY_PICTURE,
         [](const ParsedEvent& e, ProtocolContext*) {
             // The counted text after mode 1 is not part of the picture; the picture's own length
             // follows it.
             EXPECT_EQ(PayloadOf<VerifyPicturePayload>(e).m_cbPicture, 2);
         }},
        {"verification picture that does not fit", CMD_VERIFY_CODE, 0, BodyBuilder().U8(5).U16(9).U8(1),
         EVENT_NONE},
        {"remark page", CMD_FRIEND_MEMO, 0, RemarkPageBody(), EVENT_MEMO_LIST,
         [](const ParsedEvent& e, ProtocolContext*) {
             const RemarkList& list = PayloadOf<RemarkList>(e);
             EXPECT_EQ(list.m_bLastPage, 1);
             ASSERT_EQ(list.m_nCount, 2);
             EXPECT_EQ(std::u16string(list.m_apEntries[0]->m_szText), u"Boss");
             // 25 characters were sent and 20 are kept.
             EXPECT_EQ(std::u16string(list.m_apEntries[1]->m_szText), Repeat(u'R', 20));
         }},
        {"remark set", CMD_FRIEND_MEMO, 0, BodyBuilder().U8(1).U8(0), EVENT_REMARK_OK},
        {"remark not set", CMD_FRIEND_MEMO, 0, BodyBuilder().U8(1).U8(2), EVENT_REMARK_FAILED},
        {"one remark", CMD_FRIEND_MEMO, 0, BodyBuilder().U8(3).U32(50001).U8(0).Counted(u"Mum"), EVENT_MEMO,
         [](const ParsedEvent& e, ProtocolContext*) {
             // A single remark has a RemarkEntry as payload, not a RemarkList with one entry.
             EXPECT_EQ(PayloadOf<RemarkEntry>(e).m_nUin, 50001u);
             EXPECT_EQ(std::u16string(PayloadOf<RemarkEntry>(e).m_szText), u"Mum");
         }},
        {"group information cut to its arrays", CMD_GROUP, 0, GroupInfoBody(), EVENT_GROUP_INFO,
         [](const ParsedEvent& e, ProtocolContext*) {
             const GroupRecord& g = PayloadOf<GroupRecord>(e);
             EXPECT_EQ(g.m_nGroupId, 0x01020304u);
             EXPECT_EQ(g.m_nGroupNumber, 777888u);
             EXPECT_EQ(g.m_nFlag, 9);
             // The stored size is the shortened one, 60 of the 100 bytes sent, which makes the 30
             // characters below.
             EXPECT_EQ(g.m_cbName, 60);
             EXPECT_EQ(std::u16string(g.m_szName), Repeat(u'G', 30));
             EXPECT_EQ(std::u16string(g.m_szMemo), u"memo text");
             EXPECT_EQ(g.m_cbText3, 160);
             EXPECT_EQ(std::u16string(g.m_szText3), Repeat(u'T', 80));
             ASSERT_EQ(g.m_nMemberCount, 3) << "members are found behind the whole skipped texts";
             EXPECT_EQ(g.m_anMembers[2], 40003u);
         }},
        {"group list", CMD_GROUP, 0, BodyBuilder().U8(11).U8(0).U32(5).U8(0).U32(900001).U32(900002),
         EVENT_GROUP_LIST,
         [](const ParsedEvent& e, ProtocolContext*) {
             const GroupListPayload& list = PayloadOf<GroupListPayload>(e);
             ASSERT_EQ(list.m_nCount, 2);
             // The group list has no count of its own in this body: two values of 4 bytes follow
             // the 7-byte header.
             EXPECT_EQ(list.m_anValues[1], 900002u);
         }},
        {"group members", CMD_GROUP, 0,
         BodyBuilder()
             .U8(12)
             .U8(0)
             .U32(0x0A)
             .U32(40001)
             .U16(9)
             .Fill(2)
             .Counted(u"M1")
             .Fill(4)
             .U32(40002)
             .U16(0)
             .Fill(2)
             .Counted(u"")
             .Fill(4),
         EVENT_GROUP_MEMBERS,
         [](const ParsedEvent& e, ProtocolContext*) {
             const MemberPageRecord& page = PayloadOf<MemberPageRecord>(e);
             EXPECT_EQ(page.m_nGroupId, 0x0Au);
             ASSERT_EQ(page.m_nCount, 2);
             EXPECT_EQ(std::u16string(page.m_apMembers[0]->m_szNick), u"M1");
             // Wire value 9.
             EXPECT_EQ(page.m_apMembers[0]->m_nFace, 3);
         }},
        {"group reply of another sub-command", CMD_GROUP, 0, BodyBuilder().U8(26).U8(0), EVENT_NONE},
        {"group information with a failure result", CMD_GROUP, 0, BodyBuilder().U8(4).U8(1).Fill(40),
         EVENT_NONE},
        {"push text", CMD_PUSH_TEXT, 3,
         BodyBuilder().U32(42).Fill(4).U32(1).Fill(20).U16(11).Fill(17).Text(u"news").Fill(2),
         EVENT_PUSH_TEXT,
         [](const ParsedEvent& e, ProtocolContext*) {
             // The row carries status 3 and still gives its event, so a non-zero status does not
             // suppress a push text as it does a received message.
             EXPECT_EQ(PayloadOf<PushTextPayload>(e).m_nWord, 42u);
             EXPECT_EQ(std::u16string(PayloadOf<PushTextPayload>(e).m_pText), u"news");
         }},
        {"push text of another sub-type", CMD_PUSH_TEXT, 0,
         BodyBuilder().U32(42).Fill(4).U32(1).Fill(20).U16(12).Fill(30), EVENT_NONE},
    };
}

ParsedEvent Parse(ProtocolContext* context, WORD command, WORD sequence, BYTE status, const Bytes& body)
{
    // A prelogin body goes out unenciphered, as ParseFrame does not decipher that command; other
    // bodies are enciphered under TEST_KEY.
    Bytes frame = MakeFrame(command, sequence, status, body, TEST_KEY, command == CMD_PRELOGIN);
    ParsedEvent event{};
    // The frame must be consumed whole even if its body is refused, because a bad reply must not
    // hold up the frames behind it. The event returned belongs to the caller, who frees it.
    EXPECT_EQ(ParseFrame(context, frame.data(), frame.size(), &event), int(frame.size()));
    return event;
}

TEST(ReplyParsers, EachBodyGivesItsEventAndFields)
{
    for (const ReplyCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        // A new context for each row, since rows change the key, the display text or the pending
        // requests and must not influence one another.
        ContextPtr context = NewTestContext();
        if (c.prepare)
            c.prepare(context.get());
        ParsedEvent event = Parse(context.get(), c.command, c.sequence, c.status, c.body);
        EXPECT_EQ(event.m_nKind, c.kind);
        // Skipped on a wrong kind, as the check would cast the payload to a type it does not have.
        if (event.m_nKind == c.kind && c.check)
            c.check(event, context.get());
        FreeParsedEvent(&event);
    }
}

// What a partial result kept (entries, or text bytes), for the replies that may stop early; null for
// replies that are refused unless whole.
using CountOf = std::function<size_t(const ParsedEvent&)>;

struct TruncationCase
{
    const char* name;
    WORD command;
    Bytes body;
    WORD kind;
    // Measures the partial result. Null means that any cut body must give EVENT_NONE.
    CountOf count;
    // Stands last so that most rows can leave it out. The login refusals and the push text set it.
    BYTE status = 0;
};

template <class T> CountOf EntriesOf()
{
    // Needs a payload, so it is called only once the kind has matched.
    return [](const ParsedEvent& e) { return size_t(PayloadOf<T>(e).m_nCount); };
}

template <class T> CountOf TextBytesOf()
{
    // A notice whose text was dropped may have no payload or no text, so a missing payload counts
    // as zero bytes.
    return [](const ParsedEvent& e) { return e.m_pPayload ? size_t(PayloadOf<T>(e).m_cbText) : 0; };
}

size_t EventTextBytes(const ParsedEvent& e)
{
    // Login refusals have a bare string as payload, and its size is kept in the event itself.
    return e.m_cbText;
}

TEST(ReplyParsers, EveryCutOfAVariableLengthReplyIsRefusedOrPartial)
{
    const TruncationCase cases[] = {
        {"login refusal text", CMD_LOGIN, BodyBuilder().Text(u"\u5bc6\u7801\u9519\u8bef"), EVENT_LOGIN_ERROR,
         EventTextBytes, 1},
        {"login status 3 text", CMD_LOGIN, BodyBuilder().Counted(u"locked"), EVENT_LOGIN_ERROR_3,
         EventTextBytes, 3},
        {"friend list", CMD_GET_FRIEND_LIST,
         BodyBuilder().U8(0).U32(7).U32(0).U32(20001).U8(1).U8(0x0C).U32(20002).U8(0).U8(0x04),
         EVENT_FRIEND_LIST, EntriesOf<FriendListPage>()},
        {"team list", CMD_GET_TEAM_LIST, TeamsBody(), EVENT_TEAM_LIST, EntriesOf<TeamListPage>()},
        {"status list", CMD_GET_STATUS_LIST, StatusListBody(), EVENT_STATUS_LIST,
         EntriesOf<StatusListPage>()},
        {"friend information", CMD_GET_FRIEND_INFO, FriendInfoBody(), EVENT_FRIEND_INFO,
         EntriesOf<FriendInfoPage>()},
        {"user list", CMD_USER_LIST, UserListBody(), EVENT_USER_LIST, EntriesOf<SearchResultPage>()},
        {"brief information", CMD_GET_USER_INFO,
         BodyBuilder().U16(2).U32(20001).U16(6).U16(1).U16(2).Counted(u"Nick"), EVENT_USER_INFO,
         [](const ParsedEvent& e) { return TextLength16(PayloadOf<UserInfoPayload>(e).m_info.m_szNick); }},
        {"profile", CMD_GET_USER_INFO, ProfileBody(), EVENT_USER_PROFILE, nullptr},
        {"search", CMD_SEARCH_USERS, SearchBody(), EVENT_SEARCH_RESULT, EntriesOf<SearchResultPage>()},
        {"signatures", CMD_GET_SIGNATURES, SignaturesBody(), EVENT_SIGNATURES, EntriesOf<SignaturePage>()},
        {"verification picture", CMD_VERIFY_CODE, BodyBuilder().U8(1).Counted(u"why").U16(2).U8(1).U8(2),
         EVENT_VERIFY_PICTURE, nullptr},
        {"remarks", CMD_FRIEND_MEMO, RemarkPageBody(), EVENT_MEMO_LIST, EntriesOf<RemarkList>()},
        {"one remark", CMD_FRIEND_MEMO, BodyBuilder().U8(3).U32(50001).U8(0).Counted(u"Mum"), EVENT_MEMO,
         nullptr},
        {"group information", CMD_GROUP, GroupInfoBody(), EVENT_GROUP_INFO,
         [](const ParsedEvent& e) { return size_t(PayloadOf<GroupRecord>(e).m_nMemberCount); }},
        {"group list", CMD_GROUP, BodyBuilder().U8(11).U8(0).U32(5).U8(0).U32(900001).U32(900002),
         EVENT_GROUP_LIST, EntriesOf<GroupListPayload>()},
        {"group members", CMD_GROUP, GroupMembersBody(), EVENT_GROUP_MEMBERS, EntriesOf<MemberPageRecord>()},
        {"friend request text", CMD_RECV_MESSAGE, BodyBuilder().U16(2).U32(55555).Counted(u"hello"),
         EVENT_FRIEND_REQUEST, TextBytesOf<MessagePayload>()},
        {"buddy message", CMD_RECV_MESSAGE, BodyBuilder().U16(9).U32(55555).Counted(u"\u4f60\u597d"),
         EVENT_BUDDY_MESSAGE, TextBytesOf<MessagePayload>()},
        {"group message", CMD_RECV_MESSAGE, GroupMessageBody(55555, BodyBuilder().Text(u"abcdef"), 22),
         EVENT_GROUP_MESSAGE, TextBytesOf<GroupMessagePayload>()},
        {"service menu", CMD_RECV_MESSAGE, MenuMessage(MENU), EVENT_SERVICE_MENU, nullptr},
        {"push text", CMD_PUSH_TEXT, PushTextBody(), EVENT_PUSH_TEXT, TextBytesOf<PushTextPayload>(), 3},
    };
    for (const TruncationCase& c : cases) {
        // One context serves the whole row and all its cuts. That works because no row here
        // depends on a pending request, renews the key or describes the own account.
        ContextPtr context = NewTestContext();
        ParsedEvent whole = Parse(context.get(), c.command, 1, c.status, c.body);
        // Without this, a body that was wrong from the start would be refused at every length and
        // the row would pass without testing anything.
        ASSERT_EQ(whole.m_nKind, c.kind) << c.name;
        // Upper bound for the cuts: a shorter body must not yield more than the whole one.
        size_t full = c.count ? c.count(whole) : 0;
        FreeParsedEvent(&whole);
        size_t previous = 0;
        // The whole body is left out, as it was parsed above; cut 0 is the empty body.
        for (size_t cut = 0; cut < c.body.size(); ++cut) {
            // Each cut body in a heap block of its own size, so a read behind it is caught.
            Bytes body(c.body.begin(), c.body.begin() + cut);
            ParsedEvent event = Parse(context.get(), c.command, 1, c.status, body);
            // A cut may lose the event but must not turn it into one of another kind.
            ASSERT_TRUE(event.m_nKind == EVENT_NONE || event.m_nKind == c.kind)
                << c.name << " cut at " << cut;
            if (event.m_nKind == c.kind && c.count) {
                size_t n = c.count(event);
                EXPECT_LE(n, full) << c.name << " cut at " << cut;
                // A refused cut leaves the previous value alone, so the comparison is between
                // accepted cuts. For the friend list, 9 bytes give 0 entries, 15 give 1, and
                // anything between them must not give fewer than 0 or more than the full 2.
                EXPECT_GE(n, previous)
                    << c.name << ": a longer body never yields fewer entries, cut at " << cut;
                previous = n;
            }
            // Without a count, a partial result could not be told from a complete one, so
            // accepting any cut is a failure.
            if (event.m_nKind == c.kind && !c.count)
                ADD_FAILURE() << c.name << " accepted a body cut at " << cut;
            FreeParsedEvent(&event);

            // The parser itself on the exact bytes, without the cipher's slack.
            std::unique_ptr<BYTE[]> exact(new BYTE[cut ? cut : 1]);
            // At cut 0 nothing is copied. The block still has one byte, while the parser is told a
            // length of 0.
            std::copy(body.begin(), body.end(), exact.get());
            ParsedEvent direct{};
            // The outcome is not compared here. The call serves to show, under a memory checker,
            // that the parser stays inside the block at this length.
            ParseReplyBody(context.get(), c.command, 1, exact.get(), cut, c.status, &direct);
            FreeParsedEvent(&direct);
        }
    }
}

} // namespace
