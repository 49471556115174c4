// The connected session against the scripted peer: login and the list steps from the service and from
// the cache, messages both ways, reassembly, bad and too-long frames, reconnection and redirect.
#include <gtest/gtest.h>

#include "AccountPassword.h"
#include "ChatRecord.h"
#include "ClientSession.h"
#include "Commands.h"
#include "ListFiles.h"
#include "SessionMessages.h"
#include "SessionTestSupport.h"

using namespace sctest;

namespace {

// The fixture account, the login call, the saved account entry and the chat record's path share
// this number, so the checks look where the session wrote.
constexpr DWORD OWN_UIN = 700100;

// A session with the test window as every window it addresses; the window behaves as the login window
// does: it reconnects when asked, and follows a redirect.
class LoginTest : public ::testing::Test
{
protected:
    // The data folder is emptied before a session exists, so that lists cached by an earlier case
    // cannot stand in for requests. The peer gets its script and the settings get its port before
    // Start, so both are ready for the first connection.
    void SetUp() override
    {
        ClearDataFolder();
        m_pService = std::make_shared<CFixtureService>(MakeAccount(OWN_UIN, 10, 3, 2, 5));
        // The lambda holds its own reference to the service. A case that assigns another service
        // to m_pService must therefore set a new script too, or the peer goes on answering for the
        // old account.
        m_peer.SetScript(
            [pService = m_pService](CPeerLink& link, const PeerRequest& r) { pService->Serve(link, r); });
        PointServersAt({m_peer.Port()});
        Start();
    }
    void TearDown() override { Stop(); }

    // One window is registered in several roles, so an event the session reports to three windows
    // is recorded three times. That is why the cases wait for new messages in steps of 3. The
    // session is built first because the window takes its pointer.
    void Start()
    {
        m_pSession = std::make_unique<CClientSession>();
        m_pWindow = std::make_unique<CTestWindow>(m_pSession.get());
        CClientSession& session = *m_pSession;
        HWND hWnd = m_pWindow->Handle();
        session.SetLoginWnd(hWnd);
        session.SetBuddyPageWnd(hWnd);
        session.SetSessionPageWnd(hWnd);
        session.SetChatWnd(hWnd);
        m_pWindow->OnMessage(WM_SESSION_LOGIN_OK,
                             [&session, hWnd](WPARAM, LPARAM) { session.SetMainWnd(hWnd); });
        // Puts the chosen server index and the reconnecting flag back to zero before the next try,
        // so that it begins as a first connection would. The handler keeps no count of tries.
        m_pWindow->OnMessage(WM_SESSION_CONNECT_FAILED, [&session](WPARAM, LPARAM) {
            session.m_nChosenIp = 0;
            session.m_bReconnecting = 0;
            session.StartConnectThread();
        });
        m_pWindow->OnMessage(WM_SESSION_RECONNECT,
                             [&session](WPARAM, LPARAM) { session.StartConnectThread(); });
        // Unlike the reconnect handler, this one zeroes the receive thread's id before it starts
        // the connect thread, because the session is moving to another server.
        m_pWindow->OnMessage(WM_SESSION_REDIRECT, [&session](WPARAM, LPARAM) {
            session.m_dwReceiveThreadId = 0;
            session.StartConnectThread();
        });
    }
    // The window goes first because its handlers hold a reference to the session. TearDown calls
    // this again after cases that stopped by themselves, which does no harm: resetting an empty
    // pointer does nothing.
    void Stop()
    {
        m_pWindow.reset();
        m_pSession.reset();
    }
    // Starts the login; the main window registers itself on WM_SESSION_LOGIN_OK.
    void Login()
    {
        // The account, the protocol context and the server list are put in place before the
        // connect thread starts. A failed ASSERT returns from this helper alone, and the calling
        // case carries on after it.
        CClientSession& session = *m_pSession;
        session.SetAccount(OWN_UIN, m_pService->Account().m_strPassword.c_str());
        ASSERT_NE(session.CreateProtocolContext(), nullptr);
        session.BuildServerList();
        session.StartConnectThread();
    }
    // Waits for this login's own status-list request: an earlier login of the test met the count before.
    void LoginAndLoad()
    {
        const size_t nStatusLists = m_peer.Count(CMD_GET_STATUS_LIST);
        Login();
        // The window message and the peer's count are awaited separately, since the peer reads
        // requests on its own thread and may record the status request after the window has heard
        // of the memos.
        ASSERT_TRUE(m_pWindow->WaitFor(WM_SESSION_MEMOS_LOADED));
        ASSERT_TRUE(m_peer.WaitForCount(CMD_GET_STATUS_LIST, nStatusLists + 1));
    }
    // Commands from every connection the peer has had, in the order they were recorded.
    std::vector<uint16_t> Commands()
    {
        std::vector<uint16_t> vec;
        for (const PeerRequest& r : m_peer.Requests())
            vec.push_back(r.m_nCommand);
        return vec;
    }
    DWORD FriendUin(size_t i) const { return m_pService->Account().m_vecFriends[i].m_nUin; }
    // Holds the list lock just long enough to read the size, so that callers can poll in a loop
    // while the receive thread appends.
    size_t BuddyMessages()
    {
        CSessionListLock lock(*m_pSession);
        return m_pSession->m_vecBuddyMessages.size();
    }

