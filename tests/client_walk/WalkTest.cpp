// A person's day with JxKivo on the headless screen against the service stand-in over loopback: the real
// program (its application object and WinMain) is the person's handset, a second client logged in through
// the session is the friend on the other handset. Each step asserts what the screen says (the drawn-text
// log) and what the stand-in received, and the day ends with the device root's files read back by the
// next start. Built a second time as client_walk_window, the same walk runs in the SDL window under Xvfb,
// driven through SDL's own events, and its pictures are read back from the X server's window.
#include <gtest/gtest.h>

#include <kivo/KivoService.h>

#include <functional>
#include <memory>
#include <string>

#include "ClientSession.h"
#include "Commands.h"
#include "LoginTestSupport.h"
#include "SessionMessages.h"
#include "SessionTestSupport.h"
#include "common/ClientTables.h"
#include "jxplat/input.h"
#include "jxplat/tarnwell.h"
#include "jxplat/usbfn.h"
#include "login/LoginWnd.h"
#include "main/BuddyPageWnd.h"
#include "main/GroupPageWnd.h"
#include "main/MainWnd.h"
#include "main/SessionPageWnd.h"
#include "window/JxWnd.h"

#ifdef JX_WALK_IN_WINDOW
#include "WindowDriver.h"
#endif

namespace {

using jxtest::CHarness;
using namespace lgtest;

constexpr DWORD OWN_UIN = 10001;
constexpr DWORD FRIEND_UIN = 10002;

const char kWalkFixture[] = R"(user 10001
password kivo10001
nick 小明
face 3
signature 今天天气不错
category 0 我的好友
category 1 同学
friend 10002 0
friend 10003 1
remark 10002 阿红
user 10002
password kivo10002
nick 小红
face 12
signature 好好学习
category 0 我的好友
friend 10001 0
user 10003
password kivo10003
nick 小刚
category 0 我的好友
friend 10001 0
user 10004
password kivo10004
nick 小李
auth verify
category 0 好友
group 3001 900001 同学群
notice 周五聚餐
member 10001 10002 10003
)";

// The friend's handset: the session alone, on a window of its own that runs its timers and records
// what the session tells it.
class CFriendClient
{
public:
    CFriendClient()
        : m_pSession(std::make_unique<CClientSession>()),
          m_pWindow(std::make_unique<sctest::CTestWindow>(m_pSession.get()))
    {
        HWND hWnd = m_pWindow->Handle();
        m_pSession->SetLoginWnd(hWnd);
        m_pSession->SetMainWnd(hWnd);
        m_pSession->SetBuddyPageWnd(hWnd);
        m_pSession->SetSessionPageWnd(hWnd);
        m_pSession->SetChatWnd(hWnd);
    }
    ~CFriendClient()
    {
        m_pSession->SendLogout();
        m_pWindow.reset();
        m_pSession.reset();
    }
    // Logged in with the lists loaded. The session's waits run on the test's clock: advance moves it on.
    bool Login(DWORD nUin, const char* pszPassword, const std::function<void()>& advance)
    {
        m_pSession->SetAccount(nUin, pszPassword);
        m_pSession->CreateProtocolContext();
        m_pSession->BuildServerList();
        m_pSession->StartConnectThread();
        for (int i = 0; i < 500; ++i) {
            if (m_pWindow->WaitFor(WM_SESSION_MEMOS_LOADED, 1, std::chrono::milliseconds(10)))
                return true;
            advance();
        }
        return false;
    }
    CClientSession& Session() { return *m_pSession; }
    sctest::CTestWindow& Window() { return *m_pWindow; }
    // The buddy messages the session has queued from nFrom, oldest first.
    std::vector<std::u16string> MessagesFrom(DWORD nFrom)
    {
        std::vector<std::u16string> vec;
        CSessionListLock lock(*m_pSession);
        for (const BuddyMessageRecord& rec : m_pSession->m_vecBuddyMessages)
            if (rec.m_nPeerUin == nFrom && rec.m_pText != nullptr)
                vec.emplace_back(rec.m_pText, rec.m_nTextLen / 2);
        return vec;
    }

private:
    std::unique_ptr<CClientSession> m_pSession;
    std::unique_ptr<sctest::CTestWindow> m_pWindow;
};

class WalkTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
#ifdef JX_WALK_IN_WINDOW
        if (std::string strWhy = walkwin::Unavailable(); !strWhy.empty())
            GTEST_SKIP() << strWhy;
