// The stand-in answers the requests as the client reads them: key, login, lists, relaying.
#include "KivoTestFixture.h"

#include <Md5.h>
#include <Tea.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <cstring>

using namespace kivo;

namespace {

// Checks the service's ordinary answers by talking to it over sockets as one or more raw clients.
// A connection starts with a prelogin that yields the session key; the login and later requests
// are enciphered with that key, and most tests go through LogIn to reach this point. Replies are
// then checked field by field at fixed offsets. Where a request brings no reply, the tests call
// WaitForRequest before they read the service's log, violations or user data, since the service
// handles requests on its own time.
class KivoServiceTest : public KivoServiceTestBase
{
};

TEST_F(KivoServiceTest, PreloginHandsOutAFreshPlainKeyPerConnection)
{
    CRawKivoClient a, b;
    ASSERT_TRUE(a.Connect(m_service.Port()));
    ASSERT_TRUE(b.Connect(m_service.Port()));
    // Both clients send the same block, so a difference between the two replies can come only from
    // the service.
    RawBytes body(a.m_abBlock, a.m_abBlock + 16);
    RawFrame replyA, replyB;
    ASSERT_TRUE(a.Send(KIVO_CMD_PRELOGIN, body, false));
    ASSERT_TRUE(a.Read(&replyA));
    ASSERT_TRUE(b.Send(KIVO_CMD_PRELOGIN, body, false));
    ASSERT_TRUE(b.Read(&replyB));
    EXPECT_EQ(KIVO_CMD_PRELOGIN, replyA.m_nCommand);
    // The client's first frame has sequence number 100, and the reply repeats it.
    EXPECT_EQ(100, replyA.m_nSequence);
    EXPECT_EQ(0, replyA.m_nStatus);
    EXPECT_TRUE(replyA.m_bEndOk);
    ASSERT_EQ(16u, replyA.m_body.size());
    ASSERT_EQ(16u, replyB.m_body.size());
    EXPECT_NE(replyA.m_body, replyB.m_body);
    // A frame has 14 bytes before the body and one after it, so a plain 16-byte body makes 31. The
    // totals cover the whole service, so an extra login in this test would break them.
    EXPECT_EQ(2u * 31, m_service.BytesReceived());
    EXPECT_EQ(2u * 31, m_service.BytesSent());
}

TEST_F(KivoServiceTest, BothPreloginFormsGiveAKeyThatTheLoginUses)
{
    for (bool bLeadingZero : {false, true}) {
        CRawKivoClient client;
        client.m_bPreloginLeadingZero = bLeadingZero;
        client.m_abBlock[6] = 0xA5; // folded into the key by both sides
        ASSERT_TRUE(client.Connect(m_service.Port()));
        // The login body is enciphered with the derived key, so status 0 shows that both ends
        // arrived at the same one.
        EXPECT_EQ(0, client.Login(20001, "alpha1")) << bLeadingZero;
    }
}

// Requests as the client's builders write them pass; each one that differs is a violation.
TEST_F(KivoServiceTest, EveryRequestThatDiffersFromTheClientsLayoutIsAViolation)
{
    CRawKivoClient client;
    LogIn(&client, 20001, "alpha1");
    ASSERT_TRUE(client.Send(KIVO_CMD_GET_TEAM_LIST, {1, 2, 0, 0, 0, 0}));
    // The request must have been handled before the violations are read, or an empty list would
    // prove nothing.
    ASSERT_TRUE(m_service.WaitForRequest(KIVO_CMD_GET_TEAM_LIST));
    EXPECT_EQ(m_service.Violations(), std::vector<std::string>{});

    struct Case
    {
        uint16_t m_nCommand;
        RawBytes m_body;
        // A piece of the text expected in the recorded violation, not the whole of it.
        const char* m_pszWhy;
    } cases[] = {
        {KIVO_CMD_GET_FRIEND_LIST, {0, 0, 0, 0, 0, 0, 0}, "body of 7 bytes, not 8"},
        {KIVO_CMD_GET_TEAM_LIST, {1, 1, 0, 0, 0, 0}, "team list"},
        {KIVO_CMD_SET_STATUS, {0, 11}, "set status: code 11"},
        {KIVO_CMD_LOGIN, RawBytes(47, 0), "body of 47 bytes, not 48"},
        {KIVO_CMD_GET_FRIEND_INFO, {0, 1, 7}, "last byte is not 0"},
    };
    size_t nCount = 0;
    for (const Case& c : cases) {
        // The count is taken before sending, so the wait is for this very request: the team list
        // has been asked for once already and the login was sent by LogIn.
        const size_t nBefore = m_service.CountRequests(c.m_nCommand);
        ASSERT_TRUE(client.Send(c.m_nCommand, c.m_body));
        ASSERT_TRUE(m_service.WaitForRequest(c.m_nCommand, nBefore + 1));
        std::vector<std::string> violations = m_service.Violations();
        // One bad request must add exactly one violation, so the list grows from 1 to 5 over the
        // cases.
        ASSERT_EQ(violations.size(), ++nCount) << c.m_pszWhy;
        EXPECT_NE(violations.back().find(c.m_pszWhy), std::string::npos) << violations.back();
    }
    // A sequence number used twice on one connection.
    --client.m_nSequence;
    // Stepping the counter back makes Send reuse the number of the last case's request.
    ASSERT_TRUE(client.Send(KIVO_CMD_GET_TEAM_LIST, {1, 2, 0, 0, 0, 0}));
    // This is the third team-list request, after the correct one at the top and the wrong one in
    // the table.
    ASSERT_TRUE(m_service.WaitForRequest(KIVO_CMD_GET_TEAM_LIST, 3));
    ASSERT_EQ(m_service.Violations().size(), nCount + 1);
    EXPECT_NE(m_service.Violations().back().find("used twice"), std::string::npos);

    // The 17-byte prelogin is read, but the client writes the bare block.
    CRawKivoClient older;
    older.m_bPreloginLeadingZero = true;
    ASSERT_TRUE(older.Connect(m_service.Port()));
    // The longer form still gets a key; it is only recorded as a violation.
    ASSERT_TRUE(older.Prelogin());
    EXPECT_NE(m_service.Violations().back().find("body of 17 bytes, not 16"), std::string::npos);
}

TEST_F(KivoServiceTest, LoginChecksThePasswordDigest)
{
    struct Case
    {
        uint32_t m_nUin;
        const char* m_pszPassword;
        int m_nStatus;
        // Null marks the case that must succeed.
        const char16_t* m_pszText;
    };
    const Case cases[] = {{20001, "alpha1", 0, nullptr},
                          {20001, "alpha2", 1, u"密码错误!"},
                          {20001, "", 1, u"密码错误!"},
                          {29999, "alpha1", 1, u"账号不存在!"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.m_nUin) + " " + c.m_pszPassword);
        CRawKivoClient client;
        ASSERT_TRUE(client.Connect(m_service.Port()));
        client.m_nUin = c.m_nUin;
        // The login body is built by hand from here on, which needs the session key first.
        ASSERT_TRUE(client.Prelogin());
        RawBytes body;
        // Four 16-bit fields, the 16-byte block, the 16-byte digest and 8 zeros add up to the 48
        // bytes a login body must have.
        PutU16(&body, 1);
        PutU16(&body, 1);
        PutU16(&body, 0);
        PutU16(&body, 0);
        body.insert(body.end(), client.m_abBlock, client.m_abBlock + 16);
        uint8_t abDigest[16];
        // The digest covers the password's bytes without the terminator, so the empty password is
        // a digest of zero bytes.
        Md5Digest(abDigest, c.m_pszPassword, std::strlen(c.m_pszPassword));
        body.insert(body.end(), abDigest, abDigest + 16);
        body.insert(body.end(), 8, 0);
        ASSERT_TRUE(client.Send(KIVO_CMD_LOGIN, body));
        RawFrame reply;
        ASSERT_TRUE(client.ReadCommand(KIVO_CMD_LOGIN, &reply));
        EXPECT_EQ(c.m_nStatus, reply.m_nStatus);
        // The prelogin took sequence number 100, so the login is 101.
        EXPECT_EQ(101, reply.m_nSequence);
        // A refusal's body is nothing but the text, while a successful login returns at least 14
        // bytes of data.
        if (c.m_pszText)
            EXPECT_EQ(std::u16string(c.m_pszText), GetText(reply.m_body, 0, reply.m_body.size()));
        else
            EXPECT_GE(reply.m_body.size(), 14u);
        EXPECT_EQ(c.m_nStatus == 0, m_service.IsLoggedIn(c.m_nUin));
        client.Close();
    }
}

