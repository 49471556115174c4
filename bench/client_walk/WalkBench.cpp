// The client as a person meets it, each figure beside a yardstick measured in the same run:
// - a new JxKivo process to its painted login form, and its resident memory, against the same for a
//   minimal program over the platform layer (one window, one text, the loop);
// - login to the painted contacts page of 1000 friends and 50 groups over loopback, against the session
//   alone loading the same lists;
// - a buddy message sent by one client to its bubble painted in the other client's chat window, against a
//   plain TCP echo round trip and the two paints on its way, each measured alone: the sender's chat window
//   going back to its reading layout, and the receiver's chat window painting one new bubble (aim: within
//   twice the echo plus the two paints); its counter own_bubble_us is the sender's part, from the tap on
//   "发送" to its own bubble painted in the reading layout again;
// - the resident memory of a process holding the client with 1000 friends loaded and painted, the service
//   in a process of its own (aim: under 64 MiB), against the same process before the login.
#include <benchmark/benchmark.h>

#include <kivo/KivoService.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "../../tests/session_client/SessionTestSupport.h"
#include "../support/BigAccount.h"
#include "../support/ResidentMemory.h"
#include "ClientSession.h"
#include "Events.h"
#include "SessionMessages.h"
#include "chat/ChatWnd.h"
#include "common/ClientTables.h"
#include "jxplat/devicetemplate.h"
#include "jxplat/input.h"
#include "jxtest/harness.h"
#include "JxSettings.h"
#include "main/BuddyPageWnd.h"
#include "main/MainWnd.h"
#include "window/JxManagerWnd.h"

extern char** environ;

