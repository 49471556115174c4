// The find-friend window, the condition picker, the verification message and the friend-request answer
// in the real program's windows on the headless screen, logged in to the Kivo service stand-in over
// loopback: the number checks, results, no answer, the condition search, every outcome of adding and
// both answers to a request, asserting the texts drawn and what the stand-in received.
#include <gtest/gtest.h>

#include <kivo/KivoService.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "ClientSession.h"
#include "Commands.h"
#include "JxSettings.h"
#include "SessionMessages.h"
#include "SessionTestSupport.h"
#include "dialogs/WaitDialog.h"
#include "friends/AddFriendDialog.h"
#include "friends/FindFriendWnd.h"
#include "friends/FriendRequestDialog.h"
#include "options/AboutWnd.h"
#include "options/StatusWnd.h"
#include "common/ClientMessages.h"
#include "jxplat/clock.h"
#include "jxplat/input.h"
#include "jxtest/harness.h"
#include "window/JxManagerWnd.h"

namespace {

using jxtest::CHarness;
using jxtest::CTextLog;

const char kFixture[] = R"(user 40001
password p40001
nick 主人
category 0 好友
friend 40002 0
user 40002
password p40002
nick 乙
user 40003
password p40003
nick 丙
face 3
user 40004
password p40004
nick 丁
auth verify
user 40005
password p40005
nick 戊
auth refuse
user 40006
password p40006
nick 己
gender 2
age 18
province 2
user 40007
password p40007
nick 庚
)";

// A message box's buttons: a panel centred above the bottom band, buttons sharing its width.
constexpr int BOX_BUTTON_Y = 389;
constexpr int BOX_SINGLE_X = 240;

bool BoxShown()
{
    HWND hWnd = FindWindowW(u"CJxPopupDialog", nullptr);
    return hWnd != nullptr && IsWindowVisible(hWnd);
}

// A window of the class, when one is up, is shown and its thread idle.
bool WindowQuiet(const char16_t* pszClass)
{
    HWND hWnd = FindWindowW(pszClass, nullptr);
    return hWnd == nullptr ||
           (IsWindowVisible(hWnd) && jxplat::IsThreadIdle(GetWindowThreadProcessId(hWnd, nullptr)));
}

// Quiet: the message box and the wait dialog, each on its own thread, and the program thread.
std::function<bool()> PopupQuiet(CHarness& harness)
{
    return [&harness] {
        if (FindWindowW(u"CJxPopupDialog", nullptr) == nullptr &&
            !jxplat::IsThreadIdle(harness.ProgramThreadId()))
            return false;
        return WindowQuiet(u"CJxPopupDialog") && WindowQuiet(u"WaitDialog");
    };
}

constexpr UINT WM_RUN_ON_WINDOW = WM_APP + 1;
constexpr UINT WM_RUN_DIALOG = WM_APP + 2;

// The main window's stand-in: it runs the session's request timers, records what the session tells the
// main window, and runs the dialog a test gives it modally.
class CHostWnd : public CJxManagerWnd
{
public:
    explicit CHostWnd(CClientSession* pSession) : m_pSession(pSession) {}
    const WCHAR* GetClassName() override { return u"FriendsTestHost"; }

    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        switch (msg) {
        case WM_RUN_ON_WINDOW:
            (*reinterpret_cast<std::function<void()>*>(lParam))();
            return 0;
        case WM_RUN_DIALOG: {
            auto* pWnd = reinterpret_cast<CJxManagerWnd*>(lParam);
            RECT rc;
            GetWorkArea(&rc);
            int nResult = 0;
            m_pDialog = pWnd;
            if (pWnd->CreatePopup(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, m_hWnd, 0, 0))
                nResult = pWnd->DoModal(TRUE);
            m_pDialog = nullptr;
            if (m_onEnd)
                m_onEnd(pWnd);
            delete pWnd;
            m_nResult = nResult;
            return 0;
        }
        case WM_SESSION_NEED_AUTH:
            m_nNeedAuth = static_cast<DWORD>(wParam);
            return 0;
        case WM_SESSION_ADD_REFUSED:
            m_nRefused = static_cast<DWORD>(wParam);
            return 0;
        case WM_SESSION_FRIEND_ADDED: {
            // As the main window does: the new friend joins the session's list.
            CSessionListLock lock(*m_pSession);
            FriendRecord rec{};
            rec.m_nUin = static_cast<DWORD>(wParam);
            m_pSession->m_vecFriends.push_back(rec);
            return 0;
        }
        default:
            break;
        }
        return CJxManagerWnd::OnMessage(msg, wParam, lParam);
    }
    void OnTimer(UINT nId) override
    {
        KillTimer(m_hWnd, nId);
        m_pSession->OnRequestTimer(nId);
    }

    std::atomic<CJxManagerWnd*> m_pDialog{nullptr};
    std::function<void(CJxManagerWnd*)> m_onEnd; // runs on the window thread before the dialog is deleted
    std::atomic<int> m_nResult{-1};
    std::atomic<DWORD> m_nNeedAuth{0};
    std::atomic<DWORD> m_nRefused{0};