TEST_F(KivoServiceTest, RequestsBeforeLoginAreIgnored)
{
    CRawKivoClient client;
    ASSERT_TRUE(client.Connect(m_service.Port()));
    client.m_nUin = 20001;
    // With a key in place the service can decipher the request, so the missing login is the only
    // reason left to ignore it.
    ASSERT_TRUE(client.Prelogin());
    RawBytes body;
    PutU32(&body, 0);
    PutU32(&body, 0);
    ASSERT_TRUE(client.Send(KIVO_CMD_GET_FRIEND_LIST, body));
    // Once the request is known to have been handled, the silence checked next cannot be mere
    // lateness.
    ASSERT_TRUE(m_service.WaitForRequest(KIVO_CMD_GET_FRIEND_LIST));
    EXPECT_TRUE(client.RecvSome(100).empty());
    EXPECT_NE(std::string::npos, m_service.RequestLog().back().m_strSummary.find("not logged in"));
}

TEST_F(KivoServiceTest, RequestsSplitAtEveryByteAreReassembledAndBadFramesSkipped)
{
    CRawKivoClient client;
    LogIn(&client, 20001, "alpha1");
    // A team-list request built by hand, then sent in two parts cut at each offset.
    RawBytes body{1, 2, 0, 0, 0, 0};
    // TeaEncryptedLength sizes the buffer; cb receives the length actually written, and the frame
    // is built from that.
    RawBytes cipher(TeaEncryptedLength(body.size()));
    size_t cb = 0;
    TeaEncrypt(body.data(), body.size(), cipher.data(), &cb, client.m_abKey);
    RawBytes frame{0x02};
    // 14 bytes before the cipher and one end byte make the 15 added here.
    PutU16(&frame, static_cast<uint32_t>(cb + 15));
    PutU16(&frame, 0x0102);
    PutU16(&frame, KIVO_CMD_GET_TEAM_LIST);
    PutU16(&frame, 500);
    PutU32(&frame, 20001);
    frame.push_back(0);
    frame.insert(frame.end(), cipher.begin(), cipher.end());
    frame.push_back(0x03);
    // The cut runs from 1 to size - 1, so neither part is ever empty and the loop makes size - 1
    // requests, the number counted afterwards. The same frame with the same sequence number is
    // sent again and again, and it still gets its answer.
    for (size_t nCut = 1; nCut < frame.size(); ++nCut) {
        ASSERT_TRUE(client.SendBytes(RawBytes(frame.begin(), frame.begin() + static_cast<long>(nCut))));
        std::this_thread::sleep_for(std::chrono::milliseconds(2)); // two reads for the service
        ASSERT_TRUE(client.SendBytes(RawBytes(frame.begin() + static_cast<long>(nCut), frame.end())));
        RawFrame reply;
        ASSERT_TRUE(client.ReadCommand(KIVO_CMD_GET_TEAM_LIST, &reply)) << nCut;
    }
    EXPECT_EQ(frame.size() - 1, m_service.CountRequests(KIVO_CMD_GET_TEAM_LIST));

    // A wrong end byte and a body that does not decipher are skipped; the next frame is served.
    RawBytes badEnd = frame;
    badEnd.back() = 0x02;
    RawBytes badBody = frame;
    // Offset 20 lies in the cipher, which starts at 14, so the header and the length stay intact
    // and the frame's end can still be found.
    badBody[20] ^= 0xFF;
    RawBytes all = badEnd;
    all.insert(all.end(), badBody.begin(), badBody.end());
    all.insert(all.end(), frame.begin(), frame.end());
    // The three frames go out together, so the service has to step over two bad ones to reach the
    // good one.
    ASSERT_TRUE(client.SendBytes(all));
    RawFrame reply;
    // Only the last frame is answered, and by then the two before it have been logged.
    ASSERT_TRUE(client.ReadCommand(KIVO_CMD_GET_TEAM_LIST, &reply));
    auto log = m_service.RequestLog();
    // This guards the indexes below, which count back from the end of the log.
    ASSERT_GE(log.size(), 3u);
    EXPECT_TRUE(log[log.size() - 3].m_bBad);
    EXPECT_TRUE(log[log.size() - 2].m_bBad);
    EXPECT_FALSE(log.back().m_bBad);

    // A length below 15 leaves nothing to find the next frame by: the connection is closed.
    ASSERT_TRUE(client.SendBytes({0x02, 0x00, 0x05, 0, 0}));
    EXPECT_TRUE(client.WaitClosed(kRawPatienceMs));
    EXPECT_TRUE(m_service.RequestLog().back().m_bBad);
}

