// The request time-outs on the manual test clock: each expiry does what its timer's row says.
#include <gtest/gtest.h>

#include "ClientSession.h"
#include "Commands.h"
#include "SessionMessages.h"
#include "SessionTestSupport.h"
#include "jxplat/clock.h"

using namespace sctest;

namespace {

constexpr DWORD OWN_UIN = 700200;

// Joins a real session to a loopback peer and to one window that plays the login, buddy and main
// windows. Request timers follow the manual clock, while network traffic and thread switches take
// real time, so the tests advance the clock and then wait for the effects.
class TimerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ClearDataFolder();
        jxplat::TickSetManual(1000000);
        jxplat::TickSetSleepAdvances(true);
        // Six friends exceed the page size of 4, so the friend list and friend information each
        // need a second page.
        m_pService = std::make_shared<CFixtureService>(MakeAccount(OWN_UIN, 6, 2, 1, 3));
        // The lambda holds its own shared pointer, so a request still being served keeps its
        // service alive after the fixture replaces it.
        m_peer.SetScript([pService = m_pService](CPeerLink& link, const PeerRequest& r) { pService->Serve(link, r); });
        PointServersAt({m_peer.Port()});
        m_pSession = std::make_unique<CClientSession>();
        m_pWindow = std::make_unique<CTestWindow>(m_pSession.get());
        HWND hWnd = m_pWindow->Handle();
        m_pSession->SetLoginWnd(hWnd);
        m_pSession->SetBuddyPageWnd(hWnd);
        // The main window is set on the window's thread when the login succeeds, before that
        // message is counted.
        m_pWindow->OnMessage(WM_SESSION_LOGIN_OK, [this, hWnd](WPARAM, LPARAM) { m_pSession->SetMainWnd(hWnd); });
    }
    // The window goes first: its destructor joins the thread that calls into the session, so no
    // timer routine can reach a destroyed session. The real clock returns once both are gone.
    void TearDown() override
    {
        m_pWindow.reset();
        m_pSession.reset();
        jxplat::TickSetSleepAdvances(false);
        jxplat::TickSetReal();
    }
    // Only starts the connection; callers have to wait for the step they need. A failed assertion
    // here leaves this helper but not the calling test.
    void Login()
    {
        m_pSession->SetAccount(OWN_UIN, m_pService->Account().m_strPassword.c_str());
        ASSERT_NE(m_pSession->CreateProtocolContext(), nullptr);
        m_pSession->BuildServerList();
        m_pSession->StartConnectThread();
    }
    size_t Fired(UINT_PTR nId)
    {
        std::vector<UINT_PTR> vec = m_pWindow->Timers();
        return size_t(std::count(vec.begin(), vec.end(), nId));
    }
    // Moves the clock on by the period until the timer has fired once more. The request may reach the
    // peer just before its timer is armed, so one step may not be enough.
    bool FireTimer(UINT_PTR nId, DWORD nPeriod)
    {
        size_t nBefore = Fired(nId);
        // Each step gives the timer 20 waits of 5 ms, about 100 ms of real time, so failure is
        // reported after roughly five seconds. Every advance also ages the other armed timers,
        // which can expire along the way.
        for (int i = 0; i < 50; ++i) {
            jxplat::TickAdvance(nPeriod);
            for (int j = 0; j < 20; ++j) {
                if (Fired(nId) > nBefore)
                    return true;
                std::this_thread::sleep_for(5ms);
            }
        }
        return false;
    }

    // Lists the commands received and timers finished, to show how far a failed load got.
    std::string Trace()
    {
        std::string str = "requests:";
        for (const PeerRequest& r : m_peer.Requests())
            str += " " + std::to_string(r.m_nCommand);
        str += " timers:";
        for (UINT_PTR n : m_pWindow->Timers())
            str += " " + std::to_string(n);
        return str;
    }

    CLoopbackPeer m_peer;
    std::shared_ptr<CFixtureService> m_pService; // shared with the peer's script, which may outlive a case
    std::unique_ptr<CClientSession> m_pSession;
    std::unique_ptr<CTestWindow> m_pWindow;
};

