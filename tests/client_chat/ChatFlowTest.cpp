// The chat window between two clients logged in to the Kivo service stand-in over loopback, in one
// program on the headless screen and the manual clock: a buddy message with a face typed, sent and
// received, its record entry and the copy of the received bubble; a group message; sending after the
// stand-in closed the connection, the 256-character limit on the wire, and an answer that comes at once.
#include <gtest/gtest.h>

#include <kivo/KivoService.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "ChatRecord.h"
#include "ClientSession.h"
#include "Commands.h"
#include "SessionMessages.h"
#include "SessionTestSupport.h"
#include "chat/ChatWnd.h"
#include "common/ClientTables.h"
#include "jxplat/input.h"
#include "jxplat/netwatch.h"
#include "jxplat/thread.h"
#include "PopupBox.h"
#include "SetupApp.h"
#include "jxtest/harness.h"
#include "main/SessionPageWnd.h"
#include "window/JxManagerWnd.h"
#include "JxSettings.h"

namespace {

using jxtest::CHarness;
using jxtest::CTextLog;
using screentest::BoxShown;
using screentest::PopupQuiet;

constexpr DWORD UIN_A = 40001;
constexpr DWORD UIN_B = 40002;
constexpr DWORD UIN_C = 40003; // nobody logs in as it: the stand-in answers for it at once
constexpr DWORD GROUP_ID = 3001;
constexpr DWORD GROUP_NUMBER = 900001;

const char kFixture[] = R"(user 40001
password p40001
nick 甲
category 0 好友
friend 40002 0
friend 40003 0
user 40002
password p40002
nick 乙
category 0 好友
friend 40001 0
remark 40001 老甲
group 3001 900001 测试群
member 40001 40002
user 40003
password p40003
nick 丙
autoreply 收到：{text}
category 0 好友
friend 40001 0
)";

// One client's main and login window: it runs the session's request timers, reconnects as the login
// window does, and holds that client's chat window.
class CHostWnd : public CJxManagerWnd
{
public:
    explicit CHostWnd(CClientSession* pSession) : m_pSession(pSession) {}
    const WCHAR* GetClassName() override { return u"ChatFlowHost"; }

    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        switch (msg) {
        case WM_SESSION_RECONNECT:
            ++m_nReconnects;
            m_pSession->m_bOnline = 0;
            m_pSession->StartConnectThread();
            return 0;
        default:
            return CJxManagerWnd::OnMessage(msg, wParam, lParam);
        }
    }
    void OnTimer(UINT nId) override
    {
        KillTimer(m_hWnd, nId);
        m_pSession->OnRequestTimer(nId);
    }
    void OpenChat(const ContactEntry& entry)
    {
        // The sessions page the chat hands its conversation to, hidden behind it.
        if (m_pPage == nullptr) {
            m_pPage = std::make_unique<CSessionPageWnd>(m_pSession);
            m_pPage->CreateChild(0, 0, 480, 600, m_hWnd, 0, 0);
        }
        m_pChat.reset();
        m_pChat = std::make_unique<CChatWnd>(entry, m_pSession, m_pPage.get());
        RECT rc;
        GetWorkArea(&rc);
        if (m_pChat->CreateChild(0, rc.top, rc.right - rc.left, rc.bottom - rc.top, m_hWnd, 0, 0))
            m_pChat->Show(TRUE, TRUE);
    }
    CChatWnd* Chat() { return m_pChat.get(); }
    void CloseChat()
    {
        m_pChat.reset();
        m_pPage.reset();
    }
    // (kind, key) of each row of the sessions page: a person's number or a group's.
    std::vector<std::pair<DWORD, DWORD>> SessionRows()
    {
        std::vector<std::pair<DWORD, DWORD>> vec;
        CContactList* pList = m_pPage != nullptr ? m_pPage->GetList() : nullptr;
        for (int i = 0; pList != nullptr && i < pList->GetItemCount(); ++i) {
            const ContactEntry* p = pList->GetEntry(i);
            vec.emplace_back(p->m_nSubKind, p->m_nSubKind == CONVERSATION_GROUP ? p->m_nGroupNumber : p->m_nUin);
        }
        return vec;
    }

    std::atomic<int> m_nReconnects{0};

private:
    CClientSession* m_pSession;
    std::unique_ptr<CSessionPageWnd> m_pPage;
    std::unique_ptr<CChatWnd> m_pChat;
};