TEST_F(KivoServiceTest, FriendListPagesCarryFriendsThenGroupsWithTheirCategories)
{
    // The page size is smaller than the list, which forces the answer onto more than one page.
    m_service.SetPageSize(2);
    CRawKivoClient client;
    LogIn(&client, 20001, "alpha1");
    struct Entry
    {
        uint32_t m_nId;
        uint8_t m_nType;
        uint8_t m_nCategory;
    };
    std::vector<Entry> entries;
    std::vector<uint32_t> nexts;
    uint32_t nPosition = 0;
    // The limit keeps the test from running on if the position does not come back to 0; two pages
    // are expected.
    for (int nPage = 0; nPage < 5; ++nPage) {
        RawBytes body;
        PutU32(&body, nPosition);
        // An arbitrary value that the reply must repeat at offset 1.
        PutU32(&body, 7);
        ASSERT_TRUE(client.Send(KIVO_CMD_GET_FRIEND_LIST, body));
        RawFrame reply;
        ASSERT_TRUE(client.ReadCommand(KIVO_CMD_GET_FRIEND_LIST, &reply));
        ASSERT_EQ(0, reply.m_nStatus);
        // The reply opens with a zero byte, the repeated value and the next position, 9 bytes
        // together, followed by entries of 6 bytes.
        ASSERT_GE(reply.m_body.size(), 9u);
        EXPECT_EQ(0, reply.m_body[0]);
        EXPECT_EQ(7u, GetU32(reply.m_body, 1));
        ASSERT_EQ(0u, (reply.m_body.size() - 9) % 6);
        // An entry is a 4-byte number, a type and a byte that holds the category in bits 2 to 5:
        // 0x0C shifted right by 2 gives category 3.
        for (size_t at = 9; at < reply.m_body.size(); at += 6)
            entries.push_back({GetU32(reply.m_body, at), reply.m_body[at + 4],
                               static_cast<uint8_t>((reply.m_body[at + 5] >> 2) & 0x0F)});
        nPosition = GetU32(reply.m_body, 5);
        nexts.push_back(nPosition);
        // A next position of 0 marks the last page.
        if (nPosition == 0)
            break;
    }
    // Four entries at two a page: the first page points to position 2, the second ends the list.
    EXPECT_EQ((std::vector<uint32_t>{2, 0}), nexts);
    ASSERT_EQ(4u, entries.size());
    EXPECT_EQ(20002u, entries[0].m_nId);
    EXPECT_EQ(1, entries[0].m_nType);
    EXPECT_EQ(20003u, entries[1].m_nId);
    EXPECT_EQ(3, entries[1].m_nCategory);
    // The group comes last, with type 4 where the friends have 1.
    EXPECT_EQ(9001u, entries[3].m_nId);
    EXPECT_EQ(4, entries[3].m_nType);
}

