// The main window's side of chats, logged in to the service stand-in with a second client beside it: a
// chat opened from the rows of every page, the toolbar's chat mode, a message from the other client
// arriving into the open chat and the sessions page, the system conversation, clearing, and the
// notices the chat window and the session send the main window.
#include "MainTestSupport.h"

#include <sstream>

#include "ChatRecord.h"
#include "chat/ChatWnd.h"
#include "common/ClientMessages.h"

namespace {

const char kChatFixture[] = R"(user 30001
password p30001
nick 主人
category 0 好友
category 1 同学
friend 30002 1
friend 30003 1
user 30002
password p30002
nick 乙
presence online
category 0 好友
friend 30001 0
user 30003
password p30003
nick 丙
user 30009
password p30009
nick 陌生客
group 7001 800001 周末羽毛球
member 30001 30002
)";

// The other user: a bare session whose windows are one recording window.
class COtherClient
{
public:
    COtherClient() : m_window(&m_session)
    {
        HWND hWnd = m_window.Handle();
        m_session.SetLoginWnd(hWnd);
        m_window.OnMessage(WM_SESSION_LOGIN_OK, [this, hWnd](WPARAM, LPARAM) { m_session.SetMainWnd(hWnd); });
    }
    bool Login(DWORD nUin)
    {
        std::string strPassword = "p" + std::to_string(nUin);
        m_session.SetAccount(nUin, strPassword.c_str());
        if (m_session.CreateProtocolContext() == nullptr)
            return false;
        m_session.BuildServerList();
        m_session.StartConnectThread();
        return m_window.WaitFor(WM_SESSION_MEMOS_LOADED);
    }
    bool Say(DWORD nTo, const std::u16string& strText)
    {
        return m_session.SendBuddyMessage(nTo, strText.c_str(), static_cast<int>(strText.size() * 2),
                                          FALSE) == 1;
    }

private:
    CClientSession m_session;
    sctest::CTestWindow m_window;
};

class MainChatTest : public MainWindowTest
{
protected:
    std::string FixtureText() override { return kChatFixture; }
    DWORD ReceiveGroups() override { return 1; }

    CChatWnd* Chat() { return Main().GetChatWnd(); }
    bool ChatOpen()
    {
        return Check([this] { return Chat() != nullptr; });
    }
    DWORD ChatUin()
    {
        DWORD n = 0;
        OnWindow([&] { n = Chat() != nullptr ? Chat()->GetEntry().m_nUin : 0; });
        return n;
    }
    std::vector<std::u16string> ChatTexts()
    {
        std::vector<std::u16string> vec;
        OnWindow([&] {
            CMessageList& list = *Chat()->GetList();
            for (int i = 0; i < list.GetItemCount(); ++i)
                vec.emplace_back(list.GetEntry(i)->m_strText.GetBuffer());
        });
        return vec;
    }
    // The contacts page's second category opened; its rows follow under its header.
    void OpenClassmates()
    {
        m_harness.Tap(100, CATEGORY_HEADER_HEIGHT + 30);
        Settle();
    }
    int RowY(int nRow, int nTop = 0) { return nTop + nRow * CONTACT_ROW_HEIGHT + CONTACT_ROW_HEIGHT / 2; }
    // 30003 sends one message and the chat opens from its row, the second of the classmates.
    void OpenChatWithClassmate()
    {
        ASSERT_TRUE(m_service.SendBuddyMessage(30001, 30003, u"一"));
        WaitQueued(1);
        OpenClassmates();
        m_harness.Tap(200, RowY(1, 2 * CATEGORY_HEADER_HEIGHT));
        Settle();
        ASSERT_EQ(ChatUin(), 30003u);
    }
    int RightButtonX() { return GetSystemMetrics(SM_CXSCREEN) - 56; }
    void ShowPage(int x)
    {
        m_harness.Tap(x, ToolbarY());
        Settle();
    }
    // The sessions page's row of a conversation, or -1.
    int SessionRow(DWORD nSubKind, DWORD nKey)
    {
        int nRow = -1;
        OnWindow([&] {
            CContactList& list = *Main().GetSessionPage()->GetList();
            for (int r = 0; r < list.GetItemCount() && nRow < 0; ++r) {
                const ContactEntry* p = list.GetEntry(r);
                DWORD nRowKey = nSubKind == CONVERSATION_GROUP ? p->m_nGroupNumber : p->m_nUin;
                if (p->m_nSubKind == nSubKind && (nSubKind == CONVERSATION_SYSTEM || nRowKey == nKey))
                    nRow = r;
            }
        });
        return nRow;
    }
    DWORD SessionUnread(int nRow)
    {
        DWORD n = 0;
        OnWindow([&] { n = Main().GetSessionPage()->GetList()->GetEntry(nRow)->m_nUnread; });
        return n;
    }
    size_t Requests(uint16_t nCommand)
    {
        size_t n = 0;
        for (const kivo::KivoLogEntry& e : m_service.RequestLog())
            n += e.m_nCommand == nCommand ? 1 : 0;
        return n;
    }
    void WaitQueued(size_t nBuddy, size_t nGroup = 0)
    {
        ASSERT_TRUE(CHarness::WaitUntil([&] {
            CSessionListLock lock(*m_pSession);
            return m_pSession->m_vecBuddyMessages.size() == nBuddy &&
                   m_pSession->m_vecGroupMessages.size() == nGroup;
        }));
        Settle();
    }