namespace {

using namespace sctest;

using benchsupport::BIG_UIN;
using benchsupport::ResidentKiB;
constexpr DWORD PING_UIN = 30002;
constexpr DWORD PONG_UIN = 30003;
constexpr size_t FRIENDS = benchsupport::BIG_FRIENDS;
constexpr size_t GROUPS = 50;
constexpr size_t MEMBERS = 20;

// 1000 friends in ten categories with faces, signatures and a third online, 50 groups; two small
// accounts, friends of each other, for the message.
std::string Fixture()
{
    std::string str = benchsupport::BigAccountFixture();
    str += "user 30002\npassword p30002\nnick 甲\ncategory 0 好友\nfriend 30003 0\n";
    str += "user 30003\npassword p30003\nnick 乙\ncategory 0 好友\nfriend 30002 0\n";
    for (size_t g = 0; g < GROUPS; ++g) {
        str += "group " + std::to_string(6000 + g) + " " + std::to_string(700000 + g) + " 群" +
               std::to_string(g) + "\nmember 30001";
        for (size_t m = 1; m < MEMBERS; ++m)
            str += " " + std::to_string(40000 + (g * 7 + m) % FRIENDS);
        str += "\n";
    }
    return str;
}

// Dispatches what is queued, paints included, until nothing is left.
void Drain()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// Runs the window thread's loop until done() holds after a dispatch; false after the guard.
bool PumpUntil(const std::function<bool()>& done, DWORD dwGuardMs = 60000)
{
    DWORD dwStart = GetTickCount();
    MSG msg;
    while (!done()) {
        if (GetTickCount() - dwStart > dwGuardMs)
            return false;
        if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            Sleep(0); // the session's threads post what moves the state on; the guard bounds the wait
            continue;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return true;
}

// Runs the loop for ms of real time, so that timers (an input panel's arrival, a caret) have run.
void PumpFor(DWORD ms)
{
    DWORD dwStart = GetTickCount();
    PumpUntil([dwStart, ms] { return GetTickCount() - dwStart >= ms; });
}

// ---- process start ----

// A new process of program until its top-level window of the class is painted. The window is in the
// device's window table once made; the first of two calls run on its thread is taken before the first
// paint, the second only after the loop has dispatched that paint.
void ProcessStartToPaintedWindow(benchmark::State& state, const char* pszProgram, const WCHAR* pszClass)
{
    if (!jxtest::CHarness::InstallDeviceTemplate()) {
        state.SkipWithError("no device template");
        return;
    }
    setenv("JXKIVO_HEADLESS", "1", 1);
    long nResident = 0;
    for (auto _ : state) {
        std::string strProgram = pszProgram;
        char* argv[] = {strProgram.data(), nullptr};
        pid_t pid = 0;
        auto t0 = std::chrono::steady_clock::now();
        if (posix_spawn(&pid, strProgram.c_str(), nullptr, nullptr, argv, environ) != 0) {
            state.SkipWithError("cannot start the program");
            return;
        }
        HWND hWnd = nullptr;
        while ((hWnd = FindWindowW(pszClass, nullptr)) == nullptr)
            std::this_thread::yield();
        BringWindowToTop(hWnd);
        BringWindowToTop(hWnd);
        auto t1 = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        nResident = ResidentKiB(std::to_string(pid));
        kill(pid, SIGTERM);
        int nStatus = 0;
        waitpid(pid, &nStatus, 0);
        while (FindWindowW(pszClass, nullptr) != nullptr)
            std::this_thread::yield();
    }
    state.counters["resident_KiB"] = static_cast<double>(nResident);
}

void BM_ProcessStartToPaintedLoginForm(benchmark::State& state)
{
    ProcessStartToPaintedWindow(state, JXKIVO_PROGRAM, u"JxKivoLoginWindow");
}
BENCHMARK(BM_ProcessStartToPaintedLoginForm)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_ProcessStartToPaintedMinimalWindow(benchmark::State& state)
{
    ProcessStartToPaintedWindow(state, MINIMAL_PROGRAM, u"JxMinimalWindow");
}
BENCHMARK(BM_ProcessStartToPaintedMinimalWindow)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

// ---- the logged-in client ----

// The login window's part: timers to the session, and the main window on the login's success unless the
// client is a chat window alone.
class CHostWnd : public CJxManagerWnd
{
public:
    enum class Screen
    {
        Main,
        Chat
    };
    CHostWnd(CClientSession* pSession, Screen screen) : m_pSession(pSession), m_screen(screen) {}
    ~CHostWnd() override
    {
        delete m_pChat;
        delete m_pMain;
    }
    const WCHAR* GetClassName() override { return u"WalkBenchHost"; }
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        if (msg == WM_SESSION_LOGIN_OK && !m_bLoggedIn) {
            m_bLoggedIn = true;
            if (m_screen == Screen::Main) {
                m_pMain = new CMainWnd(m_pSession);
                if (m_pMain->CreateChild(0, 0, GetClientWidth(), GetClientHeight(), m_hWnd, 0, 0))
                    m_pMain->Show(TRUE, TRUE);
            } else {
                m_pSession->SetMainWnd(m_hWnd);
            }
            return 0;
        }
        return CJxManagerWnd::OnMessage(msg, wParam, lParam);
    }
    void OnTimer(UINT nId) override
    {
        KillTimer(m_hWnd, nId);
        m_pSession->OnRequestTimer(nId);
    }
    // Every category with every friend on the contacts page.
    bool ContactsBuilt() { return benchsupport::BigContactsComplete(m_pMain); }
    // The chat window of the peer over the work area.
    bool OpenChat(DWORD nPeer, const WCHAR* pszName)
    {
        ContactEntry entry;
        entry.m_nUin = nPeer;
        std::string strNumber = std::to_string(nPeer);
        entry.m_strNumber = CWideString(std::u16string(strNumber.begin(), strNumber.end()).c_str());
        entry.m_strNickname = pszName;
        m_pChat = new CChatWnd(entry, m_pSession);
        RECT rcWork;
        GetWorkArea(&rcWork);
        if (!m_pChat->CreateChild(0, rcWork.top, GetClientWidth(), rcWork.bottom - rcWork.top, m_hWnd, 0, 0))
            return false;
        m_pChat->Show(TRUE, TRUE);
        return true;
    }

    CMainWnd* m_pMain = nullptr;
    CChatWnd* m_pChat = nullptr;
    bool m_bLoggedIn = false;

private:
    CClientSession* m_pSession;
    Screen m_screen;
};

struct CClient
{
    CClient(CHostWnd::Screen screen, bool bShown)
        : pSession(std::make_unique<CClientSession>()),
          pHost(std::make_unique<CHostWnd>(pSession.get(), screen))
    {
        pHost->CreatePopup(0, 0, 480, 720, nullptr, 0, 0);
        if (bShown)
            pHost->Show(TRUE, TRUE);
        pSession->SetLoginWnd(pHost->GetHwnd());
    }
    ~CClient()
    {
        pSession->SendLogout();
        pHost.reset();
        pSession.reset();
    }
    void StartLogin(DWORD nUin) { benchsupport::StartLogin(*pSession, nUin); }
    // The last of the lists (the remarks) is in.
    bool ListsLoaded() { return pSession->m_bMemosLoaded.load() != 0; }
    bool LoginAndLoad(DWORD nUin)
    {
        StartLogin(nUin);
        return PumpUntil([this] { return ListsLoaded(); });
    }

