// Clients against the Kivo service stand-in: messages between logged-in users, group messages, friend
// requests with acceptance and rejection, add, delete, remark, search, the verification picture, forced
// offline and logout.
#include <gtest/gtest.h>

#include <kivo/KivoService.h>

#include "ChatRecord.h"
#include "ClientSession.h"
#include "SessionMessages.h"
#include "SessionTestSupport.h"

using namespace sctest;

namespace {

// Each test logs real client sessions in to an in-process service loaded from this fixture text,
// then checks both ends: the messages a client's window recorded, and the requests the service
// logged. Control runs asynchronously, so a test sends, waits on the window or the service for the
// outcome, and only then reads the session's lists under CSessionListLock. The expected numbers
// and names in the tests come from this text, so an edit here can break several of them. Passwords
// must stay "p" followed by the user number, because CClient::StartLogin builds them that way.
const char kFixture[] = R"(user 20001
password p20001
nick 甲
category 0 好友
category 1 同事
friend 20002 0
friend 20003 1
user 20002
password p20002
nick 乙
category 0 好友
friend 20001 0
user 20003
password p20003
nick 丙
category 0 好友
friend 20001 0
user 20004
password p20004
nick 丁
auth verify
user 20005
password p20005
nick 戊
gender 2
age 30
province 5
user 20006
password p20006
nick 己
auth verify
user 20007
password p20007
nick 庚
verify 4821
group 3001 900001 测试群
memo 备忘
member 20001 20002 20003
)";

// One client: a session whose windows are all one recording test window.
class CClient
{
public:
    // All the window roles share one handle, so a single recording sees every message the session
    // sends to any of them. The main window is the exception: its handle is set only when
    // WM_SESSION_LOGIN_OK arrives.
    CClient()
    {
        m_pSession = std::make_unique<CClientSession>();
        m_pWindow = std::make_unique<CTestWindow>(m_pSession.get());
        CClientSession& session = *m_pSession;
        HWND hWnd = m_pWindow->Handle();
        session.SetLoginWnd(hWnd);
        session.SetBuddyPageWnd(hWnd);
        session.SetSessionPageWnd(hWnd);
        session.SetChatWnd(hWnd);
        session.m_hFindFriendWnd = hWnd;
        session.m_hFriendInfoWnd = hWnd;
        m_pWindow->OnMessage(WM_SESSION_LOGIN_OK, [&session, hWnd](WPARAM, LPARAM) { session.SetMainWnd(hWnd); });
    }
    ~CClient()
    {
        // The window was built with a raw pointer to the session, and its handlers capture the
        // session by reference, so the window has to go first.
        m_pWindow.reset();
        m_pSession.reset();
    }
    // Starts the login and returns without waiting for a result. The account has to be set before
    // the protocol context is created, and the server list built before the connect thread starts.
    // The function returns void because the ASSERT macros need that.
    void StartLogin(DWORD nUin)
    {
        std::string strPassword = "p" + std::to_string(nUin);
        m_pSession->SetAccount(nUin, strPassword.c_str());
        ASSERT_NE(m_pSession->CreateProtocolContext(), nullptr);
        m_pSession->BuildServerList();
        m_pSession->StartConnectThread();
    }
    // Waits for the memos message, not just for WM_SESSION_LOGIN_OK, so that the friend, team and
    // group lists are loaded when a test starts to read them. On a timeout the recorded messages
    // are printed to show how far the load got.
    void Login(DWORD nUin)
    {
        StartLogin(nUin);
        ASSERT_TRUE(m_pWindow->WaitFor(WM_SESSION_MEMOS_LOADED)) << nUin << Trace();
    }
    std::string Trace()
    {
        std::string str = " messages:";
        for (const RecordedMessage& r : m_pWindow->Messages())
            str += " " + std::to_string(r.m_nMsg);
        return str;
    }
    CClientSession& Session() { return *m_pSession; }
    CTestWindow& Window() { return *m_pWindow; }
    // Searches a copy of the recording from the newest entry back. If nothing matches, it returns
    // a default record, so callers first wait for the message and then read its parameters here.
    RecordedMessage Last(UINT nMsg)
    {
        std::vector<RecordedMessage> vec = m_pWindow->Messages();
        for (auto it = vec.rbegin(); it != vec.rend(); ++it)
            if (it->m_nMsg == nMsg)
                return *it;
        return RecordedMessage{};
    }
    // Finds the newest notice, skipping ordinary buddy messages kept in the same list. The text is
    // copied into the returned string while the lock is still held, so the caller keeps no pointer
    // into the session.
    std::u16string LastNotice()
    {
        CSessionListLock lock(*m_pSession);
        for (auto it = m_pSession->m_vecBuddyMessages.rbegin(); it != m_pSession->m_vecBuddyMessages.rend(); ++it)
            if (it->m_nKind == BUDDY_KIND_NOTICE)
                return it->m_pText;
        return u"";
    }
    bool IsFriend(DWORD nUin)
    {
        CSessionListLock lock(*m_pSession);
        for (const FriendRecord& f : m_pSession->m_vecFriends)
            if (f.m_nUin == nUin)
                return true;
        return false;
    }

private:
    std::unique_ptr<CClientSession> m_pSession;
    std::unique_ptr<CTestWindow> m_pWindow;
};

