// Endpoint fail-over in its order, the connect thread's reports, and the gateway tunnel.
#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <thread>

#include "ClientSession.h"
#include "ListFiles.h"
#include "SessionMessages.h"
#include "SessionTestSupport.h"
#include "jxplat/clock.h"

using namespace sctest;

namespace {

// Exercises how a client session picks, tries and replaces its connection, using loopback ports
// and a scripted gateway in place of real servers. RefusingPorts returns distinct ports, so a
// failed attempt can be recognised by its port number alone. Servers and gateway are set first and
// BuildServerList runs next, before a test connects. ConnectWithFailover makes its attempt on the
// test's own thread, while StartConnectThread works on another, which the tests follow by window
// messages or by WaitUntil.
std::vector<uint16_t> RefusingPorts(size_t n)
{
    std::vector<uint16_t> vecPorts;
    while (vecPorts.size() < n) {
        uint16_t nPort = RefusingPort();
        if (std::find(vecPorts.begin(), vecPorts.end(), nPort) == vecPorts.end())
            vecPorts.push_back(nPort);
    }
    return vecPorts;
}

// Waits (real time, at most 10 s) until pred holds: for a state another thread reaches.
bool WaitUntil(const std::function<bool()>& pred)
{
    for (int i = 0; i < 10000; ++i) {
        // Checked before the sleep, so a state that already holds costs no waiting.
        if (pred())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

class ConnectionTest : public ::testing::Test
{
protected:
    // Clearing the folder beforehand keeps a server list saved by one test out of the next one's
    // BuildServerList.
    void SetUp() override { ClearDataFolder(); }
};

TEST_F(ConnectionTest, FailoverTriesLearnedServersNewestFirstThenTheBuiltInsFromTheSixth)
{
    std::vector<uint16_t> vecPorts = RefusingPorts(8);
    // The first six ports become the built-in servers. The last two go into the saved list as
    // learned ones, with the port stored as the entry's id.
    PointServersAt(std::vector<uint16_t>(vecPorts.begin(), vecPorts.begin() + 6));
    CKeyTextListFile fileServers;
    for (size_t i = 6; i < 8; ++i) {
        KeyTextEntry entry;
        entry.m_nId = vecPorts[i];
        entry.m_strText = u"127.0.0.1";
        fileServers.AddUniqueById(entry);
    }
    fileServers.Save(u"\\Disk\\JxKivo\\ServerInfo");

    CClientSession session;
    session.BuildServerList();
    ASSERT_EQ(session.m_vecServers.size(), 8u);
    // Index 7 was added last and so is the newest learned server, then comes 6, then the built-ins
    // from 5 down to 0.
    std::vector<uint16_t> vecExpected = {vecPorts[7], vecPorts[6], vecPorts[5], vecPorts[4],
                                         vecPorts[3], vecPorts[2], vecPorts[1], vecPorts[0]};
    // A call tries one endpoint and marks it, so the eight calls walk through the list one by one.
    for (uint16_t nExpected : vecExpected) {
        EXPECT_EQ(session.ConnectWithFailover(), CONNECT_FAILED);
        EXPECT_EQ(session.m_nServerPort.load(), nExpected);
        EXPECT_EQ(session.m_nChosenIp.load(), 0u);
    }
    // The ninth call finds all eight marked. It reports that by its own result and clears the
    // marks.
    EXPECT_EQ(session.ConnectWithFailover(), CONNECT_NO_SERVER_LEFT);
    // The marks were cleared: the next round starts again from the newest.
    EXPECT_EQ(session.ConnectWithFailover(), CONNECT_FAILED);
    EXPECT_EQ(session.m_nServerPort.load(), vecPorts[7]);
    EXPECT_EQ(session.m_dwWorkerThreadId.load(), 0u);
}

TEST_F(ConnectionTest, ConnectThreadReportsSixFailuresThenNoServerLeft)
{
    PointServersAt(RefusingPorts(6));
    CClientSession session;
    CTestWindow window(&session);
    session.SetLoginWnd(window.Handle());
    // Plays the part of the login window: it clears the chosen address and the reconnecting flag,
    // then starts the next attempt. It is in place before the first thread starts, so no report is
    // missed.
    window.OnMessage(WM_SESSION_CONNECT_FAILED, [&](WPARAM, LPARAM) {
        session.m_nChosenIp = 0;
        session.m_bReconnecting = 0;
        session.StartConnectThread();
    });
    session.BuildServerList();
    session.StartConnectThread();
    ASSERT_TRUE(window.WaitFor(WM_SESSION_LOGIN_FAILED));
    // One report for each of the six servers. The seventh start finds none left and ends the chain
    // with the login failure.
    EXPECT_EQ(window.Count(WM_SESSION_CONNECT_FAILED), 6u);
    std::vector<RecordedMessage> vecMessages = window.Messages();
    EXPECT_EQ(vecMessages.back().m_nMsg, WM_SESSION_LOGIN_FAILED);
    EXPECT_EQ(vecMessages.back().m_wParam, LOGIN_FAILED_NO_SERVER);
    EXPECT_EQ(vecMessages.back().m_lParam, 0);
    // The window is destroyed before the session, so the thread that reports to it has to be
    // finished first.
    session.WaitConnectThread();
}

TEST_F(ConnectionTest, GatewayStatusDecidesTheTunnel)
{
    // The status is what follows the first blank. 2000 passes just as 200 does, a status line in
    // pieces is put together first, and a reply without a blank or no reply at all gives -1.
    struct Case
    {
        const char* pszName;
        std::vector<std::string> vecParts;
        int nExpected;
    } cases[] = {
        {"200 with reason", {"HTTP/1.1 200 Connection established\r\n\r\n"}, 0},
        {"403", {"HTTP/1.1 403 Forbidden\r\n\r\n"}, -1},
        {"2000 after the blank", {"HTTP/1.1 2000 Odd\r\n\r\n"}, 0},
        {"status line split", {"HTTP/1.1 2", "00 OK\r\n", "\r\n"}, 0},
        {"no blank", {"HTTP/1.1\r\n\r\n"}, -1},
        {"closed without a word", {}, -1},
    };
    for (const Case& c : cases) {
        CScriptedGateway gateway({c.vecParts});
        SetServerSetting(u"Gateway", "127.0.0.1:" + std::to_string(gateway.Port()));
        CClientSession session;
        session.BuildServerList();
        session.m_bUseGateway = 1;
        SOCKET hSocket = session.CreateSocket();
        ASSERT_NE(hSocket, INVALID_SOCKET);
        // The address is given with its first part in the high byte, so 0x01020304 is asked for as
        // 1.2.3.4. It is never contacted, since the gateway answers by itself.
        EXPECT_EQ(session.ConnectServer(hSocket, 0x01020304, 14000), c.nExpected) << c.pszName;
        closesocket(hSocket);
        ASSERT_EQ(gateway.Requests().size(), 1u) << c.pszName;
        // The request is compared byte for byte, including the three blanks on each side of the
        // target.
        EXPECT_EQ(gateway.Requests()[0], "CONNECT   1.2.3.4:14000   HTTP/1.1\r\nUser-Agent:JxKivo\r\n\r\n");
    }
}

TEST_F(ConnectionTest, ThroughTheGatewayAnUnreachableServerIsTriedFourTimes)
{
    CScriptedGateway gateway({{"HTTP/1.1 502 Bad Gateway\r\n\r\n"}});
    SetServerSetting(u"Gateway", "127.0.0.1:" + std::to_string(gateway.Port()));
    PointServersAt({14000});
    CClientSession session;
    session.BuildServerList();
    session.m_bUseGateway = 1;
    EXPECT_EQ(session.ConnectWithFailover(), CONNECT_FAILED);
    // A single call made all four attempts, unlike a direct connection, where one refusal ends the
    // call.
    EXPECT_EQ(gateway.Requests().size(), 4u);
    // The gateway was reached and answered each time, so the failures are not counted as the
    // proxy's.
    EXPECT_EQ(session.m_nProxyFailures, 0u);
    EXPECT_NE(session.m_nChosenIp.load(), 0u); // the login window clears it before the next endpoint
    // The setting outlives this session, and the scripted gateway's port is gone after the test.
    SetServerSetting(u"Gateway", "192.0.2.172");
}

// Reconnecting closes the old socket and pauses before the new connect: on the manual clock the pause
// lasts its 50 ms, and a stop (the session's end, which waits for the connect thread) ends it at once.
TEST_F(ConnectionTest, ReconnectPausesItsTimeUnlessTheSessionStops)
{
    CLoopbackPeer peer;
    PointServersAt({peer.Port()});
    jxplat::TickSetManual(1000);
    struct Case
    {
        const char* pszName;
        bool bStop;
    } const cases[] = {{"the pause runs out", false}, {"a stop cuts it short", true}};
    for (const Case& c : cases) {
        // Held by pointer, so that the session's end can be set off at a chosen moment by reset.
        auto session = std::make_unique<CClientSession>();
        session->m_bRadioNetwork = 1;
        session->BuildServerList();
        session->m_hSocket = session->CreateSocket(); // the connection being replaced
        ASSERT_NE(session->m_hSocket.load(), INVALID_SOCKET);
        int nAccepted = peer.Accepted();
        // Taken before the thread starts, so a higher count means that it has reached its pause.
        // Advancing the clock any earlier would not shorten that pause.
        size_t nWaiters = jxplat::TickTimedWaiters();
        ASSERT_EQ(session->StartConnectThread(), 1);
        ASSERT_TRUE(WaitUntil([&] { return jxplat::TickTimedWaiters() > nWaiters; })) << c.pszName;
        EXPECT_EQ(session->m_hSocket.load(), INVALID_SOCKET) << c.pszName;
        if (c.bStop) {
            // Ends the session on another thread, so that a stop which hangs shows up as a timeout
            // and does not block the test.
            auto stopped = std::async(std::launch::async, [&] { session.reset(); });
            bool bEnded = stopped.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
            if (!bEnded)
                jxplat::TickAdvance(RECONNECT_PAUSE_MS); // frees the stuck stop, so the test ends
            stopped.wait();
            EXPECT_TRUE(bEnded) << "the stop waited for the clock";
            EXPECT_EQ(peer.Accepted(), nAccepted) << "no connect after the stop";
        } else {
            // One millisecond short of the pause there must be no connection yet, and the single
            // one added next must bring it.
            jxplat::TickAdvance(RECONNECT_PAUSE_MS - 1);
            EXPECT_EQ(peer.Accepted(), nAccepted) << "connected before the pause ran out";
            jxplat::TickAdvance(1);
            EXPECT_TRUE(peer.WaitForAccepted(nAccepted + 1));
            // The session ends on the real clock, so no timed wait can hold it up. The manual
            // clock then starts again at 1000 for the next case.
            jxplat::TickSetReal();
            session.reset();
            jxplat::TickSetManual(1000);
        }
    }
    jxplat::TickSetReal();
}

} // namespace
