// The options screen of the logged-in client against the service stand-in over loopback: the own
// header, presence through the picker, the sound and receive-all switches, about and find, logging out
// back to the form, a forced offline with dialogs open, and the home key on either side of a login.
#include <gtest/gtest.h>

#include "Commands.h"
#include "JxSettings.h"
#include "ListFiles.h"
#include "LoginTestSupport.h"
#include "jxplat/clock.h"
#include "jxplat/sound.h"
#include "controls/UiToolbar.h"
#include "lists/ContactList.h"
#include "window/JxMessages.h"
#include "ClientSession.h"

namespace lgtest {
namespace {

using jxtest::CHarness;

// Rows of the options screen, under the 84-high header.
constexpr int OPT_STATUS_Y = 124;
constexpr int OPT_PROFILE_Y = 204;
constexpr int OPT_FIND_Y = 284;
constexpr int OPT_SOUND_Y = 364;
constexpr int OPT_GROUPS_Y = 444;
constexpr int OPT_ABOUT_Y = 524;
constexpr int OPT_LOGOUT_Y = 600;
constexpr WPARAM FIND_TOOLBAR_ID = 103;
constexpr int OPT_SWITCH_X = SCREEN_WIDTH - 76;
// Rows of the presence picker.
constexpr int PICK_AWAY_Y = 120;
constexpr int PICK_INVISIBLE_Y = 200;
// The find menu: two rows and the cancel button in a panel centred above the bottom band.
constexpr int MENU_PANEL_TOP = (SCREEN_HEIGHT - 70 - (2 * 73 - 1 + 93)) / 2;
constexpr int MENU_BY_NUMBER_Y = MENU_PANEL_TOP + 3 + 36;
constexpr int MENU_BY_CONDITIONS_Y = MENU_BY_NUMBER_Y + 73;
constexpr int MENU_CANCEL_Y = MENU_PANEL_TOP + 3 + 2 * 73 - 1 + 36;
// The own presence icon in the main window's toolbar.
constexpr RECT PRESENCE_ICON{156, SCREEN_HEIGHT - 32, 178, SCREEN_HEIGHT - 10};

constexpr uint32_t GROUP_ID = 3001;
constexpr uint32_t GROUP_NUMBER = 900001;
const WCHAR kMaskPath[] = u"\\Disk\\JxKivo\\10001\\Mask";

class OptionsTest : public LoginTest
{
protected:
    void TearDown() override
    {
        LoginTest::TearDown();
        jxplat::TickSetSleepAdvances(false);
    }
    // Logged in as 10001 with the groups' switches sent once, as the groups page does at login.
    void LoginAs10001()
    {
        StartClient();
        TypeAndLogin(u"10001", u"kivo10001");
        ASSERT_TRUE(WaitForMainWindow(10001));
        // To the end of the lists: the groups' numbers and their switches, sent as the groups page fills.
        CClientSession* pSession = Session();
        ASSERT_NE(pSession, nullptr);
        ASSERT_TRUE(CHarness::WaitUntil([pSession] { return pSession->m_bMemosLoaded.load() != 0; }));
        ASSERT_TRUE(pSession->m_bGroupsLoaded.load() != 0);
        ASSERT_TRUE(service.WaitForRequest(CMD_SET_GROUP_MASK));
        harness.WaitIdle();
    }
    void OpenOptions()
    {
        log->Clear();
        harness.Tap(TOOLBAR_RIGHT_X, TOOLBAR_Y); // "选项"
        ASSERT_TRUE(WaitForText(u"我的状态"));
        ASSERT_TRUE(WindowShown(u"JxKivoOptions"));
    }
    // The options screen, then its find menu's "按号码查找".
    void OpenFindByNumber()
    {
        ASSERT_NO_FATAL_FAILURE(OpenOptions());
        harness.Tap(200, OPT_FIND_Y);
        ASSERT_TRUE(WaitForText(u"按号码查找"));
        harness.Tap(240, MENU_BY_NUMBER_Y);
        harness.WaitIdle();
        ASSERT_TRUE(WindowShown(u"JxKivoFindFriend"));
    }
    void PickPresence(int y)
    {
        log->Clear();
        harness.Tap(200, OPT_STATUS_Y);
        ASSERT_TRUE(WaitForText(u"隐身"));
        ASSERT_TRUE(WindowShown(u"JxKivoStatus"));
        harness.Tap(200, y);
        harness.Tap(TOOLBAR_LEFT_X, TOOLBAR_Y); // "返回"
        harness.WaitIdle();
    }
    bool ServiceReceives()
    {
        kivo::KivoUser user;
        EXPECT_TRUE(service.GetUser(10001, &user));
        auto it = user.m_mapGroupSwitch.find(GROUP_NUMBER);
        return it != user.m_mapGroupSwitch.end() && it->second;
    }
    // The Mask file's text for the group, "-" without its entry, "missing" when it cannot be read.
    std::u16string MaskText()
    {
        CKeyTextListFile mask;
        if (mask.Load(kMaskPath) != 1)
            return u"missing";
        const KeyTextEntry* pEntry = mask.GetEntry(mask.FindById(GROUP_ID));
        return pEntry ? std::u16string(pEntry->m_strText.GetBuffer()) : u"-";
    }
    int MessageSounds()
    {
        int n = 0;
        for (const jxplat::PlayedSoundRecord& r : jxplat::LastPlayedSounds())
            n += r.strName == u"\\Disk\\JxKivo\\msg.wav" ? 1 : 0;
        return n;
    }
    void HomeKey() { SendMessageW(FindWindowW(u"JxKivoLoginWindow", nullptr), GetClickMKeyMessage(), 0, 0); }
    // The service ends the session as another login would: its notice comes up over whatever is open.
    void ForceOffline()
    {
        ASSERT_TRUE(service.ForceOffline(10001));
        ASSERT_TRUE(WaitForTextPart(u"您的帐号在另一地点登录"));
    }
    void DismissOfflineNotice()
    {
        TapBoxButton(1, 0);
        harness.WaitIdle();
    }
};

TEST_F(OptionsTest, TheHeaderShowsTheOwnAccountAndThePickerChangesThePresenceOnlyWhenItDiffers)
{
    LoginAs10001();
    jxtest::ScreenImage iconOnline = jxtest::CaptureScreen(&PRESENCE_ICON);
    OpenOptions();
    for (const char16_t* pszText : {u"10001", u"在线", u"我的资料", u"查找好友", u"开启声音提示",
                                    u"接收全部群消息", u"关于", u"注销登录", u"完成"})
        EXPECT_TRUE(log->Drew(pszText));
    EXPECT_TRUE(WaitForText(u"小明")) << "the own nickname";

    size_t nSetStatus = service.CountRequests(CMD_SET_STATUS);
    PickPresence(PICK_AWAY_Y);
    ASSERT_TRUE(service.WaitForRequest(CMD_SET_STATUS, nSetStatus + 1));
    ASSERT_TRUE(
        CHarness::WaitUntil([this] { return service.PresenceOf(10001) == kivo::KivoPresence::Away; }));
    EXPECT_TRUE(WaitForText(u"离开")) << "the row follows the choice";

    PickPresence(PICK_AWAY_Y); // already chosen: nothing is sent
    PickPresence(PICK_INVISIBLE_Y);
    ASSERT_TRUE(service.WaitForRequest(CMD_SET_STATUS, nSetStatus + 2));
    ASSERT_TRUE(
        CHarness::WaitUntil([this] { return service.PresenceOf(10001) == kivo::KivoPresence::Invisible; }));
    EXPECT_EQ(service.CountRequests(CMD_SET_STATUS), nSetStatus + 2);

    harness.Tap(TOOLBAR_RIGHT_X, TOOLBAR_Y); // "完成"
    harness.WaitIdle();
    EXPECT_FALSE(WindowShown(u"JxKivoOptions"));
    EXPECT_NE(jxtest::CaptureScreen(&PRESENCE_ICON).pixels, iconOnline.pixels) << "the invisible icon";
}

TEST_F(OptionsTest, TheSoundSwitchSilencesNewMessages)
{
    LoginAs10001();
    OpenOptions();
    harness.Tap(OPT_SWITCH_X, OPT_SOUND_Y); // off
    harness.Tap(TOOLBAR_RIGHT_X, TOOLBAR_Y);
    jxplat::ClearPlayedSounds();
    ASSERT_TRUE(service.SendBuddyMessage(10001, 10002, u"一"));
    ASSERT_TRUE(WaitForText(u"1")) << "the badge";
    EXPECT_EQ(MessageSounds(), 0);

    OpenOptions();
    harness.Tap(OPT_SWITCH_X, OPT_SOUND_Y); // on again
    harness.Tap(TOOLBAR_RIGHT_X, TOOLBAR_Y);
    ASSERT_TRUE(service.SendBuddyMessage(10001, 10002, u"二"));
    EXPECT_TRUE(CHarness::WaitUntil([this] { return MessageSounds() == 1; }));
}

TEST_F(OptionsTest, ReceiveAllAppliesTheFirstToggleAtOnceAndDoneOnlyAChangedValue)
{
    LoginAs10001();
    ASSERT_EQ(MaskText(), u"0") << "the groups page wrote the switch that was off";
    size_t nMasks = service.CountRequests(CMD_SET_GROUP_MASK);
    OpenOptions();
    harness.Tap(OPT_SWITCH_X, OPT_GROUPS_Y); // on: applied at once
    ASSERT_TRUE(service.WaitForRequest(CMD_SET_GROUP_MASK, nMasks + 1));
    EXPECT_EQ(MaskText(), u"1");
    ASSERT_TRUE(CHarness::WaitUntil([this] { return ServiceReceives(); }));
    harness.Tap(OPT_SWITCH_X, OPT_GROUPS_Y); // off: kept for "完成"
    harness.WaitIdle();
    EXPECT_EQ(MaskText(), u"1");
    harness.Tap(TOOLBAR_RIGHT_X, TOOLBAR_Y); // the final value differs from the one applied
    ASSERT_TRUE(service.WaitForRequest(CMD_SET_GROUP_MASK, nMasks + 2));
    EXPECT_EQ(MaskText(), u"0");
    ASSERT_TRUE(CHarness::WaitUntil([this] { return !ServiceReceives(); }));

    // On and done: what was applied at once stands, "完成" sends nothing more.
    OpenOptions();
    harness.Tap(OPT_SWITCH_X, OPT_GROUPS_Y);
    ASSERT_TRUE(service.WaitForRequest(CMD_SET_GROUP_MASK, nMasks + 3));
    harness.Tap(TOOLBAR_RIGHT_X, TOOLBAR_Y);
    // A presence change after it marks the end of what the taps sent.
    OpenOptions();
    PickPresence(PICK_AWAY_Y);
    ASSERT_TRUE(
        CHarness::WaitUntil([this] { return service.PresenceOf(10001) == kivo::KivoPresence::Away; }));
    EXPECT_EQ(service.CountRequests(CMD_SET_GROUP_MASK), nMasks + 3);
    EXPECT_EQ(MaskText(), u"1");
    EXPECT_TRUE(ServiceReceives());
}

TEST_F(OptionsTest, WithoutAMaskFileTheServiceIsToldTheSwitchAndNoFileIsWritten)
{
    LoginAs10001();
    ASSERT_TRUE(DeleteFileW(kMaskPath));
    size_t nMasks = service.CountRequests(CMD_SET_GROUP_MASK);
    OpenOptions();
    harness.Tap(OPT_SWITCH_X, OPT_GROUPS_Y); // on
    ASSERT_TRUE(service.WaitForRequest(CMD_SET_GROUP_MASK, nMasks + 1));
    ASSERT_TRUE(CHarness::WaitUntil([this] { return ServiceReceives(); }));
    harness.Tap(TOOLBAR_RIGHT_X, TOOLBAR_Y);
    OpenOptions();
    harness.Tap(OPT_SWITCH_X, OPT_GROUPS_Y); // off: every group off, not "receive"
    ASSERT_TRUE(service.WaitForRequest(CMD_SET_GROUP_MASK, nMasks + 2));
    EXPECT_TRUE(CHarness::WaitUntil([this] { return !ServiceReceives(); }));
    EXPECT_EQ(MaskText(), u"missing");
}

TEST_F(OptionsTest, TheProfileAboutAndTheFindMenuOpenTheirScreensAndComeBack)
{
    LoginAs10001();
    OpenOptions();
    harness.Tap(200, OPT_PROFILE_Y);
    ASSERT_TRUE(WaitForText(u"个人说明"));
    EXPECT_TRUE(WindowShown(u"JxKivoFriendProfile"));
    EXPECT_TRUE(WaitForText(u"小明")) << "the own profile";
    log->Clear();
    harness.Tap(TOOLBAR_LEFT_X, TOOLBAR_Y);
    ASSERT_TRUE(WaitForText(u"我的状态"));
    EXPECT_FALSE(WindowShown(u"JxKivoFriendProfile"));

    harness.Tap(200, OPT_ABOUT_Y);
    ASSERT_TRUE(WaitForText(u"用户论坛"));
    EXPECT_TRUE(log->Drew(u"Kivo版本"));
    EXPECT_TRUE(log->Drew(u"JxKivo 1.0"));
    log->Clear();
    harness.Tap(TOOLBAR_LEFT_X, TOOLBAR_Y);
    ASSERT_TRUE(WaitForText(u"我的状态"));
    EXPECT_FALSE(WindowShown(u"JxKivoAbout"));

    struct Case
    {
        int nMenuY;
        bool bOpens;
    } const cases[] = {{MENU_CANCEL_Y, false}, {MENU_BY_NUMBER_Y, true}, {MENU_BY_CONDITIONS_Y, true}};
    for (const Case& c : cases) {
        log->Clear();
        harness.Tap(200, OPT_FIND_Y);
        ASSERT_TRUE(WaitForText(u"按条件查找"));
        EXPECT_TRUE(log->Drew(u"按号码查找"));
        EXPECT_TRUE(log->Drew(u"取消"));
        harness.Tap(240, c.nMenuY);
        harness.WaitIdle();
        EXPECT_EQ(WindowShown(u"JxKivoFindFriend"), c.bOpens);
        if (c.bOpens)
            harness.Tap(TOOLBAR_LEFT_X, TOOLBAR_Y);
        harness.WaitIdle();
        EXPECT_FALSE(WindowShown(u"JxKivoFindFriend"));
        EXPECT_TRUE(WindowShown(u"JxKivoOptions"));
    }
}

TEST_F(OptionsTest, LogoutAsksThenTheFormComesBackAndLogsInAgain)
{
    LoginAs10001();
    OpenOptions();
    harness.Tap(240, OPT_LOGOUT_Y);
    ASSERT_TRUE(WaitForText(u"确定注销登录吗?"));
    TapBoxButton(2, 1); // cancel
    EXPECT_TRUE(WindowShown(u"JxKivoOptions"));
    EXPECT_EQ(service.CountRequests(CMD_LOGOUT), 0u);

    harness.Tap(240, OPT_LOGOUT_Y);
    ASSERT_TRUE(WaitForText(u"确定注销登录吗?"));
    TapBoxButton(2, 0);
    ASSERT_TRUE(service.WaitForRequest(CMD_LOGOUT, 1, kivo::KIVO_PATIENCE_MS, 10001));
    harness.WaitIdle();
    EXPECT_EQ(WindowCount(u"JxKivoMainWindow"), 0);
    EXPECT_EQ(WindowCount(u"JxKivoOptions"), 0);
    EXPECT_TRUE(WindowShown(u"JxKivoLoginWindow"));
    ASSERT_TRUE(CHarness::WaitUntil([this] { return !service.IsLoggedIn(10001); }));

    // The boxes kept the account and the remembered password.
    harness.Tap(TOOLBAR_RIGHT_X, TOOLBAR_Y);
    ASSERT_TRUE(service.WaitForRequest(CMD_LOGIN, 2));
    ASSERT_TRUE(WaitForMainWindow(10001));
    EXPECT_EQ(WindowCount(u"JxKivoMainWindow"), 1);
}

TEST_F(OptionsTest, ForcedOfflineClosesEveryOpenDialogAndTheFormLogsInAgain)
{
    LoginAs10001();
    // The options screen with the find window over it, which has no close of its own for this.
    ASSERT_NO_FATAL_FAILURE(OpenFindByNumber());

    ASSERT_NO_FATAL_FAILURE(ForceOffline());
    DismissOfflineNotice();
    EXPECT_EQ(WindowCount(u"JxKivoFindFriend"), 0);
    EXPECT_EQ(WindowCount(u"JxKivoOptions"), 0);
    EXPECT_EQ(WindowCount(u"JxKivoMainWindow"), 0);
    EXPECT_TRUE(WindowShown(u"JxKivoLoginWindow"));

    harness.Tap(TOOLBAR_RIGHT_X, TOOLBAR_Y);
    ASSERT_TRUE(service.WaitForRequest(CMD_LOGIN, 2));
    ASSERT_TRUE(WaitForMainWindow(10001));
    EXPECT_EQ(WindowCount(u"JxKivoMainWindow"), 1);
}

TEST_F(OptionsTest, ForcedOfflineDuringAnAddClosesItsWait)
{
    service.Script(CMD_ADD_FRIEND, kivo::KivoAction::Drop());
    // Showing the wait dialog polls with short sleeps.
    jxplat::TickSetSleepAdvances(true);
    LoginAs10001();
    ASSERT_NO_FATAL_FAILURE(OpenFindByNumber());
    harness.Tap(200, 34); // the number box
    harness.Text(u"10006");
    // "查找" lies under the number pad: its command as the toolbar posts it.
    PostMessageW(FindWindowW(u"JxKivoFindFriend", nullptr), JX_WM_COMMAND, FIND_TOOLBAR_ID,
                 TOOLBAR_PART_RIGHT);
    ASSERT_TRUE(WaitForText(u"小查"));
    harness.Tap(240, 64 + CONTACT_ROW_HEIGHT / 2);
    ASSERT_TRUE(service.WaitForRequest(CMD_ADD_FRIEND));
    ASSERT_TRUE(CHarness::WaitUntil([] { return FindWindowW(u"WaitDialog", nullptr) != nullptr; }));

    ASSERT_NO_FATAL_FAILURE(ForceOffline());
    EXPECT_EQ(FindWindowW(u"WaitDialog", nullptr), nullptr);
    DismissOfflineNotice();
    EXPECT_EQ(WindowCount(u"JxKivoFindFriend"), 0);
    EXPECT_EQ(WindowCount(u"JxKivoMainWindow"), 0);
    EXPECT_TRUE(WindowShown(u"JxKivoLoginWindow"));
}

TEST_F(OptionsTest, ForcedOfflineEndsTheOpenPresencePickerAndKeepsItsChoice)
{
    LoginAs10001();
    OpenOptions();
    harness.Tap(200, OPT_STATUS_Y);
    ASSERT_TRUE(WaitForText(u"隐身"));
    harness.Tap(200, PICK_AWAY_Y);
    harness.WaitIdle();
    ASSERT_NO_FATAL_FAILURE(ForceOffline());
    DismissOfflineNotice();
    EXPECT_EQ(WindowCount(u"JxKivoStatus"), 0);
    EXPECT_EQ(WindowCount(u"JxKivoMainWindow"), 0);
    // The away choice stands: the next login asks for it.
    harness.Tap(TOOLBAR_RIGHT_X, TOOLBAR_Y);
    ASSERT_TRUE(WaitForMainWindow(10001));
    EXPECT_TRUE(
        CHarness::WaitUntil([this] { return service.PresenceOf(10001) == kivo::KivoPresence::Away; }));
}

TEST_F(OptionsTest, TheHomeKeyKeepsALoggedInClientRunningAndQuitsFromTheForm)
{
    LoginAs10001();
    HomeKey();
    harness.WaitIdle();
    EXPECT_TRUE(harness.IsRunning());
    OpenOptions();
    harness.Tap(240, OPT_LOGOUT_Y);
    ASSERT_TRUE(WaitForText(u"确定注销登录吗?"));
    TapBoxButton(2, 0);
    ASSERT_TRUE(service.WaitForRequest(CMD_LOGOUT));
    harness.WaitIdle();
    HomeKey();
    int nExit = -1;
    ASSERT_TRUE(harness.WaitExit(&nExit));
    EXPECT_EQ(nExit, 0);
}

TEST_F(OptionsTest, ScreenOfTheOptions)
{
    LoginAs10001();
    OpenOptions();
    ASSERT_TRUE(WaitForText(u"小明"));
    harness.AdvanceClock(1000);
    harness.WaitIdle();
    EXPECT_TRUE(harness.ScreenMatches("client_login", "options"));
}

} // namespace
} // namespace lgtest