// Clients are locals of the test body, so they are destroyed before TearDown runs and before the
// service member goes away.
class ServiceEndToEndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ClearDataFolder();
        std::string strError;
        ASSERT_TRUE(m_service.LoadFixtureText(kFixture, &strError)) << strError;
        // The service has to be started before PointServersAt, which needs the port it listens on.
        ASSERT_TRUE(m_service.Start(&strError)) << strError;
        PointServersAt({m_service.Port()});
    }

    void TearDown() override
    {
        // The stand-in checks every request against what the client's builders write.
        for (const std::string& strViolation : m_service.Violations())
            ADD_FAILURE() << "request layout: " << strViolation;
        // Violations are reported above this check, so a test whose only fault is a badly laid out
        // request also prints the log.
        if (!HasFailure())
            return;
        for (const kivo::KivoLogEntry& e : m_service.RequestLog())
            std::printf("log %u cmd %u seq %u uin %u: %s\n", e.m_nConnection, e.m_nCommand, e.m_nSequence, e.m_nUin,
                        e.m_strSummary.c_str());
    }

    // GoogleTest builds a new fixture object for each test, so logins, scripts and request counts
    // do not carry over from one test to the next.
    kivo::CKivoService m_service;
};

TEST_F(ServiceEndToEndTest, BuddyMessagesTravelBetweenTwoLoggedInClients)
{
    CClient a, b;
    a.Login(20001);
    b.Login(20002);
    {
        // The block releases the list lock before the test goes on to send and wait.
        CSessionListLock lock(a.Session());
        ASSERT_EQ(a.Session().m_vecFriends.size(), 2u);
        EXPECT_EQ(std::u16string(a.Session().m_vecFriends[0].m_szNick), u"乙");
        EXPECT_EQ(a.Session().m_vecTeams.size(), 2u);
        ASSERT_EQ(a.Session().m_vecGroups.size(), 1u);
        EXPECT_EQ(a.Session().m_vecGroups[0].m_nGroupNumber, 900001u);
        EXPECT_EQ(a.Session().m_vecGroups[0].m_nMemberCount, 3u);
    }
    // The angle brackets, ampersand and quotes are there for the record file check below: they
    // must arrive unchanged in the message but escaped in the file.
    const std::u16string strText = u"你好 <乙> & \"再见\"";
    // WaitFor takes a total count, not a number of new messages, so the count is taken before
    // sending and the wait asks for one more.
    size_t nBefore = b.Window().Count(WM_SESSION_NEW_MESSAGE);
    // The length is in bytes without the terminator: 13 UTF-16 units give 26. The two-character
    // reply further down passes 4 for the same reason.
    ASSERT_EQ(a.Session().SendBuddyMessage(20002, strText.c_str(), int(strText.size() * 2), TRUE), 1);
    ASSERT_TRUE(b.Window().WaitFor(WM_SESSION_NEW_MESSAGE, nBefore + 1));
    {
        CSessionListLock lock(b.Session());
        const BuddyMessageRecord& rec = b.Session().m_vecBuddyMessages.back();
        EXPECT_EQ(rec.m_nPeerUin, 20001u);
        EXPECT_EQ(std::u16string(rec.m_pText), strText);
    }
    FlushChatRecord(20002, 20001); // as the record viewer does before it reads
    std::string strRecord = ReadFileBytes(ChatRecordPath(20002, 20001).GetBuffer());
    EXPECT_NE(strRecord.find("&lt;乙&gt; &amp; &quot;再见&quot;"), std::string::npos) << strRecord;

    nBefore = a.Window().Count(WM_SESSION_NEW_MESSAGE);
    ASSERT_EQ(b.Session().SendBuddyMessage(20001, u"收到", 4, FALSE), 1);
    ASSERT_TRUE(a.Window().WaitFor(WM_SESSION_NEW_MESSAGE, nBefore + 1));
    // Declared after the clients, this lock is released before their destructors run.
    CSessionListLock lock(a.Session());
    EXPECT_EQ(std::u16string(a.Session().m_vecBuddyMessages.back().m_pText), u"收到");
}

