/*
 * Checks the Winsock calls against real loopback connections served by CLoopbackPeer. The fixture
 * starts Winsock before a test body and cleans up after it, while the startup test goes without
 * the fixture to see the state before that. Tests of blocking calls run the receive on a second
 * thread and use short real sleeps to let it block, then wake it by moving the manual tick clock
 * or closing the socket.
 */
#include <gtest/gtest.h>

#include <winsock2.h>
#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "LoopbackPeer.h"
#include "jxplat/clock.h"

namespace {

class Winsock : public ::testing::Test
{
protected:
    void SetUp() override
    {
        WSADATA data;
        ASSERT_EQ(WSAStartup(0x0102, &data), 0);
    }
    void TearDown() override
    {
        // Done here so that a test that stops early with the manual clock set does not pass it on
        // to the next one.
        jxplat::TickSetReal();
        WSACleanup();
    }

    // Gives a connected socket or INVALID_SOCKET; on failure the socket is closed first, so the
    // caller has nothing to release.
    static SOCKET ConnectTo(uint16_t nPort)
    {
        SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in sin{};
        sin.sin_family = AF_INET;
        sin.sin_port = htons(nPort);
        sin.sin_addr.s_addr = inet_addr("127.0.0.1");
        if (connect(s, reinterpret_cast<sockaddr*>(&sin), sizeof(sin)) != 0) {
            closesocket(s);
            return INVALID_SOCKET;
        }
        return s;
    }
};

void SleepReal(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

TEST(WinsockStartup, CallsBeforeStartupFailAsNotInitialised)
{
    EXPECT_EQ(socket(AF_INET, SOCK_STREAM, 0), INVALID_SOCKET);
    EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
    WSADATA data;
    // The refused version does not count as a startup, so the cleanup below has nothing to undo
    // and fails.
    EXPECT_EQ(WSAStartup(0x0100, &data), WSAVERNOTSUPPORTED);
    EXPECT_EQ(WSACleanup(), SOCKET_ERROR);
}

TEST_F(Winsock, EchoRoundTripAndPeerCloseReadsAsZero)
{
    CLoopbackPeer peer(CLoopbackPeer::MODE_ECHO);
    SOCKET s = ConnectTo(peer.Port());
    ASSERT_NE(s, INVALID_SOCKET);
    const char kText[] = "hello through the layer";
    ASSERT_EQ(send(s, kText, sizeof(kText), 0), static_cast<int>(sizeof(kText)));
    char buf[64] = {};
    int nTotal = 0;
    // TCP may deliver the text in pieces, so the loop goes on until all bytes are back, the
    // terminator included.
    while (nTotal < static_cast<int>(sizeof(kText))) {
        int n = recv(s, buf + nTotal, sizeof(buf) - nTotal, 0);
        ASSERT_GT(n, 0);
        nTotal += n;
    }
    EXPECT_STREQ(buf, kText);
    EXPECT_EQ(closesocket(s), 0);

    CLoopbackPeer closer(CLoopbackPeer::MODE_GREET_AND_CLOSE, "bye");
    s = ConnectTo(closer.Port());
    ASSERT_NE(s, INVALID_SOCKET);
    ASSERT_EQ(recv(s, buf, sizeof(buf), 0), 3);
    // After the greeting is used up, 0 reports that the peer closed in order; it is not an error.
    EXPECT_EQ(recv(s, buf, sizeof(buf), 0), 0);
    closesocket(s);
}

TEST_F(Winsock, ErrorsComeFromTheCallThatFailedOnEachThread)
{
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sin{};
    sin.sin_family = AF_INET;
    sin.sin_port = htons(UnusedLoopbackPort());
    sin.sin_addr.s_addr = inet_addr("127.0.0.1");
    EXPECT_EQ(connect(s, reinterpret_cast<sockaddr*>(&sin), sizeof(sin)), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAECONNREFUSED);
    // The last error belongs to a thread: the new one starts at 0, and its WSAENOTSOCK leaves the
    // refusal recorded on the main thread untouched.
    std::thread([] {
        EXPECT_EQ(WSAGetLastError(), 0);
        EXPECT_EQ(recv(static_cast<SOCKET>(12345), nullptr, 0, 0), SOCKET_ERROR);
        EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
    }).join();
    EXPECT_EQ(WSAGetLastError(), WSAECONNREFUSED);
    closesocket(s);
    EXPECT_EQ(closesocket(s), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
}

TEST_F(Winsock, ReceiveTimeOutRunsOnTheSystemClock)
{
    CLoopbackPeer peer(CLoopbackPeer::MODE_SILENT);
    SOCKET s = ConnectTo(peer.Port());
    ASSERT_NE(s, INVALID_SOCKET);
    DWORD nTimeout = 3000;
    ASSERT_EQ(setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&nTimeout), sizeof(nTimeout)), 0);
    // The clock must stand still before the receive begins, so that its 3000 ms count from tick
    // 1000.
    jxplat::TickSetManual(1000);
    // 1 means the receive has not returned yet; the silent peer sends nothing that could give that
    // count.
    std::atomic<int> nResult{1};
    std::atomic<int> nError{0};
    std::thread reader([&] {
        char buf[16];
        nResult = recv(s, buf, sizeof(buf), 0);
        nError = WSAGetLastError();
    });
    SleepReal(60);
    // Tick 3999 is one short of the limit at 4000, so the reader must still wait. The later step
    // of 2 reaches 4001 and ends it.
    jxplat::TickAdvance(2999);
    SleepReal(60);
    EXPECT_EQ(nResult.load(), 1);
    jxplat::TickAdvance(2);
    reader.join();
    EXPECT_EQ(nResult.load(), SOCKET_ERROR);
    EXPECT_EQ(nError.load(), WSAETIMEDOUT);
    closesocket(s);
}

TEST_F(Winsock, ClosingWakesABlockedReceiveAndTheHandleIsNotReused)
{
    CLoopbackPeer peer(CLoopbackPeer::MODE_SILENT);
    SOCKET s = ConnectTo(peer.Port());
    ASSERT_NE(s, INVALID_SOCKET);
    std::atomic<bool> bDone{false};
    std::thread reader([&] {
        char buf[16];
        EXPECT_EQ(recv(s, buf, sizeof(buf), 0), SOCKET_ERROR);
        bDone = true;
    });
    SleepReal(50);
    ASSERT_EQ(closesocket(s), 0);
    reader.join();
    EXPECT_TRUE(bDone.load());
    SOCKET other = socket(AF_INET, SOCK_STREAM, 0);
    // A new socket gets another value, so a stale handle kept by some thread cannot reach it by
    // accident.
    EXPECT_NE(other, s);
    closesocket(other);
}

TEST_F(Winsock, SelectReportsDataAndZeroTimeOutReturnsAtOnce)
{
    CLoopbackPeer peer(CLoopbackPeer::MODE_ECHO);
    SOCKET s = ConnectTo(peer.Port());
    ASSERT_NE(s, INVALID_SOCKET);
    fd_set set;
    FD_ZERO(&set);
    FD_SET(s, &set);
    timeval zero{0, 0};
    // Nothing has been sent, so select returns 0 at once and takes s out of the set. That is why s
    // is added again before the second call.
    EXPECT_EQ(select(0, &set, nullptr, nullptr, &zero), 0);
    EXPECT_FALSE(FD_ISSET(s, &set));
    send(s, "x", 1, 0);
    FD_SET(s, &set);
    timeval second{1, 0};
    EXPECT_EQ(select(0, &set, nullptr, nullptr, &second), 1);
    EXPECT_TRUE(FD_ISSET(s, &set));
    closesocket(s);
}

TEST_F(Winsock, SendingToAGonePeerFailsWithoutASignal)
{
    CLoopbackPeer closer(CLoopbackPeer::MODE_GREET_AND_CLOSE, "");
    SOCKET s = ConnectTo(closer.Port());
    ASSERT_NE(s, INVALID_SOCKET);
    char buf[8];
    // Waits for the peer's close to arrive before sending starts.
    recv(s, buf, sizeof(buf), 0);
    std::string strBlock(65536, 'z');
    int nResult = 0;
    // The first sends may still succeed until the reset comes back, so several tries are allowed.
    for (int i = 0; i < 50 && nResult != SOCKET_ERROR; ++i)
        nResult = send(s, strBlock.data(), static_cast<int>(strBlock.size()), 0);
    EXPECT_EQ(nResult, SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAECONNRESET);
    closesocket(s);
}

TEST_F(Winsock, AddressTextAndLookup)
{
    struct Case
    {
        const char* pszText;
        u_long nAddr;
    } cases[] = {{"1.2.3.4", htonl(0x01020304)}, {"255.255.255.255", 0xFFFFFFFF},
                 {"1.2.3", INADDR_NONE},         {"1.2.3.256", INADDR_NONE},
                 {"a.b.c.d", INADDR_NONE},       {"1.2.3.4x", INADDR_NONE}};
    for (const Case& c : cases)
        EXPECT_EQ(inet_addr(c.pszText), c.nAddr) << c.pszText;
    in_addr in;
    in.s_addr = htonl(0x0A000102);
    EXPECT_STREQ(inet_ntoa(in), "10.0.1.2");
    hostent* pHost = gethostbyname("localhost");
    ASSERT_NE(pHost, nullptr);
    u_long nAddr = 0;
    memcpy(&nAddr, pHost->h_addr, 4);
    EXPECT_EQ(ntohl(nAddr), 0x7F000001u);
    // The ending .invalid is reserved and does not resolve.
    EXPECT_EQ(gethostbyname("no-such-host.invalid"), nullptr);
}

} // namespace
