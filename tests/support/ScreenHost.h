// What the client screen tests share: a stand-in main window logged in to the Kivo service stand-in
// over loopback on the manual clock, which runs the session's request timers, records what the session
// tells the main window and runs the window a test gives it modally; and the fixture that drives it.
#pragma once

#include <gtest/gtest.h>

#include <kivo/KivoService.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ClientSession.h"
#include "JxSettings.h"
#include "PopupBox.h"
#include "SessionMessages.h"
#include "SessionTestSupport.h"
#include "dialogs/WaitDialog.h"
#include "jxplat/input.h"
#include "jxtest/harness.h"
#include "window/JxManagerWnd.h"

namespace screentest {

// Runs a client session against a local service, with a window standing in for the main one, so
// tests can tap through dialogs and read back what was sent. The window and its loop live on the
// harness's program thread; the test thread reaches them through posted messages and atomics.
// SetUp readies service, clock and quiet check before logging in, which ends once the memos are
// loaded. Open hands a window to the host, which runs it modally, deletes it and stores the result
// that Result waits for. TearDown stops the program before freeing the session it uses.
constexpr UINT WM_RUN_DIALOG = WM_APP + 2;

class CHostWnd : public CJxManagerWnd
{
public:
    explicit CHostWnd(CClientSession* pSession) : m_pSession(pSession) {}
    const WCHAR* GetClassName() override { return u"ScreenTestHost"; }

    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        switch (msg) {
        case WM_RUN_DIALOG:
            RunDialog(reinterpret_cast<CJxManagerWnd*>(lParam));
            return 0;
        case WM_SESSION_NEED_AUTH:
            m_nNeedAuth = static_cast<DWORD>(wParam);
            return 0;
        case WM_SESSION_ADD_REFUSED:
            m_nRefused = static_cast<DWORD>(wParam);
            return 0;
        case WM_SESSION_FRIEND_ADDED:
            OnFriendAdded(static_cast<DWORD>(wParam));
            return 0;
        case WM_SESSION_FRIEND_DELETED:
            m_vecDeleted.push_back({static_cast<DWORD>(wParam), lParam});
            return 0;
        default:
            break;
        }
        return CJxManagerWnd::OnMessage(msg, wParam, lParam);
    }
    void OnTimer(UINT nId) override
    {
        // A window timer repeats until killed. Killing it first also keeps a timer that
        // OnRequestTimer may set again under the same id.
        KillTimer(m_hWnd, nId);
        m_pSession->OnRequestTimer(nId);
    }

    // Set while RunDialog has a window in hand; Open and IsOpen poll it from the test thread.
    std::atomic<CJxManagerWnd*> m_pDialog{nullptr};
    std::function<void(CJxManagerWnd*)> m_onEnd; // runs on the window thread before the dialog is deleted
    // -1 means no window has ended since Open, so a window a test opens must not end with -1
    // itself.
    std::atomic<int> m_nResult{-1};
    std::atomic<DWORD> m_nNeedAuth{0};
    std::atomic<DWORD> m_nRefused{0};
    // The wParam and lParam of each deletion, in order of arrival. It has no lock, so read it
    // inside OnWindow.
    std::vector<std::pair<DWORD, LPARAM>> m_vecDeleted; // window thread

private:
    void RunDialog(CJxManagerWnd* pWnd)
    {
        RECT rc;
        GetWorkArea(&rc);
        int nResult = 0;
        m_pDialog = pWnd;
        // When creation fails nResult stays 0, and the window is still passed to m_onEnd and
        // deleted.
        if (pWnd->CreatePopup(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, m_hWnd, 0, 0))
            nResult = pWnd->DoModal(TRUE);
        // Cleared before the delete, so that the test thread does not pick up a pointer to a
        // window already gone.
        m_pDialog = nullptr;
        if (m_onEnd)
            m_onEnd(pWnd);
        delete pWnd;
        // Stored last: once Result sees it, m_onEnd has run and the window is deleted.
        m_nResult = nResult;
    }
    // As the main window does: the new friend joins the session's list and the information window hears.
    void OnFriendAdded(DWORD nUin)
    {
        {
            // The inner block releases the list before the information window is told.
            CSessionListLock lock(*m_pSession);
            FriendRecord rec{};
            rec.m_nUin = nUin;
            m_pSession->m_vecFriends.push_back(rec);
        }
        if (HWND hInfo = m_pSession->m_hFriendInfoWnd)
            PostMessageW(hInfo, WM_SESSION_FRIEND_ADDED, nUin, 0);
    }