struct Client
{
    DWORD nUin = 0;
    std::unique_ptr<CClientSession> pSession;
    std::unique_ptr<CHostWnd> pHost;
};

ContactEntry Friend(DWORD nUin, const char16_t* pszNickname, const char16_t* pszRemark)
{
    ContactEntry entry;
    entry.m_nUin = nUin;
    entry.m_strNickname = pszNickname;
    entry.m_strRemark = pszRemark;
    return entry;
}

ContactEntry Group()
{
    ContactEntry entry;
    entry.m_nKind = CONTACT_KIND_GROUP;
    entry.m_nGroupId = GROUP_ID;
    entry.m_nGroupNumber = GROUP_NUMBER;
    entry.m_strGroupName = u"测试群";
    entry.m_bReceiveGroup = 1;
    return entry;
}

class ChatFlowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CHarness::InstallDeviceTemplate());
        sctest::ClearDataFolder();
        std::string strError;
        ASSERT_TRUE(m_service.LoadFixtureText(kFixture, &strError)) << strError;
        ASSERT_TRUE(m_service.Start(&strError)) << strError;
        sctest::PointServersAt({m_service.Port()});
        m_harness.UseManualClock();
        m_harness.AddQuietPeer(
            {[this] { return m_service.IsQuiet(); }, [this] { return m_service.Activity(); }});
        m_harness.SetQuietCheck(PopupQuiet(m_harness));
        for (Client* p : {&m_a, &m_b}) {
            p->pSession = std::make_unique<CClientSession>();
            p->pHost = std::make_unique<CHostWnd>(p->pSession.get());
        }
        m_a.nUin = UIN_A;
        m_b.nUin = UIN_B;
        ASSERT_TRUE(m_harness.Start([this] {
            CSetupApp app([this] {
                RegisterEmoticonSmileys();
                for (Client* p : {&m_b, &m_a}) {
                    if (!p->pHost->CreatePopup(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN),
                                               nullptr, 0, 0))
                        return FALSE;
                    p->pHost->Show(TRUE, TRUE);
                    CClientSession& session = *p->pSession;
                    session.SetLoginWnd(p->pHost->GetHwnd());
                    session.SetMainWnd(p->pHost->GetHwnd());
                    std::string strPassword = "p" + std::to_string(p->nUin);
                    session.SetAccount(p->nUin, strPassword.c_str());
                    session.CreateProtocolContext();
                    session.BuildServerList();
                    session.StartConnectThread();
                }
                return TRUE;
            });
            return WinMain(nullptr, nullptr, const_cast<LPWSTR>(u""), SW_SHOW);
        }));
        for (Client* p : {&m_a, &m_b}) {
            CClientSession* pSession = p->pSession.get();
            ASSERT_TRUE(CHarness::WaitUntil([pSession] { return pSession->m_bMemosLoaded.load() != 0; }));
            // As the main window does once logged in: the own nickname, for the own bubbles.
            PostThreadMessageW(pSession->m_dwWorkerThreadId, TM_GET_USER_INFO, pSession->m_nUin, 0);
            ASSERT_TRUE(CHarness::WaitUntil([pSession] {
                CSessionListLock lock(*pSession);
                return !pSession->m_strNickname.IsEmpty();
            }));
        }
        Settle();
    }

    void TearDown() override
    {
        if (m_harness.IsRunning()) {
            for (Client* p : {&m_a, &m_b})
                OnWindow(*p, [p] { p->pHost->CloseChat(); });
            EXPECT_TRUE(m_harness.Stop());
        }
        for (Client* p : {&m_a, &m_b}) {
            p->pHost.reset();
            p->pSession.reset();
        }
    }

    void Settle()
    {
        for (int i = 0; i < 5; ++i) {
            m_harness.AdvanceClock(20);
            m_harness.WaitIdle();
        }
    }
    void OnWindow(Client& c, std::function<void()> fn) { CHarness::RunOnWindow(c.pHost->GetHwnd(), fn); }
    // Opens the client's chat with the entry over its host, which comes to the front.
    void Open(Client& c, const ContactEntry& entry)
    {
        OnWindow(c, [&] {
            c.pHost->Show(TRUE, TRUE);
            c.pHost->OpenChat(entry);
        });
        Settle();
    }
    CChatWnd& Chat(Client& c) { return *c.pHost->Chat(); }
    int ScreenY(Client& c, int y)
    {
        RECT rc;
        ::GetWindowRect(Chat(c).GetHwnd(), &rc);
        return rc.top + y;
    }
    void TapInput(Client& c)
    {
        int y = 0;
        OnWindow(c, [&] { y = Chat(c).GetEdit()->GetY() + 35; });
        m_harness.Tap(240, ScreenY(c, y));
        Settle();
    }
    // The own toolbar's parts: 0 left, 1 right, 2 the middle.
    void TapToolbar(Client& c, int nPart)
    {
        int y = 0;
        OnWindow(c, [&] { y = Chat(c).GetClientHeight() - 35; });
        m_harness.Tap(nPart == 0 ? 56 : nPart == 1 ? 424 : 240, ScreenY(c, y));
        Settle();
    }
    void TapFirstFace(Client& c)
    {
        RECT rc{};
        OnWindow(c, [&] { ::GetWindowRect(Chat(c).GetFacePicker()->GetHwnd(), &rc); });
        m_harness.Tap(40, rc.top + 64 + 20 + 30);
        Settle();
    }
    std::u16string InputText(Client& c)
    {
        std::u16string str;
        OnWindow(c, [&] { str = Chat(c).GetEdit()->GetText()->GetBuffer(); });
        return str;
    }
    // (text, sender, own) of each row.
    std::vector<std::u16string> Rows(Client& c)
    {
        std::vector<std::u16string> vec;
        OnWindow(c, [&] {
            CMessageList* pList = Chat(c).GetList();
            for (int i = 0; i < pList->GetItemCount(); ++i) {
                ChatMessageEntry* p = pList->GetEntry(i);
                vec.push_back(std::u16string(p->m_strText.GetBuffer()) + u"|" + p->m_strSender.GetBuffer() +
                              (p->m_bOwn ? u"|own" : u""));
            }
        });
        return vec;
    }
    std::u16string RowTime(Client& c, int nRow)
    {
        std::u16string str;
        OnWindow(c, [&] { str = Chat(c).GetList()->GetEntry(nRow)->m_strTime.GetBuffer(); });
        return str;
    }
    // Waits (on the test clock) until the client's session has queued a message with the text.
    bool WaitReceived(Client& c, const std::u16string& strText)
    {
        CClientSession& session = *c.pSession;
        return CHarness::WaitUntil([&] {
            m_harness.AdvanceClock(20);
            CSessionListLock lock(session);
            for (const BuddyMessageRecord& r : session.m_vecBuddyMessages)
                if (r.m_nKind != BUDDY_KIND_SENT && r.m_pText != nullptr && strText == r.m_pText)
                    return true;
            for (const GroupMessageRecord& r : session.m_vecGroupMessages)
                if (r.m_pText != nullptr && strText == r.m_pText)
                    return true;
            return false;
        });
    }
    // The client's queued buddy messages as (text, kind), in queue order.
    std::vector<std::pair<std::u16string, DWORD>> Queued(Client& c)
    {
        std::vector<std::pair<std::u16string, DWORD>> vec;
        CSessionListLock lock(*c.pSession);
        for (const BuddyMessageRecord& r : c.pSession->m_vecBuddyMessages)
            vec.emplace_back(r.m_pText != nullptr ? r.m_pText : u"", r.m_nKind);
        return vec;
    }
    void DismissBox()
    {
        ASSERT_TRUE(CHarness::WaitUntil(BoxShown));
        Settle();
        RECT rcWork;
        GetWorkArea(&rcWork);
        m_harness.Tap(240, rcWork.top + 389);
        EXPECT_TRUE(CHarness::WaitUntil([] { return !BoxShown(); }));
        Settle();
    }

    kivo::CKivoService m_service;
    CHarness m_harness;
    Client m_a;
    Client m_b;
};

