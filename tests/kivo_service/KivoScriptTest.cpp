// Scripts bend the answer to one command: late, lost, cut, merged, broken, redirected, refused.
#include "KivoTestFixture.h"

#include <cerrno>
#include <chrono>
#include <poll.h>
#include <sys/socket.h>

using namespace kivo;

namespace {

// Drives the service's scripted misbehaviour over real sockets and checks what a raw client sees.
// Tests queue an action for a command with Script, or change an endpoint, a login or a presence
// directly, then send requests and check the bytes, their timing or the state of the connection.
// The fixture logs m_client in before a test body runs, so scripts set there cannot touch that
// first login. Actions limited with Times are used up in the order they were queued, after which
// answers are normal again.
const RawBytes kTeamListRequest{1, 2, 0, 0, 0, 0};

class KivoScriptTest : public KivoServiceTestBase
{
protected:
    void SetUp() override
    {
        KivoServiceTestBase::SetUp();
        LogIn(&m_client, 20001, "alpha1");
    }

    // The bytes that come back for one team-list request, as separate receives: the first may be late
    // on a loaded machine; after it, a quiet spell ends the answer.
    std::vector<RawBytes> Receives(int nQuietMs = 300)
    {
        std::vector<RawBytes> reads;
        // An empty receive ends the loop, so a request that gets no answer costs the full
        // kRawPatienceMs and yields an empty vector.
        for (RawBytes b = m_client.RecvSome(kRawPatienceMs); !b.empty(); b = m_client.RecvSome(nQuietMs))
            reads.push_back(b);
        return reads;
    }

    // Already logged in as 20001 when a test body starts; a test that loses this connection has to
    // log it in again before reusing it.
    CRawKivoClient m_client;
};

// The second part is held until the test lets it go, so the cut is seen however late the reads run.
TEST_F(KivoScriptTest, SplitWritesTheFrameInTwoPartsAtTheByte)
{
    // The cuts fall after the start byte, after the two length bytes, after the 14 bytes that
    // precede the body, and 16 bytes into the body.
    for (uint32_t nAt : {1u, 3u, 14u, 30u}) {
        SCOPED_TRACE(nAt);
        // Times(1) limits the split to this pass, so the next offset starts with no action left
        // over.
        m_service.Script(KIVO_CMD_GET_TEAM_LIST, KivoAction::SplitHeld(nAt).Times(1));
        ASSERT_TRUE(m_client.Send(KIVO_CMD_GET_TEAM_LIST, kTeamListRequest));
        const RawBytes head = m_client.RecvSome(kRawPatienceMs);
        ASSERT_EQ(nAt, head.size());
        EXPECT_EQ(0x02, head[0]);
        EXPECT_TRUE(m_client.RecvSome(50).empty()) << "nothing follows until the second part is let go";
        m_service.ReleaseHeld();
        RawBytes frame = head;
        // The size test must come first: GetU16 reads bytes 1 and 2, and after a cut at 1 only
        // byte 0 has arrived.
        while (frame.size() < 3 || frame.size() < GetU16(frame, 1)) {
            const RawBytes more = m_client.RecvSome(kRawPatienceMs);
            // Without this stop, a second part that fails to arrive would keep the loop running
            // forever.
            ASSERT_FALSE(more.empty());
            frame.insert(frame.end(), more.begin(), more.end());
        }
        // The loop also ends when too many bytes have come, so equality is what catches a surplus.
        EXPECT_EQ(GetU16(frame, 1), frame.size()) << "one whole frame, nothing behind it";
        EXPECT_EQ(0x03, frame.back());
    }
}

TEST_F(KivoScriptTest, CoalesceSendsSeveralFramesInOneWrite)
{
    // The action is set on the team-list command only, yet the next answer, to a different
    // command, shares its write.
    m_service.Script(KIVO_CMD_GET_TEAM_LIST, KivoAction::Coalesce(2).Times(1));
    ASSERT_TRUE(m_client.Send(KIVO_CMD_GET_TEAM_LIST, kTeamListRequest));
    RawBytes status{2};
    PutU32(&status, 0);
    ASSERT_TRUE(m_client.Send(KIVO_CMD_GET_STATUS_LIST, status));
    auto reads = Receives();
    ASSERT_EQ(1u, reads.size());
    // The length field counts the whole frame, start and end bytes included, so it is also the
    // offset where the second frame begins.
    size_t nFirst = GetU16(reads[0], 1);
    // This must stop the test before the lines below read a second header that is not there.
    ASSERT_LT(nFirst, reads[0].size());
    EXPECT_EQ(KIVO_CMD_GET_TEAM_LIST, GetU16(reads[0], 5));
    EXPECT_EQ(KIVO_CMD_GET_STATUS_LIST, GetU16(reads[0], nFirst + 5));
    EXPECT_EQ(reads[0].size(), nFirst + GetU16(reads[0], nFirst + 1));
}

TEST_F(KivoScriptTest, BadFramesBreakTheFieldTheyName)
{
    struct Case
    {
        KivoAction m_action;
        const char* m_pszName;
    };
    const Case cases[] = {{KivoAction::BadEndByte().ThenReply(), "end byte"},
                          {KivoAction::ShortLength(10).ThenReply(), "short length"},
                          {KivoAction::LongLength(100).ThenReply(), "long length"},
                          {KivoAction::GarbageBody().ThenReply(), "garbage body"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_pszName);
        // Times is applied to a copy, which leaves the const table entry as it is for the switch
        // below.
        m_service.Script(KIVO_CMD_GET_TEAM_LIST, KivoAction(c.m_action).Times(1));
        ASSERT_TRUE(m_client.Send(KIVO_CMD_GET_TEAM_LIST, kTeamListRequest));
        RawBytes all;
        // The pair may arrive in one receive or several, so the pieces are joined before they are
        // examined.
        for (auto& read : Receives())
            all.insert(all.end(), read.begin(), read.end());
        // The good frame follows the bad one, which has the good one's size.
        ASSERT_EQ(0u, all.size() % 2);
        // The answer is cut by size because the bad frame's own length field may be the part that
        // is wrong.
        size_t n = all.size() / 2;
        RawBytes bad(all.begin(), all.begin() + static_cast<long>(n));
        RawBytes good(all.begin() + static_cast<long>(n), all.end());
        ASSERT_EQ(n, GetU16(good, 1));
        EXPECT_EQ(0x03, good.back());
        switch (c.m_action.m_kind) {
        case KivoActionKind::BadEndByte:
            EXPECT_EQ(0x02, bad.back());
            break;
        case KivoActionKind::ShortLength:
            // ShortLength writes its argument as the length itself, whereas LongLength adds its
            // argument to the true length: a frame of n bytes claims n + 100.
            EXPECT_EQ(10, GetU16(bad, 1));
            break;
        case KivoActionKind::LongLength:
            EXPECT_EQ(n + 100, GetU16(bad, 1));
            break;
        default:
            // The body lies between the 14 leading bytes and the end byte, so only that range is
            // compared.
            EXPECT_NE(RawBytes(good.begin() + 14, good.end() - 1), RawBytes(bad.begin() + 14, bad.end() - 1));
        }
    }
}

TEST_F(KivoScriptTest, DropDelayAndTimesShapeTheNextAnswers)
{
    // The two actions queue up: the first request is dropped, the second is delayed, and the third
    // gets a plain answer.
    m_service.Script(KIVO_CMD_GET_TEAM_LIST, KivoAction::Drop().Times(1));
    m_service.Script(KIVO_CMD_GET_TEAM_LIST, KivoAction::Delay(300).Times(1));
    ASSERT_TRUE(m_client.Send(KIVO_CMD_GET_TEAM_LIST, kTeamListRequest));
    EXPECT_TRUE(m_client.RecvSome(200).empty());

    // The clock starts before the send, so the measured time covers the whole delay; the check
    // allows 20 ms less than the 300 asked for.
    auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(m_client.Send(KIVO_CMD_GET_TEAM_LIST, kTeamListRequest));
    RawFrame frame;
    ASSERT_TRUE(m_client.Read(&frame));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(280));

