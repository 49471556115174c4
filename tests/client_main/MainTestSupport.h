// The main window's tests' common ground: the login window's stand-in that makes the main window once
// the login succeeds, and a fixture that logs in to the Kivo service stand-in over loopback on the
// headless screen with the manual clock, reading the program's windows on their own thread.
#pragma once

#include <gtest/gtest.h>

#include <kivo/KivoService.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "ClientSession.h"
#include "Commands.h"
#include "PopupBox.h"
#include "SessionMessages.h"
#include "SessionTestSupport.h"
#include "controls/CategoryHeader.h"
#include "jxplat/input.h"
#include "jxplat/sound.h"
#include "jxplat/tarnwell.h"
#include "jxtest/harness.h"
#include "main/BuddyPageWnd.h"
#include "main/GroupPageWnd.h"
#include "main/MainWnd.h"
#include "main/SessionPageWnd.h"
#include "window/JxManagerWnd.h"

namespace {

using jxtest::CHarness;
using jxtest::CTextLog;
using screentest::BOX_BUTTON_Y;
using screentest::BOX_CANCEL_X;
using screentest::BOX_OK_X;
using screentest::BOX_SINGLE_X;
using screentest::BoxShown;
using screentest::PopupQuiet;

const char kFixture[] = R"(user 30001
password p30001
nick 主人
category 0 好友
category 1 同学
category 2 同事
friend 30002 1
friend 30003 1
friend 30004 2
friend 30005 9
user 30002
password p30002
nick 乙
presence online
user 30003
password p30003
nick 丙
user 30004
password p30004
nick 丁
presence away
user 30005
password p30005
nick 戊
user 30009
password p30009
nick 陌生客
user 30010
password p30010
nick 拒绝者
auth refuse
)";

// The pages live on the program's window thread: the test reads them there, through this message.

// The login window's stand-in: it runs the session's request timers and makes the main window once the
// login succeeds, as the login window does.
class CHostWnd : public CJxManagerWnd
{
public:
    explicit CHostWnd(CClientSession* pSession) : m_pSession(pSession) {}
    ~CHostWnd() override { delete m_pMain.load(); }
    const WCHAR* GetClassName() override { return u"MainTestHost"; }

    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        if (msg == WM_SESSION_LOGIN_OK && m_pMain == nullptr) {
            m_pSession->m_bSoundPrompt = m_bSound;
            m_pSession->m_bReceiveGroupMessages = m_bReceiveGroups;
            auto* pMain = new CMainWnd(m_pSession);
            if (pMain->CreateChild(0, 0, GetClientWidth(), GetClientHeight(), m_hWnd, 0, 0))
                pMain->Show(TRUE, TRUE);
            m_pMain = pMain;
            return 0;
        }
        if (msg == WM_SESSION_RECONNECT) {
            ++m_nReconnects;
            return 0;
        }
        return CJxManagerWnd::OnMessage(msg, wParam, lParam);
    }
    void OnTimer(UINT nId) override
    {
        KillTimer(m_hWnd, nId);
        m_pSession->OnRequestTimer(nId);
    }

    std::atomic<CMainWnd*> m_pMain{nullptr};
    std::atomic<int> m_nReconnects{0};
    DWORD m_bSound = 1;
    DWORD m_bReceiveGroups = 0;

private:
    CClientSession* m_pSession;
};

class MainWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CHarness::InstallDeviceTemplate());
        sctest::ClearDataFolder();
        std::string strError;
        ASSERT_TRUE(m_service.LoadFixtureText(FixtureText(), &strError)) << strError;
        ASSERT_TRUE(m_service.Start(&strError)) << strError;
        sctest::PointServersAt({m_service.Port()});
        jxplat::ClearPlayedSounds();
        m_harness.UseManualClock();
        m_harness.AddQuietPeer(
            {[this] { return m_service.IsQuiet(); }, [this] { return m_service.Activity(); }});
        m_harness.SetQuietCheck(PopupQuiet(m_harness));
    }

    virtual std::string FixtureText() { return kFixture; }
    virtual DWORD OwnUin() { return 30001; }
    virtual DWORD ReceiveGroups() { return 0; }

    void TearDown() override
    {
        if (m_harness.IsRunning())
            EXPECT_TRUE(m_harness.Stop());
        m_pSession.reset();
    }

    // Starts the program with the host window over the screen and logs in to the end of the lists.
    void LoginAndShow(DWORD bSound = 1)
    {
        m_pSession = std::make_unique<CClientSession>();
        CClientSession* pSession = m_pSession.get();
        const DWORD nOwnUin = OwnUin();
        ASSERT_TRUE(m_harness.Start([this, pSession, bSound, nOwnUin] {
            CHostWnd host(pSession);
            host.m_bSound = bSound;
            host.m_bReceiveGroups = ReceiveGroups();
            if (!host.CreatePopup(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), nullptr,
                                  0, 0))
                return 1;
            host.Show(TRUE, TRUE);
            m_hHost = host.GetHwnd();
            m_pHost = &host;
            pSession->SetLoginWnd(host.GetHwnd());
            pSession->SetAccount(nOwnUin, ("p" + std::to_string(nOwnUin)).c_str());
            pSession->CreateProtocolContext();
            pSession->BuildServerList();
            pSession->StartConnectThread();
            MSG msg;
            while (GetMessageW(&msg, nullptr, 0, 0)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
            delete host.m_pMain.exchange(nullptr);
            m_pHost = nullptr;
            return static_cast<int>(msg.wParam);
        }));
        ASSERT_TRUE(
            CHarness::WaitUntil([this] { return m_pHost != nullptr && m_pHost.load()->m_pMain != nullptr; }));
        ASSERT_TRUE(CHarness::WaitUntil([pSession] { return pSession->m_bMemosLoaded.load() != 0; }));
        ASSERT_TRUE(m_service.WaitForRequest(CMD_GET_STATUS_LIST));
        // Both fixtures have friends online: the status list has come once one shows so, and the page
        // has taken it once its rows agree with the records.
        ASSERT_TRUE(CHarness::WaitUntil([pSession] {
            CSessionListLock lock(*pSession);
            for (const FriendRecord& rec : pSession->m_vecFriends)
                if (rec.m_nStatus != PRESENCE_OFFLINE)
                    return true;
            return false;
        }));
        ASSERT_TRUE(WaitOnWindow([this] { return PageAgreesWithFriends(); }));
        Settle();
    }

    bool PageAgreesWithFriends()
    {
        CBuddyPageWnd* pPage = Main().GetBuddyPage();
        CSessionListLock lock(*m_pSession);
        for (const FriendRecord& rec : m_pSession->m_vecFriends) {
            bool bFound = false;
            for (int k = 0; k < pPage->GetCategoryCount() && !bFound; ++k) {
                CContactList& list = *pPage->GetCategoryList(k);
                int nRow = FindRowByUin(list, rec.m_nUin);
                if (nRow < 0)
                    continue;
                if (list.GetEntry(nRow)->m_nStatus != rec.m_nStatus)
                    return false;
                bFound = true;
            }
            if (!bFound)
                return false;
        }
        return true;
    }

    // Lets the session's threads and the window thread finish what the last step started.
    void Settle()
    {
        for (int i = 0; i < 5; ++i) {
            m_harness.AdvanceClock(20);
            m_harness.WaitIdle();
        }
    }

    CMainWnd& Main() { return *m_pHost.load()->m_pMain.load(); }

    // Runs fn on the window thread and waits for it.
    void OnWindow(std::function<void()> fn) { jxtest::CHarness::RunOnWindow(m_hHost, fn); }
    bool Check(const std::function<bool()>& pred)
    {
        bool b = false;
        OnWindow([&] { b = pred(); });
        return b;
    }
    bool WaitOnWindow(std::function<bool()> pred)
    {
        return CHarness::WaitUntil([&] { return Check(pred); });
    }
    CBuddyPageWnd& Buddy() { return *Main().GetBuddyPage(); }

    std::u16string Title()
    {
        WCHAR sz[32] = {};
        GetWindowTextW(Main().GetHwnd(), sz, 32);
        return sz;
    }

    int ToolbarY() { return GetSystemMetrics(SM_CYSCREEN) - MAIN_TOOLBAR_HEIGHT / 2; }

    kivo::CKivoService m_service;
    CHarness m_harness;
    std::unique_ptr<CClientSession> m_pSession;
    std::atomic<CHostWnd*> m_pHost{nullptr};
    std::atomic<HWND> m_hHost{nullptr};
};
} // namespace
