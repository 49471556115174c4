// The other side's reading: every answer and notice of the stand-in, fed to the client's own frame
// parser, gives the event the client acts on. A disagreement between the two readings shows here.
#include "KivoTestFixture.h"

#include <Events.h>
#include <Frame.h>
#include <ParsedEvent.h>
#include <ProtocolContext.h>
#include <ProtocolSettings.h>

#include <cstring>

using namespace kivo;

namespace {

// Sends requests from a raw client to the service and feeds the bytes that come back to the
// client's own ParseFrame, then compares the kinds of the parsed events with the expected ones.
// SetUp logs the raw client in and gives a protocol context the same client block and session key,
// so both sides read the same traffic. Ask sends a request and lets Events gather the reply; the
// notice test has the service push something and calls Events itself. The steps of a test share
// one login and one service state, so their order matters.
class KivoClientParsersTest : public KivoServiceTestBase
{
protected:
    void SetUp() override
    {
        KivoServiceTestBase::SetUp();
        LogIn(&m_client, 20001, "alpha1");
        ProtocolSettings settings = DefaultProtocolSettings();
        // The block must be in the settings before the context is made from them. The length is
        // that of the destination, so the raw client's block must be at least as long.
        std::memcpy(settings.m_abClientBlock, m_client.m_abBlock, sizeof(settings.m_abClientBlock));
        m_pContext = NewProtocolContextWithSettings(20001, nullptr, settings);
        // A failure here leaves SetUp before the key is set; googletest then skips the test body
        // but still runs TearDown.
        ASSERT_NE(nullptr, m_pContext);
        SetSessionKey(m_pContext, m_client.m_abKey);
    }

    void TearDown() override { FreeProtocolContext(m_pContext); }

    // The kinds of the events in what arrives until the line is quiet for a moment (the first bytes
    // may be late on a loaded machine).
    std::vector<WORD> Events(int nQuietMs = 150)
    {
        RawBytes bytes;
        // The first read waits up to kRawPatienceMs, the later ones only nQuietMs, and an empty
        // read ends the loop. Parsing starts after that, so a frame split over two reads is whole
        // by then.
        for (RawBytes more = m_client.RecvSome(kRawPatienceMs); !more.empty();
             more = m_client.RecvSome(nQuietMs))
            bytes.insert(bytes.end(), more.begin(), more.end());
        std::vector<WORD> kinds;
        size_t nPos = 0;
        while (nPos < bytes.size()) {
            ParsedEvent event{};
            // The result is the number of bytes used, so nPos steps from frame to frame: frames of
            // 20 and 30 bytes move it from 0 to 20 to 50. Zero or less stops the loop with nPos
            // short of the end, which the check below reports.
            int n = ParseFrame(m_pContext, bytes.data() + nPos, bytes.size() - nPos, &event);
            if (n <= 0)
                break;
            kinds.push_back(event.m_nKind);
            FreeParsedEvent(&event);
            nPos += static_cast<size_t>(n);
        }
        // This cannot be an ASSERT, which needs a function returning void. The kinds parsed so far
        // are still returned.
        EXPECT_EQ(bytes.size(), nPos) << "bytes left unparsed";
        return kinds;
    }

    // Sends one request and returns the events of what came back.
    std::vector<WORD> Ask(uint16_t nCommand, const RawBytes& body, DWORD nPendingUin = 0)
    {
        // This must come before Send: the account is filed under the sequence number the client
        // holds at this moment. Zero files nothing.
        if (nPendingUin)
            AddPendingRequest(m_pContext, nCommand, m_client.m_nSequence, nPendingUin);
        EXPECT_TRUE(m_client.Send(nCommand, body));
        return Events();
    }