TEST_F(KivoServiceTest, CategoriesPresenceAndFriendInformationAnswerTheirLayouts)
{
    CRawKivoClient client;
    LogIn(&client, 20001, "alpha1");
    RawFrame reply;

    ASSERT_TRUE(client.Send(KIVO_CMD_GET_TEAM_LIST, RawBytes{1, 2, 0, 0, 0, 0}));
    ASSERT_TRUE(client.ReadCommand(KIVO_CMD_GET_TEAM_LIST, &reply));
    // Six bytes and two records of 33, 72 in all. A record is the category's number and then its
    // name, so the second record starts at 39 and its name at 40.
    ASSERT_EQ(6u + 2 * 33, reply.m_body.size());
    EXPECT_EQ(0, reply.m_body[1]);
    EXPECT_EQ(3, reply.m_body[6 + 33]);
    EXPECT_EQ(u"Work", GetText(reply.m_body, 7 + 33, 8));

    RawBytes status{2};
    PutU32(&status, 0);
    ASSERT_TRUE(client.Send(KIVO_CMD_GET_STATUS_LIST, status));
    ASSERT_TRUE(client.ReadCommand(KIVO_CMD_GET_STATUS_LIST, &reply));
    // Three bytes and three records of 38 make 117. The status code is at offset 11 of a record,
    // so the second friend's is at 3 + 38 + 11 = 52.
    ASSERT_EQ(3u + 3 * 38, reply.m_body.size());
    EXPECT_EQ(255, reply.m_body[0]);
    EXPECT_EQ(3, GetU16(reply.m_body, 1));
    EXPECT_EQ(20002u, GetU32(reply.m_body, 3));
    EXPECT_EQ(10, GetU16(reply.m_body, 3 + 11));      // online
    EXPECT_EQ(30, GetU16(reply.m_body, 3 + 38 + 11)); // away
    EXPECT_EQ(20, GetU16(reply.m_body, 3 + 76 + 11)); // offline

    RawBytes info;
    PutU16(&info, 0);
    info.push_back(0);
    ASSERT_TRUE(client.Send(KIVO_CMD_GET_FRIEND_INFO, info));
    ASSERT_TRUE(client.ReadCommand(KIVO_CMD_GET_FRIEND_INFO, &reply));
    // The reply opens with 0xFFFF and the number of records; the first record starts at offset 4.
    EXPECT_EQ(0xFFFF, GetU16(reply.m_body, 0));
    EXPECT_EQ(3, GetU16(reply.m_body, 2));
    EXPECT_EQ(20002u, GetU32(reply.m_body, 4));
    // The name's length is in bytes, so the four characters of Beta give 8; the text follows
    // directly.
    ASSERT_EQ(8, reply.m_body[4 + 12]);
    EXPECT_EQ(u"Beta", GetText(reply.m_body, 4 + 13, 8));
}

