// What the screen shows when the main window opens a window over itself and closes it again: the chat
// from a person's and a group's row, the friend's information over the chat, the options screen; and the
// window beneath once each is gone.
#include "MainTestSupport.h"

#include "chat/ChatWnd.h"

namespace {

const char kPaintFixture[] = R"(user 30001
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
group 7001 800001 周末羽毛球
member 30001 30002
)";

class MainPaintTest : public MainWindowTest
{
protected:
    std::string FixtureText() override { return kPaintFixture; }
    DWORD ReceiveGroups() override { return 1; }

    bool ChatOpen()
    {
        return Check([this] { return Main().GetChatWnd() != nullptr; });
    }
    void Tap(int x, int y)
    {
        m_harness.Tap(x, y);
        Settle();
    }
    bool Shows(const std::string& strName) { return m_harness.ScreenMatches("client_main", strName); }
    // A chat: its header and messages, and the main toolbar in chat mode under it. Its input band is left
    // to the chat's own pictures.
    bool ShowsChat(const std::string& strName)
    {
        const int nWidth = GetSystemMetrics(SM_CXSCREEN);
        const int nToolbarTop = GetSystemMetrics(SM_CYSCREEN) - MAIN_TOOLBAR_HEIGHT;
        const RECT rcMessages{0, 0, nWidth, CHAT_PICTURE_HEIGHT};
        const RECT rcToolbar{0, nToolbarTop, nWidth, nToolbarTop + MAIN_TOOLBAR_HEIGHT};
        bool bMessages = m_harness.ScreenMatches("client_main", strName, &rcMessages);
        bool bToolbar = m_harness.ScreenMatches("client_main", strName + "_toolbar", &rcToolbar);
        return bMessages && bToolbar;
    }
    int RowY(int nRow, int nTop = 0) { return nTop + nRow * CONTACT_ROW_HEIGHT + CONTACT_ROW_HEIGHT / 2; }
    void TapBack() { Tap(50, ToolbarY()); }

    static constexpr int PAGE_GROUPS_X = 240;
    static constexpr int HEADER_Y = 42;
    static constexpr int CHAT_PICTURE_HEIGHT = 400;
};

TEST_F(MainPaintTest, AChatOpenedFromARowCoversThePageAndBackShowsThePageAgain)
{
    LoginAndShow();
    ASSERT_TRUE(WaitOnWindow([this] { return Main().GetGroupPage()->GetList()->GetItemCount() == 1; }));
    struct CCase
    {
        const char* m_pszPicture;
        std::function<void()> m_fnOpen;
        const char* m_pszPage;
    };
    const CCase cases[] = {
        {"chat_friend",
         [this] {
             Tap(100, CATEGORY_HEADER_HEIGHT + 30); // the classmates open
             Tap(200, RowY(0, 2 * CATEGORY_HEADER_HEIGHT));
         },
         "chat_friend_back"},
        {"chat_group",
         [this] {
             Tap(PAGE_GROUPS_X, ToolbarY());
             Tap(200, RowY(0));
         },
         "chat_group_back"},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.m_pszPicture);
        c.m_fnOpen();
        ASSERT_TRUE(ChatOpen());
        EXPECT_TRUE(ShowsChat(c.m_pszPicture));
        TapBack();
        ASSERT_FALSE(ChatOpen());
        EXPECT_TRUE(Shows(c.m_pszPage));
    }
}

TEST_F(MainPaintTest, TheFriendsInformationCoversTheChatAndBackShowsTheChatAgain)
{
    LoginAndShow();
    Tap(100, CATEGORY_HEADER_HEIGHT + 30);
    Tap(200, RowY(0, 2 * CATEGORY_HEADER_HEIGHT));
    ASSERT_TRUE(ChatOpen());
    Tap(240, HEADER_Y);
    ASSERT_NE(FindWindowW(u"JxKivoFriendInfo", nullptr), nullptr);
    EXPECT_TRUE(Shows("friend_info_over_chat"));
    TapBack();
    ASSERT_EQ(FindWindowW(u"JxKivoFriendInfo", nullptr), nullptr);
    EXPECT_TRUE(ShowsChat("chat_friend"));
}

TEST_F(MainPaintTest, TheOptionsCoverTheMainWindowAndBackShowsThePageAgain)
{
    LoginAndShow();
    const int nRightX = GetSystemMetrics(SM_CXSCREEN) - 56;
    Tap(nRightX, ToolbarY());
    EXPECT_TRUE(Shows("options_over_contacts"));
    Tap(nRightX, ToolbarY()); // "完成"
    EXPECT_TRUE(Shows("contacts_after_options"));
}

} // namespace