TEST_F(ServiceEndToEndTest, AGroupMessageReachesTheOtherMembersWithItsSendersName)
{
    CClient a, b;
    a.Login(20001);
    b.Login(20002);
    const std::u16string strText = u"大家好";
    // Sending takes the group id 3001, while the received record is checked for the group number
    // 900001. Mixing up the two would address no group in the fixture.
    ASSERT_EQ(a.Session().SendGroupMessage(3001, strText.c_str(), int(strText.size() * 2), FALSE), 1);
    // The sender's name is checked below, so the test waits for the user information message
    // instead of the new message one.
    ASSERT_TRUE(b.Window().WaitFor(WM_SESSION_USER_INFO));
    CSessionListLock lock(b.Session());
    ASSERT_EQ(b.Session().m_vecGroupMessages.size(), 1u);
    const GroupMessageRecord& rec = b.Session().m_vecGroupMessages[0];
    EXPECT_EQ(rec.m_nGroupNumber, 900001u);
    EXPECT_EQ(rec.m_nSenderUin, 20001u);
    EXPECT_EQ(std::u16string(rec.m_pText), strText);
    EXPECT_EQ(std::u16string(rec.m_strSenderName.GetBuffer()), u"甲");
}

TEST_F(ServiceEndToEndTest, AFriendRequestIsAcceptedOrRejectedByTheOtherUser)
{
    CClient a, d, f;
    a.Login(20001);
    d.Login(20004);
    f.Login(20006);

    // 20004 is marked "auth verify" in the fixture, so AddFriend does not add it at once. It leads
    // to WM_SESSION_NEED_AUTH, and a second call has to send the request with its text.
    ASSERT_EQ(a.Session().AddFriend(20004), 1);
    ASSERT_TRUE(a.Window().WaitFor(WM_SESSION_NEED_AUTH));
    EXPECT_EQ(a.Last(WM_SESSION_NEED_AUTH).m_wParam, 20004u);
    ASSERT_EQ(a.Session().SendAddFriendRequest(20004, u"请加我"), 1);
    ASSERT_TRUE(d.Window().WaitFor(WM_SESSION_FRIEND_REQUEST));
    EXPECT_EQ(d.Last(WM_SESSION_FRIEND_REQUEST).m_wParam, 20001u);
    EXPECT_EQ(d.Last(WM_SESSION_FRIEND_REQUEST).m_strText, u"请加我");
    EXPECT_EQ(d.LastNotice(), u"20001请求添加您为好友!\r\n附加信息:请加我");
    // The second argument is the rejection flag: FALSE accepts and needs no reason, while the TRUE
    // used for 20006 below rejects and passes one.
    ASSERT_EQ(d.Session().AnswerFriendRequest(20001, FALSE, nullptr), 1);
    ASSERT_TRUE(a.Window().WaitFor(WM_SESSION_FRIEND_ADDED));
    EXPECT_EQ(a.Last(WM_SESSION_FRIEND_ADDED).m_wParam, 20004u);
    EXPECT_EQ(a.LastNotice(), u"20004接受了您的添加请求!");

    ASSERT_EQ(a.Session().AddFriend(20006), 1);
    // The first request already left one WM_SESSION_NEED_AUTH in the recording, so the second
    // needs a total of 2.
    ASSERT_TRUE(a.Window().WaitFor(WM_SESSION_NEED_AUTH, 2));
    ASSERT_EQ(a.Session().SendAddFriendRequest(20006, u"你好"), 1);
    ASSERT_TRUE(f.Window().WaitFor(WM_SESSION_FRIEND_REQUEST));
    size_t nNotices = a.Window().Count(WM_SESSION_NEW_MESSAGE);
    ASSERT_EQ(f.Session().AnswerFriendRequest(20001, TRUE, u"不认识"), 1);
    ASSERT_TRUE(a.Window().WaitFor(WM_SESSION_NEW_MESSAGE, nNotices + 1));
    EXPECT_EQ(a.LastNotice(), u"20006拒绝您添加为好友!\r\n拒绝理由:不认识");
    // Still the one addition from 20004: a rejection must produce a notice but no new friend.
    EXPECT_EQ(a.Window().Count(WM_SESSION_FRIEND_ADDED), 1u);
}