TEST_F(TimerTest, FourStatusListExpiriesResendThreeTimesThenAskForReconnection)
{
    // Silenced before Login so that even the first request stays unanswered. The rest of the load
    // still completes, as the wait for the memos shows.
    m_pService->Silence(CMD_GET_STATUS_LIST);
    Login();
    ASSERT_TRUE(m_pWindow->WaitFor(WM_SESSION_MEMOS_LOADED));
    ASSERT_TRUE(m_peer.WaitForCount(CMD_GET_STATUS_LIST, 1));
    // The original request plus three resends make 4; after each of these expiries no reconnection
    // may have been asked for.
    for (size_t nSent = 2; nSent <= 4; ++nSent) {
        ASSERT_TRUE(FireTimer(TIMER_STATUS_LIST, TIMER_LIST_MS));
        ASSERT_TRUE(m_peer.WaitForCount(CMD_GET_STATUS_LIST, nSent));
        EXPECT_EQ(m_pWindow->Count(WM_SESSION_RECONNECT), 0u);
    }
    ASSERT_TRUE(FireTimer(TIMER_STATUS_LIST, TIMER_LIST_MS));
    ASSERT_TRUE(m_pWindow->WaitFor(WM_SESSION_RECONNECT));
    // Gives an unwanted fifth request time to arrive before the count is checked. The fourth
    // expiry raises the retry counter to 4 but sends nothing.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(m_peer.Count(CMD_GET_STATUS_LIST), 4u);
    EXPECT_EQ(m_pSession->m_bReconnecting.load(), 1u);
    EXPECT_EQ(m_pSession->m_nStatusRetries.load(), 4u);
}

// A list request whose reply never comes is asked again when its timer expires, and the load goes on.
TEST_F(TimerTest, AnUnansweredListRequestIsSentAgainOnItsTimer)
{
    struct Case
    {
        uint16_t nCommand;
        UINT_PTR nTimer;
    } cases[] = {
        {CMD_GET_FRIEND_LIST, TIMER_FRIEND_LIST}, {CMD_GET_TEAM_LIST, TIMER_TEAM_LIST},
        {CMD_GET_FRIEND_INFO, TIMER_FRIEND_INFO}, {CMD_GROUP, TIMER_GROUP_INFO},
        {CMD_GET_SIGNATURES, TIMER_SIGNATURES},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nCommand);
        // The framework has already run SetUp, so that fixture is taken down before a new one is
        // built for each case. The framework's own TearDown then handles the last one.
        TearDown();
        SetUp();
        m_pService->DropFirst(c.nCommand, 1);
        // The peer is not rebuilt between cases and its request log keeps growing, so the wait is
        // relative to the count before this login.
        size_t nBefore = m_peer.Count(c.nCommand);
        Login();
        ASSERT_TRUE(m_peer.WaitForCount(c.nCommand, nBefore + 1));
        ASSERT_TRUE(FireTimer(c.nTimer, TIMER_LIST_MS)) << Trace();
        ASSERT_TRUE(m_pWindow->WaitFor(WM_SESSION_MEMOS_LOADED));
        // Guards the lists while they are read. The lock ends with the loop body, before the next
        // case destroys the session.
        CSessionListLock lock(*m_pSession);
        EXPECT_EQ(m_pSession->m_vecFriends.size(), 6u);
        EXPECT_EQ(m_pSession->m_vecGroups.size(), 1u);
        EXPECT_EQ(m_pSession->m_vecTeams.size(), 2u);
        // Friend 5 is the last one and lies on the second page, so its signature shows that
        // loading went on past the repeated request.
        EXPECT_EQ(std::u16string(m_pSession->m_vecFriends[5].m_szSignature), u"sig 5");
    }
}

TEST_F(TimerTest, OwnInformationIsAskedAgainOnlyForTheOwnAccount)
{
    m_pService->Silence(CMD_GET_USER_INFO);
    Login();
    ASSERT_TRUE(m_pWindow->WaitFor(WM_SESSION_MEMOS_LOADED));
    // Posted straight to the worker thread for an account other than OWN_UIN. Twice the period
    // then passes without an expiry, which shows that this request armed no timer.
    PostThreadMessage(m_pSession->m_dwWorkerThreadId, TM_GET_USER_INFO, 123456, 0);
    ASSERT_TRUE(m_peer.WaitForCount(CMD_GET_USER_INFO, 1));
    jxplat::TickAdvance(TIMER_OWN_INFO_MS * 2);
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(Fired(TIMER_OWN_INFO), 0u);
    // The same message with the own number does arm the timer: the second request goes unanswered
    // and its expiry produces the third.
    PostThreadMessage(m_pSession->m_dwWorkerThreadId, TM_GET_USER_INFO, OWN_UIN, 0);
    ASSERT_TRUE(m_peer.WaitForCount(CMD_GET_USER_INFO, 2));
    ASSERT_TRUE(FireTimer(TIMER_OWN_INFO, TIMER_OWN_INFO_MS));
    ASSERT_TRUE(m_peer.WaitForCount(CMD_GET_USER_INFO, 3));
}