TEST_F(KivoServiceTest, BuddyMessageReachesALoggedInFriendAndWaitsForOneOfflineThatMayAnswer)
{
    CRawKivoClient alpha, beta;
    LogIn(&alpha, 20001, "alpha1");
    LogIn(&beta, 20002, "beta22");
    // Builds the target's number, the text's length in bytes and the text; a UTF-16 unit takes two
    // bytes, so 7 units are sent as length 14.
    auto message = [](uint32_t nTo, const std::u16string& text) {
        RawBytes body;
        PutU32(&body, nTo);
        PutU16(&body, static_cast<uint32_t>(text.size() * 2));
        PutText(&body, text);
        return body;
    };
    ASSERT_TRUE(alpha.Send(KIVO_CMD_SEND_MESSAGE, message(20002, u"你好 Beta")));
    RawFrame frame;
    ASSERT_TRUE(beta.ReadCommand(KIVO_CMD_RECV_MESSAGE, &frame));
    ASSERT_GE(frame.m_body.size(), 8u);
    // A received message carries its type (9 for one from a friend), the sender, the text's length
    // at 6 and the text at 8.
    EXPECT_EQ(9, GetU16(frame.m_body, 0));
    EXPECT_EQ(20001u, GetU32(frame.m_body, 2));
    EXPECT_EQ(u"你好 Beta", GetText(frame.m_body, 8, GetU16(frame.m_body, 6)));

    // Nobody uses 20003: it answers by itself, and sees the message at its next login.
    ASSERT_TRUE(alpha.Send(KIVO_CMD_SEND_MESSAGE, message(20003, u"later")));
    ASSERT_TRUE(alpha.ReadCommand(KIVO_CMD_RECV_MESSAGE, &frame));
    EXPECT_EQ(20003u, GetU32(frame.m_body, 2));
    EXPECT_EQ(u"got later!", GetText(frame.m_body, 8, GetU16(frame.m_body, 6)));
    CRawKivoClient gamma;
    ASSERT_TRUE(gamma.Connect(m_service.Port()));
    // Gamma logs in only now, after the message was sent, so what it reads must have been kept for
    // it.
    ASSERT_EQ(0, gamma.Login(20003, "gamma3"));
    ASSERT_TRUE(gamma.ReadCommand(KIVO_CMD_RECV_MESSAGE, &frame));
    EXPECT_EQ(u"later", GetText(frame.m_body, 8, GetU16(frame.m_body, 6)));
}