    static constexpr int PAGE_GROUPS_X = 240;
    static constexpr int PAGE_SESSIONS_X = 325;
};

TEST_F(MainChatTest, AFriendsRowOpensTheChatInChatModeAndBackClosesIt)
{
    LoginAndShow();
    OpenClassmates();
    CTextLog log;
    m_harness.Tap(200, RowY(0, 2 * CATEGORY_HEADER_HEIGHT));
    Settle();
    ASSERT_EQ(ChatUin(), 30002u) << "online first";
    EXPECT_TRUE(log.Drew(u"乙"));
    EXPECT_TRUE(log.Drew(u"(30002)"));
    EXPECT_TRUE(log.Drew(u"返回"));
    EXPECT_TRUE(log.Drew(u"清除"));
    // Nothing to clear yet: the chat said so.
    EXPECT_TRUE(Check([this] { return !Main().GetToolbar()->IsPartEnabled(TOOLBAR_PART_RIGHT); }));
    // The person's chat leaves the main toolbar visible below it.
    EXPECT_TRUE(Check(
        [this] { return Chat()->GetClientHeight() == Main().GetClientHeight() - MAIN_TOOLBAR_HEIGHT; }));

    // "返回" closes without a question and gives the toolbar back.
    log.Clear();
    m_harness.Tap(50, ToolbarY());
    Settle();
    EXPECT_FALSE(ChatOpen());
    EXPECT_FALSE(BoxShown());
    EXPECT_TRUE(log.Drew(u"退出"));
    EXPECT_TRUE(log.Drew(u"选项"));
    EXPECT_TRUE(m_harness.IsRunning());
}

TEST_F(MainChatTest, AMessageFromTheOtherClientArrivesIntoTheOpenChatAndTheSessionsPage)
{
    LoginAndShow();
    COtherClient other;
    ASSERT_TRUE(other.Login(30002));
    OpenClassmates();
    m_harness.Tap(200, RowY(0, 2 * CATEGORY_HEADER_HEIGHT));
    Settle();
    ASSERT_EQ(ChatUin(), 30002u);

    CTextLog log;
    ASSERT_TRUE(other.Say(30001, u"晚上一起吃饭吗?"));
    ASSERT_TRUE(m_service.WaitForRequest(CMD_SEND_MESSAGE, 1, kivo::KIVO_PATIENCE_MS, 30002));
    WaitQueued(1);
    ASSERT_TRUE(WaitOnWindow([this] { return Chat()->GetList()->GetItemCount() == 1; }));
    Settle();
    EXPECT_EQ(ChatTexts(), std::vector<std::u16string>{u"晚上一起吃饭吗?"});
    EXPECT_TRUE(log.Drew(u"晚上一起吃饭吗?"));
    // Read in the open chat: no badge, and "清除" has something to clear now.
    EXPECT_TRUE(Check([this] {
        return !Main().GetBadge()->IsVisible() && Main().GetToolbar()->IsPartEnabled(TOOLBAR_PART_RIGHT);
    }));

    // The sessions page has the conversation, read.
    ShowPage(PAGE_SESSIONS_X);
    EXPECT_FALSE(ChatOpen()) << "a page icon closes the chat first";
    int nRow = SessionRow(CONVERSATION_PERSON, 30002);
    ASSERT_GE(nRow, 0);
    EXPECT_EQ(SessionUnread(nRow), 0u);

    // A second message with the chat closed is unread on the page until its row opens the chat.
    ASSERT_TRUE(other.Say(30001, u"在吗"));
    WaitQueued(2);
    EXPECT_EQ(SessionUnread(SessionRow(CONVERSATION_PERSON, 30002)), 1u);
    EXPECT_TRUE(Check([this] { return Main().GetBadge()->GetText()->EqualsText(u"1") != FALSE; }));
    m_harness.Tap(200, RowY(SessionRow(CONVERSATION_PERSON, 30002)));
    Settle();
    ASSERT_EQ(ChatUin(), 30002u);
    EXPECT_EQ(ChatTexts(), (std::vector<std::u16string>{u"晚上一起吃饭吗?", u"在吗"}));
    m_harness.Tap(50, ToolbarY());
    Settle();
    EXPECT_EQ(SessionUnread(SessionRow(CONVERSATION_PERSON, 30002)), 0u);
    EXPECT_TRUE(Check([this] { return !Main().GetBadge()->IsVisible(); }));
}

