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
#include "ScreenHost.h"

namespace {

using namespace screentest;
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

class FindFriendTest : public screentest::ScreenTest
{
protected:
    FindFriendTest() : ScreenTest(kFixture, 40001, "p40001") {}

    void TapSearch() { TapRight(); }
    void SetNumber(CFindFriendWnd* pWnd, const char16_t* pszNumber)
    {
        OnWindow([pWnd, pszNumber] { pWnd->GetNumberEdit().SetText(pszNumber); });
    }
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

// By taps alone: the number pad stands above the toolbar, so the digits typed on it are searched with
// the toolbar's "搜索", which the pad leaves uncovered; the search takes the focus and the pad away.
TEST_F(FindFriendTest, ANumberTypedOnThePadIsSearchedWithTheToolbar)
{
    CFindFriendWnd* pWnd = Open(new CFindFriendWnd(m_pSession.get(), FIND_BY_NUMBER));
    Tap(200, Top() + 32);
    HWND hPad = nullptr;
    OnWindow([&] { hPad = GetWindow(pWnd->GetHwnd(), GW_CHILD); });
    ASSERT_NE(hPad, nullptr);
    ASSERT_TRUE(IsWindowVisible(hPad));
    RECT rcPad;
    GetWindowRect(hPad, &rcPad);
    EXPECT_LE(rcPad.bottom, Work().bottom - 70) << "the pad covers the toolbar";
    // Key centres on the pad: '4' row 2 left, '0' the wide key, '3' row 1 right.
    const POINT keys[] = {{82, 114}, {160, 254}, {160, 254}, {160, 254}, {398, 44}};
    for (const POINT& pt : keys)
        Tap(rcPad.left + pt.x, rcPad.top + pt.y);
    std::u16string strTyped;
    OnWindow([&] { strTyped = pWnd->GetNumberEdit().GetText()->GetBuffer(); });
    EXPECT_EQ(strTyped, u"40003");
    CTextLog log;
    TapSearch();
    ASSERT_TRUE(WaitRequest(CMD_GET_USER_INFO));
    EXPECT_EQ(LastSummary(CMD_GET_USER_INFO), "type 2 account 40003");
    EXPECT_TRUE(CHarness::WaitUntil([&] { return log.Drew(u"丙"); })) << "the result row";
    EXPECT_FALSE(IsWindowVisible(hPad));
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
    // "拒绝": the reason box shows and takes the typed reason; the view makes room for the input panel
    // and keeps the title in view, since the panel leaves room for the whole dialog.
    log.Clear();
    Tap(240, Work().top + 80 + 80 + 40);
    EXPECT_TRUE(log.Drew(u"请输入拒绝理由"));
    m_harness.Text(u"不认识");
    Settle();
    int yTitle = -1;
    for (const CTextLog::Entry& entry : log.Entries())
        if (entry.strText == u"40007请求加您为好友")
            yTitle = entry.rcSurface.top;
    EXPECT_GE(yTitle, 0) << "the title is drawn in the view";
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