TEST_F(ServiceEndToEndTest, AddRemarkAndDeleteAFriend)
{
    CClient a;
    a.Login(20001);
    // 20005 has no "auth verify" line, so it becomes a friend without a request and an answer.
    ASSERT_EQ(a.Session().AddFriend(20005), 1);
    ASSERT_TRUE(a.Window().WaitFor(WM_SESSION_FRIEND_ADDED));
    EXPECT_EQ(a.Last(WM_SESSION_FRIEND_ADDED).m_wParam, 20005u);
    EXPECT_EQ(a.LastNotice(), u"已添加20005为好友!");

    ASSERT_EQ(a.Session().SetRemark(u"老乙", 20002), 1);
    ASSERT_TRUE(a.Window().WaitFor(WM_SESSION_REMARK_RESULT));
    EXPECT_EQ(a.Last(WM_SESSION_REMARK_RESULT).m_wParam, 1u);
    // 29999 is not in the fixture. SetRemark still returns 1, so its return value does not tell
    // whether the service accepted the remark; that comes later in the message's wParam, 1 for the
    // first call and 0 here.
    ASSERT_EQ(a.Session().SetRemark(u"谁", 29999), 1);
    ASSERT_TRUE(a.Window().WaitFor(WM_SESSION_REMARK_RESULT, 2));
    EXPECT_EQ(a.Last(WM_SESSION_REMARK_RESULT).m_wParam, 0u);

    ASSERT_TRUE(a.IsFriend(20002));
    // Deletion is handed to the session's worker thread as a thread message with the friend's
    // number in wParam, so the result can only be seen by waiting.
    PostThreadMessage(a.Session().m_dwWorkerThreadId, TM_DELETE_FRIEND, 20002, 0);
    ASSERT_TRUE(a.Window().WaitFor(WM_SESSION_FRIEND_DELETED));
    EXPECT_EQ(a.Last(WM_SESSION_FRIEND_DELETED).m_wParam, 20002u);
    EXPECT_EQ(a.Last(WM_SESSION_FRIEND_DELETED).m_lParam, 1);
    EXPECT_FALSE(a.IsFriend(20002));
    ASSERT_TRUE(m_service.WaitForRequest(kivo::KIVO_CMD_DELETE_FRIEND));

    // The friends behind the deleted one moved up: a presence change still lands on its own friend.
    DWORD nAddedStatus = 0;
    {
        CSessionListLock lock(a.Session());
        for (const FriendRecord& f : a.Session().m_vecFriends)
            if (f.m_nUin == 20005)
                nAddedStatus = f.m_nStatus;
    }
    // Taken before 20003 logs in, so that status changes from a's own login are not mistaken for
    // the one under test.
    const size_t nChanges = a.Window().Count(WM_SESSION_FRIEND_STATUS);
    CClient c;
    c.Login(20003);
    ASSERT_TRUE(a.Window().WaitFor(WM_SESSION_FRIEND_STATUS, nChanges + 1));
    RecordedMessage change = a.Last(WM_SESSION_FRIEND_STATUS);
    EXPECT_EQ(change.m_wParam, 20003u);
    CSessionListLock lock(a.Session());
    for (const FriendRecord& f : a.Session().m_vecFriends) {
        if (f.m_nUin == 20003)
            EXPECT_EQ(f.m_nStatus, DWORD(change.m_lParam));
        // 20003 was at index 1 and moves to 0 once 20002 is gone. A status written through the old
        // index would land on another friend, which this check on 20005 would show.
        if (f.m_nUin == 20005)
            EXPECT_EQ(f.m_nStatus, nAddedStatus);
    }
}

