// The chat window's reading layout on the headless screen over the session's queues: what a person,
// group or system conversation shows when it opens, what a new-message notice adds, and clearing.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "ChatRecord.h"
#include "ClientSession.h"
#include "Events.h"
#include "SessionMessages.h"
#include "chat/ChatWnd.h"
#include "common/ClientMessages.h"
#include "common/ClientTables.h"
#include "input/InputPanel.h"
#include "jxplat/input.h"
#include "PopupBox.h"
#include "SetupApp.h"
#include "jxtest/harness.h"
#include "window/JxManagerWnd.h"
#include "JxSettings.h"

namespace {

using jxtest::CHarness;
using jxtest::CTextLog;
using screentest::BoxShown;
using screentest::PopupQuiet;

constexpr DWORD OWN_UIN = 10001;
constexpr DWORD PEER_UIN = 20002;
constexpr DWORD OTHER_UIN = 20003;
constexpr DWORD GROUP_NUMBER = 5005;

class CSkinsEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { ASSERT_TRUE(CHarness::InstallDeviceTemplate()); }
};
const ::testing::Environment* const g_pSkins = ::testing::AddGlobalTestEnvironment(new CSkinsEnvironment);

// Stands in for the main window: the chat's parent, which keeps its notices.
class CParentWnd : public CJxManagerWnd
{
public:
    const WCHAR* GetClassName() override { return u"ChatParent"; }
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        switch (msg) {
        case WM_CLIENT_ENABLE_CLEAR:
            m_nEnableClear = static_cast<int>(wParam);
            return 0;
        case WM_SESSION_NEW_MESSAGE:
            ++m_nNewMessage;
            return 0;
        case WM_CLIENT_CHAT_CLOSED:
            ++m_nClosed;
            return 0;
        case WM_SESSION_RECONNECT:
            ++m_nReconnect;
            return 0;
        default:
            return CJxManagerWnd::OnMessage(msg, wParam, lParam);
        }
    }
    int m_nEnableClear = -1; // window thread only, as the counts
    int m_nNewMessage = 0;
    int m_nClosed = 0;
    int m_nReconnect = 0;
};

WCHAR* HeapText(const std::u16string& str)
{
    auto* p = new WCHAR[str.size() + 1];
    std::copy(str.begin(), str.end(), p);
    p[str.size()] = 0;
    return p;
}

void QueueBuddy(CClientSession& session, DWORD nPeer, DWORD nKind, DWORD bRead, const std::u16string& strText)
{
    CSessionListLock lock(session);
    session.m_vecBuddyMessages.push_back(BuddyMessageRecord{nPeer, static_cast<WORD>(strText.size() * 2),
                                                            HeapText(strText), EVENT_BUDDY_MESSAGE, nKind,
                                                            bRead, CWideString(u"9:05:07")});
}

void QueueGroup(CClientSession& session, DWORD nSender, DWORD bRead, const std::u16string& strText)
{
    CSessionListLock lock(session);
    GroupMessageRecord rec{};
    rec.m_nGroupNumber = GROUP_NUMBER;
    rec.m_nSenderUin = nSender;
    rec.m_nTime = 1700000000;
    rec.m_nTextLen = static_cast<WORD>(strText.size() * 2);
    rec.m_pText = HeapText(strText);
    rec.m_bRead = bRead;
    rec.m_strSenderName = nSender == OWN_UIN ? u"" : u"群友";
    rec.m_strTime = bRead ? u"8:00:00" : u"";
    session.m_vecGroupMessages.push_back(rec);
}

