// Logins against the service stand-in over loopback: the happy path with the progress screen, refusals,
// the time-out, a cancel with a late acceptance, the verification picture and dial-up.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "Commands.h"
#include "LoginTestSupport.h"
#include "SessionMessages.h"
#include "jxplat/tarnwell.h"
#include "tarnwell.h"

namespace lgtest {
namespace {

using jxtest::CHarness;

// Dials of this test: the stand-in counts for the whole process.
class DialTest : public LoginTest
{
protected:
    void SetUp() override
    {
        LoginTest::SetUp();
        m_nDialsBefore = jxplat::GetTarnwellStats().nDialsStarted;
    }
    int Dials() const { return jxplat::GetTarnwellStats().nDialsStarted - m_nDialsBefore; }

    int m_nDialsBefore = 0;
};

TEST_F(LoginTest, HappyPathShowsProgressWithTurningSpinnerThenTheMainWindowAndSavesTheAccount)
{
    // The login's answer waits, so the progress screen can be watched on the test clock.
    service.Script(CMD_LOGIN, kivo::KivoAction::Delay(1500).Times(1));
    StartClient();
    TypeAndLogin(u"10001", u"kivo10001");
    ASSERT_TRUE(WaitForText(u"正在登录..."));
    EXPECT_TRUE(log->Drew(u"号码10001"));
    ASSERT_TRUE(service.WaitForRequest(CMD_LOGIN));

    RECT rcSpinner{0, 250, SCREEN_WIDTH, 310};
    std::set<std::vector<uint32_t>> setFrames;
    for (int i = 0; i < 4; ++i) {
        setFrames.insert(jxtest::CaptureScreen(&rcSpinner).pixels);
        harness.AdvanceClock(100);
    }
    EXPECT_GE(setFrames.size(), 3u) << "the spinner turns every 100 ms";

    ASSERT_TRUE(WaitForMainWindow(10001));
    EXPECT_TRUE(WindowShown(u"JxKivoMainWindow"));
    EXPECT_FALSE(WindowShown(u"JxKivoLoginProgress"));
    // A second acceptance (as a reconnection brings) keeps the one main window.
    SendMessageW(FindWindowW(u"JxKivoLoginWindow", nullptr), WM_SESSION_LOGIN_OK, 0, 0);
    harness.WaitIdle();
    EXPECT_EQ(WindowCount(u"JxKivoMainWindow"), 1);
    ASSERT_TRUE(CHarness::WaitUntil([] { return ReadAccountNumbers() == std::vector<DWORD>{10001}; }));
    // Saved, but never as the plain password.
    EXPECT_NE(ReadAccountText(10001), u"kivo10001");
    EXPECT_FALSE(ReadAccountText(10001).empty());
}

TEST_F(LoginTest, RefusalWithReasonThreeShowsTheServiceTextThenTheFormAgain)
{
    StartClient();
    TypeAndLogin(u"10001", u"wrong");
    ASSERT_TRUE(WaitForText(u"密码错误!"));
    EXPECT_TRUE(BoxShown());
    TapBoxButton(1, 0);
    EXPECT_FALSE(BoxShown());
    EXPECT_FALSE(WindowShown(u"JxKivoLoginProgress"));
    EXPECT_FALSE(WindowShown(u"JxKivoMainWindow"));
    EXPECT_TRUE(WindowShown(u"JxKivoLoginWindow"));
    EXPECT_TRUE(ReadAccountNumbers().empty());
}

TEST_F(LoginTest, RefusalWithAnotherReasonShowsNoBoxButEndsTheAttempt)
{
    service.Script(CMD_LOGIN, kivo::KivoAction::Drop());
    StartClient();
    TypeAndLogin(u"10001", u"kivo10001");
    ASSERT_TRUE(service.WaitForRequest(CMD_LOGIN));
    ASSERT_TRUE(WaitForText(u"正在登录..."));
    // Reason 7 does not come from this service's replies; it reaches the window as the session sends it.
    HWND hLogin = FindWindowW(u"JxKivoLoginWindow", nullptr);
    SendMessageW(hLogin, WM_SESSION_LOGIN_FAILED, 7, reinterpret_cast<LPARAM>(u"不该出现"));
    harness.WaitIdle();
    EXPECT_FALSE(BoxShown());
    EXPECT_FALSE(log->Drew(u"不该出现"));
    EXPECT_FALSE(WindowShown(u"JxKivoLoginProgress"));
}

TEST_F(LoginTest, SilenceAfterThePreloginEndsInTheTimeOut)
{
    service.Script(CMD_LOGIN, kivo::KivoAction::Drop());
    StartClient();
    TypeAndLogin(u"10001", u"kivo10001");
    ASSERT_TRUE(service.WaitForRequest(CMD_LOGIN));
    harness.WaitIdle();
    harness.SetClockStep(500);
    harness.AdvanceClock(TIMER_LOGIN_MS + 500);
    ASSERT_TRUE(WaitForText(u"登录超时"));
    TapBoxButton(1, 0);
    EXPECT_FALSE(WindowShown(u"JxKivoLoginProgress"));
    EXPECT_FALSE(WindowShown(u"JxKivoMainWindow"));
}

TEST_F(LoginTest, CancelThenALateAcceptanceOpensNothing)
{
    // The acceptance is held until the cancel has reached the service, however slow the machine.
    service.Script(CMD_LOGIN, kivo::KivoAction::Hold().Times(1));
    StartClient();
    TypeAndLogin(u"10001", u"kivo10001");
    ASSERT_TRUE(service.WaitForRequest(CMD_LOGIN));
    ASSERT_TRUE(WaitForText(u"正在登录..."));
    harness.Tap(TOOLBAR_LEFT_X, TOOLBAR_Y); // "取消"
    EXPECT_FALSE(WindowShown(u"JxKivoLoginProgress"));
    EXPECT_TRUE(service.WaitForRequest(CMD_LOGOUT));
    service.ReleaseHeld();
    // The acceptance leaves the service after the cancel: a while of real time in which nothing may
    // come of it (this wait can only miss a fault, never make one).
    CHarness::WaitUntil([] { return false; }, 600);
    harness.WaitIdle();
    EXPECT_EQ(FindWindowW(u"JxKivoMainWindow", nullptr), nullptr);
    EXPECT_TRUE(WindowShown(u"JxKivoLoginWindow"));
    EXPECT_FALSE(WindowShown(u"JxKivoMainWindow"));
}

TEST_F(LoginTest, VerificationPictureWithAWrongThenTheRightCode)
{
    StartClient();
    TypeAndLogin(u"10006", u"kivo10006");
    ASSERT_TRUE(WaitForText(u"安全中心发现您的账号异常,"));
    EXPECT_TRUE(log->Drew(u"请输入图中的字符后点击完成."));
    EXPECT_TRUE(WindowShown(u"JxKivoVerifyCode"));
    // The code box has the focus.
    harness.Text(u"111199");
    // The next picture may be painted before the stand-in's log says it had the code.
    log->Clear();
    harness.Tap(TOOLBAR_RIGHT_X, TOOLBAR_Y); // "完成"
    ASSERT_TRUE(service.WaitForRequest(CMD_VERIFY_CODE, 1));
    ASSERT_TRUE(WaitForText(u"安全中心发现您的账号异常,"));
    harness.Text(u"3719");
    harness.Tap(TOOLBAR_RIGHT_X, TOOLBAR_Y);
    ASSERT_TRUE(service.WaitForRequest(CMD_VERIFY_CODE, 2));
    ASSERT_TRUE(WaitForMainWindow(10006));
    // The codes as the stand-in read them: four characters at most.
    std::vector<std::string> vecCodes;
    for (const kivo::KivoLogEntry& entry : service.RequestLog())
        if (entry.m_nCommand == CMD_VERIFY_CODE)
            vecCodes.push_back(entry.m_strSummary);
    ASSERT_EQ(vecCodes.size(), 2u);
    EXPECT_NE(vecCodes[0].find("1111"), std::string::npos) << vecCodes[0];
    EXPECT_EQ(vecCodes[0].find("11119"), std::string::npos) << vecCodes[0];
    EXPECT_NE(vecCodes[1].find("3719"), std::string::npos) << vecCodes[1];
}

TEST_F(DialTest, DialUpFailingTwiceReportsTheNetworkAndConnectsNothing)
{
    jxplat::TarnwellScript script;
    script.nNetworkStatus = TARNWELL_NET_GPRS;
    script.nDialResult = 0;
    jxplat::SetTarnwellScript(script);
    StartClient();
    TypeAndLogin(u"10001", u"kivo10001");
    ASSERT_TRUE(CHarness::WaitUntil([&] { return Dials() == 1; }));
    harness.AdvanceClock(600);
    ASSERT_TRUE(CHarness::WaitUntil([&] { return Dials() == 2; }));
    harness.AdvanceClock(600);
    ASSERT_TRUE(WaitForText(u"登录失败,请检查网络连接!"));
    TapBoxButton(1, 0);
    EXPECT_EQ(Dials(), 2);
    EXPECT_TRUE(service.RequestLog().empty());
    EXPECT_FALSE(WindowShown(u"JxKivoLoginProgress"));
}

TEST_F(DialTest, CancelDuringTheDialStopsItAndASecondConnectStartsNoSecondDial)
{
    jxplat::TarnwellScript script;
    script.nNetworkStatus = TARNWELL_NET_GPRS;
    script.nDialResult = 0;
    jxplat::SetTarnwellScript(script);
    StartClient();
    TypeAndLogin(u"10001", u"kivo10001");
    ASSERT_TRUE(CHarness::WaitUntil([&] { return Dials() == 1; }));
    // A reconnection request while the dial-up runs: the running dial serves it.
    PostMessageW(FindWindowW(u"JxKivoLoginWindow", nullptr), WM_SESSION_RECONNECT, 0, 0);
    harness.WaitIdle();
    EXPECT_EQ(Dials(), 1);
    int nStops = jxplat::GetTarnwellStats().nStops;
    harness.Tap(TOOLBAR_LEFT_X, TOOLBAR_Y); // "取消"
    EXPECT_GT(jxplat::GetTarnwellStats().nStops, nStops);
    harness.AdvanceClock(1200);
    CHarness::WaitUntil([] { return jxplat::GetTarnwellStats().nPending == 0; });
    harness.WaitIdle();
    EXPECT_EQ(Dials(), 1) << "a cancelled login does not dial again";
    EXPECT_FALSE(BoxShown());
    EXPECT_TRUE(service.RequestLog().empty());
}

TEST_F(LoginTest, ForcedOfflineShowsItsBoxAndTheFormAgain)
{
    StartClient();
    TypeAndLogin(u"10001", u"kivo10001");
    ASSERT_TRUE(WaitForMainWindow(10001));
    ASSERT_TRUE(service.ForceOffline(10001));
    ASSERT_TRUE(WaitForTextPart(u"您的帐号在另一地点登录"));
    TapBoxButton(1, 0);
    EXPECT_EQ(WindowCount(u"JxKivoMainWindow"), 0);
    EXPECT_TRUE(WindowShown(u"JxKivoLoginWindow"));
}

TEST_F(DialTest, DialUpFailingThenSucceedingLogsIn)
{
    jxplat::TarnwellScript script;
    script.nNetworkStatus = TARNWELL_NET_GPRS;
    script.nDialResult = 0;
    jxplat::SetTarnwellScript(script);
    StartClient();
    TypeAndLogin(u"10001", u"kivo10001");
    ASSERT_TRUE(CHarness::WaitUntil([&] { return Dials() == 1; }));
    // A dial's result is fixed when it starts: the second one connects.
    script.nDialResult = 1;
    jxplat::SetTarnwellScript(script);
    harness.AdvanceClock(600);
    ASSERT_TRUE(CHarness::WaitUntil([&] { return Dials() == 2; }));
    harness.AdvanceClock(600);
    ASSERT_TRUE(WaitForMainWindow(10001));
    EXPECT_EQ(Dials(), 2);
    EXPECT_TRUE(service.WaitForLogin(10001));
}

} // namespace
} // namespace lgtest
