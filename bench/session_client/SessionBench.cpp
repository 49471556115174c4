// Login with the full list load of a large account, and a buddy message's round trip between two
// clients through the service stand-in, beside a reference of the same shape and a plain TCP echo
// round trip in the same run.
#include <benchmark/benchmark.h>

#include <kivo/KivoService.h>

#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>

#include "../../tests/session_client/SessionTestSupport.h"
#include "SameShapeRoundTrip.h"
#include "ClientSession.h"
#include "SessionMessages.h"

using namespace sctest;

namespace {

constexpr DWORD BIG_UIN = 30001;
constexpr size_t TEAMS = 10;
constexpr size_t GROUPS = 50;
constexpr size_t MEMBERS = 200;

// An account of nFriends friends in ten categories, a third with remarks, and 50 groups of 200.
std::string BigFixture(size_t nFriends)
{
    std::string str = "user 30001\npassword p30001\nnick big\n";
    for (size_t t = 0; t < TEAMS; ++t)
        str += "category " + std::to_string(t) + " team" + std::to_string(t) + "\n";
    for (size_t i = 0; i < nFriends; ++i)
        str += "friend " + std::to_string(40000 + i) + " " + std::to_string(i % TEAMS) + "\n";
    for (size_t i = 0; i < nFriends; i += 3)
        str += "remark " + std::to_string(40000 + i) + " r" + std::to_string(i) + "\n";
    for (size_t i = 0; i < nFriends; ++i) {
        std::string strUin = std::to_string(40000 + i);
        str += "user " + strUin + "\npassword p" + strUin + "\nnick f" + strUin + "\nsignature sig " +
               strUin + "\nfriend 30001 0\n";
    }
    // Two small accounts, friends of each other, for the round trip.
    str += "user 30002\npassword p30002\nnick ping\nfriend 30003 0\n";
    str += "user 30003\npassword p30003\nnick pong\nfriend 30002 0\n";
    for (size_t g = 0; g < GROUPS; ++g) {
        str += "group " + std::to_string(6000 + g) + " " + std::to_string(700000 + g) + " g" +
               std::to_string(g) + "\nmemo m\nmember 30001";
        for (size_t m = 1; m < MEMBERS; ++m)
            str += " " + std::to_string(40000 + (g * 7 + m) % nFriends);
        str += "\n";
    }
    return str;
}

// One window thread, as in the client, where the login window, the main window and its pages and the
// chat window all live on the interface thread: every window the session tells is this one.
struct CBenchClient
{
    CBenchClient()
        : m_pSession(std::make_unique<CClientSession>()),
          m_pWindow(std::make_unique<CTestWindow>(m_pSession.get()))
    {
        CClientSession& session = *m_pSession;
        HWND hWnd = m_pWindow->Handle();
        session.SetLoginWnd(hWnd);
        session.SetBuddyPageWnd(hWnd);
        session.SetSessionPageWnd(hWnd);
        session.SetChatWnd(hWnd);
        // The main window is there once the login is accepted.
        m_pWindow->OnMessage(WM_SESSION_LOGIN_OK,
                             [&session, hWnd](WPARAM, LPARAM) { session.SetMainWnd(hWnd); });
    }
    ~CBenchClient()
    {
        m_pWindow.reset();
        m_pSession.reset();
    }
    bool Login(DWORD nUin)
    {
        std::string strPassword = "p" + std::to_string(nUin);
        m_pSession->SetAccount(nUin, strPassword.c_str());
        m_pSession->CreateProtocolContext();
        m_pSession->BuildServerList();
        m_pSession->StartConnectThread();
        return m_pWindow->WaitFor(WM_SESSION_MEMOS_LOADED, 1, 120s);
    }

    std::unique_ptr<CClientSession> m_pSession;
    std::unique_ptr<CTestWindow> m_pWindow;
};

// The client talks to the stand-in directly, so the stand-in sees what the client really sends.
struct CBenchService
{
    explicit CBenchService(size_t nFriends)
    {
        m_service.LoadFixtureText(BigFixture(nFriends));
        m_service.Start();
        PointServersAt({m_service.Port()});
    }