TEST_F(KivoServiceTest, GroupMessageGoesToTheOtherMembersThatReceiveIt)
{
    CRawKivoClient alpha, beta, gamma;
    LogIn(&alpha, 20001, "alpha1");
    LogIn(&beta, 20002, "beta22");
    LogIn(&gamma, 20003, "gamma3");
    RawBytes mask;
    PutU16(&mask, 1);
    mask.push_back(0);
    PutU32(&mask, 770001);
    // The mask names the group as 770001, while the message further down is sent to 9001: the same
    // group goes by two numbers.
    ASSERT_TRUE(gamma.Send(KIVO_CMD_SET_GROUP_MASK, mask));
    // Gamma and alpha use separate connections, whose requests have no fixed order, so the mask
    // must be in place before alpha sends.
    ASSERT_TRUE(m_service.WaitForRequest(KIVO_CMD_SET_GROUP_MASK));

    const std::u16string text = u"大家好";
    RawBytes body{0x1A};
    PutU32(&body, 9001);
    // The length includes the 10 bytes written between it and the text: three characters give 6 +
    // 10 = 16.
    PutU16(&body, static_cast<uint32_t>(text.size() * 2 + 10));
    PutU16(&body, 1);
    body.insert(body.end(), {0, 0, 0, 0, 0, 0, 0, 0});
    PutText(&body, text);
    ASSERT_TRUE(alpha.Send(KIVO_CMD_GROUP, body));

    RawFrame frame;
    ASSERT_TRUE(beta.ReadCommand(KIVO_CMD_RECV_MESSAGE, &frame));
    const RawBytes& b = frame.m_body;
    ASSERT_GE(b.size(), 8u + 34);
    // Type 43 marks a group message. Its own part starts at offset 8 with the group's number, then
    // the sender at 13, the length at 29 and the text at 41, again 10 bytes after the length
    // field.
    EXPECT_EQ(43, GetU16(b, 0));
    EXPECT_EQ(770001u, GetU32(b, 8));
    EXPECT_EQ(20001u, GetU32(b, 8 + 5));
    EXPECT_EQ(text.size() * 2 + 10, GetU16(b, 8 + 21));
    EXPECT_EQ(text, GetText(b, 8 + 33, text.size() * 2));
    // Beta already has the message, so a short wait is enough to show that gamma's mask held it
    // back.
    EXPECT_FALSE(gamma.ReadCommand(KIVO_CMD_RECV_MESSAGE, &frame, 200));
    // The sender must not get its own message back; the time spent waiting for gamma counts here
    // too, so 50 ms will do.
    EXPECT_FALSE(alpha.ReadCommand(KIVO_CMD_RECV_MESSAGE, &frame, 50));
}