    ASSERT_TRUE(m_client.Send(KIVO_CMD_GET_TEAM_LIST, kTeamListRequest));
    EXPECT_TRUE(m_client.Read(&frame));
    // The dropped request counts too, because requests are counted whether or not they are
    // answered.
    EXPECT_EQ(3u, m_service.CountRequests(KIVO_CMD_GET_TEAM_LIST));
    const std::vector<KivoLogEntry> log = m_service.RequestLog();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(std::string::npos, log.back().m_strSummary.find("delayed")) << "the delay was used up";
}

TEST_F(KivoScriptTest, ResetAndCloseEndTheConnectionTheirWay)
{
    m_service.Script(KIVO_CMD_GET_TEAM_LIST, KivoAction::Reset());
    ASSERT_TRUE(m_client.Send(KIVO_CMD_GET_TEAM_LIST, kTeamListRequest));
    char c;
    pollfd p{m_client.Fd(), POLLIN, 0};
    // Waiting here lets the reset arrive first; poll reports an error condition even though only
    // POLLIN was asked for.
    ASSERT_EQ(1, poll(&p, 1, kRawPatienceMs));
    // A value left by an earlier call could otherwise pass for the reset.
    errno = 0;
    // An orderly close would make recv return 0; only a reset gives -1 with ECONNRESET.
    EXPECT_EQ(-1, recv(m_client.Fd(), &c, 1, 0));
    EXPECT_EQ(ECONNRESET, errno);
    // The reset script has to go before the same command is sent again for the close.
    m_service.ClearScripts();

    LogIn(&m_client, 20001, "alpha1");
    m_service.Script(KIVO_CMD_GET_TEAM_LIST, KivoAction::Close());
    ASSERT_TRUE(m_client.Send(KIVO_CMD_GET_TEAM_LIST, kTeamListRequest));
    RawFrame frame;
    // Close still delivers the answer and ends the connection afterwards, unlike Reset.
    EXPECT_TRUE(m_client.Read(&frame));
    EXPECT_EQ(KIVO_CMD_GET_TEAM_LIST, frame.m_nCommand);
    EXPECT_TRUE(m_client.WaitClosed(kRawPatienceMs));
    EXPECT_FALSE(m_service.IsLoggedIn(20001));
}

