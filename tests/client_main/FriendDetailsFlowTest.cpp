// The friend details opened from the header of an open chat in the real main window, logged in to the
// service stand-in: deleting the friend after the question closes the chat and removes its sessions row,
// the chat record going with the service's confirmation; cancelling keeps everything.
#include "MainTestSupport.h"

#include <fileapi.h>

#include "ChatRecord.h"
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

} // namespace