TEST_F(MainChatTest, AStrangersRowOpensItsChatAndAddingThePeerMakesItAFriend)
{
    LoginAndShow();
    ASSERT_TRUE(m_service.SendBuddyMessage(30001, 30009, u"你好"));
    ASSERT_TRUE(WaitOnWindow([this] {
        CContactList& strangers = *Buddy().GetStrangerList();
        return strangers.GetItemCount() == 1 && strangers.GetEntry(0)->m_strNickname.EqualsText(u"陌生客");
    }));
    Settle();
    // The strangers header under the two closed categories, then its row.
    m_harness.Tap(100, 2 * CATEGORY_HEADER_HEIGHT + 30);
    Settle();
    CTextLog log;
    m_harness.Tap(200, RowY(0, 3 * CATEGORY_HEADER_HEIGHT));
    Settle();
    ASSERT_EQ(ChatUin(), 30009u);
    EXPECT_TRUE(log.Drew(u"陌生客"));
    EXPECT_TRUE(log.Drew(u"你好"));
    EXPECT_TRUE(Check([this] { return Chat()->GetEntry().m_bStranger == 1; }));

    m_pSession->AddFriend(30009);
    ASSERT_TRUE(WaitOnWindow([this] { return Chat() != nullptr && Chat()->GetEntry().m_bStranger == 0; }));
    EXPECT_TRUE(Check([this] { return FindRowByUin(*Buddy().GetCategoryList(0), 30009) >= 0; }));
}

TEST_F(MainChatTest, TheGroupsPageOpensTheGroupChatWhoseHeaderOpensTheGroupsInformation)
{
    LoginAndShow();
    ASSERT_TRUE(WaitOnWindow([this] { return Main().GetGroupPage()->GetList()->GetItemCount() == 1; }));
    ASSERT_TRUE(m_service.WaitForRequest(CMD_SET_GROUP_MASK));
    ShowPage(PAGE_GROUPS_X);
    size_t nMasks = Requests(CMD_SET_GROUP_MASK);
    CTextLog log;
    m_harness.Tap(200, RowY(0));
    Settle();
    ASSERT_TRUE(ChatOpen());
    EXPECT_TRUE(Check([this] { return Chat()->GetKind() == CHAT_KIND_GROUP; }));
    EXPECT_TRUE(log.Drew(u"周末羽毛球"));
    EXPECT_TRUE(log.Drew(u"800001"));
    // Opened from the groups page: the service learns the group's receive switch.
    EXPECT_TRUE(m_service.WaitForRequest(CMD_SET_GROUP_MASK, nMasks + 1));

    // The header opens the group's information, modal over the chat; its "返回" comes back.
    log.Clear();
    m_harness.Tap(240, 42);
    Settle();
    HWND hInfo = FindWindowW(u"JxKivoGroupInfo", nullptr);
    ASSERT_NE(hInfo, nullptr);
    EXPECT_TRUE(IsWindowVisible(hInfo));
    EXPECT_TRUE(log.Drew(u"周末羽毛球"));
    m_harness.Tap(50, ToolbarY());
    Settle();
    EXPECT_EQ(FindWindowW(u"JxKivoGroupInfo", nullptr), nullptr);
    EXPECT_TRUE(ChatOpen());

    // A message to the group reaches the open chat; the sessions page gains the group's row.
    ASSERT_TRUE(m_service.SendGroupMessage(800001, 30002, u"周六上午九点"));
    WaitQueued(0, 1);
    ASSERT_TRUE(WaitOnWindow([this] { return Chat()->GetList()->GetItemCount() == 1; }));
    ShowPage(PAGE_SESSIONS_X);
    int nRow = SessionRow(CONVERSATION_GROUP, 800001);
    ASSERT_GE(nRow, 0);
    EXPECT_EQ(SessionUnread(nRow), 0u);
    // The group's conversation row opens the same chat.
    m_harness.Tap(200, RowY(nRow));
    Settle();
    ASSERT_TRUE(ChatOpen());
    EXPECT_TRUE(Check([this] { return Chat()->GetKind() == CHAT_KIND_GROUP; }));
    EXPECT_EQ(ChatTexts(), std::vector<std::u16string>{u"周六上午九点"});
}

