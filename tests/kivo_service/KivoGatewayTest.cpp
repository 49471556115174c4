// The gateway reads the client's CONNECT request, answers as scripted and tunnels to the service.
#include "KivoTestFixture.h"

using namespace kivo;

namespace {

// Connects raw clients to the service's gateway port and checks the status text each mode gives,
// the log entry of a good CONNECT and a login through the tunnel. ConfigureService adds the
// gateway, and Target names the running service by loopback address and port. Tests that need
// another mode set it before their client connects.
class KivoGatewayTest : public KivoServiceTestBase
{
protected:
    void ConfigureService() override { m_service.AddGateway(); }

    std::string Target() const { return "127.0.0.1:" + std::to_string(m_service.Port()); }
};

TEST_F(KivoGatewayTest, ConnectTunnelsToTheServiceAndIsLogged)
{
    CRawKivoClient client;
    std::string strAnswer;
    ASSERT_TRUE(client.ConnectThroughGateway(m_service.GatewayPort(), Target(), &strAnswer));
    EXPECT_EQ("HTTP/1.1 200 Connection established\r\n\r\n", strAnswer);
    // The login uses the connection opened above, so a zero result shows that the tunnel carries
    // bytes both ways.
    EXPECT_EQ(0, client.Login(20001, "alpha1"));
    EXPECT_TRUE(m_service.WaitForLogin(20001));
    auto log = m_service.GatewayLog();
    ASSERT_EQ(1u, log.size());
    // The logged request line keeps its three blanks on each side of the target, while m_strTarget
    // holds just address and port.
    EXPECT_EQ("CONNECT   " + Target() + "   HTTP/1.1", log[0].m_strRequestLine);
    EXPECT_EQ(Target(), log[0].m_strTarget);
}

TEST_F(KivoGatewayTest, ScriptedAnswersAndRefusedTargets)
{
    struct Case
    {
        KivoGatewayMode m_mode;
        std::string m_strTarget; // empty: the service
        bool m_bAnswered;
        std::string m_strStart;
    };
    // In Established mode the target decides: another address gives 403 and a port that is no
    // number gives 400.
    const Case cases[] = {{KivoGatewayMode::Forbidden, "", true, "HTTP/1.1 403"},
                          {KivoGatewayMode::Established, "192.0.2.1:14000", true, "HTTP/1.1 403"},
                          {KivoGatewayMode::Established, "127.0.0.1:x", true, "HTTP/1.1 400"},
                          {KivoGatewayMode::Silent, "", false, ""},
                          {KivoGatewayMode::Close, "", false, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.m_mode));
        m_service.SetGatewayMode(c.m_mode);
        CRawKivoClient client;
        std::string strAnswer;
        bool bAnswered = client.ConnectThroughGateway(
            m_service.GatewayPort(), c.m_strTarget.empty() ? Target() : c.m_strTarget, &strAnswer, 300);
        EXPECT_EQ(c.m_bAnswered, bAnswered) << strAnswer;
        // An answer shorter than the expected start gives a shorter substr, so the comparison
        // fails without an exception.
        EXPECT_EQ(c.m_strStart, strAnswer.substr(0, c.m_strStart.size()));
    }
}

TEST_F(KivoGatewayTest, SplitStatusLineArrivesInTwoParts)
{
    m_service.SetGatewayMode(KivoGatewayMode::SplitStatus);
    CRawKivoClient client;
    ASSERT_TRUE(client.Connect(m_service.GatewayPort()));
    std::string strRequest = "CONNECT   " + Target() + "   HTTP/1.1\r\nUser-Agent:JxKivo\r\n\r\n";
    ASSERT_TRUE(client.SendBytes(RawBytes(strRequest.begin(), strRequest.end())));
    RawBytes first = client.RecvSome(kRawPatienceMs);
    EXPECT_EQ("HTTP/1.1 2", std::string(first.begin(), first.end()));
    // Nothing more may arrive before ReleaseHeld. The two parts join to "HTTP/1.1 200 Connection
    // established".
    EXPECT_TRUE(client.RecvSome(50).empty()) << "the rest waits to be let go";
    m_service.ReleaseHeld();
    RawBytes rest = client.RecvSome(kRawPatienceMs);
    EXPECT_EQ("00 Connection established\r\n\r\n", std::string(rest.begin(), rest.end()));
}

} // namespace