TEST_F(KivoServiceTest, AddFriendAnswersByTheTargetsRule)
{
    CRawKivoClient alpha;
    LogIn(&alpha, 20002, "beta22");
    struct Case
    {
        uint32_t m_nTarget;
        uint16_t m_nCode;
    };
    // 20001 already a friend, 20003 asks for verification, 20004 refuses, 29999 does not exist.
    const Case cases[] = {{20001, 0}, {20003, 1}, {20004, 2}, {29999, 2}};
    for (const Case& c : cases) {
        RawBytes body;
        PutU32(&body, c.m_nTarget);
        ASSERT_TRUE(alpha.Send(KIVO_CMD_ADD_FRIEND, body));
        RawFrame reply;
        ASSERT_TRUE(alpha.ReadCommand(KIVO_CMD_ADD_FRIEND, &reply));
        // The status is 0 even for a refusal; the outcome is in the code at offset 4, after the
        // repeated number.
        EXPECT_EQ(0, reply.m_nStatus);
        EXPECT_EQ(c.m_nTarget, GetU32(reply.m_body, 0));
        EXPECT_EQ(c.m_nCode, GetU16(reply.m_body, 4)) << c.m_nTarget;
    }
}

TEST_F(KivoServiceTest, FriendRequestIsPassedOnAndOnlyAnAskedRequestCanBeAccepted)
{
    CRawKivoClient beta, gamma;
    LogIn(&beta, 20002, "beta22");
    LogIn(&gamma, 20003, "gamma3");
    auto auth = [](uint32_t nUin, uint16_t nType, const std::u16string& text) {
        RawBytes body;
        PutU32(&body, nUin);
        PutU16(&body, nType);
        // Type 0, the acceptance, ends after the type; the others add a text with its length in
        // bytes.
        if (nType) {
            PutU16(&body, static_cast<uint32_t>(text.size() * 2));
            PutText(&body, text);
        }
        return body;
    };
    // Gamma says yes to a request nobody made: nothing changes.
    ASSERT_TRUE(gamma.Send(KIVO_CMD_ADD_FRIEND_AUTH, auth(20002, 0, u"")));
    // An acceptance nobody asked for brings no reply, so the test waits for the request before it
    // looks at the user.
    ASSERT_TRUE(m_service.WaitForRequest(KIVO_CMD_ADD_FRIEND_AUTH, 1));
    KivoUser user;
    ASSERT_TRUE(m_service.GetUser(20002, &user));
    EXPECT_EQ(1u, user.m_vecFriends.size());

    ASSERT_TRUE(beta.Send(KIVO_CMD_ADD_FRIEND_AUTH, auth(20003, 2, u"I am Beta")));
    RawFrame frame;
    ASSERT_TRUE(gamma.ReadCommand(KIVO_CMD_RECV_MESSAGE, &frame));
    // The request is delivered as an ordinary received message whose type is the 2 that beta sent.
    EXPECT_EQ(2, GetU16(frame.m_body, 0));
    EXPECT_EQ(20002u, GetU32(frame.m_body, 2));
    EXPECT_EQ(u"I am Beta", GetText(frame.m_body, 8, GetU16(frame.m_body, 6)));

    ASSERT_TRUE(gamma.Send(KIVO_CMD_ADD_FRIEND_AUTH, auth(20002, 0, u"")));
    // Beta's notice of the acceptance has type 3. Reading it first also ensures the friend list is
    // examined after the acceptance was handled.
    ASSERT_TRUE(beta.ReadCommand(KIVO_CMD_RECV_MESSAGE, &frame));
    EXPECT_EQ(3, GetU16(frame.m_body, 0));
    EXPECT_EQ(20003u, GetU32(frame.m_body, 2));
    ASSERT_TRUE(m_service.GetUser(20002, &user));
    ASSERT_EQ(2u, user.m_vecFriends.size());
    // The new friend is added behind the existing one.
    EXPECT_EQ(20003u, user.m_vecFriends[1].m_nUin);
}