    // Not owned; the fixture keeps the session alive until the program has stopped.
    CClientSession* m_pSession;
};

class ScreenTest : public ::testing::Test
{
protected:
    ScreenTest(std::string strFixture, DWORD nAccount, const char* pszPassword)
        : m_strFixture(std::move(strFixture)), m_nAccount(nAccount), m_pszPassword(pszPassword)
    {
    }

    void SetUp() override
    {
        ASSERT_TRUE(jxtest::CHarness::InstallDeviceTemplate());
        sctest::ClearDataFolder();
        std::string strError;
        ASSERT_TRUE(m_service.LoadFixtureText(m_strFixture, &strError)) << strError;
        ASSERT_TRUE(m_service.Start(&strError)) << strError;
        // The port is asked for after Start has succeeded, and the client must know it before
        // Login connects.
        sctest::PointServersAt({m_service.Port()});
        m_harness.UseManualClock();
        m_harness.AddQuietPeer(
            {[this] { return m_service.IsQuiet(); }, [this] { return m_service.Activity(); }});
        m_harness.SetQuietCheck(PopupQuiet(m_harness));
        Login();
    }

    void TearDown() override
    {
        // The program thread holds a bare pointer to the session, so its loop has to end before
        // the reset below.
        if (m_harness.IsRunning())
            EXPECT_TRUE(m_harness.Stop());
        m_pSession.reset();
        jxplat::TickSetSleepAdvances(false);
    }

    void Login()
    {
        // This frees any earlier session, so a test that logs in again must stop the harness
        // first.
        m_pSession = std::make_unique<CClientSession>();
        CClientSession* pSession = m_pSession.get();
        pSession->SetWaitDialogCloser(&CloseWaitDialog);
        ASSERT_TRUE(m_harness.Start([this, pSession] {
            // The host lives on the program thread's stack, so m_pHost is good just while the loop
            // below runs.
            CHostWnd host(pSession);
            if (!host.CreatePopup(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), nullptr,
                                  0, 0))
                return 1;
            host.Show(TRUE, TRUE);
            m_hHost = host.GetHwnd();
            m_pHost = &host;
            // One window plays both the login and the main window, so messages for either reach
            // the same OnMessage.
            pSession->SetLoginWnd(host.GetHwnd());
            pSession->SetMainWnd(host.GetHwnd());
            pSession->SetAccount(m_nAccount, m_pszPassword);
            pSession->CreateProtocolContext();
            pSession->BuildServerList();
            pSession->StartConnectThread();
            MSG msg;
            while (GetMessageW(&msg, nullptr, 0, 0)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
            m_pHost = nullptr;
            return static_cast<int>(msg.wParam);
        }));
        ASSERT_TRUE(jxtest::CHarness::WaitUntil([pSession] { return pSession->m_bMemosLoaded.load() != 0; }));
        Settle();
    }

    // Advances the clock by 5 x 20 = 100 in small steps and waits for idle after each, so work
    // started by one step can finish or set a timer that a later step reaches.
    void Settle()
    {
        for (int i = 0; i < 5; ++i) {
            m_harness.AdvanceClock(20);
            m_harness.WaitIdle();
        }
    }
    void OnWindow(std::function<void()> fn) { jxtest::CHarness::RunOnWindow(m_hHost, fn); }

