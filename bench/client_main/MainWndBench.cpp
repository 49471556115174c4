// The main window at its size against the service stand-in over loopback: an account of 1000 friends
// in 10 categories. Time from the start of the login to the contacts page painted with every category
// (aim: under 250 ms), and one 10 ms step of the page flung with a category of 100 open (aim: under
// 1 ms).
#include <benchmark/benchmark.h>

#include <kivo/KivoService.h>

#include <memory>
#include <string>

#include "../../tests/session_client/SessionTestSupport.h"
#include "../support/BigAccount.h"
#include "ClientSession.h"
#include "SessionMessages.h"
#include "jxplat/devicetemplate.h"
#include "main/BuddyPageWnd.h"
#include "main/MainWnd.h"
#include "window/JxManagerWnd.h"
#include "window/JxMessages.h"

namespace {

using namespace sctest;

// The login window's part: the main window once the login succeeds.
class CHostWnd : public CJxManagerWnd
{
public:
    explicit CHostWnd(CClientSession* pSession) : m_pSession(pSession) {}
    ~CHostWnd() override { delete m_pMain; }
    const WCHAR* GetClassName() override { return u"MainWndBenchHost"; }
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        if (msg == WM_SESSION_LOGIN_OK && m_pMain == nullptr) {
            m_pMain = new CMainWnd(m_pSession);
            if (m_pMain->CreateChild(0, 0, GetClientWidth(), GetClientHeight(), m_hWnd, 0, 0))
                m_pMain->Show(TRUE, TRUE);
            return 0;
        }
        return CJxManagerWnd::OnMessage(msg, wParam, lParam);
    }
    void OnTimer(UINT nId) override
    {
        KillTimer(m_hWnd, nId);
        m_pSession->OnRequestTimer(nId);
    }
    // Every category with every friend, painted (the page repaints as it rebuilds).
    bool ContactsPainted() { return benchsupport::BigContactsComplete(m_pMain); }

    CMainWnd* m_pMain = nullptr;

private:
    CClientSession* m_pSession;
};

struct CLoggedIn
{
    std::unique_ptr<CClientSession> pSession = std::make_unique<CClientSession>();
    std::unique_ptr<CHostWnd> pHost = std::make_unique<CHostWnd>(pSession.get());

    bool Login()
    {
        pHost->CreatePopup(0, 0, 480, 720, nullptr, 0, 0);
        pHost->Show(TRUE, TRUE);
        pSession->SetLoginWnd(pHost->GetHwnd());
        benchsupport::StartLogin(*pSession, benchsupport::BIG_UIN);
        DWORD dwStart = GetTickCount();
        MSG msg;
        while (!pHost->ContactsPainted()) {
            if (GetTickCount() - dwStart > 30000)
                return false;
            if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                WaitMessage();
                continue;
            }
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        return true;
    }
    ~CLoggedIn()
    {
        pSession->SendLogout();
        pHost.reset();
        pSession.reset();
    }
};

struct CBenchService
{
    CBenchService()
    {
        jxplat::InstallDeviceTemplate();
        m_service.LoadFixtureText(benchsupport::BigAccountFixture());
        m_service.Start();
        PointServersAt({m_service.Port()});
    }
    kivo::CKivoService m_service;
};

void BM_LoginToFirstContactsPage(benchmark::State& state)
{
    CBenchService service;
    for (auto _ : state) {
        state.PauseTiming();
        ClearDataFolder();
        auto pClient = std::make_unique<CLoggedIn>();
        state.ResumeTiming();
        if (!pClient->Login()) {
            state.SkipWithError("the contacts page was not built");
            break;
        }
        state.PauseTiming();
        pClient.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoginToFirstContactsPage)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ContactsPageFlingStep(benchmark::State& state)
{
    CBenchService service;
    ClearDataFolder();
    CLoggedIn client;
    if (!client.Login()) {
        state.SkipWithError("the contacts page was not built");
        return;
    }
    CBuddyPageWnd& page = *client.pHost->m_pMain->GetBuddyPage();
    // The first category open: its 100 rows under its header.
    PostMessageW(page.GetHwnd(), JX_WM_COMMAND, CATEGORY_HEADER_ID, 0);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&msg);
    UiScrollWin& scroll = *page.GetScroll();
    scroll.SetTopPos(0);
    int nBottom = -(scroll.GetContentHeight() - scroll.GetHeight());
    int nStep = -12; // a fling of 12 px per 10 ms tick
    for (auto _ : state) {
        int nNext = scroll.GetTopPos() + nStep;
        if (nNext < nBottom || nNext > 0) {
            nStep = -nStep;
            nNext = scroll.GetTopPos() + nStep;
        }
        scroll.SetTopPos(nNext);
    }
    state.counters["content_height"] = scroll.GetContentHeight();
}
BENCHMARK(BM_ContactsPageFlingStep)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