#endif
        ASSERT_TRUE(CHarness::InstallDeviceTemplate());
        ClearDataFolder();
        jxplat::ClearTarnwellScript();
        jxplat::SetUsbFunctionState(1);
        std::string strError;
        ASSERT_TRUE(m_service.LoadFixtureText(kWalkFixture, &strError)) << strError;
        ASSERT_TRUE(m_service.AddEndpoint());
        ASSERT_TRUE(m_service.Start(&strError)) << strError;
        sctest::PointServersAt({m_service.Port()});
        m_harness.UseManualClock();
        // Quiet: a message box shown with its thread idle, or else the client's thread idle.
        m_harness.SetQuietCheck([this] {
            HWND hBox = FindWindowW(u"CJxPopupDialog", nullptr);
            if (hBox == nullptr)
                return jxplat::IsThreadIdle(m_harness.ProgramThreadId());
            return IsWindowVisible(hBox) && jxplat::IsThreadIdle(GetWindowThreadProcessId(hBox, nullptr));
        });
        m_pLog = std::make_unique<jxtest::CTextLog>();
    }

    void TearDown() override
    {
        for (int i = 0; i < 3 && BoxShown(); ++i)
            TapBox(1, 0);
        if (m_harness.IsRunning())
            EXPECT_TRUE(m_harness.Stop());
        m_pFriend.reset();
        m_service.Stop();
        for (const std::string& strViolation : m_service.Violations())
            ADD_FAILURE() << strViolation;
    }

    void StartClient()
    {
        ASSERT_TRUE(m_harness.Start(RunClient));
        ASSERT_TRUE(
            CHarness::WaitUntil([] { return FindWindowW(u"JxKivoLoginWindow", nullptr) != nullptr; }));
        ASSERT_TRUE(m_harness.WaitIdle());
    }

    // Waits (real time) until the screen drew a line that equals, or holds, text.
    ::testing::AssertionResult Drawn(std::u16string_view text, DWORD dwMs = 5000)
    {
        if (CHarness::WaitUntil([&] { return m_pLog->Drew(text); }, dwMs)) {
            m_harness.WaitIdle();
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "not drawn: " << Utf8(text) << "; drawn: " << DrawnSummary();
    }
    ::testing::AssertionResult DrawnPart(std::u16string_view text, DWORD dwMs = 5000)
    {
        if (CHarness::WaitUntil([&] { return m_pLog->DrewContaining(text); }, dwMs)) {
            m_harness.WaitIdle();
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "not drawn: " << Utf8(text) << "; drawn: " << DrawnSummary();
    }
    static std::string Utf8(std::u16string_view text)
    {
        std::string str;
        for (char16_t ch : text) {
            if (ch < 0x80) {
                str += static_cast<char>(ch);
            } else if (ch < 0x800) {
                str += static_cast<char>(0xC0 | (ch >> 6));
                str += static_cast<char>(0x80 | (ch & 0x3F));
            } else {
                str += static_cast<char>(0xE0 | (ch >> 12));
                str += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
                str += static_cast<char>(0x80 | (ch & 0x3F));
            }
        }
        return str;
    }
    std::string DrawnSummary()
    {
        std::string str;
        for (const std::u16string& strText : m_pLog->Texts())
            str += "[" + Utf8(strText) + "] ";
        return str.substr(0, 1200);
    }

    // Lets the session's threads and the window thread finish what the last step started.
    void Settle()
    {
        for (int i = 0; i < 5; ++i)
            m_harness.AdvanceClock(20);
    }

    // The person's finger and keyboard: the harness's injection headless, SDL's events in the window.
    void Tap(int x, int y)
    {
#ifdef JX_WALK_IN_WINDOW
        ASSERT_TRUE(walkwin::Tap(x, y, [this] { m_harness.WaitIdle(); }));
#else
        m_harness.Tap(x, y);
#endif
    }
    void Type(std::u16string_view text)
    {
#ifdef JX_WALK_IN_WINDOW
        ASSERT_TRUE(walkwin::Type(Utf8(text), [this] { m_harness.WaitIdle(); }));
#else
        m_harness.Text(text);
#endif
    }
    // The screen against its reference picture: headless the screen itself; in the window what the X
    // server shows, within a tolerance (see WindowDriver.h).
    ::testing::AssertionResult Shot(const std::string& strName)
    {
        m_harness.WaitIdle();
#ifdef JX_WALK_IN_WINDOW
        jxtest::ScreenImage image;
        if (!walkwin::CaptureWindow(&image))
            return ::testing::AssertionFailure() << "the window could not be read";
        return jxtest::MatchesReference(image, "client_walk", strName, walkwin::kWindowTolerance);
#else
        return m_harness.ScreenMatches("client_walk", strName);
#endif
    }

    bool BoxShown()
    {
        HWND hBox = FindWindowW(u"CJxPopupDialog", nullptr);
        return hBox != nullptr && IsWindowVisible(hBox);
    }
    void TapBox(int nButtons, int i)
    {
        POINT pt = BoxButton(nButtons, i);
        Tap(pt.x, pt.y);
    }

    CLoginWnd* LoginWindow()
    {
        return dynamic_cast<CLoginWnd*>(
            WindowMap::Instance().Lookup(FindWindowW(u"JxKivoLoginWindow", nullptr)));
    }
    bool MainShown()
    {
        CLoginWnd* pLogin = LoginWindow();
        return pLogin != nullptr && pLogin->GetMainWnd() != nullptr &&
               IsWindowVisible(pLogin->GetMainWnd()->GetHwnd());
    }
    ::testing::AssertionResult WaitForMainWindow(DWORD nUin, size_t nLogins)
    {
        if (!m_service.WaitForRequest(CMD_LOGIN, nLogins, 5000, nUin))
            return ::testing::AssertionFailure() << "the stand-in had no login " << nLogins << " of " << nUin;
        if (!m_service.WaitForLogin(nUin))
            return ::testing::AssertionFailure() << "the stand-in did not log " << nUin << " in";
        if (!CHarness::WaitUntil([this] { return MainShown(); }))
            return ::testing::AssertionFailure() << "no main window";
        CClientSession* pSession = LoginWindow()->GetSession();
        if (!CHarness::WaitUntil([pSession] { return pSession->m_bMemosLoaded.load() != 0; }, 10000))
            return ::testing::AssertionFailure() << "the lists did not load";
        Settle();
        return ::testing::AssertionSuccess();
    }
    std::function<void()> Advance()
    {
        return [this] { m_harness.AdvanceClock(10); };
    }
    int ToolbarY()
    {
        return SCREEN_HEIGHT - MAIN_TOOLBAR_HEIGHT / 2;
    }
    std::u16string MainTitle()
    {
        WCHAR sz[32] = {};
        GetWindowTextW(LoginWindow()->GetMainWnd()->GetHwnd(), sz, 32);
        return sz;
    }
    // The summaries of the stand-in's requests of a command from an account.
    std::vector<std::string> Requests(uint16_t nCommand, DWORD nUin)
    {
        std::vector<std::string> vec;
        for (const kivo::KivoLogEntry& entry : m_service.RequestLog())
            if (entry.m_nCommand == nCommand && entry.m_nUin == nUin)
                vec.push_back(entry.m_strSummary);
        return vec;
    }

    kivo::CKivoService m_service;
    CHarness m_harness;
    std::unique_ptr<jxtest::CTextLog> m_pLog;
    std::unique_ptr<CFriendClient> m_pFriend;
};

std::u16string Emoticon(int i)
{
    return EmoticonCodeTable[i];
}

TEST_F(WalkTest, APersonsDay)
{
    // ---- Morning: the first start on an empty handset; the account is typed.
    StartClient();
    EXPECT_TRUE(m_pLog->Drew(u"登录"));
    EXPECT_TRUE(m_pLog->Drew(u"高级设置"));
    EXPECT_TRUE(Shot("login_empty"));
    Type(u"10001");
    Tap(200, PASSWORD_Y - FOCUSED_SHIFT);
    Type(u"kivo10001");
    Tap(TOOLBAR_RIGHT_X, TOOLBAR_Y);
    ASSERT_TRUE(WaitForMainWindow(OWN_UIN, 1));

    // ---- The contacts: categories with their online and total counts, then one opened.
    m_pFriend = std::make_unique<CFriendClient>();
    ASSERT_TRUE(m_pFriend->Login(FRIEND_UIN, "kivo10002", Advance()));
    ASSERT_TRUE(Drawn(u"(1/1)")) << "我的好友: 阿红 came online";
    EXPECT_TRUE(m_pLog->Drew(u"我的好友"));
    EXPECT_TRUE(m_pLog->Drew(u"同学"));
    EXPECT_TRUE(m_pLog->Drew(u"(0/1)"));
    EXPECT_EQ(MainTitle(), u"联系人");
    m_pLog->Clear();
    Tap(100, CATEGORY_HEADER_HEIGHT / 2);
    ASSERT_TRUE(Drawn(u"阿红")) << "the remark stands for the nickname";
    EXPECT_TRUE(m_pLog->Drew(u"好好学习"));
    EXPECT_TRUE(Shot("contacts_open"));

    // ---- A message with an emoticon from the friend: the badge counts it, the sessions page lists it.
    const std::u16string strHello = u"早上好" + Emoticon(0) + u"!";
    ASSERT_TRUE(
        m_pFriend->Session().SendBuddyMessage(OWN_UIN, strHello.c_str(), int(strHello.size() * 2), FALSE));
    ASSERT_TRUE(m_service.WaitForRequest(CMD_SEND_MESSAGE, 1, 5000, FRIEND_UIN));
    CClientSession* pSession = LoginWindow()->GetSession();
    ASSERT_TRUE(CHarness::WaitUntil([pSession] {
        CSessionListLock lock(*pSession);
        return pSession->m_vecBuddyMessages.size() == 1;
    }));
    // The log was last cleared before the category opened: nothing since drew a lone "1" but the badge.
    EXPECT_TRUE(Drawn(u"1")) << "the toolbar's badge";
    Settle();
    m_pLog->Clear();
    Tap(325, ToolbarY());
    EXPECT_EQ(MainTitle(), u"会话");
    EXPECT_TRUE(Drawn(u"阿红"));
    EXPECT_TRUE(Shot("sessions_unread"));

    // ---- The groups page lists the group.
    m_pLog->Clear();
    Tap(240, ToolbarY());
    EXPECT_EQ(MainTitle(), u"群组");
    EXPECT_TRUE(DrawnPart(u"同学群"));
    EXPECT_TRUE(Shot("groups"));
    Tap(154, ToolbarY());
    EXPECT_EQ(MainTitle(), u"联系人");

    // ---- Noon: the same account logs in on another handset; this one is forced offline.
    {
        CFriendClient other;
        ASSERT_TRUE(other.Login(OWN_UIN, "kivo10001", Advance()));
        ASSERT_TRUE(DrawnPart(u"您的帐号在另一地点登录"));
        EXPECT_TRUE(Shot("forced_offline"));
        TapBox(1, 0);
        EXPECT_FALSE(MainShown());
        EXPECT_TRUE(IsWindowVisible(FindWindowW(u"JxKivoLoginWindow", nullptr)));
    }
    ASSERT_TRUE(CHarness::WaitUntil([this] { return !m_service.IsLoggedIn(OWN_UIN); }));

    // ---- The form remembers the account and its password: one tap logs in again.
    m_pLog->Clear();
    InvalidateRect(FindWindowW(u"JxKivoLoginWindow", nullptr), nullptr, FALSE);
    m_harness.WaitIdle();
    EXPECT_TRUE(m_pLog->Drew(u"10001"));
    EXPECT_TRUE(m_pLog->Drew(u"*********")) << "the remembered password is shown masked";
    EXPECT_TRUE(Shot("login_remembered"));
    Tap(TOOLBAR_RIGHT_X, TOOLBAR_Y);
    // The first login, the other handset's and this one.
    ASSERT_TRUE(WaitForMainWindow(OWN_UIN, 3));
    EXPECT_TRUE(Drawn(u"(1/1)"));

    // ---- Evening: the program is closed.
    EXPECT_TRUE(m_harness.Stop());
    m_pFriend.reset();

    // ---- The next start finds the account remembered, its password kept but never in the clear. (The
    // friend's session shares this device root, so its account is saved there too, after this one.)
    ASSERT_FALSE(ReadAccountNumbers().empty());
    EXPECT_EQ(ReadAccountNumbers().front(), OWN_UIN);
    EXPECT_FALSE(ReadAccountText(OWN_UIN).empty());
    EXPECT_NE(ReadAccountText(OWN_UIN), u"kivo10001");
    m_pLog->Clear();
    StartClient();
    EXPECT_TRUE(m_pLog->Drew(u"10001"));
    EXPECT_TRUE(m_pLog->Drew(u"*********"));
}

} // namespace