TEST_F(ServiceEndToEndTest, SearchByConditionsAndByNumber)
{
    CClient a;
    a.Login(20001);
    // Only 20005 has gender, age and province in the fixture, so it is the single hit. The
    // message's wParam carries the number of results.
    ASSERT_EQ(a.Session().SearchUsers(2, 3, 5), 1);
    ASSERT_TRUE(a.Window().WaitFor(WM_SESSION_SEARCH_RESULT));
    EXPECT_EQ(a.Last(WM_SESSION_SEARCH_RESULT).m_wParam, 1u);
    std::vector<SearchResultEntry> vecResults = a.Session().CopySearchResults();
    ASSERT_EQ(vecResults.size(), 1u);
    EXPECT_EQ(vecResults[0].m_nUin, 20005u);
    EXPECT_EQ(std::u16string(vecResults[0].m_szNick), u"戊");

    ASSERT_EQ(a.Session().SearchUsers(1, 5, 30), 1);
    ASSERT_TRUE(a.Window().WaitFor(WM_SESSION_SEARCH_RESULT, 2));
    EXPECT_EQ(a.Last(WM_SESSION_SEARCH_RESULT).m_wParam, 0u);
    // An empty result must also replace the earlier hit, not leave it in the list.
    EXPECT_TRUE(a.Session().CopySearchResults().empty());

    // Loading may already have recorded user information messages, so the wait is for one more
    // than the present count.
    size_t nInfo = a.Window().Count(WM_SESSION_USER_INFO);
    ASSERT_EQ(a.Session().RequestUserInfo(20006), 1);
    ASSERT_TRUE(a.Window().WaitFor(WM_SESSION_USER_INFO, nInfo + 1));
    CSessionListLock lock(a.Session());
    auto it = std::find_if(a.Session().m_vecUserInfos.begin(), a.Session().m_vecUserInfos.end(),
                           [](const UserInfoRecord& r) { return r.m_nUin == 20006; });
    ASSERT_NE(it, a.Session().m_vecUserInfos.end());
    EXPECT_EQ(std::u16string(it->m_szNick), u"己");
}

TEST_F(ServiceEndToEndTest, TheVerificationPictureTakesAWrongThenTheRightCode)
{
    CClient g;
    // Login would not do here: it waits for the memos, which arrive only after the right code has
    // been sent.
    g.StartLogin(20007);
    ASSERT_TRUE(g.Window().WaitFor(WM_SESSION_VERIFY_PICTURE));
    {
        CSessionListLock lock(g.Session());
        EXPECT_GT(g.Session().m_cbVerifyPicture, 0u);
        ASSERT_NE(g.Session().m_pVerifyPicture, nullptr);
    }
    // Posting returns before the worker has read the code, so the text goes over as a heap copy
    // that the test does not free. wParam holds the length without the terminator: "4821" gives 4
    // in a buffer of 5.
    auto sendCode = [&](const std::u16string& strCode) {
        WCHAR* pCopy = new WCHAR[strCode.size() + 1];
        std::copy(strCode.begin(), strCode.end(), pCopy);
        pCopy[strCode.size()] = 0;
        PostThreadMessage(g.Session().m_dwWorkerThreadId, TM_SEND_VERIFY_CODE, strCode.size(),
                          reinterpret_cast<LPARAM>(pCopy));
    };
    sendCode(u"1111");
    // A wrong code is answered with another picture, the second in total, and the login stays open
    // for another try.
    ASSERT_TRUE(g.Window().WaitFor(WM_SESSION_VERIFY_PICTURE, 2));
    EXPECT_EQ(g.Window().Count(WM_SESSION_LOGIN_OK), 0u);
    sendCode(u"4821");
    ASSERT_TRUE(g.Window().WaitFor(WM_SESSION_LOGIN_OK));
    ASSERT_TRUE(g.Window().WaitFor(WM_SESSION_MEMOS_LOADED));
    CSessionListLock lock(g.Session());
    EXPECT_EQ(g.Session().m_pVerifyPicture, nullptr);
}