TEST_F(KivoServiceTest, LoginElsewhereForcesTheFirstConnectionOffline)
{
    CRawKivoClient first, second;
    LogIn(&first, 20001, "alpha1");
    ASSERT_TRUE(second.Connect(m_service.Port()));
    ASSERT_EQ(0, second.Login(20001, "alpha1"));
    RawFrame frame;
    ASSERT_TRUE(first.ReadCommand(KIVO_CMD_FORCE_OFFLINE, &frame));
    // Length 15 is a frame without a body: 14 leading bytes and the end byte.
    EXPECT_EQ(15, frame.m_nLength);
    EXPECT_TRUE(first.WaitClosed(kRawPatienceMs));
    // Closing the first connection must not log out the number, which now belongs to the second.
    EXPECT_TRUE(m_service.IsLoggedIn(20001));
}

TEST_F(KivoServiceTest, VerificationPictureTakesTheRightCodeOnly)
{
    CRawKivoClient client;
    ASSERT_TRUE(client.Connect(m_service.Port()));
    // Something that must not come: a short while is enough.
    EXPECT_EQ(-1, client.Login(20004, "delta4", false, 300)) << "no login reply before the code";
    RawFrame frame;
    // The picture comes in place of the login reply, which is held until the right code is
    // entered.
    ASSERT_TRUE(client.ReadCommand(KIVO_CMD_VERIFY_CODE, &frame));
    ASSERT_GE(frame.m_body.size(), 3u);
    EXPECT_EQ(0, frame.m_body[0]);
    size_t cbPicture = GetU16(frame.m_body, 1);
    // The picture fills the rest of the body after one byte and its 16-bit length.
    ASSERT_EQ(frame.m_body.size(), 3 + cbPicture);
    // 0x89 and P are the first two bytes of a PNG file.
    EXPECT_EQ(0x89, frame.m_body[3]);
    EXPECT_EQ('P', frame.m_body[4]);

    // Builds the answer to the picture: the byte 2, the text's length in bytes and the text.
    auto code = [](const std::u16string& text) {
        RawBytes body{2};
        PutU16(&body, static_cast<uint32_t>(text.size() * 2));
        PutText(&body, text);
        return body;
    };
    ASSERT_TRUE(client.Send(KIVO_CMD_VERIFY_CODE, code(u"1111")));
    ASSERT_TRUE(client.ReadCommand(KIVO_CMD_VERIFY_CODE, &frame));
    EXPECT_EQ(2, frame.m_body[0]);
    // Nonzero means the code was wrong. This extra result byte moves the next picture's data from
    // offset 3 to 4.
    EXPECT_NE(0, frame.m_body[1]);
    EXPECT_EQ(0x89, frame.m_body[4]);
    EXPECT_FALSE(m_service.IsLoggedIn(20004));

    ASSERT_TRUE(client.Send(KIVO_CMD_VERIFY_CODE, code(u"4821")));
    ASSERT_TRUE(client.ReadCommand(KIVO_CMD_VERIFY_CODE, &frame));
    EXPECT_EQ((RawBytes{2, 0}), frame.m_body);
    // The held login reply now follows by itself; the client does not send its login again.
    ASSERT_TRUE(client.ReadCommand(KIVO_CMD_LOGIN, &frame));
    EXPECT_EQ(0, frame.m_nStatus);
    EXPECT_TRUE(m_service.IsLoggedIn(20004));
}

} // namespace
