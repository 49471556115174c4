// The friend details opened from the header of an open chat in the real main window, logged in to the
// service stand-in: deleting the friend after the question closes the chat and removes its sessions row,
// the chat record going with the service's confirmation; cancelling keeps everything. A changed remark
// shows at once on the friend's rows.
#include "MainTestSupport.h"

#include <fileapi.h>

#include "ChatRecord.h"
#include "JxSettings.h"
#include "chat/ChatWnd.h"

namespace {

class FriendDetailsFlowTest : public MainWindowTest
{
protected:
    bool ChatOpen()
    {
        return Check([this] { return Main().GetChatWnd() != nullptr; });
    }
    bool RecordExists()
    {
        return GetFileAttributesW(ChatRecordPath(30001, 30002).GetBuffer()) != INVALID_FILE_ATTRIBUTES;
    }
    bool HasSessionRow()
    {
        return Check([this] {
            CContactList& list = *Main().GetSessionPage()->GetList();
            for (int r = 0; r < list.GetItemCount(); ++r)
                if (list.GetEntry(r)->m_nSubKind == CONVERSATION_PERSON && list.GetEntry(r)->m_nUin == 30002)
                    return true;
            return false;
        });
    }
    // The remark of the friend's contact row, its sessions row and the session's friend list.
    std::vector<std::u16string> Remarks()
    {
        std::vector<std::u16string> vec;
        OnWindow([&] {
            CContactList& contacts = *Buddy().GetCategoryList(1);
            vec.push_back(contacts.GetEntry(FindRowByUin(contacts, 30002))->m_strRemark.GetBuffer());
            CContactList& sessions = *Main().GetSessionPage()->GetList();
            for (int r = 0; r < sessions.GetItemCount(); ++r)
                if (sessions.GetEntry(r)->m_nUin == 30002)
                    vec.push_back(sessions.GetEntry(r)->m_strRemark.GetBuffer());
        });
        CSessionListLock lock(*m_pSession);
        for (const FriendRecord& rec : m_pSession->m_vecFriends)
            if (rec.m_nUin == 30002)
                vec.push_back(rec.m_szRemark);
        return vec;
    }
    bool HasContactRow()
    {
        return Check([this] { return FindRowByUin(*Buddy().GetCategoryList(1), 30002) >= 0; });
    }
    // The chat from the friend's row under the opened second category, and its header's friend details.
    void OpenDetails()
    {
        m_harness.Tap(200, 2 * CATEGORY_HEADER_HEIGHT + CONTACT_ROW_HEIGHT / 2);
        Settle();
        ASSERT_TRUE(ChatOpen());
        m_harness.Tap(200, 42);
        ASSERT_TRUE(CHarness::WaitUntil([] { return FindWindowW(u"JxKivoFriendInfo", nullptr) != nullptr; }));
        Settle();
    }
    // The question, answered with the button at nBoxButtonX; log is the test's (one text log at a time).
    void TapDelete(int nBoxButtonX, CTextLog& log)
    {
        m_harness.Tap(240, ToolbarY());
        ASSERT_TRUE(CHarness::WaitUntil([&] { return log.Drew(u"确定删除好友?"); }));
        Settle();
        m_harness.Tap(nBoxButtonX, BOX_BUTTON_Y);
        Settle();
    }
};

TEST_F(FriendDetailsFlowTest, DeletingFromTheChatHeaderClosesTheChatAndTheRecordGoesWithTheConfirmation)
{
    LoginAndShow();
    ASSERT_TRUE(m_service.SendBuddyMessage(30001, 30002, u"你好"));
    ASSERT_TRUE(CHarness::WaitUntil([this] { return RecordExists(); }));
    ASSERT_TRUE(CHarness::WaitUntil([this] {
        Settle();
        return HasSessionRow();
    }));

    m_harness.Tap(100, CATEGORY_HEADER_HEIGHT + 30); // the second category
    Settle();

    // Cancelled: the details close with "返回" and everything stays.
    OpenDetails();
    {
        CTextLog log;
        TapDelete(BOX_CANCEL_X, log);
    }
    EXPECT_FALSE(BoxShown());
    EXPECT_EQ(0u, m_service.CountRequests(CMD_DELETE_FRIEND));
    m_harness.Tap(56, ToolbarY());
    ASSERT_TRUE(CHarness::WaitUntil([] { return FindWindowW(u"JxKivoFriendInfo", nullptr) == nullptr; }));
    Settle();
    EXPECT_TRUE(ChatOpen());
    EXPECT_TRUE(RecordExists());
    EXPECT_TRUE(HasSessionRow());
    m_harness.Tap(50, ToolbarY()); // the chat's "返回"
    Settle();

    // Confirmed: the chat closes and its sessions row goes; the record and the contact go when the
    // service confirms, which the main window tells.
    OpenDetails();
    CTextLog log;
    TapDelete(BOX_OK_X, log);
    ASSERT_TRUE(m_service.WaitForRequest(CMD_DELETE_FRIEND));
    ASSERT_TRUE(CHarness::WaitUntil([&] { return log.Drew(u"好友30002已经从列表中删除!"); }));
    EXPECT_FALSE(RecordExists());
    // The window thread waits for the box: it is answered before the windows are looked at.
    m_harness.WaitIdle();
    m_harness.Tap(BOX_SINGLE_X, BOX_BUTTON_Y);
    Settle();
    EXPECT_FALSE(ChatOpen());
    EXPECT_FALSE(HasSessionRow());
    EXPECT_FALSE(HasContactRow());
}

// The remark typed in the friend details opened from the chat goes to the service, and the contact row,
// the sessions row and the session's friend list take it at once, not at the next login.
TEST_F(FriendDetailsFlowTest, AChangedRemarkShowsAtOnceOnTheFriendsRows)
{
    LoginAndShow();
    ASSERT_TRUE(m_service.SendBuddyMessage(30001, 30002, u"你好"));
    ASSERT_TRUE(CHarness::WaitUntil([this] {
        Settle();
        return HasSessionRow();
    }));
    m_harness.Tap(100, CATEGORY_HEADER_HEIGHT + 30); // the second category
    Settle();
    EXPECT_EQ(Remarks(), (std::vector<std::u16string>{u"", u"", u""}));
    OpenDetails();
    RECT rcWork;
    GetWorkArea(&rcWork);
    m_harness.Tap(200, rcWork.top + 84 + 40); // "修改备注"
    ASSERT_TRUE(CHarness::WaitUntil([] { return FindWindowW(u"JxKivoRemark", nullptr) != nullptr; }));
    Settle();
    m_harness.Text(u"老乙");
    m_harness.Tap(GetSystemMetrics(SM_CXSCREEN) - 56, ToolbarY()); // "保存"
    ASSERT_TRUE(CHarness::WaitUntil([] { return FindWindowW(u"JxKivoRemark", nullptr) == nullptr; }));
    ASSERT_TRUE(m_service.WaitForRequest(CMD_FRIEND_MEMO));
    // The service's answer holds the window thread in its box until it is answered.
    ASSERT_TRUE(CHarness::WaitUntil([] { return BoxShown(); }));
    Settle();
    m_harness.Tap(BOX_SINGLE_X, BOX_BUTTON_Y);
    Settle();
    EXPECT_EQ(Remarks(), (std::vector<std::u16string>{u"老乙", u"老乙", u"老乙"}));
    // Back through the details and the chat to the contacts.
    m_harness.Tap(56, ToolbarY());
    ASSERT_TRUE(CHarness::WaitUntil([] { return FindWindowW(u"JxKivoFriendInfo", nullptr) == nullptr; }));
    Settle();
    CTextLog log;
    m_harness.Tap(50, ToolbarY()); // the chat's "返回"
    Settle();
    EXPECT_TRUE(log.Drew(u"老乙"));
}

} // namespace