TEST_F(MainChatTest, TheSystemConversationOpensFullHeightAndItsOwnBackClosesIt)
{
    LoginAndShow();
    ASSERT_TRUE(m_service.SendNotice(30001, kivo::KIVO_NOTICE_SYSTEM_TEXT, 10000, u"系统维护通知"));
    WaitQueued(1);
    ShowPage(PAGE_SESSIONS_X);
    int nRow = SessionRow(CONVERSATION_SYSTEM, 0);
    ASSERT_GE(nRow, 0);
    EXPECT_EQ(SessionUnread(nRow), 1u);
    CTextLog log;
    m_harness.Tap(200, RowY(nRow));
    Settle();
    ASSERT_TRUE(ChatOpen());
    EXPECT_TRUE(log.Drew(u"系统"));
    EXPECT_TRUE(log.Drew(u"系统维护通知"));
    EXPECT_TRUE(Check([this] {
        return Chat()->GetKind() == CHAT_KIND_SYSTEM && Chat()->GetClientHeight() == Main().GetClientHeight();
    }));

    // Its own "返回", over the main toolbar.
    m_harness.Tap(50, ToolbarY());
    Settle();
    EXPECT_FALSE(ChatOpen());
    EXPECT_EQ(SessionUnread(SessionRow(CONVERSATION_SYSTEM, 0)), 0u);
    EXPECT_TRUE(Check([this] { return !Main().GetBadge()->IsVisible(); }));
    EXPECT_TRUE(m_harness.IsRunning());
}