TEST_F(TimerTest, AnUnansweredPreloginStartsTheConnectionAgain)
{
    m_pService->Silence(CMD_PRELOGIN);
    Login();
    ASSERT_TRUE(m_peer.WaitForCount(CMD_PRELOGIN, 1));
    ASSERT_TRUE(FireTimer(TIMER_PRELOGIN, TIMER_PRELOGIN_MS));
    // Before a login the expiry asks for a fresh connection attempt, not for the reconnection used
    // once logged in.
    ASSERT_TRUE(m_pWindow->WaitFor(WM_SESSION_RESTART_CONNECT));
    EXPECT_EQ(m_pWindow->Count(WM_SESSION_RECONNECT), 0u);
}

TEST_F(TimerTest, AnUnansweredLoginEndsTheAttemptAndStopsTheThreads)
{
    m_pService->Silence(CMD_LOGIN);
    Login();
    ASSERT_TRUE(m_peer.WaitForCount(CMD_LOGIN, 1));
    ASSERT_TRUE(FireTimer(TIMER_LOGIN, TIMER_LOGIN_MS));
    ASSERT_TRUE(m_pWindow->WaitFor(WM_SESSION_LOGIN_FAILED));
    // FireTimer returned only after the routine had finished, and the failure is the last message
    // recorded, so its text is the one the window was given.
    EXPECT_EQ(m_pWindow->Messages().back().m_strText, u"登录超时");
    // The timer routine has run to its end: Reset ran after the threads had ended.
    EXPECT_EQ(m_pSession->m_dwWorkerThreadId.load(), 0u);
    EXPECT_EQ(m_pSession->m_dwReceiveThreadId.load(), 0u);
    EXPECT_EQ(m_pSession->m_pProtocol, nullptr);
}

TEST_F(TimerTest, ALoginTimeoutWhileLoggedInAsksForReconnection)
{
    Login();
    ASSERT_TRUE(m_pWindow->WaitFor(WM_SESSION_MEMOS_LOADED));
    // Calls the routine directly, without the clock, because the login has already been answered.
    // It runs on the window's thread, as a real expiry would, but is not entered in Timers().
    m_pWindow->RunOnWindow([this] { m_pSession->OnRequestTimer(TIMER_LOGIN); });
    ASSERT_TRUE(m_pWindow->WaitFor(WM_SESSION_RECONNECT));
    EXPECT_EQ(m_pSession->m_bOnline.load(), 0u);
}

} // namespace

namespace {

TEST_F(TimerTest, TheKeepAliveAsksForPresenceFromTheStart)
{
    Login();
    ASSERT_TRUE(m_pWindow->WaitFor(WM_SESSION_MEMOS_LOADED));
    // The load's own status request must have arrived first, so that the second one can be put
    // down to the keep-alive.
    ASSERT_TRUE(m_peer.WaitForCount(CMD_GET_STATUS_LIST, 1));
    m_pSession->m_nStatusPos = 12345; // as if a paging had stopped half-way
    // The main window arms the keep-alive; its routine is the shared one.
    SetTimer(m_pWindow->Handle(), TIMER_KEEP_ALIVE, TIMER_KEEP_ALIVE_DIRECT_MS, nullptr);
    ASSERT_TRUE(FireTimer(TIMER_KEEP_ALIVE, TIMER_KEEP_ALIVE_DIRECT_MS));
    ASSERT_TRUE(m_peer.WaitForCount(CMD_GET_STATUS_LIST, 2));
    const PeerRequest last = m_peer.Requests().back();
    ASSERT_EQ(last.m_nCommand, CMD_GET_STATUS_LIST);
    // The body is the byte 02 and a four-byte position. Zero there shows that the stale 12345 was
    // dropped and the paging starts over.
    EXPECT_EQ(ToHex(last.m_body), "0200000000");
}

TEST_F(TimerTest, ThePreloginTimeOutWhileLoggedInAsksForReconnection)
{
    Login();
    ASSERT_TRUE(m_pWindow->WaitFor(WM_SESSION_MEMOS_LOADED));
    // The same timer id led to WM_SESSION_RESTART_CONNECT before login; with a session online it
    // must lead to WM_SESSION_RECONNECT alone.
    m_pWindow->RunOnWindow([this] { m_pSession->OnRequestTimer(TIMER_PRELOGIN); });
    ASSERT_TRUE(m_pWindow->WaitFor(WM_SESSION_RECONNECT));
    EXPECT_EQ(m_pWindow->Count(WM_SESSION_RESTART_CONNECT), 0u);
    EXPECT_EQ(m_pSession->m_bReconnecting.load(), 1u);
}

} // namespace