private:
    CClientSession* m_pSession;
};

class FindFriendTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CHarness::InstallDeviceTemplate());
        sctest::ClearDataFolder();
        std::string strError;
        ASSERT_TRUE(m_service.LoadFixtureText(kFixture, &strError)) << strError;
        ASSERT_TRUE(m_service.Start(&strError)) << strError;
        m_pBridge = std::make_unique<sctest::CFrameBridge>(m_service.Port());
        sctest::PointServersAt({m_pBridge->Port()});
        m_harness.UseManualClock();
        m_harness.SetQuietCheck(PopupQuiet(m_harness));
        Login();
    }

    void TearDown() override
    {
        if (m_harness.IsRunning())
            EXPECT_TRUE(m_harness.Stop());
        m_pSession.reset();
        jxplat::TickSetSleepAdvances(false);
    }

    void Login()
    {
        m_pSession = std::make_unique<CClientSession>();
        CClientSession* pSession = m_pSession.get();
        pSession->SetWaitDialogCloser(&CloseWaitDialog);
        ASSERT_TRUE(m_harness.Start([this, pSession] {
            CHostWnd host(pSession);
            if (!host.CreatePopup(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), nullptr,
                                  0, 0))
                return 1;
            host.Show(TRUE, TRUE);
            m_hHost = host.GetHwnd();
            m_pHost = &host;
            pSession->SetLoginWnd(host.GetHwnd());
            pSession->SetMainWnd(host.GetHwnd());
            pSession->SetAccount(40001, "p40001");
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
        ASSERT_TRUE(CHarness::WaitUntil([pSession] { return pSession->m_bMemosLoaded.load() != 0; }, 10000));
        Settle();
    }

    void Settle()
    {
        for (int i = 0; i < 5; ++i) {
            m_harness.AdvanceClock(20);
            m_harness.WaitIdle();
        }
    }

    void OnWindow(std::function<void()> fn)
    {
        SendMessageW(m_hHost, WM_RUN_ON_WINDOW, 0, reinterpret_cast<LPARAM>(&fn));
    }

    // Opens pWnd modally over the work area (the host deletes it when it ends).
    template <class Wnd> Wnd* Open(Wnd* pWnd)
    {
        m_pHost.load()->m_nResult = -1;
        PostMessageW(m_hHost, WM_RUN_DIALOG, 0, reinterpret_cast<LPARAM>(pWnd));
        EXPECT_TRUE(CHarness::WaitUntil([this] { return m_pHost.load()->m_pDialog.load() != nullptr; }));
        Settle();
        return pWnd;
    }
    int Result()
    {
        EXPECT_TRUE(CHarness::WaitUntil([this] { return m_pHost.load()->m_nResult.load() != -1; }));
        return m_pHost.load()->m_nResult;
    }

    RECT Work()
    {
        RECT rc;
        GetWorkArea(&rc);
        return rc;
    }
    int ToolbarY() { return Work().bottom - 35; }
    void TapSearch() { Tap(GetSystemMetrics(SM_CXSCREEN) - 56, ToolbarY()); }
    void TapLeft() { Tap(56, ToolbarY()); }
    void Tap(int x, int y)
    {
        m_harness.Tap(x, y);
        Settle();
    }
    // Waits (on the test clock) for the service to log a request, letting the answer come back.
    bool WaitRequest(uint16_t nCommand, size_t nCount = 1)
    {
        bool bSeen = m_service.WaitForRequest(nCommand, nCount);
        for (int i = 0; i < 10; ++i)
            Settle();
        return bSeen;
    }
    // What the last request of the command said, without the command's name and the service's verdict.
    std::string LastSummary(uint16_t nCommand)
    {
        std::string str;
        for (const kivo::KivoLogEntry& e : m_service.RequestLog())
            if (e.m_nCommand == nCommand)
                str = e.m_strSummary;
        size_t nSpace = str.find(' ');
        str = nSpace == std::string::npos ? std::string() : str.substr(nSpace + 1);
        return str.substr(0, str.find(" -> "));
    }
    void DismissBox()
    {
        ASSERT_TRUE(CHarness::WaitUntil(BoxShown));
        Tap(BOX_SINGLE_X, Work().top + BOX_BUTTON_Y);
        EXPECT_TRUE(CHarness::WaitUntil([] { return !BoxShown(); }));
        Settle();
    }
    void SetNumber(CFindFriendWnd* pWnd, const char16_t* pszNumber)
    {
        OnWindow([pWnd, pszNumber] { pWnd->GetNumberEdit().SetText(pszNumber); });
    }

    kivo::CKivoService m_service;
    std::unique_ptr<sctest::CFrameBridge> m_pBridge;
    CHarness m_harness;
    std::unique_ptr<CClientSession> m_pSession;
    std::atomic<CHostWnd*> m_pHost{nullptr};
    std::atomic<HWND> m_hHost{nullptr};
};

TEST_F(FindFriendTest, NumberChecksStopBadNumbersAndFriendsBeforeAnythingIsSent)
{
    CFindFriendWnd* pWnd = Open(new CFindFriendWnd(m_pSession.get(), FIND_BY_NUMBER));
    struct Case
    {
        const char16_t* pszNumber;
        const char16_t* pszText;
    } cases[] = {
        {u"1234", u"请输入正确的号码,至少5位!"},
        {u"09999", u"请输入有效的号码!"},
        {u"4000000000", u"请输入有效的号码!"},
        {u"9876543210", u"请输入有效的号码!"},
    };
    size_t nAsked = m_service.CountRequests(CMD_GET_USER_INFO);
    for (const Case& c : cases) {
        CTextLog log;
        SetNumber(pWnd, c.pszNumber);
        TapSearch();
        EXPECT_TRUE(CHarness::WaitUntil([&] { return log.Drew(c.pszText); }))
            << std::string(c.pszNumber, c.pszNumber + 4);
        DismissBox();
    }
    // A friend's number: a box without buttons that goes by itself.
    CTextLog log;
    SetNumber(pWnd, u"40002");
    TapSearch();
    EXPECT_TRUE(CHarness::WaitUntil([&] { return log.Drew(u"该用户已在好友列表!"); }));
    ASSERT_TRUE(CHarness::WaitUntil(BoxShown));
    Settle();
    m_harness.AdvanceClock(1200);
    EXPECT_TRUE(CHarness::WaitUntil([] { return !BoxShown(); }));
    Settle();
    EXPECT_EQ(m_service.CountRequests(CMD_GET_USER_INFO), nAsked);
    TapLeft();
    EXPECT_EQ(Result(), 2);
    EXPECT_EQ(m_pSession->m_hFindFriendWnd.load(), nullptr);
}

TEST_F(FindFriendTest, ANumberIsFoundOrTheSearchFailsWhenNoAnswerComes)
{
    CFindFriendWnd* pWnd = Open(new CFindFriendWnd(m_pSession.get(), FIND_BY_NUMBER));
    CTextLog log;
    SetNumber(pWnd, u"40003");
    TapSearch();
    EXPECT_TRUE(log.Drew(u"正在搜索好友..."));
    ASSERT_TRUE(WaitRequest(CMD_GET_USER_INFO));
    EXPECT_EQ(LastSummary(CMD_GET_USER_INFO), "type 2 account 40003");
    EXPECT_TRUE(CHarness::WaitUntil([&] { return log.Drew(u"丙"); })) << "the result row";
    EXPECT_TRUE(log.Drew(u"40003"));
    EXPECT_TRUE(m_harness.ScreenMatches("client_friends", "find_number_result"));

    // An unknown number gets no brief information: the time-out reports the failure.
    log.Clear();
    SetNumber(pWnd, u"3000000001");
    TapSearch();
    ASSERT_TRUE(WaitRequest(CMD_GET_USER_INFO, 2));
    EXPECT_FALSE(log.Drew(u"搜索好友失败!"));
    m_harness.AdvanceClock(TIMER_SEARCH_MS);
    Settle();
    EXPECT_TRUE(log.Drew(u"搜索好友失败!"));
    TapLeft();
    EXPECT_EQ(Result(), 2);
}

TEST_F(FindFriendTest, AddingAResultEndsWithEachOutcome)
{
    // The wait dialog polls for its window with short sleeps.
    jxplat::TickSetSleepAdvances(true);
    CFindFriendWnd* pWnd = Open(new CFindFriendWnd(m_pSession.get(), FIND_BY_NUMBER));
    const int nRowY = Work().top + 64 + CONTACT_ROW_HEIGHT / 2;
    auto findAndTap = [&](const char16_t* pszNumber, size_t nSearch) {
        // The last add's wait dialog closes on its own thread: a tap while it is still up lands on it.
        ASSERT_TRUE(CHarness::WaitUntil([] { return FindWindowW(u"WaitDialog", nullptr) == nullptr; }));
        SetNumber(pWnd, pszNumber);
        TapSearch();
        ASSERT_TRUE(WaitRequest(CMD_GET_USER_INFO, nSearch));
        ASSERT_TRUE(CHarness::WaitUntil([&] {
            int n = 0;
            OnWindow([&] { n = pWnd->GetResults().GetItemCount(); });
            return n == 1;
        }));
        Tap(240, nRowY);
    };

    // Accepted at once: the answer ends the wait, the time-out never reports.
    CTextLog log;
    findAndTap(u"40003", 1);
    ASSERT_TRUE(WaitRequest(CMD_ADD_FRIEND));
    EXPECT_EQ(LastSummary(CMD_ADD_FRIEND), "account 40003");
    // The answer travels in real time: the clock moves past the time-out only once it has been handled.
    EXPECT_TRUE(CHarness::WaitUntil([this] {
        CSessionListLock lock(*m_pSession);
        for (const FriendRecord& f : m_pSession->m_vecFriends)
            if (f.m_nUin == 40003)
                return true;
        return false;
    }));
    m_harness.AdvanceClock(TIMER_ADD_FRIEND_MS + 500);
    Settle();
    EXPECT_FALSE(log.Drew(u"添加好友失败!"));
    // Now a friend: tapping the row again only says so.
    Tap(240, nRowY);
    EXPECT_TRUE(CHarness::WaitUntil([&] { return log.Drew(u"该用户已在好友列表!"); }));
    DismissBox();
    EXPECT_EQ(m_service.CountRequests(CMD_ADD_FRIEND), 1u);

    // A verification message asked, then a refusal: the main window hears each.
    findAndTap(u"40004", 2);
    ASSERT_TRUE(CHarness::WaitUntil([this] { return m_pHost.load()->m_nNeedAuth.load() == 40004; }));
    findAndTap(u"40005", 3);
    ASSERT_TRUE(CHarness::WaitUntil([this] { return m_pHost.load()->m_nRefused.load() == 40005; }));
    Settle();
    EXPECT_FALSE(log.Drew(u"添加好友失败!"));

    // No answer within the time: the failure box.
    m_service.Script(CMD_ADD_FRIEND, kivo::KivoAction::Drop());
    findAndTap(u"40006", 4);
    ASSERT_TRUE(WaitRequest(CMD_ADD_FRIEND, 4));
    m_harness.AdvanceClock(TIMER_ADD_FRIEND_MS);
    Settle();
    EXPECT_TRUE(CHarness::WaitUntil([&] { return log.Drew(u"添加好友失败!"); }));
    DismissBox();
    TapLeft();
    EXPECT_EQ(Result(), 2);
}

TEST_F(FindFriendTest, ConditionSearchSendsTheDefaultsShowsResultsInPlaceOfTheRowsOrNoMatch)
{
    Open(new CFindFriendWnd(m_pSession.get(), FIND_BY_CONDITIONS));
    CTextLog log;
    EXPECT_TRUE(m_harness.ScreenMatches("client_friends", "find_conditions"));
    TapSearch();
    ASSERT_TRUE(WaitRequest(CMD_SEARCH_USERS));
    EXPECT_EQ(LastSummary(CMD_SEARCH_USERS), "age 2 gender 0 province 2");
    EXPECT_TRUE(CHarness::WaitUntil([&] { return log.Drew(u"己"); }));
    log.Clear();
    OnWindow([this] { InvalidateRect(m_pHost.load()->m_pDialog.load()->GetHwnd(), nullptr, FALSE); });
    Settle();
    EXPECT_FALSE(log.Drew(u"性别")) << "the condition rows left the window";
    EXPECT_TRUE(log.Drew(u"己"));
    EXPECT_TRUE(m_harness.ScreenMatches("client_friends", "find_condition_results"));

    // The same conditions again, now matching nobody (the one match became unreachable).
    m_service.Script(CMD_SEARCH_USERS, kivo::KivoAction::Drop());
    TapSearch();
    ASSERT_TRUE(WaitRequest(CMD_SEARCH_USERS, 2));
    EXPECT_EQ(LastSummary(CMD_SEARCH_USERS), "age 2 gender 0 province 2");
    m_harness.AdvanceClock(TIMER_SEARCH_MS);
    Settle();
    EXPECT_TRUE(log.Drew(u"搜索好友失败!"));
    TapLeft();
    EXPECT_EQ(Result(), 2);
}

TEST_F(FindFriendTest, AConditionChosenInThePickerIsSearchedAndAnEmptyAnswerIsNoMatch)
{
    Open(new CFindFriendWnd(m_pSession.get(), FIND_BY_CONDITIONS));
    // "地区" (third row), then the fourth province (index 3), then "确认".
    Tap(240, Work().top + 2 * 80 + 40);
    CTextLog log;
    Tap(240, Work().top + 3 * 80 + 40);
    Tap(GetSystemMetrics(SM_CXSCREEN) - 56, ToolbarY());
    TapSearch();
    ASSERT_TRUE(WaitRequest(CMD_SEARCH_USERS));
    EXPECT_EQ(LastSummary(CMD_SEARCH_USERS), "age 2 gender 0 province 3");
    EXPECT_TRUE(CHarness::WaitUntil([&] { return log.Drew(u"无匹配!"); }));
    TapLeft();
    EXPECT_EQ(Result(), 2);
}

TEST_F(FindFriendTest, TheVerificationMessageIsSentCutToFifteenCharacters)
{
    m_pSession->m_nPendingAddUin = 40004;
    CTextLog log;
    auto* pDialog = Open(new CAddFriendDialog(m_pSession.get()));
    EXPECT_TRUE(log.Drew(u"您将添加好友40004,请输入验证消息"));
    OnWindow([pDialog] { pDialog->GetEdit().SetFocus(TRUE); });
    m_harness.Text(u"一二三四五六七八九十甲乙丙丁戊己庚");
    Settle();
    EXPECT_TRUE(m_harness.ScreenMatches("client_friends", "add_friend_message"));
    Tap(GetSystemMetrics(SM_CXSCREEN) - 56, ToolbarY());
    EXPECT_EQ(Result(), 1);
    ASSERT_TRUE(WaitRequest(CMD_ADD_FRIEND_AUTH));
    EXPECT_EQ(LastSummary(CMD_ADD_FRIEND_AUTH).substr(0, 13), "account 40004");
    EXPECT_NE(LastSummary(CMD_ADD_FRIEND_AUTH).find("\"一二三四五六七八九十甲乙丙丁戊\""), std::string::npos)
        << LastSummary(CMD_ADD_FRIEND_AUTH);
}

TEST_F(FindFriendTest, AFriendRequestIsRefusedWithItsReasonOrAccepted)
{
    CTextLog log;
    auto* pDialog = new CFriendRequestDialog(m_pSession.get(), 40007);
    pDialog->SetExtraText(u"我是庚");
    Open(pDialog);
    EXPECT_TRUE(log.Drew(u"40007请求加您为好友"));
    EXPECT_TRUE(log.Drew(u"附加信息:我是庚"));
    EXPECT_FALSE(log.Drew(u"请输入拒绝理由"));
    // "拒绝": the reason box shows and takes the typed reason.
    Tap(240, Work().top + 80 + 80 + 40);
    EXPECT_TRUE(log.Drew(u"请输入拒绝理由"));
    m_harness.Text(u"不认识");
    Settle();
    EXPECT_TRUE(m_harness.ScreenMatches("client_friends", "friend_request_refuse"));
    Tap(GetSystemMetrics(SM_CXSCREEN) - 56, ToolbarY());
    EXPECT_EQ(Result(), 1);
    ASSERT_TRUE(WaitRequest(CMD_ADD_FRIEND_AUTH));
    EXPECT_NE(LastSummary(CMD_ADD_FRIEND_AUTH).find("\"不认识\""), std::string::npos)
        << LastSummary(CMD_ADD_FRIEND_AUTH);
    const std::string strRefusal = LastSummary(CMD_ADD_FRIEND_AUTH);

    // Without extra text: the one-line title; accepting sends no text.
    log.Clear();
    Open(new CFriendRequestDialog(m_pSession.get(), 40007));
    EXPECT_FALSE(log.DrewContaining(u"附加信息"));
    Tap(240, Work().top + 80 + 80 + 40);
    Tap(240, Work().top + 80 + 40);
    Tap(GetSystemMetrics(SM_CXSCREEN) - 56, ToolbarY());
    EXPECT_EQ(Result(), 1);
    ASSERT_TRUE(WaitRequest(CMD_ADD_FRIEND_AUTH, 2));
    const std::string strAccept = LastSummary(CMD_ADD_FRIEND_AUTH);
    EXPECT_NE(strAccept.find("\"\""), std::string::npos) << strAccept;
    EXPECT_NE(strAccept, strRefusal);
}

using OptionScreensTest = FindFriendTest;

TEST_F(OptionScreensTest, TheStatusPickerChecksOneRowAndAForcedCloseKeepsTheChoice)
{
    std::atomic<int> nChosen{-1};
    m_pHost.load()->m_onEnd = [&nChosen](CJxManagerWnd* pWnd) {
        nChosen = static_cast<CStatusWnd*>(pWnd)->GetStatus();
    };
    CTextLog log;
    auto* pWnd = Open(new CStatusWnd(STATUS_CHOICE_ONLINE));
    EXPECT_TRUE(log.Drew(u"在线"));
    EXPECT_TRUE(log.Drew(u"离开"));
    EXPECT_TRUE(log.Drew(u"隐身"));
    // "隐身", then "离开" twice: the second tap on the checked row changes nothing.
    Tap(240, Work().top + 2 * 80 + 40);
    Tap(240, Work().top + 80 + 40);
    Tap(240, Work().top + 80 + 40);
    EXPECT_TRUE(m_harness.ScreenMatches("client_friends", "status_away"));
    HWND hWnd = pWnd->GetHwnd();
    PostMessageW(hWnd, WM_CLIENT_CLOSE_DIALOGS, 0, 0);
    EXPECT_EQ(Result(), 1);
    EXPECT_EQ(nChosen.load(), STATUS_CHOICE_AWAY);

    // An unknown presence checks no row; "返回" keeps it.
    Open(new CStatusWnd(7));
    TapLeft();
    EXPECT_EQ(Result(), 1);
    EXPECT_EQ(nChosen.load(), 7);
}

TEST_F(OptionScreensTest, TheAboutScreenShowsItsThreeRowsAndEndsWithBack)
{
    CTextLog log;
    auto* pWnd = Open(new CAboutWnd);
    EXPECT_TRUE(log.Drew(u"用户论坛"));
    EXPECT_TRUE(log.Drew(u"Kivo版本"));
    EXPECT_TRUE(log.Drew(u"JxKivo 1.0"));
    EXPECT_TRUE(m_harness.ScreenMatches("client_friends", "about"));
    Tap(240, Work().top + 40);
    EXPECT_EQ(m_pHost.load()->m_pDialog.load(), pWnd) << "the forum row takes no tap";
    TapLeft();
    EXPECT_EQ(Result(), 2);
}

} // namespace