TEST_F(MainChatTest, ClearingFromTheToolbarAsksFirstAndKeepsTheRecordFile)
{
    LoginAndShow();
    for (const char16_t* psz : {u"一", u"二"})
        ASSERT_TRUE(m_service.SendBuddyMessage(30001, 30002, psz));
    WaitQueued(2);
    OpenClassmates();
    m_harness.Tap(200, RowY(0, 2 * CATEGORY_HEADER_HEIGHT));
    Settle();
    ASSERT_EQ(ChatTexts().size(), 2u);
    std::string strRecord = sctest::ReadFileBytes(ChatRecordPath(30001, 30002).GetBuffer());
    ASSERT_FALSE(strRecord.empty());

    struct Case
    {
        const char* pszName;
        int nButtonX;
        size_t nRowsAfter;
    } cases[] = {{"cancel", BOX_CANCEL_X, 2}, {"ok", BOX_OK_X, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        CTextLog log;
        m_harness.Tap(RightButtonX(), ToolbarY());
        ASSERT_TRUE(BoxShown());
        EXPECT_TRUE(log.DrewContaining(u"确定清除显示数据吗?"));
        EXPECT_TRUE(log.DrewContaining(u"(聊天记录不会被删除)"));
        m_harness.Tap(c.nButtonX, BOX_BUTTON_Y);
        Settle();
        EXPECT_EQ(ChatTexts().size(), c.nRowsAfter);
    }
    EXPECT_TRUE(Check([this] { return !Main().GetToolbar()->IsPartEnabled(TOOLBAR_PART_RIGHT); }));
    {
        CSessionListLock lock(*m_pSession);
        EXPECT_TRUE(m_pSession->m_vecBuddyMessages.empty());
    }
    EXPECT_EQ(sctest::ReadFileBytes(ChatRecordPath(30001, 30002).GetBuffer()), strRecord);
    EXPECT_TRUE(ChatOpen());
}

TEST_F(MainChatTest, TheChatWindowsNoticesReachOnlyAChatThatIsOpen)
{
    LoginAndShow();
    ASSERT_NO_FATAL_FAILURE(OpenChatWithClassmate());

    // The record viewer's clearing empties the open chat too.
    OnWindow([this] { Main().SendMessage(WM_CLIENT_RECORDS_CLEARED, 0, 0); });
    Settle();
    EXPECT_TRUE(ChatTexts().empty());

    // The friend deleted from its information window: the chat goes, the contacts page comes back and
    // the sessions page forgets the conversation.
    ShowPage(PAGE_SESSIONS_X);
    ASSERT_TRUE(m_service.SendBuddyMessage(30001, 30003, u"二"));
    WaitQueued(1);
    ASSERT_GE(SessionRow(CONVERSATION_PERSON, 30003), 0);
    m_harness.Tap(200, RowY(SessionRow(CONVERSATION_PERSON, 30003)));
    Settle();
    ASSERT_EQ(ChatUin(), 30003u);
    CTextLog log;
    OnWindow([this] { PostMessageW(Main().GetHwnd(), WM_CLIENT_CLOSE_CHAT, 30003, 0); });
    Settle();
    EXPECT_FALSE(ChatOpen());
    EXPECT_EQ(SessionRow(CONVERSATION_PERSON, 30003), -1);
    EXPECT_EQ(Title(), u"联系人");
    EXPECT_TRUE(Check([this] { return Main().GetToolbar()->GetSelectedIcon() == TOOLBAR_PART_ICON1; }));
    EXPECT_TRUE(log.Drew(u"退出"));

    // A chat's notices that arrive after it closed change nothing.
    log.Clear();
    OnWindow([this] {
        Main().SendMessage(WM_CLIENT_ENABLE_CLEAR, 1, 0);
        Main().SendMessage(WM_CLIENT_RECORDS_CLEARED, 0, 0);
        Main().SendMessage(WM_CLIENT_CHAT_CLOSED, 0, 0);
    });
    Settle();
    EXPECT_FALSE(log.Drew(u"清除"));
    EXPECT_TRUE(Check([this] { return Main().GetToolbar()->IsPartEnabled(TOOLBAR_PART_RIGHT) != FALSE; }));
    // Rows that are not there open nothing.
    OnWindow([this] {
        for (LPARAM nKind : {0, 1, 2, 3, 4})
            Main().SendMessage(WM_CLIENT_OPEN_CHAT, 999, nKind);
    });
    EXPECT_FALSE(ChatOpen());
}

TEST_F(MainChatTest, APersonsHeaderOpensTheFriendsInformationAndDeletingThereClosesTheChat)
{
    LoginAndShow();
    ASSERT_NO_FATAL_FAILURE(OpenChatWithClassmate());

    // Opened and left with "返回": the chat is still there under its caption.
    m_harness.Tap(240, 42);
    Settle();
    HWND hInfo = FindWindowW(u"JxKivoFriendInfo", nullptr);
    ASSERT_NE(hInfo, nullptr);
    EXPECT_TRUE(IsWindowVisible(hInfo));
    m_harness.Tap(50, ToolbarY());
    Settle();
    EXPECT_EQ(FindWindowW(u"JxKivoFriendInfo", nullptr), nullptr);
    ASSERT_EQ(ChatUin(), 30003u);
    EXPECT_TRUE(Check([this] { return Chat()->GetHeader()->GetText()->EqualsText(u"丙") != FALSE; }));

    // Deleted there: the chat closes with the friend's queued messages, the service is asked.
    m_harness.Tap(240, 42);
    Settle();
    CTextLog log;
    m_harness.Tap(240, ToolbarY());
    ASSERT_TRUE(CHarness::WaitUntil([&] { return log.Drew(u"确定删除好友?"); }));
    m_harness.Tap(BOX_OK_X, BOX_BUTTON_Y);
    ASSERT_TRUE(m_service.WaitForRequest(CMD_DELETE_FRIEND));
    ASSERT_TRUE(CHarness::WaitUntil([&] { return log.Drew(u"好友30003已经从列表中删除!"); }));
    m_harness.WaitIdle();
    m_harness.Tap(BOX_SINGLE_X, BOX_BUTTON_Y);
    Settle();
    EXPECT_FALSE(ChatOpen());
    EXPECT_EQ(Title(), u"联系人");
    CSessionListLock lock(*m_pSession);
    EXPECT_TRUE(m_pSession->m_vecBuddyMessages.empty());
}

} // namespace
