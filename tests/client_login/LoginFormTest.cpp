// The login form on the headless screen: the empty form, the account check, saved accounts with the
// checks that follow them and their deletion, the USB storage state, a second start, and the
// advanced settings with the access point.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "Commands.h"
#include "ListFiles.h"
#include "LoginTestSupport.h"
#include "ClientSession.h"
#include "jxplat/usbfn.h"
#include "sipapi.h"

extern char** environ;

namespace lgtest {
namespace {

using jxtest::CHarness;

COLORREF ColourOf(const jxtest::CTextLog& textLog, std::u16string_view text)
{
    COLORREF cr = CLR_INVALID;
    for (const jxtest::CTextLog::Entry& entry : textLog.Entries())
        if (entry.strText == text)
            cr = entry.crText;
    return cr;
}

TEST_F(LoginTest, EmptyDataFolderHasNoDropButtonAndLoginWaitsForBothBoxes)
{
    StartClient();
    EXPECT_TRUE(log->Drew(u" 帐号 :"));
    EXPECT_TRUE(log->Drew(u"记住密码"));
    EXPECT_TRUE(log->Drew(u"隐身登录"));
    EXPECT_TRUE(log->Drew(u"开启声音提示"));
    EXPECT_TRUE(log->Drew(u"高级设置"));
    COLORREF crDisabled = ColourOf(*log, u"登录");
    ASSERT_NE(crDisabled, CLR_INVALID);

    harness.Text(u"10001");
    log->Clear();
    // Where the drop button would stand: the list does not open.
    harness.Tap(DROP_X, ACCOUNT_Y - FOCUSED_SHIFT);
    EXPECT_EQ(ColourOf(*log, u"登录"), crDisabled) << "one box is still empty";
    harness.Tap(200, PASSWORD_Y - FOCUSED_SHIFT);
    harness.Text(u"k");
    EXPECT_NE(ColourOf(*log, u"登录"), crDisabled);
    EXPECT_TRUE(log->Drew(u"取消"));
}

// The middle of the last line drawn with the text (window coordinates: the window fills the screen).
POINT CentreOf(const jxtest::CTextLog& textLog, std::u16string_view text)
{
    POINT pt{-1, -1};
    for (const jxtest::CTextLog::Entry& entry : textLog.Entries())
        if (entry.strText == text)
            pt = {(entry.rcSurface.left + entry.rcSurface.right) / 2,
                  (entry.rcSurface.top + entry.rcSurface.bottom) / 2};
    return pt;
}

// While the password is typed the input panel covers the screen's lower part: the form ends at its top,
// so the rows above it are whole and answer a tap where they are drawn.
TEST_F(LoginTest, RowsAboveTheInputPanelAnswerWhileThePasswordIsTyped)
{
    StartClient();
    harness.Text(u"10001");
    log->Clear();
    harness.Tap(200, PASSWORD_Y - FOCUSED_SHIFT);
    harness.Text(u"kivo10001");
    SIPINFO info{};
    info.cbSize = sizeof(info);
    ASSERT_TRUE(SipGetInfo(&info));
    ASSERT_TRUE(info.fdwFlags & SIPF_ON);
    int yPanel = info.rcSipRect.top;

    POINT ptSound = CentreOf(*log, u"开启声音提示");
    POINT ptAdvanced = CentreOf(*log, u"高级设置");
    ASSERT_GT(ptSound.y, 0) << "the sound row is drawn";
    ASSERT_GT(ptAdvanced.y, 0) << "the advanced row is drawn";
    EXPECT_LT(ptAdvanced.y + 40, yPanel) << "the advanced row ends above the panel";

    ASSERT_EQ(Session()->m_bSoundPrompt.load(), 1u);
    harness.Tap(SCREEN_WIDTH - 76, ptSound.y);
    EXPECT_EQ(Session()->m_bSoundPrompt.load(), 0u) << "the switch answers where it is drawn";
    log->Clear();
    harness.Tap(ptAdvanced.x, ptAdvanced.y);
    EXPECT_TRUE(log->Drew(u"接入点设置")) << "the advanced settings open";
}

TEST_F(LoginTest, FourDigitAccountIsRefusedWithoutAConnection)
{
    StartClient();
    TypeAndLogin(u"1234", u"kivo1234");
    ASSERT_TRUE(WaitForText(u"请输入正确的帐号,至少5位!"));
    TapBoxButton(1, 0);
    EXPECT_FALSE(WindowShown(u"JxKivoLoginProgress"));
    EXPECT_TRUE(service.RequestLog().empty());
}

class SavedAccountsTest : public LoginTest
{
protected:
    void SetUp() override
    {
        LoginTest::SetUp();
        // Old plain entries are still read; 10003 logs in invisibly without remembering its password.
        WriteAccountFile({{10001, u"kivo10001"}, {10003, u"kivo10003"}});
        CSettingFileWriter();
    }
    static void CSettingFileWriter()
    {
        CSettingListFile fileSetting;
        SettingEntry entry;
        entry.m_nUin = 10003;
        entry.m_bRememberPassword = 0;
        entry.m_bSoundPrompt = 1;
        entry.m_nAccessPointIndex = 1;
        fileSetting.AddUnique(entry);
        ASSERT_EQ(fileSetting.Save(u"\\Disk\\JxKivo\\Setting"), 1);
        CKeyTextListFile fileStatus;
        KeyTextEntry status;
        status.m_nId = 10003;
        status.m_strText = u"3";
        fileStatus.AddUniqueById(status);
        ASSERT_EQ(fileStatus.Save(u"\\Disk\\JxKivo\\Status"), 1);
    }
    void OpenList()
    {
        log->Clear();
        harness.Tap(DROP_X, ACCOUNT_Y - FOCUSED_SHIFT);
    }
    static int RowY(int nRow) { return LIST_TOP - FOCUSED_SHIFT + nRow * LIST_ROW + LIST_ROW / 2; }
};

TEST_F(SavedAccountsTest, TheFirstAccountFillsTheFormAndTheListShowsEveryAccount)
{
    StartClient();
    EXPECT_TRUE(log->Drew(u"10001"));
    EXPECT_TRUE(log->Drew(u"*********")) << "the password is shown masked";
    OpenList();
    EXPECT_TRUE(log->Drew(u"10001"));
    EXPECT_TRUE(log->Drew(u"10003"));
    // Choosing the account already shown only closes the list.
    harness.Tap(200, RowY(0));
    log->Clear();
    InvalidateRect(FindWindowW(u"JxKivoLoginWindow", nullptr), nullptr, FALSE);
    harness.WaitIdle();
    EXPECT_TRUE(log->Drew(u"10001"));
    EXPECT_FALSE(log->Drew(u"10003"));
}

TEST_F(SavedAccountsTest, ChoosingAnAccountFillsTheBoxesAndItsOptionsReachTheLogin)
{
    StartClient();
    OpenList();
    harness.Tap(200, RowY(1));
    EXPECT_TRUE(log->Drew(u"10003"));
    // The account box keeps the focus: its number pad stands above the toolbar, "登录" in reach.
    harness.Tap(TOOLBAR_RIGHT_X, TOOLBAR_Y);
    ASSERT_TRUE(service.WaitForLogin(10003));
    // The invisible check followed the account: the login asks for status 3 (invisible).
    bool bInvisible = false;
    for (const kivo::KivoLogEntry& entry : service.RequestLog())
        if (entry.m_nCommand == CMD_LOGIN)
            bInvisible = entry.m_strSummary.find("invisible") != std::string::npos ||
                         entry.m_strSummary.find("status 3") != std::string::npos;
    EXPECT_TRUE(bInvisible) << service.RequestLog().back().m_strSummary;
    ASSERT_TRUE(WaitForMainWindow(10003));
    // Without remember password the saved entry keeps no password.
    ASSERT_TRUE(CHarness::WaitUntil([] { return ReadAccountNumbers().front() == 10003; }));
    EXPECT_TRUE(ReadAccountText(10003).empty());
}

TEST_F(SavedAccountsTest, DeletingAnAccountAsksFirstAndRemovesItsFolderButNothingOutside)
{
    // The account's folder holds a file and a link to a folder outside the data folder.
    std::filesystem::create_directories(DevicePath("Disk/JxKivo/10003/Record"));
    std::ofstream(DevicePath("Disk/JxKivo/10003/Mask")) << "x";
    std::filesystem::create_directories(DevicePath("Outside"));
    std::ofstream(DevicePath("Outside/keep.txt")) << "keep";
    std::filesystem::create_directory_symlink(DevicePath("Outside"), DevicePath("Disk/JxKivo/10003/link"));

    StartClient();
    OpenList();
    harness.Tap(SCREEN_WIDTH - 40, RowY(1)); // the delete icon
    ASSERT_TRUE(WaitForText(u"确定删除此账号吗?"));
    TapBoxButton(2, 1); // cancel: nothing changes, the list stays open
    EXPECT_EQ(ReadAccountNumbers(), (std::vector<DWORD>{10001, 10003}));

    // The box gave the focus back to the account box, which closes the list.
    OpenList();
    harness.Tap(SCREEN_WIDTH - 40, RowY(1));
    ASSERT_TRUE(WaitForText(u"确定删除此账号吗?"));
    TapBoxButton(2, 0);
    EXPECT_EQ(ReadAccountNumbers(), std::vector<DWORD>{10001});
    EXPECT_FALSE(DeviceFileExists("Disk/JxKivo/10003/Mask"));
    EXPECT_TRUE(DeviceFileExists("Outside/keep.txt"));
    // The deleted account was not the one shown: the boxes keep 10001.
    log->Clear();
    InvalidateRect(FindWindowW(u"JxKivoLoginWindow", nullptr), nullptr, FALSE);
    harness.WaitIdle();
    EXPECT_TRUE(log->Drew(u"10001"));
    EXPECT_TRUE(log->Drew(u"*********"));
}

TEST_F(SavedAccountsTest, DeletingTheOnlyAccountEmptiesTheFormAndRemovesTheDropButton)
{
    WriteAccountFile({{10001, u"kivo10001"}});
    StartClient();
    OpenList();
    harness.Tap(SCREEN_WIDTH - 40, RowY(0));
    ASSERT_TRUE(WaitForText(u"确定删除此账号吗?"));
    TapBoxButton(2, 0);
    EXPECT_TRUE(ReadAccountNumbers().empty());
    log->Clear();
    harness.Tap(DROP_X, ACCOUNT_Y - FOCUSED_SHIFT);
    EXPECT_FALSE(log->Drew(u"10001"));
}

TEST_F(LoginTest, UsbStorageAtStartShowsTheBoxAndQuits)
{
    jxplat::SetUsbFunctionState(0);
    ASSERT_TRUE(harness.Start(RunClient));
    // The box wraps its text.
    ASSERT_TRUE(WaitForTextPart(u"Kivo不能在U盘模式下使用"));
    EXPECT_TRUE(log->DrewContaining(u"USB连接!"));
    TapBoxButton(1, 0);
    int nCode = 0;
    EXPECT_TRUE(harness.WaitExit(&nCode));
    jxplat::SetUsbFunctionState(1);
}

TEST_F(LoginTest, UsbStorageLaterShowsTheBoxAndQuits)
{
    StartClient();
    jxplat::SetUsbFunctionState(0);
    ASSERT_TRUE(WaitForText(u"Kivo不能在U盘模式下使用,将退出!"));
    TapBoxButton(1, 0);
    int nCode = -5;
    EXPECT_TRUE(harness.WaitExit(&nCode));
    EXPECT_EQ(nCode, 0);
    jxplat::SetUsbFunctionState(1);
}

TEST_F(LoginTest, SecondStartExitsWithMinusOneAndRaisesTheFirstWindow)
{
    StartClient();
    HWND hLogin = FindWindowW(u"JxKivoLoginWindow", nullptr);
    ShowWindow(hLogin, SW_HIDE);
    harness.WaitIdle();
    ASSERT_FALSE(IsWindowVisible(hLogin));

    pid_t pid = 0;
    char szProgram[] = JXKIVO_PROGRAM;
    char* argv[] = {szProgram, nullptr};
    ASSERT_EQ(posix_spawn(&pid, szProgram, nullptr, nullptr, argv, environ), 0);
    int nStatus = 0;
    ASSERT_EQ(waitpid(pid, &nStatus, 0), pid);
    ASSERT_TRUE(WIFEXITED(nStatus));
    EXPECT_EQ(WEXITSTATUS(nStatus), 255); // -1
    ASSERT_TRUE(CHarness::WaitUntil([hLogin] { return IsWindowVisible(hLogin) != FALSE; }));
    EXPECT_EQ(GetForegroundWindow(), hLogin);
}

} // namespace
} // namespace lgtest