TEST_F(ServiceEndToEndTest, ForcedOfflineEndsTheSessionThreads)
{
    CClient a;
    a.Login(20001);
    ASSERT_TRUE(m_service.ForceOffline(20001));
    ASSERT_TRUE(a.Window().WaitFor(WM_SESSION_FORCED_OFFLINE));
    // The offline message can arrive before both threads have ended, so their ids are polled until
    // they are 0, for 500 rounds of 2 ms, about one second.
    for (int i = 0; i < 500 && (a.Session().m_dwWorkerThreadId || a.Session().m_dwReceiveThreadId); ++i)
        std::this_thread::sleep_for(2ms);
    EXPECT_EQ(a.Session().m_dwWorkerThreadId.load(), 0u);
    EXPECT_EQ(a.Session().m_dwReceiveThreadId.load(), 0u);
    a.Window().RunOnWindow([&] { a.Session().Reset(); });
    EXPECT_EQ(a.Session().m_bLoggedIn.load(), 0);
}

TEST_F(ServiceEndToEndTest, LogoutTakesTheUserOffline)
{
    CClient a;
    a.Login(20001);
    ASSERT_TRUE(m_service.IsLoggedIn(20001));
    a.Window().RunOnWindow([&] {
        // The logout has to go out before Reset, which tears down the connection state it is sent
        // with.
        EXPECT_EQ(a.Session().SendLogout(), 1);
        a.Session().Reset();
    });
    ASSERT_TRUE(m_service.WaitForRequest(kivo::KIVO_CMD_LOGOUT));
    // The service can log the request before it has marked the user as offline, hence the second,
    // bounded wait.
    for (int i = 0; i < 500 && m_service.IsLoggedIn(20001); ++i)
        std::this_thread::sleep_for(2ms);
    EXPECT_FALSE(m_service.IsLoggedIn(20001));
    // The next check is for a message that must not come, so a late one gets a little time to show
    // up first.
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(a.Window().Count(WM_SESSION_RECONNECT), 0u); // closing its own socket is no lost connection
}

TEST_F(ServiceEndToEndTest, ScriptedMisbehaviourIsSurvived)
{
    // Split, coalesced and bad reply frames during the load; the lists still complete.
    m_service.Script(kivo::KIVO_CMD_GET_FRIEND_LIST, kivo::KivoAction::Split(5).Times(1));
    // The bad frame is followed by a proper reply, so the load can go on if the client discards
    // the first. The scripts are set before Login because these requests are sent during the load,
    // and Times(1) limits each to one use.
    m_service.Script(kivo::KIVO_CMD_GET_TEAM_LIST, kivo::KivoAction::BadEndByte().ThenReply().Times(1));
    m_service.Script(kivo::KIVO_CMD_GET_FRIEND_INFO, kivo::KivoAction::Coalesce(2).Times(1));
    CClient a;
    a.Login(20001);
    CSessionListLock lock(a.Session());
    EXPECT_EQ(a.Session().m_vecFriends.size(), 2u);
    EXPECT_EQ(a.Session().m_vecTeams.size(), 2u);
    EXPECT_EQ(std::u16string(a.Session().m_vecFriends[1].m_szNick), u"丙");
}

TEST_F(ServiceEndToEndTest, AResetByTheServiceReconnectsAndLogsInAgain)
{
    CClient a;
    // The handler only starts the connect thread again, so the second login depends on the
    // account, protocol context and server list left by StartLogin.
    a.Window().OnMessage(WM_SESSION_RECONNECT, [&](WPARAM, LPARAM) { a.Session().StartConnectThread(); });
    a.Login(20001);
    ASSERT_TRUE(m_service.ResetConnection(20001));
    ASSERT_TRUE(a.Window().WaitFor(WM_SESSION_RECONNECT));
    ASSERT_TRUE(m_service.WaitForRequest(kivo::KIVO_CMD_SET_GROUP_MASK));
    // One login from Login and one from the reconnect. A third would mean that the client
    // reconnected more than once.
    EXPECT_EQ(m_service.CountRequests(kivo::KIVO_CMD_LOGIN, 20001), 2u);
    EXPECT_TRUE(m_service.IsLoggedIn(20001));
    EXPECT_EQ(a.Session().m_bOnline.load(), 1u);
}

} // namespace