std::u16string NodeText(const CXmlNode& node)
{
    std::u16string str;
    for (int i = 0; i < node.GetTextCount(); ++i)
        str += node.GetText(i);
    return str;
}

std::u16string ClipboardText()
{
    std::u16string str;
    if (!OpenClipboard(nullptr))
        return str;
    HANDLE hData = GetClipboardData(CF_UNICODETEXT);
    if (const auto* p = hData != nullptr ? static_cast<const WCHAR*>(LocalLock(hData)) : nullptr) {
        str = p;
        LocalUnlock(hData);
    }
    CloseClipboard();
    return str;
}

TEST_F(ChatFlowTest, BuddyMessageWithAFaceIsSentRecordedEscapedReceivedAndCopied)
{
    const std::u16string strFace = EmoticonCodeTable[0];
    const std::u16string strText = u"a<b&c" + strFace;
    Open(m_a, Friend(UIN_B, u"乙", u""));
    TapInput(m_a);
    m_harness.Text(u"a<b&c");
    TapToolbar(m_a, 2);
    TapFirstFace(m_a);
    EXPECT_EQ(InputText(m_a), strText);
    using SessionRows = std::vector<std::pair<DWORD, DWORD>>;
    OnWindow(m_a, [&] { EXPECT_EQ(m_a.pHost->SessionRows(), SessionRows{}); });
    CTextLog logA;
    TapToolbar(m_a, 1);
    OnWindow(m_a, [&] { EXPECT_EQ(m_a.pHost->SessionRows(), (SessionRows{{CONVERSATION_PERSON, UIN_B}})); });

    // The sender: its own bubble at once, the input emptied, the reading layout back.
    EXPECT_EQ(Rows(m_a), (std::vector<std::u16string>{strText + u"|甲|own"}));
    std::u16string strTime = RowTime(m_a, 0);
    EXPECT_FALSE(strTime.empty());
    EXPECT_TRUE(logA.Drew(u"甲"));
    EXPECT_TRUE(logA.Drew(strTime));
    EXPECT_EQ(InputText(m_a), u"");
    OnWindow(m_a, [&] { EXPECT_EQ(Chat(m_a).GetLayout(), CHAT_LAYOUT_READING); });
    {
        CSessionListLock lock(*m_a.pSession);
        ASSERT_EQ(m_a.pSession->m_vecBuddyMessages.size(), 1u);
        const BuddyMessageRecord& echo = m_a.pSession->m_vecBuddyMessages[0];
        EXPECT_EQ(echo.m_nKind, BUDDY_KIND_SENT);
        EXPECT_EQ(echo.m_nPeerUin, UIN_B);
        EXPECT_EQ(echo.m_nTextLen, strText.size() * 2);
        EXPECT_EQ(std::u16string(echo.m_pText), strText);
    }
    // Its record: one sent entry, escaped on disk and read back whole.
    std::string strBytes = sctest::ReadFileBytes(ChatRecordPath(UIN_A, UIN_B).GetBuffer());
    EXPECT_NE(strBytes.find("<s>a&lt;b&amp;c"), std::string::npos) << strBytes;
    int nDamaged = 0;
    CXmlNode record = OpenChatRecord(UIN_A, UIN_B, &nDamaged);
    ASSERT_EQ(record.GetChildCount(), 1);
    EXPECT_EQ(NodeText(record.GetChildAt(0).GetChildNode(u"i", 0)), u"s");
    EXPECT_EQ(NodeText(record.GetChildAt(0).GetChildNode(u"s", 0)), strText);
    EXPECT_EQ(nDamaged, 0);

    // The receiver opens the chat: the peer's bubble, named by the remark, with its time.
    ASSERT_TRUE(WaitReceived(m_b, strText));
    CTextLog logB;
    Open(m_b, Friend(UIN_A, u"甲", u"老甲"));
    EXPECT_EQ(Rows(m_b), (std::vector<std::u16string>{strText + u"|老甲"}));
    EXPECT_TRUE(logB.Drew(u"老甲"));
    EXPECT_TRUE(logB.Drew(RowTime(m_b, 0)));
    // The bubble draws its text a character at a time, around the face's picture.
    EXPECT_TRUE(logB.Drew(u"<"));
    EXPECT_TRUE(logB.Drew(u"&"));

    // A long press on it and "复制": the text with the face's code.
    m_harness.LongPress(200, ScreenY(m_b, 84 + 40), 700);
    Settle();
    RECT rcPopup{};
    OnWindow(m_b, [&] {
        ASSERT_TRUE(Chat(m_b).IsPopupShown());
        rcPopup = Chat(m_b).GetPopupRect();
    });
    m_harness.Tap(240, ScreenY(m_b, rcPopup.top + 27));
    Settle();
    EXPECT_EQ(ClipboardText(), strText);

    // A reply lands in the sender's open chat through the receive thread's notice, by nickname.
    TapInput(m_b);
    m_harness.Text(u"收到");
    TapToolbar(m_b, 1);
    ASSERT_TRUE(CHarness::WaitUntil([&] {
        m_harness.AdvanceClock(20);
        return Rows(m_a).size() == 2;
    }));
    EXPECT_EQ(Rows(m_a).back(), u"收到|乙");
    EXPECT_FALSE(RowTime(m_a, 1).empty());
}

