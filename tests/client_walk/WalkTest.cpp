// A person's day with JxKivo on the headless screen against the service stand-in over loopback: the real
// program (its application object and WinMain) is the person's handset, a second client logged in through
// the session is the friend on the other handset. Each step asserts what the screen says (the drawn-text
// log) and what the stand-in received, and the day ends with the device root's files read back by the
// next start. Built a second time as client_walk_window, the same walk runs in the SDL window under Xvfb,
// driven through SDL's own events, and its pictures are read back from the X server's window.
#include <gtest/gtest.h>

#include <kivo/KivoService.h>

#include <time.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>

#include "ClientSession.h"
#include "Commands.h"
#include "LoginTestSupport.h"
#include "SessionMessages.h"
#include "SessionTestSupport.h"
#include "JxSettings.h"
#include "chat/ChatWnd.h"
#include "common/ClientTables.h"
#include "lists/ContactList.h"
#include "jxplat/clock.h"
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
constexpr DWORD NEW_FRIEND_UIN = 10004;
constexpr int64_t kLunchTimeMs = 1797681600000; // 2026-12-19 12:00:00 UTC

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
nick 张经理
face 40
gender 1
age 20
province 2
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
    // Logged in with the lists loaded. The test's clock stands still meanwhile: moving it would let the
    // session's request timers run out before the stand-in's answers, which travel in real time.
    bool Login(DWORD nUin, const char* pszPassword)
    {
        m_pSession->SetAccount(nUin, pszPassword);
        m_pSession->CreateProtocolContext();
        m_pSession->BuildServerList();
        m_pSession->StartConnectThread();
        return m_pWindow->WaitFor(WM_SESSION_MEMOS_LOADED, 1, std::chrono::seconds(30));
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

// A window of the class, when one is up, is shown and its thread idle.
bool WindowQuiet(const char16_t* pszClass)
{
    HWND hWnd = FindWindowW(pszClass, nullptr);
    return hWnd == nullptr ||
           (IsWindowVisible(hWnd) && jxplat::IsThreadIdle(GetWindowThreadProcessId(hWnd, nullptr)));
}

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
        // The chat's clock times are in its pictures: one zone, and a wall clock set before the chat.
        setenv("TZ", "UTC", 1);
        tzset();
        ClearDataFolder();
        jxplat::ClearTarnwellScript();
        jxplat::SetUsbFunctionState(1);
        std::string strError;
        ASSERT_TRUE(m_service.LoadFixtureText(kWalkFixture, &strError)) << strError;
        ASSERT_TRUE(m_service.AddEndpoint());
        ASSERT_TRUE(m_service.Start(&strError)) << strError;
        sctest::PointServersAt({m_service.Port()});
        m_harness.UseManualClock();
        m_harness.AddQuietPeer(
            {[this] { return m_service.IsQuiet(); }, [this] { return m_service.Activity(); }});
        // Quiet: the message box and the add's wait dialog, each on a thread of its own, when up, and the
        // client's thread.
        m_harness.SetQuietCheck([this] {
            if (FindWindowW(u"CJxPopupDialog", nullptr) == nullptr &&
                !jxplat::IsThreadIdle(m_harness.ProgramThreadId()))
                return false;
            return WindowQuiet(u"CJxPopupDialog") && WindowQuiet(u"WaitDialog");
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
        jxplat::WallClockSetReal();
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
    ::testing::AssertionResult Drawn(std::u16string_view text, DWORD dwMs = jxtest::kPatienceMs)
    {
        if (CHarness::WaitUntil([&] { return m_pLog->Drew(text); }, dwMs)) {
            m_harness.WaitIdle();
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "not drawn: " << Utf8(text) << "; drawn: " << DrawnSummary();
    }
    ::testing::AssertionResult DrawnPart(std::u16string_view text, DWORD dwMs = jxtest::kPatienceMs)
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
    ::testing::AssertionResult Shot(const std::string& strName, const RECT* prc = nullptr)
    {
        m_harness.WaitIdle();
#ifdef JX_WALK_IN_WINDOW
        jxtest::ScreenImage image;
        if (!walkwin::CaptureWindow(&image))
            return ::testing::AssertionFailure() << "the window could not be read";
        return jxtest::MatchesReference(prc ? Crop(image, *prc) : image, "client_walk", strName,
                                        walkwin::kWindowTolerance);
#else
        return m_harness.ScreenMatches("client_walk", strName, prc);
#endif
    }
    static jxtest::ScreenImage Crop(const jxtest::ScreenImage& image, const RECT& rc)
    {
        jxtest::ScreenImage part;
        part.nWidth = rc.right - rc.left;
        part.nHeight = rc.bottom - rc.top;
        for (int y = rc.top; y < rc.bottom; ++y)
            for (int x = rc.left; x < rc.right; ++x)
                part.pixels.push_back(image.At(x, y));
        return part;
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
    // By the window map, which any thread may ask: the login window's own pointer to the main window
    // belongs to the program's thread.
    bool MainShown()
    {
        return Shown(u"JxKivoMainWindow");
    }
    ::testing::AssertionResult WaitForMainWindow(DWORD nUin, size_t nLogins)
    {
        if (!m_service.WaitForRequest(CMD_LOGIN, nLogins, kivo::KIVO_PATIENCE_MS, nUin))
            return ::testing::AssertionFailure() << "the stand-in had no login " << nLogins << " of " << nUin;
        if (!m_service.WaitForLogin(nUin))
            return ::testing::AssertionFailure() << "the stand-in did not log " << nUin << " in";
        if (!CHarness::WaitUntil([this] { return MainShown(); }))
            return ::testing::AssertionFailure() << "no main window";
        CClientSession* pSession = LoginWindow()->GetSession();
        if (!CHarness::WaitUntil([pSession] { return pSession->m_bMemosLoaded.load() != 0; }))
            return ::testing::AssertionFailure() << "the lists did not load";
        Settle();
        return ::testing::AssertionSuccess();
    }
    // The program's windows are looked at only while its thread is quiet (after each step).
    // The program's window of the class, top-level or child (the chat is a child of the main window).
    static HWND FindAnyWindow(const WCHAR* pszClass)
    {
        HWND ahWnd[64];
        UINT nCount = 64;
        WindowMap::Instance().GetHandles(ahWnd, &nCount);
        for (UINT i = 0; i < nCount; ++i) {
            WCHAR szClass[64] = {};
            if (GetClassNameW(ahWnd[i], szClass, 64) > 0 && std::u16string(szClass) == pszClass)
                return ahWnd[i];
        }
        return nullptr;
    }
    template <class Wnd> Wnd* Window(const WCHAR* pszClass)
    {
        return dynamic_cast<Wnd*>(WindowMap::Instance().Lookup(FindAnyWindow(pszClass)));
    }
    bool Shown(const WCHAR* pszClass)
    {
        HWND hWnd = FindAnyWindow(pszClass);
        return hWnd != nullptr && IsWindowVisible(hWnd);
    }
    ::testing::AssertionResult WaitShown(const WCHAR* pszClass, bool bShown = true)
    {
        if (CHarness::WaitUntil([&] { return Shown(pszClass) == bShown; })) {
            Settle();
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << Utf8(pszClass) << (bShown ? " not shown" : " still shown");
    }
    // A point of the chat window, in its own coordinates.
    POINT ChatPoint(int x, int y)
    {
        RECT rc;
        ::GetWindowRect(Window<CChatWnd>(u"JxKivoChat")->GetHwnd(), &rc);
        return POINT{rc.left + x, rc.top + y};
    }
    // Types text into the open chat, then its first emoticon from the face picker, and sends it.
    void TypeAndSendInChat(std::u16string_view text)
    {
        CChatWnd* pChat = Window<CChatWnd>(u"JxKivoChat");
        ASSERT_NE(pChat, nullptr);
        POINT pt = ChatPoint(240, pChat->GetEdit()->GetY() + 35);
        Tap(pt.x, pt.y);
        Settle();
        Type(text);
        pt = ChatPoint(240, pChat->GetClientHeight() - 35); // "表情"
        Tap(pt.x, pt.y);
        Settle();
        RECT rcPicker;
        ::GetWindowRect(pChat->GetFacePicker()->GetHwnd(), &rcPicker);
        Tap(40, rcPicker.top + 64 + 20 + 30);
        Settle();
        pt = ChatPoint(424, pChat->GetClientHeight() - 35); // "发送"
        Tap(pt.x, pt.y);
        Settle();
    }
    // The characters of text were drawn (a row with an emoticon is drawn a piece at a time).
    bool DrewPieces(std::u16string_view text)
    {
        std::vector<std::u16string> vecTexts = m_pLog->Texts();
        for (char16_t ch : text) {
            bool bFound = false;
            for (const std::u16string& str : vecTexts)
                bFound = bFound || str.find(ch) != std::u16string::npos;
            if (!bFound)
                return false;
        }
        return true;
    }
    ::testing::AssertionResult WaitDrewPieces(std::u16string_view text)
    {
        if (CHarness::WaitUntil([&] { return DrewPieces(text); })) {
            m_harness.WaitIdle();
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "not drawn: " << Utf8(text) << "; drawn: " << DrawnSummary();
    }
    int RowY(int nRow, int nTop = 0)
    {
        return nTop + nRow * CONTACT_ROW_HEIGHT + CONTACT_ROW_HEIGHT / 2;
    }
    RECT Work()
    {
        RECT rc;
        GetWorkArea(&rc);
        return rc;
    }
    // A modal screen's "返回" and a dialog row of 80 under its 84-high header.
    void TapScreenBack()
    {
        Tap(56, Work().bottom - 35);
    }
    void TapScreenRow(int nRow)
    {
        Tap(200, Work().top + 84 + nRow * 80 + 40);
    }
    // Back out of the screens opened over the chat, the last opened first, and then out of the chat.
    void BackOutOfTheChat(std::initializer_list<const WCHAR*> screens)
    {
        for (const WCHAR* pszClass : screens) {
            TapScreenBack();
            ASSERT_TRUE(WaitShown(pszClass, false));
        }
        Tap(50, ToolbarY()); // the chat's "返回"
        ASSERT_TRUE(WaitShown(u"JxKivoChat", false));
    }
    void OpenOptions()
    {
        m_pLog->Clear();
        Tap(TOOLBAR_RIGHT_X, TOOLBAR_Y); // "选项"
        ASSERT_TRUE(WaitShown(u"JxKivoOptions"));
        ASSERT_TRUE(Drawn(u"我的状态"));
    }

    int ToolbarY()
    {
        return SCREEN_HEIGHT - MAIN_TOOLBAR_HEIGHT / 2;
    }
    // By the window map too: the login window's pointer to the main window is its thread's.
    std::u16string MainTitle()
    {
        WCHAR sz[32] = {};
        GetWindowTextW(FindAnyWindow(u"JxKivoMainWindow"), sz, 32);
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
    ASSERT_TRUE(m_pFriend->Login(FRIEND_UIN, "kivo10002"));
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
    jxplat::WallClockSetManual(kLunchTimeMs);
    const std::u16string strHello = u"早上好" + Emoticon(0) + u"!";
    ASSERT_TRUE(
        m_pFriend->Session().SendBuddyMessage(OWN_UIN, strHello.c_str(), int(strHello.size() * 2), FALSE));
    ASSERT_TRUE(m_service.WaitForRequest(CMD_SEND_MESSAGE, 1, kivo::KIVO_PATIENCE_MS, FRIEND_UIN));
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

    // ---- The conversation's row opens the chat with the friend's message; a reply with an emoticon.
    m_pLog->Clear();
    Tap(200, RowY(0));
    ASSERT_TRUE(WaitShown(u"JxKivoChat"));
    EXPECT_TRUE(DrewPieces(u"早上好!"));
    EXPECT_TRUE(m_pLog->Drew(u"(10002)"));
    TypeAndSendInChat(u"你好");
    ASSERT_TRUE(m_service.WaitForRequest(CMD_SEND_MESSAGE, 1, kivo::KIVO_PATIENCE_MS, OWN_UIN));
    const std::u16string strReply = u"你好" + Emoticon(0);
    ASSERT_TRUE(CHarness::WaitUntil([&] { return m_pFriend->MessagesFrom(OWN_UIN).size() == 1; }));
    EXPECT_EQ(m_pFriend->MessagesFrom(OWN_UIN).front(), strReply) << "the emoticon travels as its code";
    // The friend answers; the open chat shows it at once.
    m_pLog->Clear();
    const std::u16string strLunch = u"一起吃午饭" + Emoticon(1);
    ASSERT_TRUE(
        m_pFriend->Session().SendBuddyMessage(OWN_UIN, strLunch.c_str(), int(strLunch.size() * 2), FALSE));
    EXPECT_TRUE(WaitDrewPieces(u"一起吃午饭"));
    EXPECT_TRUE(Shot("chat_both_ways"));
    Tap(50, ToolbarY()); // "返回"
    ASSERT_TRUE(WaitShown(u"JxKivoChat", false));

    // ---- The groups page lists the group.
    m_pLog->Clear();
    Tap(240, ToolbarY());
    EXPECT_EQ(MainTitle(), u"群组");
    EXPECT_TRUE(DrawnPart(u"同学群"));
    EXPECT_TRUE(Shot("groups"));

    // ---- The group's chat; its header opens the group's information, which lists the members.
    Tap(200, RowY(0));
    ASSERT_TRUE(WaitShown(u"JxKivoChat"));
    m_pLog->Clear();
    Tap(240, 42);
    ASSERT_TRUE(WaitShown(u"JxKivoGroupInfo"));
    EXPECT_TRUE(m_pLog->Drew(u"成员列表"));
    m_pLog->Clear();
    TapScreenRow(0);
    ASSERT_TRUE(WaitShown(u"JxKivoGroupMembers"));
    EXPECT_TRUE(Drawn(u"小红"));
    EXPECT_TRUE(Drawn(u"小刚"));
    EXPECT_TRUE(m_pLog->Drew(u"(10003)"));
    EXPECT_TRUE(Shot("group_members"));
    ASSERT_NO_FATAL_FAILURE(BackOutOfTheChat({u"JxKivoGroupMembers", u"JxKivoGroupInfo"}));

    // ---- Presence: "离开" through the options' picker; the service and the friend hear of it.
    OpenOptions();
    Tap(200, 124); // "我的状态"
    ASSERT_TRUE(WaitShown(u"JxKivoStatus"));
    Tap(200, 120);                  // "离开"
    Tap(TOOLBAR_LEFT_X, TOOLBAR_Y); // "返回"
    ASSERT_TRUE(
        CHarness::WaitUntil([this] { return m_service.PresenceOf(OWN_UIN) == kivo::KivoPresence::Away; }));
    EXPECT_TRUE(Drawn(u"离开"));
    Tap(TOOLBAR_RIGHT_X, TOOLBAR_Y); // "完成"
    ASSERT_TRUE(WaitShown(u"JxKivoOptions", false));

    // ---- Find by conditions and add 张经理, who must approve, and does on his own handset.
    {
        CFriendClient approver;
        ASSERT_TRUE(approver.Login(NEW_FRIEND_UIN, "kivo10004"));
        // The add's wait dialog polls for its window with short sleeps.
        jxplat::TickSetSleepAdvances(true);
        OpenOptions();
        Tap(200, 284); // "查找好友"
        ASSERT_TRUE(Drawn(u"按条件查找"));
        Tap(240, 318);
        ASSERT_TRUE(WaitShown(u"JxKivoFindFriend"));
        m_pLog->Clear();
        Tap(SCREEN_WIDTH - 56, Work().bottom - 35); // "搜索" with the conditions as they stand
        ASSERT_TRUE(m_service.WaitForRequest(CMD_SEARCH_USERS, 1, kivo::KIVO_PATIENCE_MS, OWN_UIN));
        ASSERT_TRUE(Drawn(u"张经理"));
        EXPECT_TRUE(Shot("find_result"));
        m_pLog->Clear();
        Tap(240, Work().top + CONTACT_ROW_HEIGHT / 2);
        ASSERT_TRUE(m_service.WaitForRequest(CMD_ADD_FRIEND, 1, kivo::KIVO_PATIENCE_MS, OWN_UIN));
        ASSERT_TRUE(DrawnPart(u"您将添加好友10004"));
        // The add's wait dialog closes on its own thread: a tap while it is still up lands on it.
        ASSERT_TRUE(CHarness::WaitUntil([] { return FindWindowW(u"WaitDialog", nullptr) == nullptr; }));
        m_harness.WaitIdle();
        Tap(240, Work().top + 131); // the message box
        Type(u"我是小明");
        EXPECT_TRUE(Shot("add_friend_message"));
        Tap(SCREEN_WIDTH - 56, Work().bottom - 35); // "发送"
        ASSERT_TRUE(m_service.WaitForRequest(CMD_ADD_FRIEND_AUTH, 1, kivo::KIVO_PATIENCE_MS, OWN_UIN));
        ASSERT_TRUE(approver.Window().WaitFor(WM_SESSION_FRIEND_REQUEST));
        EXPECT_NE(Requests(CMD_ADD_FRIEND_AUTH, OWN_UIN).front().find("\"我是小明\""), std::string::npos);
        std::u16string strRequest;
        for (const sctest::RecordedMessage& m : approver.Window().Messages())
            if (m.m_nMsg == WM_SESSION_FRIEND_REQUEST)
                strRequest = m.m_strText;
        EXPECT_NE(strRequest.find(u"我是小明"), std::u16string::npos) << Utf8(strRequest);
        ASSERT_EQ(approver.Session().AnswerFriendRequest(OWN_UIN, FALSE, u""), 1);
        // The new friend joins the first category (its name follows), and the acceptance is a notice.
        ASSERT_TRUE(Drawn(u"(1/2)"));
        ASSERT_TRUE(Drawn(u"系统消息"));
        jxplat::TickSetSleepAdvances(false);
        Tap(56, Work().bottom - 35); // the find window's "取消"
        ASSERT_TRUE(WaitShown(u"JxKivoFindFriend", false));
        Tap(TOOLBAR_RIGHT_X, TOOLBAR_Y); // the options' "完成"
        ASSERT_TRUE(WaitShown(u"JxKivoOptions", false));
        Settle();
        kivo::KivoUser own;
        ASSERT_TRUE(m_service.GetUser(OWN_UIN, &own));
        EXPECT_TRUE(std::any_of(own.m_vecFriends.begin(), own.m_vecFriends.end(),
                                [](const kivo::KivoFriend& f) { return f.m_nUin == NEW_FRIEND_UIN; }));
    }
    Tap(154, ToolbarY());
    EXPECT_EQ(MainTitle(), u"联系人");

    // ---- Noon: the same account logs in on another handset; this one is forced offline.
    {
        CFriendClient other;
        ASSERT_TRUE(other.Login(OWN_UIN, "kivo10001"));
        ASSERT_TRUE(DrawnPart(u"您的帐号在另一地点登录"));
        // The box alone: the page under it may still be taking the new friend's name.
        const RECT rcBox{40, 220, 440, 420};
        EXPECT_TRUE(Shot("forced_offline", &rcBox));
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
    // The first login, the other handset's and this one; 张经理 is a friend now.
    ASSERT_TRUE(WaitForMainWindow(OWN_UIN, 3));
    EXPECT_TRUE(Drawn(u"(1/2)"));

    // ---- The chat record of the morning: the friend's row, the chat's header, "聊天记录".
    m_pLog->Clear();
    Tap(100, CATEGORY_HEADER_HEIGHT / 2);
    ASSERT_TRUE(Drawn(u"阿红"));
    Tap(200, RowY(0, CATEGORY_HEADER_HEIGHT));
    ASSERT_TRUE(WaitShown(u"JxKivoChat"));
    Tap(240, 42);
    ASSERT_TRUE(WaitShown(u"JxKivoFriendInfo"));
    EXPECT_TRUE(m_pLog->Drew(u"聊天记录"));
    m_pLog->Clear();
    TapScreenRow(2);
    ASSERT_TRUE(WaitShown(u"JxKivoChatRecord"));
    EXPECT_TRUE(WaitDrewPieces(u"早上好!"));
    EXPECT_TRUE(DrewPieces(u"你好"));
    EXPECT_TRUE(DrewPieces(u"一起吃午饭"));
    EXPECT_TRUE(Shot("chat_record"));
    ASSERT_NO_FATAL_FAILURE(BackOutOfTheChat({u"JxKivoChatRecord", u"JxKivoFriendInfo"}));

    // ---- Evening: logged out from the options, back on the form; then the program is closed.
    OpenOptions();
    Tap(240, 600); // "注销登录"
    ASSERT_TRUE(Drawn(u"确定注销登录吗?"));
    TapBox(2, 0);
    ASSERT_TRUE(m_service.WaitForRequest(CMD_LOGOUT, 1, kivo::KIVO_PATIENCE_MS, OWN_UIN));
    ASSERT_TRUE(CHarness::WaitUntil([this] { return !m_service.IsLoggedIn(OWN_UIN); }));
    ASSERT_TRUE(WaitShown(u"JxKivoMainWindow", false));
    EXPECT_TRUE(Shown(u"JxKivoLoginWindow"));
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