TEST_F(KivoScriptTest, RedirectAndStatusAnswerTheLogin)
{
    m_service.Script(KIVO_CMD_PRELOGIN, KivoAction::Redirect(0x7F000002, 14000).Times(1));
    CRawKivoClient other;
    ASSERT_TRUE(other.Connect(m_service.Port()));
    // No session key exists before the prelogin is answered, so the body is sent unenciphered.
    ASSERT_TRUE(other.Send(KIVO_CMD_PRELOGIN, RawBytes(other.m_abBlock, other.m_abBlock + 16), false));
    RawFrame frame;
    ASSERT_TRUE(other.Read(&frame));
    EXPECT_EQ(2, frame.m_nStatus);
    // The address comes first and then the port, both high byte first: 14000 is 0x36B0.
    EXPECT_EQ((RawBytes{127, 0, 0, 2, 0x36, 0xB0}), frame.m_body);

    m_service.Script(KIVO_CMD_LOGIN, KivoAction::Status(3, u"请升级").Times(1));
    // Login runs its own prelogin on this connection, which works because the redirect was good
    // for one answer only.
    ASSERT_EQ(3, other.Login(20002, "beta22"));
    EXPECT_FALSE(m_service.IsLoggedIn(20002));
    EXPECT_EQ(0, other.Login(20002, "beta22"));

    ASSERT_TRUE(m_service.Redirect(20001, 0x7F000003, 13001));
    // The redirect comes unasked, in the form of a login answer with status 2.
    ASSERT_TRUE(m_client.ReadCommand(KIVO_CMD_LOGIN, &frame));
    EXPECT_EQ(2, frame.m_nStatus);
    EXPECT_EQ((RawBytes{127, 0, 0, 3, 0x32, 0xC9}), frame.m_body);
}

TEST_F(KivoScriptTest, EndpointClosesBeforeAByteOrRefusesTheConnection)
{
    m_service.SetEndpointMode(0, KivoEndpointMode::CloseAtOnce);
    CRawKivoClient other;
    ASSERT_TRUE(other.Connect(m_service.Port()));
    // In this mode the connection is accepted and then closed, so Connect succeeds and the loss
    // shows only here; a shut endpoint fails Connect itself.
    EXPECT_TRUE(other.WaitClosed(kRawPatienceMs));
    ASSERT_TRUE(m_service.SetEndpointMode(0, KivoEndpointMode::Shut));
    EXPECT_FALSE(other.Connect(m_service.Port())) << "connecting to a shut endpoint is refused";
    ASSERT_TRUE(m_service.SetEndpointMode(0, KivoEndpointMode::Serve));
    ASSERT_TRUE(other.Connect(m_service.Port()));
    EXPECT_EQ(0, other.Login(20002, "beta22"));
}

TEST_F(KivoScriptTest, ForceOfflineOnDemandAndPresenceChangesReachFriends)
{
    CRawKivoClient beta;
    LogIn(&beta, 20002, "beta22");
    RawFrame frame;
    // Beta was online already: logging in changes nothing its friends see; going away does.
    RawBytes away;
    PutU16(&away, 30);
    ASSERT_TRUE(beta.Send(KIVO_CMD_SET_STATUS, away));
    ASSERT_TRUE(m_client.ReadCommand(KIVO_CMD_FRIEND_STATUS, &frame));
    EXPECT_EQ(20002u, GetU32(frame.m_body, 0));
    // The body holds the friend's number and then a 16-bit code: 10 online, 20 offline, 30 away.
    EXPECT_EQ(30, GetU16(frame.m_body, 4));

    ASSERT_TRUE(m_service.ForceOffline(20002));
    ASSERT_TRUE(beta.ReadCommand(KIVO_CMD_FORCE_OFFLINE, &frame));
    EXPECT_TRUE(beta.WaitClosed(kRawPatienceMs));
    // Beta's forced exit must reach its friends as well, as code 20.
    ASSERT_TRUE(m_client.ReadCommand(KIVO_CMD_FRIEND_STATUS, &frame));
    EXPECT_EQ(20, GetU16(frame.m_body, 4));

    // Nobody is logged in as 20003, so the change comes from the service alone.
    ASSERT_TRUE(m_service.SetPresence(20003, KivoPresence::Online));
    ASSERT_TRUE(m_client.ReadCommand(KIVO_CMD_FRIEND_STATUS, &frame));
    EXPECT_EQ(20003u, GetU32(frame.m_body, 0));
    EXPECT_EQ(10, GetU16(frame.m_body, 4));
}

} // namespace