    CRawKivoClient m_client;
    // Owned by the fixture: made in SetUp, freed in TearDown.
    ProtocolContext* m_pContext = nullptr;
};

RawBytes Uin(uint32_t nUin)
{
    RawBytes b;
    PutU32(&b, nUin);
    return b;
}

TEST_F(KivoClientParsersTest, EveryAnswerGivesTheEventTheClientExpects)
{
    using Kinds = std::vector<WORD>;
    RawBytes body;

    // The one-element vector asks for exactly one event, so a missing or an extra frame fails as
    // well as a wrong kind.
    EXPECT_EQ(Kinds{EVENT_TEAM_LIST}, Ask(KIVO_CMD_GET_TEAM_LIST, {1, 2, 0, 0, 0, 0}));
    body = Uin(0);
    PutU32(&body, 0);
    EXPECT_EQ(Kinds{EVENT_FRIEND_LIST}, Ask(KIVO_CMD_GET_FRIEND_LIST, body));
    body = {2};
    PutU32(&body, 0);
    EXPECT_EQ(Kinds{EVENT_STATUS_LIST}, Ask(KIVO_CMD_GET_STATUS_LIST, body));
    EXPECT_EQ(Kinds{EVENT_FRIEND_INFO}, Ask(KIVO_CMD_GET_FRIEND_INFO, {0, 0, 0}));
    // One command gives two kinds: type 2 must parse as EVENT_USER_INFO and type 3 as
    // EVENT_USER_PROFILE.
    for (uint16_t nType : {2, 3}) {
        body.clear();
        PutU16(&body, nType);
        PutU32(&body, 20002);
        EXPECT_EQ(Kinds{nType == 2 ? EVENT_USER_INFO : EVENT_USER_PROFILE},
                  Ask(KIVO_CMD_GET_USER_INFO, body));
    }
    EXPECT_EQ(Kinds{EVENT_SEARCH_RESULT}, Ask(KIVO_CMD_SEARCH_USERS, {0, 0, 0, 0, 0, 9}));
    body = {3, 0, 2};
    for (uint32_t nUin : {20002u, 20003u}) {
        PutU32(&body, nUin);
        PutU32(&body, 0);
    }
    EXPECT_EQ(Kinds{EVENT_SIGNATURES}, Ask(KIVO_CMD_GET_SIGNATURES, body));
    EXPECT_EQ(Kinds{EVENT_MEMO_LIST}, Ask(KIVO_CMD_FRIEND_MEMO, {0, 0}));
    body = {1, 0};
    PutU32(&body, 20003);
    body.push_back(0);
    PutU16(&body, 4);
    PutText(&body, u"Ga");
    body.insert(body.end(), 12, 0);
    EXPECT_EQ(Kinds{EVENT_REMARK_OK}, Ask(KIVO_CMD_FRIEND_MEMO, body));
    body = {4};
    PutU32(&body, 9001);
    EXPECT_EQ(Kinds{EVENT_GROUP_INFO}, Ask(KIVO_CMD_GROUP, body));
    body = {12};
    PutU32(&body, 9001);
    PutU32(&body, 20002);
    PutU32(&body, 20003);
    EXPECT_EQ(Kinds{EVENT_GROUP_MEMBERS}, Ask(KIVO_CMD_GROUP, body));
    // 20003 asks for a request, 20004 refuses; both are friends until deleted.
    EXPECT_EQ(Kinds{EVENT_ADD_FRIEND_OK}, Ask(KIVO_CMD_ADD_FRIEND, Uin(20003), 20003));
    EXPECT_EQ(Kinds{EVENT_DELETE_FRIEND_OK}, Ask(KIVO_CMD_DELETE_FRIEND, Uin(20003), 20003));
    // The same request gave EVENT_ADD_FRIEND_OK two steps earlier; the delete in between is what
    // changes the answer.
    EXPECT_EQ(Kinds{EVENT_ADD_FRIEND_NEED_AUTH}, Ask(KIVO_CMD_ADD_FRIEND, Uin(20003), 20003));
    EXPECT_EQ(Kinds{EVENT_DELETE_FRIEND_OK}, Ask(KIVO_CMD_DELETE_FRIEND, Uin(20004), 20004));
    EXPECT_EQ(Kinds{EVENT_ADD_FRIEND_REFUSED}, Ask(KIVO_CMD_ADD_FRIEND, Uin(20004), 20004));
    // An answer still arrives and parses as one event of kind EVENT_NONE, which differs from an
    // empty vector.
    EXPECT_EQ(Kinds{EVENT_NONE}, Ask(KIVO_CMD_DELETE_FRIEND, Uin(20004), 20004)) << "no longer a friend";
}

TEST_F(KivoClientParsersTest, EveryNoticeGivesTheEventTheClientExpects)
{
    using Kinds = std::vector<WORD>;
    struct Case
    {
        uint16_t m_nSubType;
        uint32_t m_nFrom;
        WORD m_nKind;
    };
    // The sender counts as well as the subtype: KIVO_NOTICE_BUDDY_MESSAGE from 20002 is a buddy
    // message, but from KIVO_SYSTEM_UIN it is system text.
    const Case notices[] = {{KIVO_NOTICE_ADDED_BY, 20002, EVENT_ADDED_BY},
                            {KIVO_NOTICE_FRIEND_REQUEST, 20002, EVENT_FRIEND_REQUEST},
                            {KIVO_NOTICE_REQUEST_ACCEPTED, 20002, EVENT_REQUEST_ACCEPTED},
                            {KIVO_NOTICE_REQUEST_REJECTED, 20002, EVENT_REQUEST_REJECTED},
                            {KIVO_NOTICE_SYSTEM_TEXT, KIVO_SYSTEM_UIN, EVENT_SYSTEM_TEXT},
                            {KIVO_NOTICE_BUDDY_MESSAGE, 20002, EVENT_BUDDY_MESSAGE},
                            {KIVO_NOTICE_BUDDY_MESSAGE, KIVO_SYSTEM_UIN, EVENT_SYSTEM_TEXT}};
    for (const Case& c : notices) {
        ASSERT_TRUE(m_service.SendNotice(20001, c.m_nSubType, c.m_nFrom, u"text"));
        EXPECT_EQ(Kinds{c.m_nKind}, Events()) << c.m_nSubType;
    }
    ASSERT_TRUE(m_service.SendGroupMessage(770001, 20002, u"group text"));
    EXPECT_EQ(Kinds{EVENT_GROUP_MESSAGE}, Events());
    ASSERT_TRUE(m_service.SendPushText(20001, u"pushed"));
    EXPECT_EQ(Kinds{EVENT_PUSH_TEXT}, Events());
    ASSERT_TRUE(m_service.SetPresence(20002, KivoPresence::Away));
    EXPECT_EQ(Kinds{EVENT_FRIEND_STATUS}, Events());
    ASSERT_TRUE(m_service.SendVerifyPicture(20001));
    EXPECT_EQ(Kinds{EVENT_VERIFY_PICTURE}, Events());
    ASSERT_TRUE(m_service.Redirect(20001, 0x7F000001, 14000));
    EXPECT_EQ(Kinds{EVENT_REDIRECT}, Events());
    // This stays last because the steps above need 20001 logged in.
    ASSERT_TRUE(m_service.ForceOffline(20001));
    EXPECT_EQ(Kinds{EVENT_FORCED_OFFLINE}, Events());
}

} // namespace
