// The main window and its pages in the real program's windows on the headless screen, logged in to the
// Kivo service stand-in over loopback: categories and counters, strangers, the unread badge and its
// sound, page switching, exit with its question, keep-alive and the network check.

#include "MainTestSupport.h"

namespace {

TEST_F(MainWindowTest, ContactsShowCategoriesInOrderWithOnlineAndTotalCounts)
{
    // The log is opened before the login because the headers and their counters are first painted
    // while LoginAndShow runs. The tests that look only at later text open theirs after it.
    CTextLog log;
    LoginAndShow();
    EXPECT_TRUE(log.Drew(u"好友"));
    EXPECT_TRUE(log.Drew(u"同学"));
    EXPECT_TRUE(log.Drew(u"陌生人"));
    EXPECT_TRUE(log.Drew(u"(0/1)")) << "default category";
    EXPECT_TRUE(log.Drew(u"(1/2)")) << "同学: 30002 online";
    EXPECT_TRUE(log.Drew(u"(1/1)")) << "同事: 30004 away";
    EXPECT_EQ(Title(), u"联系人");
    // The pages belong to the window thread, so they are read inside OnWindow. An ASSERT in this
    // lambda leaves the lambda and not the test. Here it keeps the headers and lists from being
    // asked for by an index that does not exist.
    OnWindow([this] {
        CBuddyPageWnd& page = Buddy();
        ASSERT_EQ(page.GetCategoryCount(), 3);
        // The service's category 0 names the default one; the friend of the unknown category 9 lands there.
        EXPECT_TRUE(page.GetCategoryHeader(0)->GetText()->EqualsText(u"好友"));
        EXPECT_TRUE(page.GetCategoryHeader(1)->GetText()->EqualsText(u"同学"));
        EXPECT_TRUE(page.GetCategoryHeader(2)->GetText()->EqualsText(u"同事"));
        EXPECT_EQ(page.GetCategoryList(0)->GetEntry(0)->m_nUin, 30005u);
        // A second category list (a new login on the same page) adds no row twice.
        page.SendMessage(WM_SESSION_TEAMS_LOADED, 0, 0);
        // The counts are those from before the second message: 30002 and 30003 in category 1, and
        // 30005 alone in category 0. SendMessage returns after the page has handled the message,
        // so no wait is needed.
        EXPECT_EQ(page.GetCategoryCount(), 3);
        EXPECT_EQ(page.GetCategoryList(1)->GetItemCount(), 2);
        EXPECT_EQ(page.GetCategoryList(0)->GetItemCount(), 1);
    });
    // The session's threads share these records, so the test thread reads them under the lock. It
    // is held to the end of the test, so no step that waits for the window thread may follow it.
    CSessionListLock lock(*m_pSession);
    // The record itself must agree with the page: the fixture puts 30005 in category 9, and after
    // the login the low byte of its team id is 0.
    for (const FriendRecord& rec : m_pSession->m_vecFriends)
        if (rec.m_nUin == 30005)
            EXPECT_EQ(rec.m_nTeamId & 0xFF, 0u);
}

TEST_F(MainWindowTest, HeadersOpenOneCategoryAtATimeAndPresenceMovesRowsAndCounters)
{
    LoginAndShow();
    // Header 1 is the second one from the top.
    m_harness.Tap(100, CATEGORY_HEADER_HEIGHT + 30);
    Settle();
    int nHeader2 = 0;
    OnWindow([&] {
        CBuddyPageWnd& page = Buddy();
        EXPECT_EQ(page.GetCategoryHeader(1)->m_bOpen, 1);
        EXPECT_TRUE(page.GetCategoryList(1)->IsVisible());
        EXPECT_EQ(page.GetCategoryList(1)->GetEntry(0)->m_nUin, 30002u) << "online first";
        // Category 2's header starts below headers 0 and 1 and the open list of category 1; the
        // closed list 0 takes no room. The height is read now but used after 30003 comes online,
        // which reorders the two rows without adding one.
        nHeader2 = 2 * CATEGORY_HEADER_HEIGHT + page.GetCategoryList(1)->GetHeight();
    });

    // 30003 comes online: the counter rises and the friend's sound plays.
    CTextLog log;
    ASSERT_TRUE(m_service.SetPresence(30003, kivo::KivoPresence::Online));
    // The count starts at 1 with 30002 alone, so 2 can only come from the new presence. Settle
    // then lets the repaint finish before the drawn text is looked up.
    ASSERT_TRUE(WaitOnWindow([this] { return Buddy().GetCategoryHeader(1)->GetOnlineCount() == 2; }));
    Settle();
    EXPECT_TRUE(log.Drew(u"(2/2)"));
    bool bPlayed = false;
    for (const jxplat::PlayedSoundRecord& r : jxplat::LastPlayedSounds())
        bPlayed |= r.strName == u"\\Disk\\JxKivo\\global.wav";
    EXPECT_TRUE(bPlayed);

    // Opening category 2 closes category 1.
    m_harness.Tap(100, nHeader2 + 30);
    Settle();
    OnWindow([this] {
        CBuddyPageWnd& page = Buddy();
        EXPECT_EQ(page.GetCategoryHeader(1)->m_bOpen, 0);
        EXPECT_EQ(page.GetCategoryHeader(2)->m_bOpen, 1);
        EXPECT_FALSE(page.GetCategoryList(1)->IsVisible());
    });
}

TEST_F(MainWindowTest, ThreeMessagesShowThreeOnTheBadgeWithTheSoundAndAStrangerRow)
{
    LoginAndShow();
    CTextLog log;
    // Sounds played during the login are dropped here, so what is counted below belongs to the
    // three messages.
    jxplat::ClearPlayedSounds();
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(m_service.SendBuddyMessage(30001, 30009, u"你好"));
    ASSERT_TRUE(WaitOnWindow([this] { return Main().GetBadge()->GetText()->EqualsText(u"3") != FALSE; }));
    Settle();
    EXPECT_TRUE(Check([this] { return Main().GetBadge()->IsVisible() != FALSE; }));
    EXPECT_TRUE(log.Drew(u"3"));
    int nSounds = 0;
    for (const jxplat::PlayedSoundRecord& r : jxplat::LastPlayedSounds())
        nSounds += r.strName == u"\\Disk\\JxKivo\\msg.wav" ? 1 : 0;
    // One sound is enough. The test leaves open how often it plays when three messages come close
    // together.
    EXPECT_GE(nSounds, 1);
    // The writer is no friend: a stranger row, named once the user information comes.
    ASSERT_TRUE(WaitOnWindow([this] {
        CContactList& strangers = *Buddy().GetStrangerList();
        return strangers.GetItemCount() == 1 && strangers.GetEntry(0)->m_strNickname.EqualsText(u"陌生客");
    }));
    // Three messages from one writer make a single row, so the header counts 1 and not 3.
    OnWindow([this] {
        EXPECT_EQ(Buddy().GetStrangerList()->GetEntry(0)->m_nUin, 30009u);
        EXPECT_EQ(Buddy().GetStrangerHeader()->GetTotalCount(), 1);
    });
}

TEST_F(MainWindowTest, WithTheSoundOffMessagesAreCountedSilentlyAndTheBadgeStopsAt99)
{
    // The 0 reaches the session's sound setting through the host window, before the main window is
    // made.
    LoginAndShow(0);
    jxplat::ClearPlayedSounds();
    for (int i = 0; i < 150; ++i)
        ASSERT_TRUE(m_service.SendBuddyMessage(30001, 30002, u"x"));
    // The wait is for the stored messages and not for the badge: the badge would already read 99
    // at the 99th message, before the limit is tried. The lock is taken anew at each poll, so the
    // session can go on adding messages in between.
    ASSERT_TRUE(CHarness::WaitUntil([this] {
        CSessionListLock lock(*m_pSession);
        return m_pSession->m_vecBuddyMessages.size() == 150;
    }));
    Settle();
    EXPECT_TRUE(Check([this] { return Main().GetBadge()->GetText()->EqualsText(u"99") != FALSE; }));
    for (const jxplat::PlayedSoundRecord& r : jxplat::LastPlayedSounds())
        EXPECT_NE(r.strName, u"\\Disk\\JxKivo\\msg.wav");
}

TEST_F(MainWindowTest, PageIconsSwitchPagesAndTitles)
{
    LoginAndShow();
    CTextLog log;
    struct Case
    {
        int x;
        const char16_t* pszTitle;
    } cases[] = {{240, u"群组"}, {325, u"会话"}, {154, u"联系人"}};
    // The contacts page comes last because the program starts on it. In this order each tap has to
    // change the title, from 联系人 to 群组, 会话 and back to 联系人.
    for (const Case& c : cases) {
        m_harness.Tap(c.x, ToolbarY());
        Settle();
        EXPECT_EQ(Title(), c.pszTitle);
    }
    // The base fixture has no group for this account, so the groups page draws its text for an
    // empty list when the first case opens it.
    EXPECT_TRUE(log.Drew(u"您还没有加入任何Kivo群"));
}

TEST_F(MainWindowTest, SessionsPageCountsUnreadAndTheSystemRowTakesNotices)
{
    LoginAndShow();
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(m_service.SendBuddyMessage(30001, 30002, u"一"));
    ASSERT_TRUE(m_service.SendBuddyMessage(30001, 30003, u"二"));
    ASSERT_TRUE(m_service.SendNotice(30001, kivo::KIVO_NOTICE_SYSTEM_TEXT, 30004, u"通知"));
    // A system notice is stored among the buddy messages as well: two from 30002, one from 30003
    // and the notice make 4.
    ASSERT_TRUE(CHarness::WaitUntil([this] {
        CSessionListLock lock(*m_pSession);
        return m_pSession->m_vecBuddyMessages.size() == 4;
    }));
    Settle();
    OnWindow([this] {
        CContactList& list = *Main().GetSessionPage()->GetList();
        ASSERT_EQ(list.GetItemCount(), 3);
        EXPECT_EQ(list.GetEntry(0)->m_nUin, 30002u) << "most unread first";
        EXPECT_EQ(list.GetEntry(0)->m_nUnread, 2u);
        // The system row is searched for by its kind because its place is not fixed here: it has
        // one unread message, as many as 30003. Only 30002, with two, has a certain place at the
        // top.
        int nSystem = -1;
        for (int r = 0; r < list.GetItemCount(); ++r)
            if (list.GetEntry(r)->m_nSubKind == CONVERSATION_SYSTEM)
                nSystem = r;
        ASSERT_GE(nSystem, 0);
        EXPECT_EQ(list.GetEntry(nSystem)->m_nUnread, 1u);
    });
    // Once the messages were shown the counts go back to 0.
    {
        // Marking the records stands in for the chats that would show the messages. The inner
        // block gives the lock back before the tap, so that the window thread can take it.
        CSessionListLock lock(*m_pSession);
        for (BuddyMessageRecord& rec : m_pSession->m_vecBuddyMessages)
            rec.m_bRead = 1;
    }
    // The records were changed without a message to the page, so the test switches to it before
    // reading the counts again.
    m_harness.Tap(325, ToolbarY());
    Settle();
    OnWindow([this] {
        CContactList& list = *Main().GetSessionPage()->GetList();
        for (int r = 0; r < list.GetItemCount(); ++r)
            EXPECT_EQ(list.GetEntry(r)->m_nUnread, 0u);
    });
}

TEST_F(MainWindowTest, KeepAliveAsksForTheStatusListEvery180SecondsAndTheNetworkCheckReconnectsOnce)
{
    LoginAndShow();
    // The login has already asked for the status list, so those requests are counted first and the
    // wait below asks for one more than that.
    size_t nBefore = 0;
    for (const kivo::KivoLogEntry& e : m_service.RequestLog())
        nBefore += e.m_nCommand == CMD_GET_STATUS_LIST ? 1 : 0;
    // The larger step keeps the long advance short: 180000 is passed in 180 steps of 1000.
    m_harness.SetClockStep(1000);
    m_harness.AdvanceClock(180000);
    ASSERT_TRUE(m_service.WaitForRequest(CMD_GET_STATUS_LIST, nBefore + 1));
    Settle();

    // The scripted network status is set only after the keep-alive has been checked and is taken
    // away right after the advance, so it acts on this stretch of 30000 alone.
    jxplat::TarnwellScript script;
    script.nNetworkStatus = 1;
    jxplat::SetTarnwellScript(script);
    m_harness.AdvanceClock(30000);
    jxplat::ClearTarnwellScript();
    // The host window only counts the reconnect message and starts no new connection, so the
    // session's reconnecting flag is still set when it is read.
    EXPECT_EQ(m_pHost.load()->m_nReconnects.load(), 1);
    EXPECT_EQ(m_pSession->m_bReconnecting.load(), 1u);
}

TEST_F(MainWindowTest, ExitAsksFirstCancelKeepsRunningOkLogsOutAndEnds)
{
    LoginAndShow();
    CTextLog log;
    m_harness.Tap(50, ToolbarY());
    ASSERT_TRUE(BoxShown());
    EXPECT_TRUE(log.Drew(u"确定退出程序吗?"));
    m_harness.Tap(BOX_CANCEL_X, BOX_BUTTON_Y);
    m_harness.WaitIdle();
    EXPECT_FALSE(BoxShown());
    EXPECT_TRUE(m_harness.IsRunning());
    // The login has filled the request log, so it has a last entry. After Cancel that entry must
    // not be a logout.
    EXPECT_EQ(m_service.RequestLog().back().m_nCommand == CMD_LOGOUT, false);

    m_harness.Tap(50, ToolbarY());
    ASSERT_TRUE(BoxShown());
    m_harness.Tap(BOX_OK_X, BOX_BUTTON_Y);
    // It starts at -1 so that the 0 must come from the program: the host's message loop ends and
    // returns the quit message's value.
    int nExit = -1;
    ASSERT_TRUE(m_harness.WaitExit(&nExit));
    EXPECT_EQ(nExit, 0);
    EXPECT_TRUE(m_service.WaitForRequest(CMD_LOGOUT, 1, kivo::KIVO_PATIENCE_MS, 30001));
}

// One event and the box it leads to. The action runs on the test thread and only starts the event;
// the box with the expected text comes later from the window thread.
struct FriendEventCase
{
    const char* pszName;
    std::function<void(CClientSession&, kivo::CKivoService&)> act;
    const char16_t* pszBox;
};

TEST_F(MainWindowTest, FriendEventsTellTheUserAndUpdateTheContacts)
{
    LoginAndShow();
    const FriendEventCase cases[] = {
        {"refused", [](CClientSession& s, kivo::CKivoService&) { s.AddFriend(30010); }, u"30010拒绝添加好友"},
        {"remark", [](CClientSession& s, kivo::CKivoService&) { s.SetRemark(u"老乙", 30002); },
         u"修改备注成功!"},
        {"deleted",
         [](CClientSession& s, kivo::CKivoService&) {
             // The deletion is posted to the session's worker thread, whose id is known once the
             // login has started it.
             PostThreadMessageW(s.m_dwWorkerThreadId, TM_DELETE_FRIEND, 30005, 0);
         },
         u"好友30005已经从列表中删除!"},
    };
    for (const FriendEventCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        // Each case has its own log, so the text of an earlier box cannot satisfy a later case.
        CTextLog log;
        c.act(*m_pSession, m_service);
        // The box is looked for from the test thread. It holds the window thread while it is open,
        // so it must be tapped away before the next case and before the OnWindow call after the
        // loop.
        ASSERT_TRUE(CHarness::WaitUntil([] { return BoxShown(); }));
        m_harness.WaitIdle();
        EXPECT_TRUE(log.Drew(c.pszBox));
        m_harness.Tap(BOX_SINGLE_X, BOX_BUTTON_Y);
        m_harness.WaitIdle();
        EXPECT_FALSE(BoxShown());
    }
    // 30005 was the only friend in category 0, so its deletion leaves the list empty and the total
    // at 0.
    OnWindow([this] {
        EXPECT_EQ(FindRowByUin(*Buddy().GetCategoryList(0), 30005), -1);
        EXPECT_EQ(Buddy().GetCategoryHeader(0)->GetTotalCount(), 0);
    });

    // A stranger who is added moves from the strangers section to the default category.
    ASSERT_TRUE(m_service.SendBuddyMessage(30001, 30009, u"加我"));
    ASSERT_TRUE(WaitOnWindow([this] {
        CContactList& strangers = *Buddy().GetStrangerList();
        return strangers.GetItemCount() == 1 && strangers.GetEntry(0)->m_strNickname.EqualsText(u"陌生客");
    }));
    // The stranger's name has arrived by now, and the row in the default category must show it
    // too. 30009 has no refusal in the fixture, unlike 30010, and no presence, which gives the
    // count (0/1).
    m_pSession->AddFriend(30009);
    ASSERT_TRUE(WaitOnWindow([this] { return FindRowByUin(*Buddy().GetCategoryList(0), 30009) >= 0; }));
    m_harness.WaitIdle();
    OnWindow([this] {
        CContactList& list0 = *Buddy().GetCategoryList(0);
        EXPECT_EQ(Buddy().GetStrangerList()->GetItemCount(), 0);
        EXPECT_EQ(Buddy().GetStrangerHeader()->GetTotalCount(), 0);
        EXPECT_TRUE(Buddy().GetCategoryHeader(0)->GetCountText().EqualsText(u"(0/1)"));
        EXPECT_TRUE(list0.GetEntry(FindRowByUin(list0, 30009))->m_strNickname.EqualsText(u"陌生客"));
    });
}

TEST_F(MainWindowTest, AFriendRequestPlaysTheMessageSoundAndIsAnsweredInItsDialog)
{
    LoginAndShow();
    jxplat::ClearPlayedSounds();
    CTextLog log;
    ASSERT_TRUE(m_service.SendNotice(30001, kivo::KIVO_NOTICE_FRIEND_REQUEST, 30003, u"加个好友"));
    ASSERT_TRUE(CHarness::WaitUntil([] {
        for (const jxplat::PlayedSoundRecord& r : jxplat::LastPlayedSounds())
            if (r.strName == u"\\Disk\\JxKivo\\msg.wav")
                return true;
        return false;
    }));
    ASSERT_TRUE(CHarness::WaitUntil([&] { return log.Drew(u"30003请求加您为好友"); }));
    EXPECT_TRUE(log.Drew(u"附加信息:加个好友"));
    Settle();
    // "确定" with the acceptance checked answers the request.
    m_harness.Tap(GetSystemMetrics(SM_CXSCREEN) - 56, ToolbarY());
    EXPECT_TRUE(m_service.WaitForRequest(CMD_ADD_FRIEND_AUTH));
}

TEST_F(MainWindowTest, AFriendRequestStillQueuedWhenTheMainWindowClosesLeavesNoTextBehind)
{
    LoginAndShow();
    DWORD nKey = 0;
    OnWindow([&] {
        // The window thread is held here, so the request waits in its queue until the window is gone.
        HWND hMain = Main().GetHwnd();
        // The service and the session work on their own threads, so the request arrives although
        // the window thread is held. PeekMessage sees only the calling thread's queue, so it must
        // be called here, and PM_NOREMOVE leaves the message for the closing window to deal with.
        ASSERT_TRUE(m_service.SendNotice(30001, kivo::KIVO_NOTICE_FRIEND_REQUEST, 30003, u"加个好友"));
        MSG msg{};
        ASSERT_TRUE(CHarness::WaitUntil([&] {
            return PeekMessageW(&msg, hMain, WM_SESSION_FRIEND_REQUEST, WM_SESSION_FRIEND_REQUEST,
                                PM_NOREMOVE) != FALSE;
        }));
        // The message carries only a key; the text stays in the session under it until it is
        // taken. Without the window nobody would take it.
        nKey = static_cast<DWORD>(msg.lParam);
        // The window is deleted on its own thread. Exchanging the pointer for null first keeps the
        // host from deleting it a second time when the program ends.
        delete m_pHost.load()->m_pMain.exchange(nullptr);
    });
    // The key starts at 0, so another value proves that the request was really queued before the
    // window closed.
    EXPECT_NE(nKey, 0u);
    EXPECT_TRUE(m_pSession->TakeFriendRequestText(nKey).IsEmpty()) << "dropped with the window";
}

TEST_F(MainWindowTest, ThePeerEndingTheFriendshipIsNoFailedDeletion)
{
    LoginAndShow();
    CTextLog log;
    ASSERT_TRUE(m_service.SendNotice(30001, kivo::KIVO_NOTICE_DELETED, 30002, u""));
    // A notice after it: once that is queued, the first one has been handed to the main window.
    ASSERT_TRUE(m_service.SendNotice(30001, kivo::KIVO_NOTICE_SYSTEM_TEXT, 10000, u"通知"));
    // Only the second notice is stored as a message, so the size of 1 shows that both have been
    // through the session.
    ASSERT_TRUE(CHarness::WaitUntil([this] {
        CSessionListLock lock(*m_pSession);
        return m_pSession->m_vecBuddyMessages.size() == 1;
    }));
    Settle();
    // A box holds the window thread: it is looked for before anything is read there.
    if (BoxShown()) {
        ADD_FAILURE() << "a box was shown";
        // The failure is noted without leaving the test, and the box is closed so that the checks
        // below can reach the window thread.
        m_harness.Tap(BOX_SINGLE_X, BOX_BUTTON_Y);
        m_harness.WaitIdle();
    }
    EXPECT_FALSE(log.Drew(u"删除好友失败!"));
    EXPECT_TRUE(WaitOnWindow([this] { return Main().GetBadge()->GetText()->EqualsText(u"1") != FALSE; }));
    // The friend's row stays in category 1: the peer's notice takes nobody off the own list.
    EXPECT_TRUE(Check([this] { return FindRowByUin(*Buddy().GetCategoryList(1), 30002) >= 0; }));
}

TEST_F(MainWindowTest, AStrangerTappedBeforeItsNameIsKnownAsksForItAgain)
{
    // A stranger of an earlier login whose name never came.
    CreateDirectoryW(u"\\Disk\\JxKivo", nullptr);
    // CreateDirectory makes one level at a time, so the parent comes first. The file must be in
    // place before the login, which fills the strangers' list from it.
    CreateDirectoryW(u"\\Disk\\JxKivo\\30001", nullptr);
    CContactListFile file;
    ContactFileEntry entry;
    entry.m_nTeam = STRANGER_TEAM;
    entry.m_nUin = 30010;
    file.AddUnique(entry);
    ASSERT_EQ(file.Save(u"\\Disk\\JxKivo\\30001\\Stranger"), 1);
    LoginAndShow();
    ASSERT_TRUE(Check([this] { return Buddy().GetStrangerList()->GetItemCount() == 1; }));
    // The login may have asked for this user already, so only a request beyond this number can
    // come from the tap.
    size_t nAsked = 0;
    for (const kivo::KivoLogEntry& e : m_service.RequestLog())
        nAsked += e.m_nCommand == CMD_GET_USER_INFO ? 1 : 0;

    // The strangers header under the three closed categories, then its row.
    m_harness.Tap(100, 3 * CATEGORY_HEADER_HEIGHT + 30);
    Settle();
    ASSERT_TRUE(Check([this] { return Buddy().GetStrangerHeader()->m_bOpen == 1; }));
    // Three category headers and the strangers' own make four; half a row further down is the
    // middle of the first row.
    m_harness.Tap(200, 4 * CATEGORY_HEADER_HEIGHT + CONTACT_ROW_HEIGHT / 2);
    Settle();
    EXPECT_TRUE(m_service.WaitForRequest(CMD_GET_USER_INFO, nAsked + 1));
}

TEST_F(MainWindowTest, AClosedMainWindowIsForgottenBySessionAndLateMessagesAreHarmless)
{
    LoginAndShow();
    HWND hMain = nullptr, hBuddy = nullptr;
    // The handles are saved first because Main() has no window to give after the deletion. Both
    // messages are posted while this lambda holds the window thread, so neither can be handled
    // before the windows are gone.
    OnWindow([&] {
        hMain = Main().GetHwnd();
        hBuddy = Main().GetBuddyPage()->GetHwnd();
        // Queued before the window closes: dropped with it.
        PostMessageW(hBuddy, WM_SESSION_NEW_STRANGER, 30009, 0);
        PostMessageW(hMain, WM_SESSION_NEW_MESSAGE, 1, 0);
        delete m_pHost.load()->m_pMain.exchange(nullptr);
    });
    EXPECT_EQ(m_pSession->m_hMainWnd.load(), nullptr);
    EXPECT_EQ(m_pSession->m_hBuddyPageWnd.load(), nullptr);
    EXPECT_EQ(m_pSession->m_hSessionPageWnd.load(), nullptr);
    EXPECT_EQ(m_pSession->m_hGroupPageWnd.load(), nullptr);
    EXPECT_FALSE(IsWindow(hMain));
    // The service still talks: messages, presence and the keep-alive's time pass without a window.
    ASSERT_TRUE(m_service.SendBuddyMessage(30001, 30009, u"还在吗"));
    ASSERT_TRUE(m_service.SetPresence(30003, kivo::KivoPresence::Online));
    m_harness.SetClockStep(1000);
    // 200000 goes past the keep-alive's 180000, so its time comes once with no main window there.
    m_harness.AdvanceClock(200000);
    EXPECT_TRUE(m_harness.IsRunning());
}

TEST_F(MainWindowTest, HomeKeyKeepsTheProgramRunning)
{
    LoginAndShow();
    EXPECT_TRUE(Check([this] { return Main().GetHomeKeyBehavior(0, 0, 0) == HOMEKEY_BACKGROUND; }));
}

// Thirty friends in four categories, two groups, conversations with people, a group and the system.
class MainWindowPicturesTest : public MainWindowTest
{
protected:
    std::string FixtureText() override
    {
        static const char* const kNames[] = {"李明", "王芳", "张伟", "刘洋", "陈静",
                                             "杨帆", "赵磊", "黄丽", "周杰", "吴敏"};
        static const char* const kSignatures[] = {"", "今天天气很好，出去走走", "忙碌中，勿扰", "",
                                                  "周末去爬山"};
        std::string strAccount = "user 50001\npassword p50001\nnick 主人\ncategory 0 好友\ncategory 1 同学\n"
                                 "category 2 同事\ncategory 3 家人\n";
        std::string strUsers;
        // The friend lines belong to the account's block and the user blocks must follow it, so
        // one loop fills two strings. For i = 12 it writes user 50014 in category 0, named 张伟1,
        // with face 84 and online. Categories 0 and 1 get eight friends each, 2 and 3 get seven.
        for (int i = 0; i < 30; ++i) {
            int nUin = 50002 + i;
            strAccount += "friend " + std::to_string(nUin) + " " + std::to_string(i % 4) + "\n";
            strUsers += "user " + std::to_string(nUin) + "\npassword p" + std::to_string(nUin) + "\nnick " +
                        kNames[i % 10] + (i >= 10 ? std::to_string(i / 10) : "") + "\nface " +
                        std::to_string((i * 7) % 138) + "\n";
            if (*kSignatures[i % 5])
                strUsers += std::string("signature ") + kSignatures[i % 5] + "\n";
            // Every third friend is online, ten in all. The away rule is tried only on the others:
            // i = 15 fits both and is online, which leaves 1, 8, 22 and 29 away.
            if (i % 3 == 0)
                strUsers += "presence online\n";
            else if (i % 7 == 1)
                strUsers += "presence away\n";
        }
        return strAccount + strUsers +
               "group 6001 800001 周末羽毛球\nmember 50001 50002 50003\n"
               "group 6002 800002 项目组\nmember 50001 50004\n";
    }
    // LoginAndShow builds the password from this number too, so the fixture's account must have
    // p50001.
    DWORD OwnUin() override { return 50001; }
    DWORD ReceiveGroups() override { return 1; }
};

TEST_F(MainWindowPicturesTest, EachPageWithThirtyFriends)
{
    LoginAndShow();
    ASSERT_TRUE(WaitOnWindow([this] { return Main().GetGroupPage()->GetList()->GetItemCount() == 2; }));
    // The second category open, its rows under its header.
    m_harness.Tap(100, CATEGORY_HEADER_HEIGHT + 30);
    Settle();
    EXPECT_TRUE(m_harness.ScreenMatches("client_main", "contacts"));

    m_harness.Tap(240, ToolbarY());
    Settle();
    EXPECT_TRUE(m_harness.ScreenMatches("client_main", "groups"));

    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(m_service.SendBuddyMessage(50001, 50003, u"晚上一起吃饭吗?"));
    ASSERT_TRUE(m_service.SendBuddyMessage(50001, 50004, u"收到"));
    ASSERT_TRUE(m_service.SendNotice(50001, kivo::KIVO_NOTICE_SYSTEM_TEXT, 10000, u"系统维护通知"));
    // The groups' switches reach the service with the groups page's fill; the message comes after them.
    ASSERT_TRUE(m_service.WaitForRequest(CMD_SET_GROUP_MASK));
    ASSERT_TRUE(m_service.SendGroupMessage(800001, 50002, u"周六上午九点"));
    // Three messages, one more and the notice make 5; the group's message is kept in a list of its
    // own. All must be stored before the sessions page is opened for its picture.
    ASSERT_TRUE(CHarness::WaitUntil([this] {
        CSessionListLock lock(*m_pSession);
        return m_pSession->m_vecBuddyMessages.size() == 5 && m_pSession->m_vecGroupMessages.size() == 1;
    }));
    m_harness.Tap(325, ToolbarY());
    Settle();
    EXPECT_TRUE(m_harness.ScreenMatches("client_main", "sessions"));
}

// The groups page fills from the group list before the groups' information brings their numbers: the
// switches go out once, when every group is known, and never under group number 0.
TEST_F(MainWindowPicturesTest, TheGroupsSwitchesReachTheServiceOnceByTheirNumbers)
{
    LoginAndShow();
    ASSERT_TRUE(WaitOnWindow([this] { return Main().GetGroupPage()->GetList()->GetItemCount() == 2; }));
    ASSERT_TRUE(m_service.WaitForRequest(CMD_SET_GROUP_MASK));
    // A second request, if the page sent one, gets time to arrive here before the log is counted.
    Settle();
    std::vector<std::string> vecMasks;
    for (const kivo::KivoLogEntry& e : m_service.RequestLog())
        if (e.m_nCommand == CMD_SET_GROUP_MASK)
            vecMasks.push_back(e.m_strSummary);
    ASSERT_EQ(vecMasks.size(), 1u);
    EXPECT_NE(vecMasks[0].find("groups 800001=1 800002=1"), std::string::npos) << vecMasks[0];
    // The space before the 0 matters: a group number that ends in 0, such as 800010, would also
    // contain "0=".
    EXPECT_EQ(vecMasks[0].find(" 0="), std::string::npos) << vecMasks[0];
}

} // namespace