    // Declared first and so destroyed last, after the window, the session and the fixture's own
    // reference to the service.
    CLoopbackPeer m_peer;
    std::shared_ptr<CFixtureService> m_pService; // shared with the peer's script, which may outlive a case
    std::unique_ptr<CClientSession> m_pSession;
    std::unique_ptr<CTestWindow> m_pWindow;
};

TEST_F(LoginTest, LoginFromTheServiceLoadsEveryListAndCachesIt)
{
    LoginAndLoad();
    CClientSession& session = *m_pSession;
    EXPECT_TRUE(m_pService->LoginDigestMatched());
    EXPECT_EQ(m_pWindow->Count(WM_SESSION_LOGIN_OK), 1u);
    // Prelogin and login are checked by position. The list requests after them are checked by
    // count alone, so this case does not fix their order.
    std::vector<uint16_t> vecCommands = Commands();
    ASSERT_GE(vecCommands.size(), 2u);
    EXPECT_EQ(vecCommands[0], CMD_PRELOGIN);
    EXPECT_EQ(vecCommands[1], CMD_LOGIN);
    // 12 entries in pages of 4; 10 friends' information in pages of 4; one request per group.
    EXPECT_EQ(m_peer.Count(CMD_GET_FRIEND_LIST), 3u);
    EXPECT_EQ(m_peer.Count(CMD_GET_TEAM_LIST), 1u);
    EXPECT_EQ(m_peer.Count(CMD_GET_FRIEND_INFO), 3u);
    EXPECT_EQ(m_peer.Count(CMD_GROUP), 2u);
    EXPECT_EQ(m_peer.Count(CMD_GET_SIGNATURES), 1u);
    EXPECT_EQ(m_peer.Count(CMD_FRIEND_MEMO), 1u);
    EXPECT_TRUE(session.m_bFriendListLoaded && session.m_bTeamsLoaded && session.m_bFriendInfoLoaded &&
                session.m_bGroupsLoaded && session.m_bSignaturesLoaded && session.m_bMemosLoaded);
    EXPECT_TRUE(session.m_bLoggedIn && session.m_bOnline);
    {
        // The receive thread works on the same lists, so they are read under the lock. The block
        // ends before the files are opened, so the lock is not held during file access.
        CSessionListLock lock(session);
        ASSERT_EQ(session.m_vecFriends.size(), 10u);
        const FriendRecord& first = session.m_vecFriends[0];
        EXPECT_EQ(std::u16string(first.m_szNick), u"友0");
        EXPECT_EQ(std::u16string(first.m_szSignature), u"sig 0");
        EXPECT_EQ(std::u16string(first.m_szRemark), u"备注0");
        EXPECT_EQ(session.m_vecFriends[4].m_nTeamId, 1u);
        EXPECT_EQ(session.m_vecTeams.size(), 3u);
        ASSERT_EQ(session.m_vecGroups.size(), 2u);
        EXPECT_EQ(session.m_vecGroups[1].m_nGroupNumber, 800001u);
        EXPECT_EQ(session.m_vecGroups[1].m_nMemberCount, 5u);
        EXPECT_EQ(std::u16string(session.m_vecGroups[1].m_szMemo), u"memo");
    }
    // The account is saved first with its password protected, and the server learned.
    CKeyTextListFile fileAccount;
    // Load gives 1 for a file it has read. The check on the server file further down relies on the
    // other answer, 0, when there is nothing to load.
    ASSERT_EQ(fileAccount.Load(u"\\Disk\\JxKivo\\Account"), 1);
    ASSERT_GE(fileAccount.GetCount(), 1);
    EXPECT_EQ(fileAccount.GetEntry(0)->m_nId, OWN_UIN);
    EXPECT_TRUE(IsProtectedPasswordText(fileAccount.GetEntry(0)->m_strText.GetBuffer()));
    // The endpoint is a configured one: nothing is learned.
    CKeyTextListFile fileServers;
    EXPECT_EQ(fileServers.Load(u"\\Disk\\JxKivo\\ServerInfo"), 0);
}

// The data folder is left alone between the two sessions, so the files written by the first are
// the second's only source for the lists. The commands are compared as a whole vector: one list
// request sent in spite of the cache would fail the case.
TEST_F(LoginTest, SecondLoginTakesTheListsFromTheCacheAndAsksOnlyPreloginLoginAndStatus)
{
    LoginAndLoad();
    Stop();
    // The peer keeps a single log across sessions, so the second login's requests are those from
    // this index on. It is read after Stop, when the first session can send no more.
    size_t nBefore = m_peer.Requests().size();
    Start();
    LoginAndLoad();
    std::vector<PeerRequest> vecRequests = m_peer.Requests();
    std::vector<uint16_t> vecSecond;
    for (size_t i = nBefore; i < vecRequests.size(); ++i)
        vecSecond.push_back(vecRequests[i].m_nCommand);
    EXPECT_EQ(vecSecond, (std::vector<uint16_t>{CMD_PRELOGIN, CMD_LOGIN, CMD_GET_STATUS_LIST}));
    CSessionListLock lock(*m_pSession);
    ASSERT_EQ(m_pSession->m_vecFriends.size(), 10u);
    EXPECT_EQ(std::u16string(m_pSession->m_vecFriends[9].m_szNick), u"友9");
    EXPECT_EQ(std::u16string(m_pSession->m_vecFriends[9].m_szRemark), u"备注9");
    EXPECT_EQ(std::u16string(m_pSession->m_vecFriends[9].m_szSignature), u"sig 9");
    ASSERT_EQ(m_pSession->m_vecGroups.size(), 2u);
    EXPECT_EQ(std::u16string(m_pSession->m_vecGroups[0].m_szName), u"群a");
    EXPECT_EQ(m_pSession->m_vecGroups[0].m_nMemberCount, 5u);
    EXPECT_EQ(m_pSession->m_vecTeams.size(), 3u);
}

// Login() takes the password from the service's own account, so the same steps are written out
// here with another one. The digest then fails to match at the service, and the session must not
// count as logged in.
TEST_F(LoginTest, AWrongPasswordEndsWithTheServersText)
{
    m_pSession->SetAccount(OWN_UIN, "wrong");
    ASSERT_NE(m_pSession->CreateProtocolContext(), nullptr);
    m_pSession->BuildServerList();
    m_pSession->StartConnectThread();
    ASSERT_TRUE(m_pWindow->WaitFor(WM_SESSION_LOGIN_FAILED));
    // The failure is expected to be the newest message, so its code and text are taken from the
    // end of the list.
    RecordedMessage failed = m_pWindow->Messages().back();
    EXPECT_EQ(failed.m_wParam, 3u);
    EXPECT_EQ(failed.m_strText, u"密码错误");
    EXPECT_FALSE(m_pService->LoginDigestMatched());
    EXPECT_EQ(m_pSession->m_bLoggedIn.load(), 0);
}

// Checks one text in three forms: as received in memory, as escaped in the record file, and a
// reply as the bytes the peer deciphers.
TEST_F(LoginTest, BuddyMessagesTravelBothWaysAndAreRecordedWithEscapes)
{
    LoginAndLoad();
    DWORD nFriend = FriendUin(2);
    // The count before sending is the base. The first frame raises it by 3 and the second by
    // another 3, which is where nNew + 3 and nNew + 6 come from.
    size_t nNew = m_pWindow->Count(WM_SESSION_NEW_MESSAGE);
    m_peer.Link(0)->Send(BuddyMessageFrame(nFriend, u"a<b&c \"q\" 'x'"));
    ASSERT_TRUE(m_pWindow->WaitFor(WM_SESSION_NEW_MESSAGE, nNew + 3)); // main, sessions page, chat window
    {
        CSessionListLock lock(*m_pSession);
        const BuddyMessageRecord& rec = m_pSession->m_vecBuddyMessages.back();
        EXPECT_EQ(rec.m_nPeerUin, nFriend);
        EXPECT_EQ(rec.m_nKind, BUDDY_KIND_RECEIVED);
        EXPECT_EQ(std::u16string(rec.m_pText), u"a<b&c \"q\" 'x'");
    }
    // The record is written after the windows are told; the receive thread has written it by the time
    // it tells them of the next message.
    m_peer.Link(0)->Send(BuddyMessageFrame(nFriend, u"next"));
    ASSERT_TRUE(m_pWindow->WaitFor(WM_SESSION_NEW_MESSAGE, nNew + 6));
    std::string strRecord = ReadFileBytes(ChatRecordPath(OWN_UIN, nFriend).GetBuffer());
    EXPECT_NE(strRecord.find("<s>a&lt;b&amp;c &quot;q&quot; &apos;x&apos;</s>"), std::string::npos)
        << strRecord;
    EXPECT_NE(strRecord.find("<i>f</i>"), std::string::npos);

    // SendBuddyMessage takes the length in bytes, not characters. This reply has 5 UTF-16 units,
    // so 10 is passed, and the expected body is 4 bytes of receiver, 2 of length and 10 of text.
    const std::u16string strReply = u"收到 ok";
    ASSERT_EQ(m_pSession->SendBuddyMessage(nFriend, strReply.c_str(), int(strReply.size() * 2), FALSE), 1);
    ASSERT_TRUE(m_peer.WaitForCount(CMD_SEND_MESSAGE, 1));
    // The wait above guarantees at least one matching request, so the comparison in the loop is
    // sure to run.
    for (const PeerRequest& r : m_peer.Requests()) {
        if (r.m_nCommand != CMD_SEND_MESSAGE)
            continue;
        Bytes expected = BodyBuilder().U32(nFriend).U16(unsigned(strReply.size() * 2)).Text(strReply);
        EXPECT_EQ(ToHex(r.m_body), ToHex(expected));
    }
}

// Two messages from a number outside the friend list must give one stranger notice, one
// information request and one entry in the stranger file.
TEST_F(LoginTest, AStrangerIsNotedOnceAndAskedAboutOnce)
{
    LoginAndLoad();
    const DWORD nStranger = 912345;
    size_t nInfo = m_peer.Count(CMD_GET_USER_INFO);
    m_peer.Link(0)->Send(BuddyMessageFrame(nStranger, u"hi"));
    // The first lookup is answered before the second message goes out, so the second meets a
    // stranger who is already known.
    ASSERT_TRUE(m_pWindow->WaitFor(WM_SESSION_STRANGER_INFO));
    m_peer.Link(0)->Send(BuddyMessageFrame(nStranger, u"again"));
    // Two messages reported to three windows make 6. Waiting for all of them matters, because the
    // counts below prove "once" only when the second message has been handled.
    ASSERT_TRUE(m_pWindow->WaitFor(WM_SESSION_NEW_MESSAGE, 6));
    EXPECT_EQ(m_pWindow->Count(WM_SESSION_NEW_STRANGER), 1u);
    EXPECT_EQ(m_peer.Count(CMD_GET_USER_INFO), nInfo + 1);
    CContactListFile fileStrangers;
    ASSERT_EQ(fileStrangers.Load(m_pSession->UserFilePath(u"Stranger").GetBuffer()), 1);
    ASSERT_EQ(fileStrangers.GetCount(), 1);
    EXPECT_EQ(fileStrangers.GetEntry(0)->m_nTeam, STRANGER_TEAM);
    EXPECT_EQ(std::u16string(fileStrangers.GetEntry(0)->m_strName.GetBuffer()), u"用户5");
}

// Cuts run from 1 to size - 1, so both parts hold at least one byte. That covers a break inside
// the length field, the header, the body and just before the end byte.
TEST_F(LoginTest, AFrameSplitAtAnyByteIsHandledOnceTheRestArrives)
{
    LoginAndLoad();
    Bytes frame = BuddyMessageFrame(FriendUin(0), u"split me");
    for (size_t nCut = 1; nCut < frame.size(); ++nCut) {
        size_t nBefore = BuddyMessages();
        ASSERT_TRUE(m_peer.Link(0)->Send(Bytes(frame.begin(), frame.begin() + long(nCut))));
        // Gives the session time to read the first part alone. Sent back to back, the two parts
        // could be joined into one read, and no reassembly would take place.
        std::this_thread::sleep_for(3ms);
        EXPECT_EQ(BuddyMessages(), nBefore) << "cut at " << nCut;
        ASSERT_TRUE(m_peer.Link(0)->Send(Bytes(frame.begin() + long(nCut), frame.end())));
        // Polls for up to a second, 500 turns of 2 ms, and leaves as soon as the message is in the
        // list.
        for (int i = 0; i < 500 && BuddyMessages() == nBefore; ++i)
            std::this_thread::sleep_for(2ms);
        ASSERT_EQ(BuddyMessages(), nBefore + 1) << "cut at " << nCut;
    }
}

// Each frame comes from a different friend, so the sender numbers in the list show the order in
// which the frames were handled.
TEST_F(LoginTest, SeveralFramesInOneReadAreHandledInOrder)
{
    LoginAndLoad();
    Bytes bytes;
    for (int i = 0; i < 5; ++i) {
        Bytes frame = BuddyMessageFrame(FriendUin(size_t(i)), u"m" + std::u16string(1, char16_t(u'0' + i)));
        bytes.insert(bytes.end(), frame.begin(), frame.end());
    }
    size_t nBefore = BuddyMessages();
    ASSERT_TRUE(m_peer.Link(0)->Send(bytes));
    for (int i = 0; i < 1000 && BuddyMessages() < nBefore + 5; ++i)
        std::this_thread::sleep_for(2ms);
    // Taken after the polling loop, so that the receive thread can append while the loop waits.
    CSessionListLock lock(*m_pSession);
    ASSERT_EQ(m_pSession->m_vecBuddyMessages.size(), nBefore + 5);
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(m_pSession->m_vecBuddyMessages[nBefore + i].m_nPeerUin, FriendUin(i));
}

// Three frames go out in one write, two bad and one good, and the list must grow by exactly one.
// That proves both that the bad ones were dropped and that the reader found the start of the good
// one.
TEST_F(LoginTest, BadFramesAreDroppedAndTheStreamGoesOn)
{
    LoginAndLoad();
    Bytes good = BuddyMessageFrame(FriendUin(1), u"good");
    Bytes wrongEnd = BuddyMessageFrame(FriendUin(1), u"bad end");
    // The end byte alone is changed. The length field stays right, so the reader can step over
    // this frame to the next.
    wrongEnd.back() = 0x02;
    Bytes badBody = ServiceFrame(CMD_RECV_MESSAGE, 0, 0, Bytes(16, 0x55)); // does not decipher
    Bytes stream = wrongEnd;
    stream.insert(stream.end(), badBody.begin(), badBody.end());
    stream.insert(stream.end(), good.begin(), good.end());
    size_t nBefore = BuddyMessages();
    ASSERT_TRUE(m_peer.Link(0)->Send(stream));
    for (int i = 0; i < 1000 && BuddyMessages() == nBefore; ++i)
        std::this_thread::sleep_for(2ms);
    EXPECT_EQ(BuddyMessages(), nBefore + 1);

    // A length field of zero cannot be resynchronised: the rest of that read goes, the next read counts.
    Bytes zeroLength = {0x02, 0x00, 0x00, 0x00};
    zeroLength.insert(zeroLength.end(), good.begin(), good.end());
    ASSERT_TRUE(m_peer.Link(0)->Send(zeroLength));
    // The pause lets the session finish with this read. Joined to it, the good frame sent next
    // would be thrown away along with the rest.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(BuddyMessages(), nBefore + 1);
    ASSERT_TRUE(m_peer.Link(0)->Send(good));
    for (int i = 0; i < 1000 && BuddyMessages() == nBefore + 1; ++i)
        std::this_thread::sleep_for(2ms);
    EXPECT_EQ(BuddyMessages(), nBefore + 2);
    // Neither the bad frames nor the zero length may cost the connection.
    EXPECT_EQ(m_pWindow->Count(WM_SESSION_RECONNECT), 0u);
}

// Each way of losing the connection while logged in leads to one reconnection, a new login and only
// the requests a reconnection sends.
TEST_F(LoginTest, ALostConnectionReconnectsAndLogsInAgain)
{
    // Pairs a name for the trace with the action that breaks the link. The action runs on the
    // test's thread, which Reset needs, as it joins the link's own thread.
    struct Case
    {
        const char* pszName;
        std::function<void(CPeerLink&)> lose;
    } cases[] = {
        {"reset", [](CPeerLink& link) { link.Reset(); }},
        {"closed by the peer", [](CPeerLink& link) { link.Close(); }},
        {"frame longer than the buffer",
         [](CPeerLink& link) {
             // The length field 0x0B 0xB8 reads as 3000, while 7 bytes are sent. The session has
             // to give up on the announced length, without waiting for the frame to fill.
             link.Send(Bytes{0x02, 0x0B, 0xB8, 0x0B, 0x06, 0x00, 0x56});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        // Each way starts with an empty folder and a new session, so its first login loads the
        // lists from the service again.
        Stop();
        ClearDataFolder();
        Start();
        // The peer's counts run on through the loop, so each round takes its own base. With 2
        // links accepted so far, the new login is Link(2), and its reconnection brings the total
        // to 4, nLinks + 2.
        int nLinks = m_peer.Accepted();
        size_t nLogins = m_peer.Count(CMD_LOGIN);
        size_t nMasks = m_peer.Count(CMD_SET_GROUP_MASK);
        size_t nFriendLists = m_peer.Count(CMD_GET_FRIEND_LIST);
        LoginAndLoad();
        c.lose(*m_peer.Link(nLinks));
        ASSERT_TRUE(m_pWindow->WaitFor(WM_SESSION_RECONNECT));
        ASSERT_TRUE(m_peer.WaitForAccepted(nLinks + 2));
        // Waiting for the group mask lets the second login get through before the counts are
        // compared. The two logins give nLogins + 2.
        ASSERT_TRUE(m_peer.WaitForCount(CMD_SET_GROUP_MASK, nMasks + 1));
        EXPECT_EQ(m_peer.Count(CMD_LOGIN), nLogins + 2);
        EXPECT_EQ(m_peer.Count(CMD_GET_FRIEND_LIST), nFriendLists + 3); // the lists stay loaded
        // The window is new in each round, so its counts start from zero and need no base. A
        // single WM_SESSION_LOGIN_OK for two logins shows that the second is not announced as a
        // fresh one.
        EXPECT_EQ(m_pWindow->Count(WM_SESSION_RECONNECT), 1u);
        EXPECT_EQ(m_pWindow->Count(WM_SESSION_LOGIN_OK), 1u);
        EXPECT_EQ(m_pSession->m_bReconnecting.load(), 0u);
        EXPECT_EQ(m_pSession->m_bOnline.load(), 1u);
        CSessionListLock lock(*m_pSession);
        EXPECT_EQ(m_pSession->m_vecFriends.size(), 10u);
    }
}

TEST_F(LoginTest, RedirectEndsBothThreadsAndConnectsToTheNamedServer)
{
    // Built from the same account, so the login digest matches at the second server as well.
    CFixtureService secondService(m_pService->Account());
    CLoopbackPeer second; // ends its threads before the service goes
    second.SetScript([&](CPeerLink& link, const PeerRequest& r) { secondService.Serve(link, r); });
    // Answers prelogin alone, with the loopback address as a number (0x7F is 127) and the second
    // peer's port. A login sent here would get no reply, and the count checked below must stay at
    // 0.
    m_peer.SetScript([&](CPeerLink& link, const PeerRequest& r) {
        if (r.m_nCommand == CMD_PRELOGIN)
            link.Send(ServiceFrame(CMD_PRELOGIN, r.m_nSequence, 2,
                                   BodyBuilder().U32(0x7F000001).U16(second.Port())));
    });
    Login();
    ASSERT_TRUE(m_peer.WaitForCount(CMD_PRELOGIN, 1));
    // Kept for the comparison below: the id after the redirect must be neither zero nor this one,
    // which shows that a new worker has taken over.
    DWORD dwFirstWorker = m_pSession->m_dwWorkerThreadId;
    ASSERT_TRUE(m_pWindow->WaitFor(WM_SESSION_REDIRECT));
    ASSERT_TRUE(m_pWindow->WaitFor(WM_SESSION_MEMOS_LOADED));
    EXPECT_TRUE(secondService.LoginDigestMatched());
    EXPECT_EQ(m_peer.Count(CMD_LOGIN), 0u);
    EXPECT_NE(m_pSession->m_dwWorkerThreadId.load(), 0u);
    EXPECT_NE(m_pSession->m_dwWorkerThreadId.load(), dwFirstWorker);
    EXPECT_EQ(m_pSession->m_nServerPort.load(), second.Port());
    // The server the redirect named is learned for the next logins.
    CKeyTextListFile fileServers;
    ASSERT_EQ(fileServers.Load(u"\\Disk\\JxKivo\\ServerInfo"), 1);
    ASSERT_EQ(fileServers.GetCount(), 1);
    // An entry of this file keeps the port as its id and the address as its text.
    EXPECT_EQ(fileServers.GetEntry(0)->m_nId, second.Port());
    EXPECT_EQ(std::u16string(fileServers.GetEntry(0)->m_strText.GetBuffer()), u"127.0.0.1");
    Stop(); // before the second peer goes
}

// The gateway relays to m_peer, so after the tunnel opens the usual service answers and the login
// is checked as in a direct connection.
TEST_F(LoginTest, LoginThroughTheGatewayTunnel)
{
    CScriptedGateway gateway({{"HTTP/1.1 200 Connection established\r\n\r\n"}}, m_peer.Port());
    // The gateway's port is known only once it listens, so the setting is written here, before
    // Login.
    SetServerSetting(u"Gateway", "127.0.0.1:" + std::to_string(gateway.Port()));
    m_pSession->m_bUseGateway = 1;
    LoginAndLoad();
    ASSERT_EQ(gateway.Requests().size(), 1u);
    // Compared character for character, so the three spaces on either side of the address are part
    // of what must be sent.
    EXPECT_EQ(gateway.Requests()[0], "CONNECT   127.0.0.1:" + std::to_string(m_peer.Port()) +
                                         "   HTTP/1.1\r\nUser-Agent:JxKivo\r\n\r\n");
    EXPECT_TRUE(m_pService->LoginDigestMatched());
    Stop(); // before the gateway goes
    // The port used here is gone after the case, so the setting is not left naming it.
    SetServerSetting(u"Gateway", "192.0.2.172");
}

// Two adds are open at once and the first is answered. The reply's body does not carry the added
// number, so the sequence is the one thing that can tie it to 955501 and not to 955502.
TEST_F(LoginTest, AnAddAnswerActsOnTheAccountItsSequenceNamed)
{
    LoginAndLoad();
    const DWORD nFirst = 955501, nSecond = 955502;
    ASSERT_EQ(m_pSession->AddFriend(nFirst), 1);
    ASSERT_EQ(m_pSession->AddFriend(nSecond), 1);
    ASSERT_TRUE(m_peer.WaitForCount(CMD_ADD_FRIEND, 2));
    std::vector<uint16_t> vecAddSequences;
    for (const PeerRequest& r : m_peer.Requests())
        if (r.m_nCommand == CMD_ADD_FRIEND)
            vecAddSequences.push_back(r.m_nSequence);
    // The answer to the first add comes after the second was sent.
    m_peer.Link(0)->Send(ServiceFrame(CMD_ADD_FRIEND, vecAddSequences[0], 0, BodyBuilder().U32(0).U16(0)));
    ASSERT_TRUE(m_pWindow->WaitFor(WM_SESSION_FRIEND_ADDED));
    // The notice is queued as a buddy message and reported to three windows. Waiting for them
    // makes sure it is at the end of the list when back() is read.
    ASSERT_TRUE(m_pWindow->WaitFor(WM_SESSION_NEW_MESSAGE, 3));
    std::vector<RecordedMessage> vec = m_pWindow->Messages();
    // The earlier wait for this message succeeded, so the search finds one and the iterator may be
    // dereferenced.
    auto it = std::find_if(vec.begin(), vec.end(),
                           [](const RecordedMessage& r) { return r.m_nMsg == WM_SESSION_FRIEND_ADDED; });
    EXPECT_EQ(it->m_wParam, nFirst);
    CSessionListLock lock(*m_pSession);
    const BuddyMessageRecord& notice = m_pSession->m_vecBuddyMessages.back();
    EXPECT_EQ(std::u16string(notice.m_pText), u"已添加955501为好友!");
}

TEST_F(LoginTest, FriendRequestHandsOverItsTextByKeyAndQueuesTheNotice)
{
    LoginAndLoad();
    BodyBuilder body;
    // The leading 2 makes this a friend request. The text length is in bytes: four characters of
    // two bytes make 8.
    body.U16(2).U32(966601).U16(8).Text(u"加我好友");
    m_peer.Link(0)->Send(ServiceFrame(CMD_RECV_MESSAGE, 0, 0, body));
    ASSERT_TRUE(m_pWindow->WaitFor(WM_SESSION_FRIEND_REQUEST));
    std::vector<RecordedMessage> vec = m_pWindow->Messages();
    auto it = std::find_if(vec.begin(), vec.end(),
                           [](const RecordedMessage& r) { return r.m_nMsg == WM_SESSION_FRIEND_REQUEST; });
    EXPECT_EQ(it->m_wParam, 966601u);
    EXPECT_EQ(it->m_strText, u"加我好友");
    ASSERT_TRUE(m_pWindow->WaitFor(WM_SESSION_NEW_MESSAGE, 3));
    CSessionListLock lock(*m_pSession);
    EXPECT_EQ(std::u16string(m_pSession->m_vecBuddyMessages.back().m_pText),
              u"966601请求添加您为好友!\r\n附加信息:加我好友");
}

} // namespace

namespace {

// A negative nSub takes every request of the command. Otherwise the first body byte must equal it,
// and a request with an empty body does not match.
std::vector<PeerRequest> RequestsOf(CLoopbackPeer& peer, uint16_t nCommand, int nSub = -1)
{
    std::vector<PeerRequest> vec;
    for (const PeerRequest& r : peer.Requests())
        if (r.m_nCommand == nCommand && (nSub < 0 || (!r.m_body.empty() && r.m_body[0] == nSub)))
            vec.push_back(r);
    return vec;
}

// Covers a remainder (120 gives 50, 50 and 20), an exact multiple that must not add an empty chunk
// (100), a single full chunk (50) and an empty group, for which no request goes out.
TEST_F(LoginTest, GroupMembersAreAskedInChunksOfFifty)
{
    LoginAndLoad();
    struct Case
    {
        WORD nMembers;
        std::vector<size_t> vecChunks;
    } cases[] = {{120, {50, 50, 20}}, {100, {50, 50}}, {50, {50}}, {0, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nMembers);
        size_t nBefore = RequestsOf(m_peer, CMD_GROUP, CMD_GROUP_SUB_MEMBERS).size();
        // WaitForCount cannot look at the sub-command, so the wait uses the total of group
        // requests, while nBefore marks where this case's member requests begin.
        size_t nGroupBefore = m_peer.Count(CMD_GROUP);
        DWORD nGroupId = 0;
        {
            // The count and the members are changed together under the lock, which is released
            // before the request is made. The member array must have room for the largest case,
            // 120.
            CSessionListLock lock(*m_pSession);
            GroupRecord& group = m_pSession->m_vecGroups[0];
            group.m_nMemberCount = c.nMembers;
            for (WORD i = 0; i < c.nMembers; ++i)
                group.m_anMembers[i] = 300000 + i;
            nGroupId = group.m_nGroupId;
        }
        EXPECT_EQ(m_pSession->RequestGroupMembers(nGroupId), 1);
        // Every chunk is written before the call returns; the peer reads them on its own thread.
        ASSERT_TRUE(m_peer.WaitForCount(CMD_GROUP, nGroupBefore + c.vecChunks.size()));
        std::vector<PeerRequest> vec = RequestsOf(m_peer, CMD_GROUP, CMD_GROUP_SUB_MEMBERS);
        ASSERT_EQ(vec.size() - nBefore, c.vecChunks.size());
        DWORD nNext = 300000;
        for (size_t i = 0; i < c.vecChunks.size(); ++i) {
            const Bytes& body = vec[nBefore + i].m_body;
            // Five bytes come before the members, four bytes each: 50 members give 205 bytes and
            // 20 give 85.
            ASSERT_EQ(body.size(), 5 + 4 * c.vecChunks[i]);
            // The first member's number, high byte first. The casts keep the shift by 24 out of
            // signed int. For 120 members the chunks start at 300000, 300050 and 300100.
            DWORD nFirst = DWORD(body[5]) << 24 | DWORD(body[6]) << 16 | DWORD(body[7]) << 8 | body[8];
            EXPECT_EQ(nFirst, nNext);
            nNext += DWORD(c.vecChunks[i]);
        }
    }
    // A group that is not in the list is not asked about.
    size_t nBefore = RequestsOf(m_peer, CMD_GROUP, CMD_GROUP_SUB_MEMBERS).size();
    // The call returns 1 here as well, so its result does not tell whether a request was sent.
    EXPECT_EQ(m_pSession->RequestGroupMembers(424242), 1);
    EXPECT_EQ(RequestsOf(m_peer, CMD_GROUP, CMD_GROUP_SUB_MEMBERS).size(), nBefore);
}

// The stored mask is deleted and the worker is then asked by thread message. With no file to read,
// it must send the number of groups, 2, and after it a 1 and the number of each group.
TEST_F(LoginTest, GroupMaskWithoutAMaskFileSwitchesEveryGroupOn)
{
    LoginAndLoad();
    DeleteFile(m_pSession->UserFilePath(u"Mask").GetBuffer());
    PostThreadMessage(m_pSession->m_dwWorkerThreadId, TM_SET_GROUP_MASK, 0, 0);
    ASSERT_TRUE(m_peer.WaitForCount(CMD_SET_GROUP_MASK, 1));
    Bytes expected = BodyBuilder().U16(2).U8(1).U32(800000).U8(1).U32(800001);
    EXPECT_EQ(ToHex(RequestsOf(m_peer, CMD_SET_GROUP_MASK).back().m_body), ToHex(expected));
}

// Needs a new service and a new script, as the old script holds the old account. The session is
// stopped first. No login has run yet, so there is no cache to clear.
TEST_F(LoginTest, TwentyFiveFriendsAreAskedForSignaturesTenTenAndFive)
{
    Stop();
    m_pService = std::make_shared<CFixtureService>(MakeAccount(OWN_UIN, 25, 2, 0, 0));
    m_peer.SetScript(
        [pService = m_pService](CPeerLink& link, const PeerRequest& r) { pService->Serve(link, r); });
    Start();
    LoginAndLoad();
    std::vector<PeerRequest> vec = RequestsOf(m_peer, CMD_GET_SIGNATURES);
    ASSERT_EQ(vec.size(), 3u);
    // Three bytes come before the friends, eight bytes each: 10 friends give 83 bytes and 5 give
    // 43.
    EXPECT_EQ(vec[0].m_body.size(), 3u + 8 * 10);
    EXPECT_EQ(vec[1].m_body.size(), 3u + 8 * 10);
    EXPECT_EQ(vec[2].m_body.size(), 3u + 8 * 5);
    EXPECT_TRUE(m_pSession->m_bSignaturesLoaded);
    CSessionListLock lock(*m_pSession);
    EXPECT_EQ(std::u16string(m_pSession->m_vecFriends[24].m_szSignature), u"sig 24");
}

TEST_F(LoginTest, AStatusPageThatDoesNotMoveOnEndsThePaging)
{
    // Every status reply names more to come and repeats the same single friend.
    const DWORD nFriend = FriendUin(3);
    m_peer.SetScript([pService = m_pService, nFriend](CPeerLink& link, const PeerRequest& r) {
        if (r.m_nCommand != CMD_GET_STATUS_LIST)
            return pService->Serve(link, r);
        BodyBuilder body;
        body.U8(0).U16(1).U32(nFriend).Fill(7).U16(30).Fill(25);
        link.Send(ServiceFrame(CMD_GET_STATUS_LIST, r.m_nSequence, 0, body));
    });
    LoginAndLoad();
    // After the second reply the session must see that it is no further on. The pause that follows
    // leaves time for a third request to show itself before the count of 2 is checked.
    ASSERT_TRUE(m_pWindow->WaitFor(WM_SESSION_STATUS_LIST, 2));
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(m_peer.Count(CMD_GET_STATUS_LIST), 2u);
    EXPECT_EQ(m_pSession->m_nStatusPos.load(), 0u);
    EXPECT_EQ(m_pSession->m_nListPos.load(), 0u); // the friend-list position is its own
    CSessionListLock lock(*m_pSession);
    EXPECT_EQ(m_pSession->m_vecFriends[3].m_nStatus, 1);
}

} // namespace

namespace {

size_t CountOf(const std::vector<UINT_PTR>& vec, UINT_PTR nId)
{
    return size_t(std::count(vec.begin(), vec.end(), nId));
}

TEST_F(LoginTest, OnlyTheAnswerToAnAddStopsItsTimeOut)
{
    LoginAndLoad();
    HWND hWnd = m_pWindow->Handle();
    // Registered as the find-friend window, so that the session's stopping of the add timer
    // reaches the timers set in this case.
    m_pSession->m_hFindFriendWnd = hWnd;
    ASSERT_EQ(m_pSession->AddFriend(977701), 1);
    ASSERT_TRUE(m_peer.WaitForCount(CMD_ADD_FRIEND, 1));
    uint16_t nSequence = RequestsOf(m_peer, CMD_ADD_FRIEND).back().m_nSequence;

    // Someone else adding the user is no answer: the time-out still runs out.
    SetTimer(hWnd, TIMER_ADD_FRIEND, 200, nullptr);
    m_peer.Link(0)->Send(ServiceFrame(CMD_RECV_MESSAGE, 0, 0, BodyBuilder().U16(1).U32(988801).U16(0)));
    ASSERT_TRUE(m_pWindow->WaitFor(WM_SESSION_NEW_MESSAGE, 3));
    // Allows up to a second, 200 turns of 5 ms, for a timer of 200 ms.
    for (int i = 0; i < 200 && CountOf(m_pWindow->Timers(), TIMER_ADD_FRIEND) == 0; ++i)
        std::this_thread::sleep_for(5ms);
    EXPECT_EQ(CountOf(m_pWindow->Timers(), TIMER_ADD_FRIEND), 1u);

    // The reply to the add stops it.
    SetTimer(hWnd, TIMER_ADD_FRIEND, 1500, nullptr);
    // The closing 2, where the successful add of the other case has 0, makes this a refusal.
    m_peer.Link(0)->Send(ServiceFrame(CMD_ADD_FRIEND, nSequence, 0, BodyBuilder().U32(0).U16(2)));
    ASSERT_TRUE(m_pWindow->WaitFor(WM_SESSION_ADD_REFUSED));
    EXPECT_EQ(m_pWindow->Messages().back().m_wParam, 977701u);
    // Longer than the 1500 ms of the timer, so one that was not stopped would have fired and
    // raised the count to 2.
    std::this_thread::sleep_for(1800ms);
    EXPECT_EQ(CountOf(m_pWindow->Timers(), TIMER_ADD_FRIEND), 1u);
}

} // namespace

namespace {

// Two threads write to one connection, 200 requests each. If their bytes mixed, a body would no
// longer decipher, and the peer marks such a body with the bytes BA D0, which the loop looks for.
TEST_F(LoginTest, FramesFromTheWindowThreadAndTheWorkerNeverInterleave)
{
    LoginAndLoad();
    size_t nInfoBefore = m_peer.Count(CMD_GET_USER_INFO);
    std::thread window([&] {
        const std::u16string strText(300, u'字');
        for (int i = 0; i < 200; ++i)
            m_pSession->SendBuddyMessage(FriendUin(size_t(i) % 10), strText.c_str(), int(strText.size() * 2),
                                         TRUE);
    });
    for (int i = 0; i < 200; ++i)
        PostThreadMessage(m_pSession->m_dwWorkerThreadId, TM_GET_USER_INFO, 990000 + i, 0);
    window.join();
    ASSERT_TRUE(m_peer.WaitForCount(CMD_SEND_MESSAGE, 200));
    ASSERT_TRUE(m_peer.WaitForCount(CMD_GET_USER_INFO, nInfoBefore + 200));
    std::set<uint16_t> setSequences;
    for (const PeerRequest& r : m_peer.Requests()) {
        EXPECT_NE(ToHex(r.m_body), "bad0");
        setSequences.insert(r.m_nSequence);
    }
    // Every request took its own sequence number.
    EXPECT_EQ(setSequences.size(), m_peer.Requests().size());
}

// The doubling delays end the session at different points between starting the connect thread and
// loading the lists. The full login at the end shows that the broken ones left nothing behind that
// hinders a new one.
TEST_F(LoginTest, TheSessionMayGoAtAnyMomentOfALogin)
{
    for (int nDelayMs : {0, 1, 2, 4, 8, 16, 32}) {
        SCOPED_TRACE(nDelayMs);
        Login();
        std::this_thread::sleep_for(std::chrono::milliseconds(nDelayMs));
        Stop(); // joins every thread before anything is freed
        // Done after Stop, when no thread of the old session can still be writing files.
        ClearDataFolder();
        Start();
    }
    LoginAndLoad();
    EXPECT_TRUE(m_pSession->m_bLoggedIn);
}

TEST_F(LoginTest, ResetDuringTheListLoadStopsItCleanly)
{
    // The first request for friend information goes unanswered, so the load is held at that step
    // when Reset comes.
    m_pService->DropFirst(CMD_GET_FRIEND_INFO, 1);
    Login();
    ASSERT_TRUE(m_peer.WaitForCount(CMD_GET_FRIEND_INFO, 1));
    // Reset runs on the window's thread. The checks below depend on the call coming back after the
    // lambda has finished.
    m_pWindow->RunOnWindow([&] { m_pSession->Reset(); });
    EXPECT_EQ(m_pSession->m_dwWorkerThreadId.load(), 0u);
    EXPECT_EQ(m_pSession->m_dwReceiveThreadId.load(), 0u);
    CSessionListLock lock(*m_pSession);
    EXPECT_TRUE(m_pSession->m_vecFriends.empty());
    EXPECT_EQ(m_pSession->m_fileGroupId.GetCount(), 0);
}

} // namespace