    std::unique_ptr<CClientSession> pSession;
    std::unique_ptr<CHostWnd> pHost;
};

struct CBenchService
{
    CBenchService()
    {
        jxplat::InstallDeviceTemplate();
        RegisterEmoticonSmileys();
        m_bStarted = m_service.LoadFixtureText(Fixture()) && m_service.Start();
        PointServersAt({m_service.Port()});
    }
    kivo::CKivoService m_service;
    bool m_bStarted = false;
};

void BM_LoginToPaintedContacts1000Friends50Groups(benchmark::State& state)
{
    CBenchService service;
    for (auto _ : state) {
        state.PauseTiming();
        ClearDataFolder(); // every list from the service, none from the cache
        auto pClient = std::make_unique<CClient>(CHostWnd::Screen::Main, true);
        state.ResumeTiming();
        pClient->StartLogin(BIG_UIN);
        if (!PumpUntil([&pClient] { return pClient->ListsLoaded() && pClient->pHost->ContactsBuilt(); })) {
            state.SkipWithError("the contacts page was not built");
            break;
        }
        Drain(); // the page's paint
        state.PauseTiming();
        pClient.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoginToPaintedContacts1000Friends50Groups)->Unit(benchmark::kMillisecond)->UseRealTime();

// The yardstick: the session alone, no window of the client, loading the same lists.
void BM_SessionListLoad1000Friends50Groups(benchmark::State& state)
{
    CBenchService service;
    for (auto _ : state) {
        state.PauseTiming();
        ClearDataFolder();
        auto pClient = std::make_unique<CClient>(CHostWnd::Screen::Chat, false);
        state.ResumeTiming();
        if (!pClient->LoginAndLoad(BIG_UIN)) {
            state.SkipWithError("the lists did not load");
            break;
        }
        state.PauseTiming();
        pClient.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SessionListLoad1000Friends50Groups)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- a message from one client to the other's bubble ----

// A text with an emoticon inside and a last character of its own per round, which marks the painted
// bubble (a row with a picture is drawn a character at a time).
char16_t Marker(int n)
{
    return static_cast<char16_t>(0x4E00 + n % 1000);
}
std::u16string MessageText(int n)
{
    std::u16string str = u"早上好 ";
    str += EmoticonCodeTable[0];
    str += u" 消息";
    str += Marker(n);
    return str;
}

// A tap on the chat window's part of the screen, in its own coordinates.
void TapChat(CChatWnd& chat, int x, int y)
{
    RECT rc;
    ::GetWindowRect(chat.GetHwnd(), &rc);
    jxplat::InjectPointer(jxplat::PointerAction::Down, rc.left + x, rc.top + y);
    Drain();
    jxplat::InjectPointer(jxplat::PointerAction::Up, rc.left + x, rc.top + y);
}

// The sender's text is put in its chat window's input (as typing and the face picker leave it) off the
// clock; the clock runs from the tap on "发送" (the sender's own bubble painted, the frame out, the service's
// relay) to the bubble painted in the receiver's chat window. The sender's window lies over the
// receiver's, whose paint goes to its back buffer all the same.
void BM_BuddyMessageToPaintedBubble(benchmark::State& state)
{
    CBenchService service;
    ClearDataFolder();
    CClient receiver(CHostWnd::Screen::Chat, true);
    CClient sender(CHostWnd::Screen::Chat, true);
    if (!receiver.LoginAndLoad(PONG_UIN) || !sender.LoginAndLoad(PING_UIN) ||
        !receiver.pHost->OpenChat(PING_UIN, u"甲") || !sender.pHost->OpenChat(PONG_UIN, u"乙")) {
        state.SkipWithError("login failed");
        return;
    }
    Drain();
    CChatWnd& chat = *sender.pHost->m_pChat;
    CMessageList* pReceived = receiver.pHost->m_pChat->GetList();
    CMessageList* pSent = chat.GetList();
    jxtest::CTextLog log;
    int n = 0;
    double dOwnUs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::u16string strMarker(1, Marker(n));
        std::u16string strText = MessageText(n++);
        TapChat(chat, 240, chat.GetEdit()->GetY() + 35); // the typing layout, once its timers have run
        PumpFor(300);
        // The emoticon as the face picker puts it in, the last character typed (which enables "发送").
        chat.GetEdit()->SetText(strText.substr(0, strText.size() - 1).c_str());
        jxplat::InjectChar(strMarker[0]);
        PumpFor(50);
        log.Clear();
        state.ResumeTiming();
        auto t0 = std::chrono::steady_clock::now();
        TapChat(chat, 424, chat.GetClientHeight() - 35); // "发送"
        // The sender's own bubble and its return to the reading layout, painted: the first of the two paints.
        if (!PumpUntil([&] { return pSent->GetItemCount() == n; }, 10000)) {
            state.SkipWithError("the own bubble did not come");
            break;
        }
        Drain();
        dOwnUs += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
        // The receiver's row is added on the session's notice; the paint that follows ends the round.
        if (!PumpUntil([&] { return pReceived->GetItemCount() == n; }, 10000)) {
            state.SkipWithError("the bubble did not come");
            break;
        }
        Drain();
        if (!log.Drew(strMarker)) {
            state.SkipWithError("the bubble was not painted");
            break;
        }
    }
    state.counters["own_bubble_us"] = n > 0 ? dOwnUs / n : 0;
}
BENCHMARK(BM_BuddyMessageToPaintedBubble)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The yardstick of the wire: a plain TCP echo round trip of a message's size over loopback.
void BM_PlainTcpEchoRoundTrip(benchmark::State& state)
{
    CEchoPair echo;
    for (auto _ : state)
        if (!echo.RoundTrip(64)) {
            state.SkipWithError("echo failed");
            break;
        }
}
BENCHMARK(BM_PlainTcpEchoRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The yardstick of one paint: a message queued in the session and the chat window told, to its bubble
// painted, no wire.
void BM_ChatWindowPaintsOneNewBubble(benchmark::State& state)
{
    CBenchService service;
    ClearDataFolder();
    CClient receiver(CHostWnd::Screen::Chat, true);
    if (!receiver.LoginAndLoad(PONG_UIN) || !receiver.pHost->OpenChat(PING_UIN, u"甲")) {
        state.SkipWithError("login failed");
        return;
    }
    Drain();
    CChatWnd* pChat = receiver.pHost->m_pChat;
    jxtest::CTextLog log;
    int n = 0;
    for (auto _ : state) {
        std::u16string strMarker(1, Marker(n));
        std::u16string strText = MessageText(n++);
        log.Clear();
        {
            CSessionListLock lock(*receiver.pSession);
            auto* pText = new WCHAR[strText.size() + 1];
            std::copy(strText.begin(), strText.end(), pText);
            pText[strText.size()] = 0;
            receiver.pSession->m_vecBuddyMessages.push_back(
                BuddyMessageRecord{PING_UIN, static_cast<WORD>(strText.size() * 2), pText,
                                   EVENT_BUDDY_MESSAGE, BUDDY_KIND_RECEIVED, FALSE, CWideString(u"9:05:07")});
        }
        PostMessageW(pChat->GetHwnd(), WM_SESSION_NEW_MESSAGE, 0, 0);
        if (!PumpUntil([&] { return log.Drew(strMarker); }, 10000)) {
            state.SkipWithError("the bubble was not painted");
            break;
        }
        Drain();
    }
}
BENCHMARK(BM_ChatWindowPaintsOneNewBubble)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The yardstick of the sender's paint: after "发送" the sender's chat window goes back from the typing
// layout to the reading one and paints everything under its header once, its new bubble at the end. Here
// that layout change alone, with a screen of messages, from the typing layout set off the clock.
void BM_ChatWindowPaintsItsReadingLayout(benchmark::State& state)
{
    CBenchService service;
    ClearDataFolder();
    CClient sender(CHostWnd::Screen::Chat, true);
    if (!sender.LoginAndLoad(PING_UIN) || !sender.pHost->OpenChat(PONG_UIN, u"乙")) {
        state.SkipWithError("login failed");
        return;
    }
    CChatWnd& chat = *sender.pHost->m_pChat;
    for (int n = 0; n < 8; ++n) {
        std::u16string strText = MessageText(n);
        chat.GetList()->AddMessage(strText.c_str(), u"甲", PING_UIN, u"9:05:07", TRUE);
    }
    chat.GetList()->UpdateHeight();
    Drain();
    for (auto _ : state) {
        state.PauseTiming();
        chat.LayoutForKeyboard(CHAT_LAYOUT_TYPING);
        Drain();
        state.ResumeTiming();
        chat.LayoutForKeyboard(CHAT_LAYOUT_READING);
        Drain();
    }
}
BENCHMARK(BM_ChatWindowPaintsItsReadingLayout)->Unit(benchmark::kMicrosecond)->UseRealTime();

// ---- resident memory with 1000 friends ----

// The service stand-in as a process of its own, so this process holds only the client.
class CServiceProcess
{
public:
    bool Start(const std::string& strFixturePath)
    {
        int fds[2];
        if (pipe(fds) != 0)
            return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        std::string strProgram = KIVO_SERVICE_PROGRAM;
        std::string strFixture = strFixturePath;
        std::string strAddress = "127.0.0.1:" + std::to_string(RefusingPort()); // free a moment ago;
        char szFixtureFlag[] = "--fixture", szListen[] = "--listen", szNoGateway[] = "--no-gateway";
        char* argv[] = {strProgram.data(), szFixtureFlag, strFixture.data(), szListen, strAddress.data(),
                        szNoGateway,       nullptr};
        bool bSpawned = posix_spawn(&m_pid, strProgram.c_str(), &actions, nullptr, argv, environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        if (!bSpawned) {
            close(fds[0]);
            return false;
        }
        m_pOut = fdopen(fds[0], "r");
        char szLine[256];
        while (m_pOut != nullptr && std::fgets(szLine, sizeof szLine, m_pOut) != nullptr) {
            unsigned nPort = 0;
            if (std::sscanf(szLine, "kivo-service: listening on 127.0.0.1:%u", &nPort) == 1) {
                m_nPort = static_cast<uint16_t>(nPort);
                break;
            }
        }
        // The service logs every request; its pipe is read on so that it never blocks on a full one.
        if (m_pOut != nullptr)
            m_reader = std::thread([pOut = m_pOut] {
                char szSkip[512];
                while (std::fgets(szSkip, sizeof szSkip, pOut) != nullptr) {
                }
            });
        return m_nPort != 0;
    }
    ~CServiceProcess()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            int nStatus = 0;
            waitpid(m_pid, &nStatus, 0);
        }
        if (m_reader.joinable())
            m_reader.join();
        if (m_pOut != nullptr)
            std::fclose(m_pOut);
    }
    uint16_t Port() const { return m_nPort; }

private:
    pid_t m_pid = -1;
    FILE* m_pOut = nullptr;
    std::thread m_reader;
    uint16_t m_nPort = 0;
};

void BM_ResidentMemoryWith1000Friends(benchmark::State& state)
{
    jxplat::InstallDeviceTemplate();
    const char* pszDevice = std::getenv("JXKIVO_DEVICE");
    std::string strFixture = std::string(pszDevice ? pszDevice : "/tmp") + "/walk-bench-fixture.txt";
    std::ofstream(strFixture) << Fixture();
    CServiceProcess service;
    if (!service.Start(strFixture)) {
        state.SkipWithError("the service did not start");
        return;
    }
    PointServersAt({service.Port()});
    long nBefore = 0, nAfter = 0;
    for (auto _ : state) {
        ClearDataFolder();
        auto pClient = std::make_unique<CClient>(CHostWnd::Screen::Main, true);
        Drain();
        nBefore = ResidentKiB("self");
        pClient->StartLogin(BIG_UIN);
        if (!PumpUntil([&pClient] { return pClient->ListsLoaded() && pClient->pHost->ContactsBuilt(); })) {
            state.SkipWithError("the contacts page was not built");
            break;
        }
        Drain();
        nAfter = ResidentKiB("self");
        pClient.reset();
    }
    state.counters["resident_KiB_before_login"] = static_cast<double>(nBefore);
    state.counters["resident_KiB_1000_friends"] = static_cast<double>(nAfter);
}
BENCHMARK(BM_ResidentMemoryWith1000Friends)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

BENCHMARK_MAIN();