// A chat window of the entry over a stand-in main window, on the manual clock.
class CChatProgram
{
public:
    CChatProgram(CClientSession& session, const ContactEntry& entry)
    {
        m_pParent = std::make_unique<CParentWnd>();
        m_pChat = std::make_unique<CChatWnd>(entry, &session);
        m_harness.UseManualClock();
        m_harness.SetQuietCheck(PopupQuiet(m_harness));
        CParentWnd* pParent = m_pParent.get();
        CChatWnd* pChat = m_pChat.get();
        CClientSession* pSession = &session;
        EXPECT_TRUE(m_harness.Start([pParent, pChat, pSession] {
            CSetupApp app([pParent, pChat, pSession] {
                RegisterEmoticonSmileys();
                if (!pParent->CreatePopup(0, 0, 480, 720, nullptr, 0, 0))
                    return FALSE;
                pParent->Show(TRUE, TRUE);
                pSession->SetLoginWnd(pParent->GetHwnd());
                RECT rcWork;
                GetWorkArea(&rcWork);
                if (!pChat->CreateChild(0, rcWork.top, 480, rcWork.bottom - rcWork.top, pParent->GetHwnd(), 0,
                                        0))
                    return FALSE;
                pChat->Show(TRUE, TRUE);
                return TRUE;
            });
            return WinMain(nullptr, nullptr, const_cast<LPWSTR>(u""), SW_SHOW);
        }));
        EXPECT_TRUE(m_harness.WaitIdle());
    }
    ~CChatProgram()
    {
        OnWindow([this] { m_pChat.reset(); });
        EXPECT_TRUE(m_harness.Stop());
    }
    CHarness& h() { return m_harness; }
    void OnWindow(std::function<void()> fn) { CHarness::RunOnWindow(m_pParent->GetHwnd(), fn); }
    CChatWnd& Chat() { return *m_pChat; }
    // Screen y of a point of the chat window.
    int ScreenY(int y)
    {
        RECT rc;
        ::GetWindowRect(m_pChat->GetHwnd(), &rc);
        return rc.top + y;
    }
    std::u16string InputText()
    {
        std::u16string str;
        OnWindow([&] { str = m_pChat->GetEdit()->GetText()->GetBuffer(); });
        return str;
    }
    void TapInput()
    {
        int y = 0;
        OnWindow([&] { y = m_pChat->GetEdit()->GetY() + 35; });
        m_harness.Tap(240, ScreenY(y));
        Settle();
    }
    // The own toolbar's parts: 0 left, 1 right, 2 the middle.
    void TapToolbar(int nPart)
    {
        int y = 0;
        OnWindow([&] { y = m_pChat->GetClientHeight() - 35; });
        m_harness.Tap(nPart == 0 ? 56 : nPart == 1 ? 424 : 240, ScreenY(y));
        Settle();
    }
    void Settle()
    {
        for (int i = 0; i < 3; ++i) {
            m_harness.AdvanceClock(20);
            m_harness.WaitIdle();
        }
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
    CParentWnd& Parent() { return *m_pParent; }
    // (text, sender, own) of each row; window thread.
    std::vector<std::u16string> Rows()
    {
        std::vector<std::u16string> vec;
        CMessageList* pList = m_pChat->GetList();
        for (int i = 0; i < pList->GetItemCount(); ++i) {
            ChatMessageEntry* p = pList->GetEntry(i);
            vec.push_back(std::u16string(p->m_strText.GetBuffer()) + u"|" + p->m_strSender.GetBuffer() +
                          (p->m_bOwn ? u"|own" : u""));
        }
        return vec;
    }

private:
    std::unique_ptr<CParentWnd> m_pParent;
    std::unique_ptr<CChatWnd> m_pChat;
    CHarness m_harness;
};

CClientSession& OwnSession(CClientSession& session)
{
    session.m_nUin = OWN_UIN;
    session.m_strNickname = u"我";
    return session;
}

// Pixels of a picture darker than any grey of the chat's background: text, or the inverted caret.
int DarkPixels(const jxtest::ScreenImage& image)
{
    int n = 0;
    for (uint32_t px : image.pixels)
        n += ((px >> 16) & 0xFF) < 0x40 && ((px >> 8) & 0xFF) < 0x40 && (px & 0xFF) < 0x40 ? 1 : 0;
    return n;
}

ContactEntry Person()
{
    ContactEntry entry;
    entry.m_nUin = PEER_UIN;
    entry.m_strNickname = u"乙";
    entry.m_strRemark = u"老乙";
    entry.m_strSignature = u"今天不错";
    return entry;
}

TEST(ChatWnd, PersonShowsEverythingQueuedSinceLoginAndANoticeAddsOnlyTheUnread)
{
    CClientSession session;
    OwnSession(session);
    QueueBuddy(session, PEER_UIN, BUDDY_KIND_RECEIVED, 1, u"早");
    QueueBuddy(session, OTHER_UIN, BUDDY_KIND_RECEIVED, 0, u"别人的");
    QueueBuddy(session, PEER_UIN, BUDDY_KIND_SENT, 1, u"早啊");
    QueueBuddy(session, PEER_UIN, BUDDY_KIND_NOTICE, 0, u"通知");
    QueueBuddy(session, PEER_UIN, 2, 0, u"a<b&c" + std::u16string(EmoticonCodeTable[0]));
    CTextLog log;
    CChatProgram program(session, Person());
    program.OnWindow([&] {
        EXPECT_EQ(program.Rows(),
                  (std::vector<std::u16string>{u"早|老乙", u"早啊|我|own",
                                               u"a<b&c" + std::u16string(EmoticonCodeTable[0]) + u"|老乙"}));
        EXPECT_EQ(program.Parent().m_nEnableClear, 1);
        EXPECT_GE(program.Parent().m_nNewMessage, 1);
        // The reading layout leaves the main window's toolbar below, and its own is hidden.
        RECT rcWork;
        GetWorkArea(&rcWork);
        EXPECT_EQ(program.Chat().GetClientHeight(), rcWork.bottom - rcWork.top - 70);
        EXPECT_FALSE(program.Chat().GetToolbar()->IsVisible());
    });
    EXPECT_TRUE(log.Drew(u"老乙"));
    EXPECT_TRUE(log.Drew(u"(20002)"));
    EXPECT_TRUE(log.Drew(u"今天不错"));
    {
        CSessionListLock lock(session);
        EXPECT_EQ(session.m_vecBuddyMessages[1].m_bRead, 0u) << "another peer's message stays unread";
        EXPECT_EQ(session.m_vecBuddyMessages[4].m_bRead, 1u);
    }

    // The receive thread's hand-over: a record queued under the lock, then the notice.
    for (char16_t k = u'1'; k <= u'6'; ++k)
        QueueBuddy(session, PEER_UIN, BUDDY_KIND_RECEIVED, 0, std::u16string(u"新来的") + k);
    QueueBuddy(session, PEER_UIN, BUDDY_KIND_SENT, 1, u"别处发的");
    PostMessageW(program.Chat().GetHwnd(), WM_SESSION_NEW_MESSAGE, 0, 0);
    program.h().AdvanceClock(1000);
    ASSERT_TRUE(program.h().WaitIdle());
    program.OnWindow([&] {
        std::vector<std::u16string> rows = program.Rows();
        ASSERT_EQ(rows.size(), 9u);
        EXPECT_EQ(rows.back(), u"新来的6|老乙");
        // Scrolled to the end: the last row's bottom is the view's bottom.
        CMessageList* pList = program.Chat().GetList();
        EXPECT_EQ(pList->GetY() + pList->GetHeight(), program.Chat().GetClientHeight() - 84 - 80);
    });
    EXPECT_TRUE(program.h().ScreenMatches("client_chat", "chat_reading"));

    // A long press on the row cut off at the top brings it down under the header, and "复制" copies
    // its whole text; a new message drops a popup that is still up.
    std::u16string strRow;
    int nTop = 0;
    program.OnWindow([&] {
        CMessageList* pList = program.Chat().GetList();
        ChatMessageEntry* p = pList->GetEntry(pList->ItemFromPoint(100, 2 - pList->GetY()));
        ASSERT_NE(p, nullptr);
        strRow = p->m_strText.GetBuffer();
        RECT rc;
        ::GetWindowRect(program.Chat().GetHwnd(), &rc);
        nTop = rc.top;
    });
    program.h().LongPress(100, nTop + 84 + 2, 700);
    ASSERT_TRUE(program.h().WaitIdle());
    RECT rcPopup{};
    program.OnWindow([&] {
        ASSERT_TRUE(program.Chat().IsPopupShown());
        rcPopup = program.Chat().GetPopupRect();
        EXPECT_EQ(rcPopup.top, 84 - 55);
    });
    EXPECT_TRUE(program.h().ScreenMatches("client_chat", "chat_copy_popup"));
    program.h().Tap(240, nTop + rcPopup.top + 27);
    program.OnWindow([&] { EXPECT_FALSE(program.Chat().IsPopupShown()); });
    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE hData = GetClipboardData(CF_UNICODETEXT);
    const auto* pText = hData != nullptr ? static_cast<const WCHAR*>(LocalLock(hData)) : nullptr;
    EXPECT_EQ(std::u16string(pText != nullptr ? pText : u""), strRow);
    if (pText != nullptr)
        LocalUnlock(hData);
    CloseClipboard();
    program.h().LongPress(100, nTop + 84 + 200, 700);
    ASSERT_TRUE(program.h().WaitIdle());
    program.OnWindow([&] { EXPECT_TRUE(program.Chat().IsPopupShown()); });
    PostMessageW(program.Chat().GetHwnd(), WM_SESSION_NEW_MESSAGE, 0, 0);
    ASSERT_TRUE(program.h().WaitIdle());
    program.OnWindow([&] { EXPECT_FALSE(program.Chat().IsPopupShown()); });

    program.OnWindow([&] { program.Chat().ClearDisplay(); });
    program.OnWindow([&] {
        EXPECT_TRUE(program.Rows().empty());
        EXPECT_EQ(program.Parent().m_nEnableClear, 0);
    });
    CSessionListLock lock(session);
    ASSERT_EQ(session.m_vecBuddyMessages.size(), 2u) << "another peer's message and the notice stay";
    EXPECT_EQ(session.m_vecBuddyMessages[0].m_nPeerUin, OTHER_UIN);
    EXPECT_EQ(session.m_vecBuddyMessages[1].m_nKind, BUDDY_KIND_NOTICE);
}

TEST(ChatWnd, GroupShowsOwnMessagesAsOwnAndGivesUnreadOnesTheirClockTime)
{
    CClientSession session;
    OwnSession(session);
    QueueGroup(session, OWN_UIN, 1, u"我说的");
    QueueGroup(session, 30003, 0, u"群里说的");
    QueueGroup(session, 30004, 0, u"还不知道是谁");
    {
        CSessionListLock lock(session);
        session.m_vecGroupMessages.back().m_strSenderName = u"";
    }
    ContactEntry entry;
    entry.m_nKind = CONTACT_KIND_CONVERSATION;
    entry.m_nSubKind = CONVERSATION_GROUP;
    entry.m_nGroupNumber = GROUP_NUMBER;
    entry.m_strGroupName = u"同学群";
    CTextLog log;
    CChatProgram program(session, entry);
    program.OnWindow([&] {
        EXPECT_EQ(program.Chat().GetKind(), CHAT_KIND_GROUP);
        EXPECT_EQ(program.Rows(),
                  (std::vector<std::u16string>{u"我说的|我|own", u"群里说的|群友", u"还不知道是谁|"}));
        EXPECT_FALSE(program.Chat().GetList()->GetEntry(1)->m_strTime.IsEmpty());
    });
    // The sender's information arrives: the unnamed row takes its nickname, the named ones keep theirs.
    {
        CSessionListLock lock(session);
        UserInfoRecord info{30004, 1, 0, {}};
        std::copy_n(u"丁丁丁丁丁丁丁丁丁丁丁丁丁丁", 14, info.m_szNick); // the full field, unterminated
        session.m_vecUserInfos.push_back(info);
        session.m_vecUserInfos.push_back(UserInfoRecord{30003, 1, 0, {u'别'}});
    }
    PostMessageW(program.Chat().GetHwnd(), WM_SESSION_USER_INFO, 0, 0);
    ASSERT_TRUE(program.h().WaitIdle());
    program.OnWindow([&] {
        EXPECT_EQ(program.Rows(),
                  (std::vector<std::u16string>{u"我说的|我|own", u"群里说的|群友",
                                               u"还不知道是谁|丁丁丁丁丁丁丁丁丁丁丁丁丁丁"}));
    });
    EXPECT_TRUE(log.Drew(u"同学群"));
    EXPECT_TRUE(log.Drew(u"5005"));
}

TEST(ChatWnd, SystemConversationShowsNoticesAndItsClearIsEnabledOnlyWithNotices)
{
    struct Case
    {
        bool bNotice;
    } cases[] = {{true}, {false}};
    for (const Case& c : cases) {
        CClientSession session;
        OwnSession(session);
        QueueBuddy(session, PEER_UIN, BUDDY_KIND_RECEIVED, 0, u"不是通知");
        if (c.bNotice) {
            QueueBuddy(session, 30001, BUDDY_KIND_NOTICE, 0, u"30001已同意你的请求");
            QueueBuddy(session, 30002, BUDDY_KIND_NOTICE, 1, u"30002请求加你为好友");
        }
        ContactEntry entry;
        entry.m_nKind = CONTACT_KIND_CONVERSATION;
        entry.m_nSubKind = CONVERSATION_SYSTEM;
        entry.m_nUin = 10000;
        CTextLog log;
        CChatProgram program(session, entry);
        program.OnWindow([&] {
            EXPECT_EQ(program.Rows().size(), c.bNotice ? 2u : 0u);
            EXPECT_TRUE(program.Chat().GetToolbar()->IsVisible());
            EXPECT_EQ(program.Chat().GetToolbar()->IsPartEnabled(TOOLBAR_PART_RIGHT) != FALSE, c.bNotice);
        });
        EXPECT_TRUE(log.Drew(u"系统"));
        if (!c.bNotice)
            continue;
        // "清除" empties it and disables itself; "返回" tells the main window.
        program.h().Tap(420, 720 - 35);
        program.h().AdvanceClock(1000);
        ASSERT_TRUE(program.h().WaitIdle());
        program.OnWindow([&] {
            EXPECT_TRUE(program.Rows().empty());
            EXPECT_FALSE(program.Chat().GetToolbar()->IsPartEnabled(TOOLBAR_PART_RIGHT));
        });
        program.h().Tap(56, 720 - 35);
        ASSERT_TRUE(program.h().WaitIdle());
        program.OnWindow([&] { EXPECT_EQ(program.Parent().m_nClosed, 1); });
        CSessionListLock lock(session);
        ASSERT_EQ(session.m_vecBuddyMessages.size(), 1u);
        EXPECT_EQ(session.m_vecBuddyMessages[0].m_nKind, BUDDY_KIND_RECEIVED);
    }
}

// The typing layout: the input's focus switches layouts, the middle button swaps the input panel and
// the face picker, a tapped face goes in at the caret, and nothing that would pass 256 characters does.
TEST(ChatWnd, TypingLayoutSwapsThePanelAndThePickerAndKeepsTheInputWithin256Characters)
{
    CClientSession session;
    OwnSession(session);
    CTextLog log;
    CChatProgram program(session, Person());
    RECT rcWork;
    GetWorkArea(&rcWork);
    const int nWork = rcWork.bottom - rcWork.top;
    program.OnWindow([&] {
        EXPECT_EQ(program.Chat().GetLayout(), CHAT_LAYOUT_READING);
        EXPECT_EQ(program.Chat().GetEdit()->GetY(), nWork - 70 - 80);
    });
    program.TapInput();
    program.OnWindow([&] {
        CChatWnd& chat = program.Chat();
        EXPECT_EQ(chat.GetLayout(), CHAT_LAYOUT_TYPING);
        EXPECT_EQ(chat.GetClientHeight(), nWork);
        EXPECT_TRUE(chat.GetToolbar()->IsVisible());
        EXPECT_FALSE(chat.GetToolbar()->IsPartEnabled(TOOLBAR_PART_RIGHT)) << "nothing to send yet";
        // The messages end where the input starts, 518 px above the work area's bottom.
        EXPECT_EQ(chat.GetEdit()->GetY(), nWork - 518);
        EXPECT_EQ(chat.GetList()->GetParent()->GetY() + chat.GetList()->GetParent()->GetHeight(), nWork - 518);
        EXPECT_TRUE(IsSipVisible());
    });
    EXPECT_TRUE(log.Drew(u"表情"));
    program.h().Text(u"ab");
    program.Settle();
    program.OnWindow([&] { EXPECT_TRUE(program.Chat().GetToolbar()->IsPartEnabled(TOOLBAR_PART_RIGHT)); });
    EXPECT_TRUE(program.h().ScreenMatches("client_chat", "chat_typing"));

    log.Clear();
    program.TapToolbar(2);
    RECT rcPicker{};
    program.OnWindow([&] {
        EXPECT_TRUE(program.Chat().IsFacesShown());
        EXPECT_TRUE(IsWindowVisible(program.Chat().GetFacePicker()->GetHwnd()));
        ::GetWindowRect(program.Chat().GetFacePicker()->GetHwnd(), &rcPicker);
        EXPECT_FALSE(IsSipVisible());
    });
    EXPECT_TRUE(log.Drew(u"键盘"));
    EXPECT_EQ(rcPicker.bottom - rcPicker.top, 360);
    // The first face: top-left of the face page, under the 64-px segment bar.
    program.h().Tap(40, rcPicker.top + 64 + 20 + 30);
    program.Settle();
    EXPECT_EQ(program.InputText(), u"ab" + std::u16string(EmoticonCodeTable[0]));
    EXPECT_TRUE(program.h().ScreenMatches("client_chat", "chat_picker"));

    // Back to the panel, then "取消" ends typing.
    program.TapToolbar(2);
    program.OnWindow([&] {
        EXPECT_FALSE(program.Chat().IsFacesShown());
        EXPECT_FALSE(IsWindowVisible(program.Chat().GetFacePicker()->GetHwnd()));
        EXPECT_TRUE(IsSipVisible());
    });
    program.TapToolbar(0);
    program.OnWindow([&] {
        EXPECT_EQ(program.Chat().GetLayout(), CHAT_LAYOUT_READING);
        EXPECT_FALSE(program.Chat().GetToolbar()->IsVisible());
        EXPECT_EQ(program.Chat().GetClientHeight(), nWork - 70);
    });
    EXPECT_EQ(program.InputText(), u"ab" + std::u16string(EmoticonCodeTable[0])) << "the text stays";

    const std::u16string strCode = EmoticonCodeTable[0];
    struct Case
    {
        size_t nBefore;
        bool bTaken;
    } cases[] = {{256 - strCode.size(), true}, {256 - strCode.size() + 1, false}, {256, false}};
    for (const Case& c : cases) {
        std::u16string strBefore(c.nBefore, u'x');
        program.OnWindow([&] {
            program.Chat().GetEdit()->SetText(strBefore.c_str());
            SendMessageW(program.Chat().GetHwnd(), WM_CLIENT_INSERT_TEXT,
                         reinterpret_cast<WPARAM>(strCode.c_str()), 0);
        });
        program.Settle();
        EXPECT_EQ(program.InputText(), c.bTaken ? strBefore + strCode : strBefore) << c.nBefore;
    }
}

// Either way between the layouts only what lies under the header changes: that is painted, with the
// messages at their end, and the picture is what a whole repaint shows. (The first typing layout makes
// the back buffer taller, and a new one is painted whole.) Back in the reading layout, the input is
// painted once at its new place.
TEST(ChatWnd, ALayoutChangeRepaintsUnderTheHeaderWithTheMessagesAtTheirEnd)
{
    CClientSession session;
    OwnSession(session);
    for (char16_t c = u'0'; c < u'8'; ++c)
        QueueBuddy(session, PEER_UIN, BUDDY_KIND_RECEIVED, 1, std::u16string(u"第") + c);
    CChatProgram program(session, Person());
    program.TapInput();
    program.h().Text(u"输入中");
    program.TapToolbar(0);
    for (ChatLayout layout : {CHAT_LAYOUT_TYPING, CHAT_LAYOUT_READING}) {
        SCOPED_TRACE(layout == CHAT_LAYOUT_TYPING ? "to the typing layout" : "back to the reading layout");
        CTextLog log;
        if (layout == CHAT_LAYOUT_TYPING)
            program.TapInput();
        else
            program.TapToolbar(0); // "取消"
        RECT rcChat{};
        program.OnWindow([&] {
            CChatWnd& chat = program.Chat();
            EXPECT_EQ(chat.GetLayout(), layout);
            UiWin* pScroll = chat.GetList()->GetParent();
            EXPECT_EQ(chat.GetList()->GetY() + chat.GetList()->GetHeight(), pScroll->GetHeight())
                << "at the end";
            ::GetWindowRect(chat.GetHwnd(), &rcChat);
        });
        EXPECT_TRUE(log.Drew(u"第7"));
        EXPECT_FALSE(log.Drew(u"(20002)")) << "the header was painted again";
        // At its new place the input is painted once, by the layout: nothing paints the band of the
        // toolbar the reading layout hides.
        int nInputTop = 0;
        program.OnWindow([&] { nInputTop = program.Chat().GetEdit()->GetY(); });
        int nAtNewPlace = 0;
        for (const CTextLog::Entry& e : log.Entries())
            nAtNewPlace += e.strText == u"输入中" && e.rcSurface.top >= nInputTop &&
                           e.rcSurface.top < nInputTop + 70;
        if (layout == CHAT_LAYOUT_READING)
            EXPECT_EQ(nAtNewPlace, 1);
        std::vector<uint32_t> changed = jxtest::CaptureScreen(&rcChat).pixels;
        program.OnWindow([&] {
            program.Chat().InvalidateRect(nullptr, FALSE);
            program.Chat().UpdateWindow();
        });
        EXPECT_TRUE(log.Drew(u"(20002)"));
        EXPECT_EQ(jxtest::CaptureScreen(&rcChat).pixels, changed);
    }
}

// The lowest window y that nothing covers under the chat's input: the face picker when shown, else the
// input panel's top.
int UncoveredBottom(CChatWnd& chat)
{
    RECT rc{};
    if (chat.IsFacesShown()) {
        ::GetWindowRect(chat.GetFacePicker()->GetHwnd(), &rc);
        POINT pt{0, rc.top};
        ScreenToClient(chat.GetHwnd(), &pt);
        return pt.y;
    }
    GetSipVisibleRect(&rc);
    POINT pt{0, rc.bottom};
    ScreenToClient(chat.GetHwnd(), &pt);
    return pt.y;
}

// With the last message just above the input, the offer hides none of it: neither its sender's name
// nor its text.
TEST(ChatWnd, PasteOfferLeavesTheLastMessageReadable)
{
    CClientSession session;
    OwnSession(session);
    QueueBuddy(session, PEER_UIN, BUDDY_KIND_RECEIVED, 1, u"早");
    CChatProgram program(session, Person());
    program.TapInput();
    program.OnWindow([&] {
        CChatWnd& chat = program.Chat();
        UiActionBubble* pBubble = chat.GetEdit()->GetBubble();
        ASSERT_TRUE(pBubble->IsVisible());
        CMessageList* pList = chat.GetList();
        ASSERT_EQ(pList->GetItemCount(), 1);
        RECT rcList{0, 0, pList->GetWidth(), pList->GetHeight()};
        RECT rcRow{};
        pList->GetItemRect(0, &rcList, &rcRow);
        int x = 0, y = 0;
        UiWin::MapToWindow(pList, &x, &y, TRUE);
        OffsetRect(&rcRow, x, y);
        RECT rcBubble = pBubble->GetRect();
        RECT rcBoth;
        EXPECT_FALSE(IntersectRect(&rcBoth, &rcBubble, &rcRow))
            << "row " << rcRow.top << ".." << rcRow.bottom << ", offer " << rcBubble.top << ".."
            << rcBubble.bottom;
    });
}

// A tap on the empty input gives it the focus and offers "粘贴" at the caret: under it, over the input's
// empty part, where the input panel leaves room, else above the input where the face picker covers
// what lies under it; it stays there once the typing layout has moved the input, and goes once a face
// moves the caret; the empty input shows no scroll bar.
TEST(ChatWnd, PasteOfferedOnTheEmptyInputShowsWhereNothingCoversIt)
{
    CClientSession session;
    OwnSession(session);
    CChatProgram program(session, Person());
    CTextLog log;
    // Seen: its arrow on the caret, under the header and clear of what covers the window below the input.
    auto expectSeen = [&](const char* pszWhen, bool bBelow) {
        program.OnWindow([&] {
            CChatWnd& chat = program.Chat();
            ASSERT_EQ(chat.GetLayout(), CHAT_LAYOUT_TYPING) << pszWhen;
            UiRichEdit* pEdit = chat.GetEdit();
            UiActionBubble* pBubble = pEdit->GetBubble();
            ASSERT_TRUE(pBubble->IsVisible()) << pszWhen;
            POINT ptArrow = pBubble->GetArrowPoint();
            RECT rcEdit = pEdit->GetRect();
            EXPECT_GE(ptArrow.y, rcEdit.top) << pszWhen;
            EXPECT_LE(ptArrow.y, rcEdit.bottom) << pszWhen;
            EXPECT_EQ(pBubble->IsBelow(), bBelow) << pszWhen;
            if (bBelow)
                EXPECT_GE(pBubble->GetRect().top, rcEdit.top) << pszWhen << ": over none of the messages";
            else
                EXPECT_LE(pBubble->GetRect().bottom, rcEdit.top + 10) << pszWhen;
            EXPECT_LE(pBubble->GetRect().bottom, UncoveredBottom(chat)) << pszWhen;
            EXPECT_GE(pBubble->GetRect().top, 84) << pszWhen << ": below the header";
        });
    };
    program.TapInput();
    expectSeen("tapped in the reading layout", true);
    EXPECT_TRUE(log.Drew(u"粘贴"));
    EXPECT_TRUE(program.h().ScreenMatches("client_chat", "chat_paste_offered"));

    // The picker instead of the panel, then a tap on the input offers "粘贴" again, over the messages.
    program.TapToolbar(2);
    program.OnWindow([&] { ASSERT_TRUE(program.Chat().IsFacesShown()); });
    log.Clear();
    program.TapInput();
    program.OnWindow([&] { EXPECT_TRUE(program.Chat().IsFacesShown()) << "the tap keeps the picker"; });
    expectSeen("tapped over the picker", false);
    EXPECT_TRUE(log.Drew(u"粘贴"));
    EXPECT_TRUE(program.h().ScreenMatches("client_chat", "chat_paste_over_picker"));

    // A face tapped in the picker goes in at the caret and moves it: the offer made for the old caret goes.
    RECT rcBubble{};
    RECT rcPicker{};
    program.OnWindow([&] {
        rcBubble = program.Chat().GetEdit()->GetBubble()->GetRect();
        MapWindowPoints(program.Chat().GetHwnd(), nullptr, reinterpret_cast<POINT*>(&rcBubble), 2);
        ::GetWindowRect(program.Chat().GetFacePicker()->GetHwnd(), &rcPicker);
    });
    ASSERT_GT(DarkPixels(jxtest::CaptureScreen(&rcBubble)), 0);
    program.h().Tap(40, rcPicker.top + 64 + 20 + 30);
    program.Settle();
    EXPECT_EQ(program.InputText(), std::u16string(EmoticonCodeTable[0]));
    program.OnWindow([&] { EXPECT_FALSE(program.Chat().GetEdit()->GetBubble()->IsVisible()); });
    EXPECT_EQ(DarkPixels(jxtest::CaptureScreen(&rcBubble)), 0) << "the offer is no longer drawn";

    // "取消" takes the focus from the input: the offer goes with it.
    program.TapToolbar(0);
    program.OnWindow([&] {
        EXPECT_EQ(program.Chat().GetLayout(), CHAT_LAYOUT_READING);
        EXPECT_FALSE(program.Chat().GetEdit()->GetBubble()->IsVisible());
    });
}

// A send that cannot go out keeps the text and says so; a send the socket refused also starts the
// reconnection, once. Nothing is queued and no record is written.
TEST(ChatWnd, SendThatCannotGoOutKeepsTheTextAndAFailedOneReconnects)
{
    struct Case
    {
        DWORD bOnline;
        DWORD bReconnecting;
        int nReconnects;
    } cases[] = {
        {0, 0, 0}, // offline: nothing tried
        {1, 1, 0}, // already reconnecting
        {1, 0, 1}, // online but the socket does not take it
    };
    for (const Case& c : cases) {
        CWideString strPath = ChatRecordPath(OWN_UIN, PEER_UIN);
        DeleteFileW(strPath.GetBuffer());
        CClientSession session;
        OwnSession(session);
        session.m_bOnline = c.bOnline;
        session.m_bReconnecting = c.bReconnecting;
        CTextLog log;
        CChatProgram program(session, Person());
        program.TapInput();
        program.h().Text(u"a<b");
        program.Settle();
        program.TapToolbar(1);
        EXPECT_TRUE(CHarness::WaitUntil([&] { return log.Drew(u"发送失败,网络可能断开,正在重连!"); }));
        program.DismissBox();
        EXPECT_EQ(program.InputText(), u"a<b");
        program.OnWindow([&] {
            EXPECT_TRUE(program.Rows().empty());
            EXPECT_EQ(program.Chat().GetLayout(), CHAT_LAYOUT_TYPING) << "the input has the focus again";
            EXPECT_TRUE(IsSipVisible());
            EXPECT_EQ(program.Parent().m_nReconnect, c.nReconnects);
        });
        EXPECT_EQ(session.m_bReconnecting.load(), c.bOnline);
        EXPECT_EQ(GetFileAttributesW(strPath.GetBuffer()), INVALID_FILE_ATTRIBUTES);
        CSessionListLock lock(session);
        EXPECT_TRUE(session.m_vecBuddyMessages.empty());
    }
}

// The friend's information opened from the typing layout takes the focus away while it shows; back in
// the chat the input has it again: the typing layout with the panel, and the caret drawn in the input
// where the layout moved it, not where the input stood behind the information.
TEST(ChatWnd, BackFromTheFriendsInformationTheInputHasTheFocusAndItsCaretAgain)
{
    CClientSession session;
    OwnSession(session);
    CChatProgram program(session, Person());
    RECT rcWork;
    GetWorkArea(&rcWork);
    program.TapInput();
    program.h().Tap(240, program.ScreenY(40));
    ASSERT_TRUE(CHarness::WaitUntil([&] { return session.m_hFriendInfoWnd.load() != nullptr; }));
    program.Settle();
    CTextLog log;
    program.h().Tap(56, rcWork.bottom - 35); // "返回"
    ASSERT_TRUE(CHarness::WaitUntil([&] { return session.m_hFriendInfoWnd.load() == nullptr; }));
    program.Settle();
    RECT rcInput{};
    program.OnWindow([&] {
        CChatWnd& chat = program.Chat();
        EXPECT_EQ(chat.GetLayout(), CHAT_LAYOUT_TYPING);
        EXPECT_EQ(chat.GetWinManager()->GetFocusedControl(), chat.GetEdit());
        EXPECT_TRUE(chat.GetEdit()->IsCaretShown());
        EXPECT_TRUE(IsSipVisible());
        rcInput = chat.GetEdit()->GetRect();
        POINT pt{};
        GetCaretPos(&pt);
        EXPECT_TRUE(PtInRect(&rcInput, pt)) << pt.x << "," << pt.y;
        MapWindowPoints(chat.GetHwnd(), nullptr, reinterpret_cast<POINT*>(&rcInput), 2);
    });
    EXPECT_TRUE(log.Drew(u"取消"));
    // The caret blinks: across two phases it is drawn dark on the empty input's white, and nowhere else
    // below the input.
    RECT rcInside{rcInput.left + 3, rcInput.top + 3, rcInput.right - 3, rcInput.bottom - 3};
    RECT rcBelow{0, rcInput.bottom + 1, 480, rcWork.bottom - 70};
    bool bDrawnInside = false;
    for (int nPhase = 0; nPhase < 2; ++nPhase) {
        bDrawnInside = bDrawnInside || DarkPixels(jxtest::CaptureScreen(&rcInside)) > 0;
        EXPECT_EQ(DarkPixels(jxtest::CaptureScreen(&rcBelow)), 0) << "phase " << nPhase;
        program.h().AdvanceClock(500);
        ASSERT_TRUE(program.h().WaitIdle());
    }
    EXPECT_TRUE(bDrawnInside);
}

} // namespace