    kivo::CKivoService m_service;
};

void BM_LoginWithFullListLoad(benchmark::State& state)
{
    CBenchService service(static_cast<size_t>(state.range(0)));
    uint64_t cbUp = 0, cbDown = 0;
    size_t nFriends = 0, nGroups = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ClearDataFolder(); // every list from the service, none from the cache
        uint64_t cbUpBefore = service.m_service.BytesReceived(), cbDownBefore = service.m_service.BytesSent();
        auto pClient = std::make_unique<CBenchClient>();
        state.ResumeTiming();
        if (!pClient->Login(BIG_UIN)) {
            state.SkipWithError("the list load did not complete");
            break;
        }
        state.PauseTiming();
        {
            CSessionListLock lock(*pClient->m_pSession);
            nFriends = pClient->m_pSession->m_vecFriends.size();
            nGroups = pClient->m_pSession->m_vecGroups.size();
        }
        pClient.reset();
        cbUp += service.m_service.BytesReceived() - cbUpBefore;
        cbDown += service.m_service.BytesSent() - cbDownBefore;
        state.ResumeTiming();
    }
    double nIterations = double(state.iterations() ? state.iterations() : 1);
    state.counters["friends"] = double(nFriends);
    state.counters["groups"] = double(nGroups);
    state.counters["bytes_from_client"] = double(cbUp) / nIterations;
    state.counters["bytes_to_client"] = double(cbDown) / nIterations;
}
// Linear growth: 10 000 friends within 12 times the time of 1 000.
BENCHMARK(BM_LoginWithFullListLoad)
    ->Arg(1000)
    ->Arg(5000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_BuddyMessageRoundTripThroughTheService(benchmark::State& state)
{
    CBenchService service(1000);
    CBenchClient a, b;
    if (!a.Login(30002) || !b.Login(30003)) {
        state.SkipWithError("login failed");
        return;
    }
    // B answers every message at once, from its main window's handler (the announcement with wParam 1);
    // a message is through once A's main window has heard of the reply. The other windows hear of it
    // on the same thread afterwards, as in the client.
    CClientSession* pB = b.m_pSession.get();
    b.m_pWindow->OnMessage(WM_SESSION_NEW_MESSAGE, [pB](WPARAM wParam, LPARAM) {
        if (wParam == 1)
            pB->SendBuddyMessage(30002, u"pong", 8, FALSE);
    });
    std::mutex lock;
    std::condition_variable heard;
    size_t nReplies = 0;
    a.m_pWindow->OnMessage(WM_SESSION_NEW_MESSAGE, [&](WPARAM wParam, LPARAM) {
        if (wParam != 1)
            return;
        {
            std::lock_guard<std::mutex> guard(lock);
            ++nReplies;
        }
        heard.notify_one();
    });
    size_t nWanted = 0;
    for (auto _ : state) {
        a.m_pSession->SendBuddyMessage(30003, u"ping", 8, FALSE);
        std::unique_lock<std::mutex> guard(lock);
        if (!heard.wait_for(guard, 10s, [&] { return nReplies > nWanted; })) {
            state.SkipWithError("no reply");
            break;
        }
        ++nWanted;
    }
    // The handlers capture this frame; the clients go first, but no message may reach them meanwhile.
    a.m_pWindow->OnMessage(WM_SESSION_NEW_MESSAGE, nullptr);
}
BENCHMARK(BM_BuddyMessageRoundTripThroughTheService)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The reference of the same shape, without (0) and with the record append of each received message,
// before (1) or, as the session does, after (2) the window is told.
void BM_SameShapeRoundTrip(benchmark::State& state)
{
    CSameShapeRoundTrip::Options options;
    const char* pszDevice = std::getenv("JXKIVO_DEVICE");
    if (state.range(0) != 0)
        options.strRecordFolder = pszDevice ? pszDevice : "/tmp";
    options.bAppendAfterHandOff = state.range(0) == 2;
    CSameShapeRoundTrip peers(options);
    if (!peers.Ready()) {
        state.SkipWithError("the reference did not start");
        return;
    }
    for (auto _ : state)
        if (!peers.RoundTrip()) {
            state.SkipWithError("no reply");
            break;
        }
}
BENCHMARK(BM_SameShapeRoundTrip)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_PlainTcpEchoRoundTrip(benchmark::State& state)
{
    CEchoPair echo;
    for (auto _ : state)
        if (!echo.RoundTrip(47)) {
            state.SkipWithError("echo failed");
            break;
        }
}
BENCHMARK(BM_PlainTcpEchoRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