    // Opens pWnd modally over the work area (the host deletes it when it ends).
    template <class Wnd> Wnd* Open(Wnd* pWnd)
    {
        // Reset before the post; otherwise Result could return at once with the previous window's
        // value.
        m_pHost.load()->m_nResult = -1;
        PostMessageW(m_hHost, WM_RUN_DIALOG, 0, reinterpret_cast<LPARAM>(pWnd));
        EXPECT_TRUE(
            jxtest::CHarness::WaitUntil([this] { return m_pHost.load()->m_pDialog.load() != nullptr; }));
        Settle();
        return pWnd;
    }
    int Result()
    {
        EXPECT_TRUE(jxtest::CHarness::WaitUntil([this] { return m_pHost.load()->m_nResult.load() != -1; }));
        return m_pHost.load()->m_nResult;
    }
    bool IsOpen() { return m_pHost.load()->m_pDialog.load() != nullptr; }

    RECT Work()
    {
        RECT rc;
        GetWorkArea(&rc);
        return rc;
    }
    int Top() { return Work().top; }
    int ToolbarY() { return Work().bottom - 35; }
    void Tap(int x, int y)
    {
        m_harness.Tap(x, y);
        Settle();
    }
    void TapLeft() { Tap(56, ToolbarY()); }
    // On a screen 480 wide, the left, middle and right taps fall at x 56, 240 and 424.
    void TapRight() { Tap(GetSystemMetrics(SM_CXSCREEN) - 56, ToolbarY()); }
    void TapMiddle() { Tap(GetSystemMetrics(SM_CXSCREEN) / 2, ToolbarY()); }
    // Taps a button of the message box that is up, and waits for it to go.
    void TapBox(int x)
    {
        ASSERT_TRUE(jxtest::CHarness::WaitUntil(BoxShown));
        Settle();
        Tap(x, Top() + BOX_BUTTON_Y);
        EXPECT_TRUE(jxtest::CHarness::WaitUntil([] { return !BoxShown(); }));
        Settle();
    }
    void DismissBox()
    {
        ASSERT_TRUE(jxtest::CHarness::WaitUntil(BoxShown));
        Tap(BOX_SINGLE_X, Top() + BOX_BUTTON_Y);
        EXPECT_TRUE(jxtest::CHarness::WaitUntil([] { return !BoxShown(); }));
        Settle();
    }

    // Waits (on the test clock) for the service to log a request, letting the answer come back.
    bool WaitRequest(uint16_t nCommand, size_t nCount = 1)
    {
        bool bSeen = m_service.WaitForRequest(nCommand, nCount);
        // Ten rounds of Settle move the clock by 1000, even when the request was not seen and
        // false is returned.
        for (int i = 0; i < 10; ++i)
            Settle();
        return bSeen;
    }
    // What the last request of the command said, without the command's name and the service's verdict.
    std::string LastSummary(uint16_t nCommand)
    {
        std::string str;
        // The whole log is walked and each match replaces the one before, so the latest wins; no
        // match leaves the string empty.
        for (const kivo::KivoLogEntry& e : m_service.RequestLog())
            if (e.m_nCommand == nCommand)
                str = e.m_strSummary;
        // Cuts at the first space and then at the arrow: "Add 123 -> ok" gives "123". A summary
        // without a space gives an empty string.
        size_t nSpace = str.find(' ');
        str = nSpace == std::string::npos ? std::string() : str.substr(nSpace + 1);
        return str.substr(0, str.find(" -> "));
    }

    // Members are destroyed in reverse order, so the service outlasts the harness and the session
    // that talk to it.
    kivo::CKivoService m_service;
    jxtest::CHarness m_harness;
    std::unique_ptr<CClientSession> m_pSession;
    std::atomic<CHostWnd*> m_pHost{nullptr};
    std::atomic<HWND> m_hHost{nullptr};

private:
    std::string m_strFixture;
    DWORD m_nAccount;
    // The pointer is kept, not the text, so the password must outlive the fixture; a literal does.
    const char* m_pszPassword;
};

} // namespace screentest