TEST_F(ChatFlowTest, GroupMessageReachesTheOtherMemberAndStaysOutOfTheRecordFiles)
{
    size_t nMasks = m_service.CountRequests(CMD_SET_GROUP_MASK);
    // A group row whose number has not come yet asks nothing: number 0 would mean every group.
    ContactEntry unnumbered = Group();
    unnumbered.m_nGroupNumber = 0;
    Open(m_a, unnumbered);
    Open(m_a, Group());
    EXPECT_TRUE(m_service.WaitForRequest(CMD_SET_GROUP_MASK, nMasks + 1)) << "the group's switch told on open";
    TapInput(m_a);
    m_harness.Text(u"大家好");
    TapToolbar(m_a, 1);
    EXPECT_EQ(Rows(m_a), (std::vector<std::u16string>{u"大家好|甲|own"}));
    OnWindow(m_a, [&] {
        EXPECT_EQ(m_a.pHost->SessionRows(), (std::vector<std::pair<DWORD, DWORD>>{{CONVERSATION_GROUP, GROUP_NUMBER}}));
    });
    {
        CSessionListLock lock(*m_a.pSession);
        ASSERT_EQ(m_a.pSession->m_vecGroupMessages.size(), 1u);
        const GroupMessageRecord& echo = m_a.pSession->m_vecGroupMessages[0];
        EXPECT_EQ(echo.m_nGroupNumber, GROUP_NUMBER);
        EXPECT_EQ(echo.m_nSenderUin, UIN_A);
        EXPECT_EQ(std::u16string(echo.m_strSenderName.GetBuffer()), u"甲");
    }
    for (DWORD nPeer : {GROUP_ID, GROUP_NUMBER})
        EXPECT_EQ(GetFileAttributesW(ChatRecordPath(UIN_A, nPeer).GetBuffer()), INVALID_FILE_ATTRIBUTES);

    ASSERT_TRUE(WaitReceived(m_b, u"大家好"));
    EXPECT_EQ(m_service.CountRequests(CMD_SET_GROUP_MASK), nMasks + 1);
    Open(m_b, Group());
    std::vector<std::u16string> rows = Rows(m_b);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].substr(0, 4), u"大家好|");
    EXPECT_EQ(rows[0].find(u"|own"), std::u16string::npos);

    // Reopened, the sender's chat shows its own message again from the session's queue.
    Open(m_a, Group());
    EXPECT_EQ(Rows(m_a), (std::vector<std::u16string>{u"大家好|甲|own"}));
}

// The stand-in closes the connection: a send then keeps its text and says so, the session reconnects,
// and the same text goes out once it is back.
TEST_F(ChatFlowTest, SendingAfterTheConnectionClosedKeepsTheTextUntilTheSessionIsBack)
{
    Open(m_a, Friend(UIN_B, u"乙", u""));
    TapInput(m_a);
    m_harness.Text(u"还在吗");
    ASSERT_TRUE(m_service.CloseConnection(UIN_A));
    CClientSession& session = *m_a.pSession;
    ASSERT_TRUE(CHarness::WaitUntil([&] { return session.m_bOnline.load() == 0; }));
    size_t nSent = m_service.CountRequests(CMD_SEND_MESSAGE, UIN_A);
    CTextLog log;
    TapToolbar(m_a, 1);
    EXPECT_TRUE(CHarness::WaitUntil([&] { return log.Drew(u"发送失败,网络可能断开,正在重连!"); }));
    DismissBox();
    EXPECT_EQ(InputText(m_a), u"还在吗");
    EXPECT_TRUE(Rows(m_a).empty());
    EXPECT_EQ(GetFileAttributesW(ChatRecordPath(UIN_A, UIN_B).GetBuffer()), INVALID_FILE_ATTRIBUTES);

    // The login window reconnected once; the kept text is sent when the session is online again.
    EXPECT_EQ(m_a.pHost->m_nReconnects.load(), 1);
    ASSERT_TRUE(CHarness::WaitUntil([&] {
        m_harness.AdvanceClock(20);
        return session.m_bOnline.load() != 0 && session.m_bReconnecting.load() == 0;
    }, 10000));
    Settle();
    TapToolbar(m_a, 1);
    EXPECT_EQ(Rows(m_a), (std::vector<std::u16string>{u"还在吗|甲|own"}));
    EXPECT_TRUE(m_service.WaitForRequest(CMD_SEND_MESSAGE, nSent + 1, kivo::KIVO_PATIENCE_MS, UIN_A));
    EXPECT_TRUE(WaitReceived(m_b, u"还在吗"));
}

// Typing stops at 256 characters, a face that would pass them is not inserted, and all 256 arrive.
TEST_F(ChatFlowTest, TheInputStopsAt256CharactersAndAll256Arrive)
{
    Open(m_a, Friend(UIN_B, u"乙", u""));
    TapInput(m_a);
    std::u16string strFull;
    for (int i = 0; i < 256; ++i)
        strFull += static_cast<char16_t>(u'a' + i % 26);
    m_harness.Text(strFull.substr(0, 255));
    TapToolbar(m_a, 2);
    TapFirstFace(m_a);
    EXPECT_EQ(InputText(m_a), strFull.substr(0, 255)) << "a two-character code does not fit";
    TapToolbar(m_a, 2);
    m_harness.Text(strFull.substr(255) + u"zz");
    Settle();
    EXPECT_EQ(InputText(m_a), strFull);
    TapToolbar(m_a, 1);
    EXPECT_EQ(Rows(m_a).size(), 1u);
    EXPECT_TRUE(WaitReceived(m_b, strFull));
}

// The answer is read while the send is still under way (the window thread is held right after the
// message left until the answer is queued): the record, the session's queue and the chat, opened or
// reopened, still show the message before its answer.
TEST_F(ChatFlowTest, AnInstantAnswerComesAfterTheMessageItAnswers)
{
    Open(m_a, Friend(UIN_C, u"丙", u""));
    TapInput(m_a);
    m_harness.Text(u"在吗");
    Settle();
    const std::u16string strAnswer = u"收到：在吗";
    const DWORD nWindowThread = m_harness.ProgramThreadId();
    std::atomic<bool> bHeld{false};
    jxplat::SetSendObserver([&] {
        if (jxplat::CurrentThreadId() != nWindowThread || bHeld.exchange(true))
            return;
        EXPECT_TRUE(CHarness::WaitUntil([&] {
            auto vec = Queued(m_a);
            return std::find(vec.begin(), vec.end(), std::pair{strAnswer, DWORD{BUDDY_KIND_RECEIVED}}) !=
                   vec.end();
        })) << "the answer was not read while the send was held";
    });
    TapToolbar(m_a, 1);
    jxplat::SetSendObserver({});
    ASSERT_TRUE(bHeld.load());
    ASSERT_TRUE(CHarness::WaitUntil([&] {
        m_harness.AdvanceClock(20);
        return Rows(m_a).size() == 2;
    }));
    const std::vector<std::u16string> vecRows{u"在吗|甲|own", strAnswer + u"|丙"};
    EXPECT_EQ(Rows(m_a), vecRows);
    EXPECT_EQ(Queued(m_a), (std::vector<std::pair<std::u16string, DWORD>>{{u"在吗", BUDDY_KIND_SENT},
                                                                          {strAnswer, BUDDY_KIND_RECEIVED}}));
    int nDamaged = 0;
    CXmlNode record = OpenChatRecord(UIN_A, UIN_C, &nDamaged);
    ASSERT_EQ(record.GetChildCount(), 2);
    EXPECT_EQ(NodeText(record.GetChildAt(0).GetChildNode(u"i", 0)), u"s");
    EXPECT_EQ(NodeText(record.GetChildAt(0).GetChildNode(u"s", 0)), u"在吗");
    EXPECT_EQ(NodeText(record.GetChildAt(1).GetChildNode(u"i", 0)), u"f");
    EXPECT_EQ(NodeText(record.GetChildAt(1).GetChildNode(u"s", 0)), strAnswer);
    Open(m_a, Friend(UIN_C, u"丙", u""));
    EXPECT_EQ(Rows(m_a), vecRows);
}

} // namespace
