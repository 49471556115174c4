// Advanced settings and the access point: the rows and the profile shown, choosing a profile (with the
// dial-up stopped once), the proxy that follows it into the login's dial, no profile at all, and the
// receive switch rewriting the Mask file.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>

#include "ClientSession.h"
#include "Commands.h"
#include "ListFiles.h"
#include "LoginTestSupport.h"
#include "jxplat/netwatch.h"
#include "jxplat/tarnwell.h"
#include "tarnwell.h"

namespace lgtest {
namespace {

using jxtest::CHarness;

constexpr int ROW1_Y = 40;
constexpr int ROW2_Y = 120;
constexpr int SWITCH_X = SCREEN_WIDTH - 76;

// The operator's profile file: UTF-16 with its byte-order mark, one section per profile.
void WriteProfiles(const std::u16string& strText)
{
    HKEY hKey = nullptr;
    DWORD nDisposition = 0;
    RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"DialParameter", 0, nullptr, 0, 0, nullptr, &hKey, &nDisposition);
    DWORD dwId = 46000;
    RegSetValueExW(hKey, u"subScriberId", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dwId), sizeof(dwId));
    RegCloseKey(hKey);
    std::remove(DevicePath("Windows/46000cpy.ini").c_str());
    std::ofstream out(DevicePath("Windows/46000.ini"), std::ios::binary | std::ios::trunc);
    out.put(char(0xFF));
    out.put(char(0xFE));
    for (char16_t ch : strText) {
        out.put(char(ch & 0xFF));
        out.put(char(ch >> 8));
    }
}

class SettingsTest : public LoginTest
{
protected:
    void SetUp() override
    {
        LoginTest::SetUp();
        m_nStopsBefore = jxplat::GetTarnwellStats().nStops;
    }
    void TearDown() override
    {
        LoginTest::TearDown();
        std::remove(DevicePath("Windows/46000.ini").c_str());
        std::remove(DevicePath("Windows/46000cpy.ini").c_str());
    }
    // The account box's keypad hides the lower form: the password box takes the focus, "取消" drops
    // it and the form scrolls back.
    void OpenAdvanced()
    {
        harness.Tap(200, PASSWORD_Y - FOCUSED_SHIFT);
        harness.Tap(TOOLBAR_LEFT_X, TOOLBAR_Y);
        harness.AdvanceClock(1000);
        log->Clear();
        harness.Tap(200, ADVANCED_Y);
    }
    // The account and the password, typed while the form has its focus as at start.
    void TypeAccount()
    {
        harness.Text(u"10001");
        harness.Tap(200, PASSWORD_Y - FOCUSED_SHIFT);
        harness.Text(u"kivo10001");
    }
    int Stops() const { return jxplat::GetTarnwellStats().nStops - m_nStopsBefore; }

    int m_nStopsBefore = 0;
};

const char16_t kThreeProfiles[] =
    u"[本机上网]\r\nAPN=local\r\n[移动梦网]\r\nAPN=wap\r\nAGENCY=10.0.0.172\r\nPORT=80\r\n"
    u"[移动互联网]\r\nAPN=net\r\n[第三个]\r\nAPN=other\r\n";

TEST_F(SettingsTest, AdvancedSettingsShowTheRowsAndTheChosenProfile)
{
    WriteProfiles(kThreeProfiles);
    StartClient();
    TypeAccount();
    OpenAdvanced();
    EXPECT_TRUE(log->Drew(u"接入点设置"));
    EXPECT_TRUE(log->Drew(u"接收群组消息"));
    EXPECT_TRUE(log->Drew(u"登录更新所有数据"));
    EXPECT_TRUE(log->Drew(u"返回"));
    EXPECT_TRUE(log->Drew(u"移动梦网")) << "profile 1, the default";
    EXPECT_TRUE(log->DrewContaining(u"开启登录更新所有数据选项后"));

    log->Clear();
    harness.Tap(200, ROW1_Y);
    EXPECT_TRUE(log->Drew(u"移动梦网"));
    EXPECT_TRUE(log->Drew(u"移动互联网"));
    EXPECT_FALSE(log->Drew(u"本机上网")) << "profile 0 is never offered";
    EXPECT_FALSE(log->Drew(u"第三个")) << "only profiles 1 and 2";
    EXPECT_TRUE(log->Drew(u"如有WLAN接入，则优先使用WLAN"));

    harness.Tap(200, ROW1_Y); // the profile already chosen: nothing happens
    EXPECT_EQ(Stops(), 0);
    harness.Tap(200, ROW2_Y);
    EXPECT_EQ(Stops(), 1) << "the next connection dials the new profile";
    harness.Tap(200, ROW2_Y);
    EXPECT_EQ(Stops(), 1);

    log->Clear();
    harness.Tap(TOOLBAR_LEFT_X, TOOLBAR_Y);
    EXPECT_TRUE(log->Drew(u"移动互联网")) << "the advanced row names the new profile";
    harness.Tap(TOOLBAR_LEFT_X, TOOLBAR_Y);

    // The form again: a radio network that always dials dials the chosen profile.
    jxplat::TarnwellScript script;
    script.nNetworkStatus = TARNWELL_NET_GPRS;
    jxplat::SetTarnwellScript(script);
    harness.Tap(TOOLBAR_RIGHT_X, TOOLBAR_Y);
    ASSERT_TRUE(
        CHarness::WaitUntil([] { return jxplat::GetTarnwellStats().strLastAccessPoint == u"移动互联网"; }));
    harness.AdvanceClock(600);
    ASSERT_TRUE(WaitForMainWindow(10001));
}

TEST_F(SettingsTest, TheProxyOfTheChosenProfileDecidesTheDialAndTheGateway)
{
    WriteProfiles(kThreeProfiles);
    // Status 5 dials only for a profile with a proxy: profile 1 (the default) has one.
    jxplat::TarnwellScript script;
    script.nNetworkStatus = TARNWELL_NET_GPRS_DIRECT;
    jxplat::SetTarnwellScript(script);
    int nDialsBefore = jxplat::GetTarnwellStats().nDialsStarted;
    StartClient();
    TypeAccount();
    OpenAdvanced();
    harness.Tap(200, ROW1_Y);
    harness.Tap(200, ROW2_Y); // without a proxy: connect at once, directly
    harness.Tap(TOOLBAR_LEFT_X, TOOLBAR_Y);
    harness.Tap(TOOLBAR_LEFT_X, TOOLBAR_Y);
    harness.Tap(TOOLBAR_RIGHT_X, TOOLBAR_Y);
    ASSERT_TRUE(service.WaitForLogin(10001));
    EXPECT_EQ(jxplat::GetTarnwellStats().nDialsStarted, nDialsBefore);
    EXPECT_TRUE(service.GatewayLog().empty());
}

TEST_F(SettingsTest, NoProfileSaysSoAndOneProfileShowsNoSecondRow)
{
    StartClient();
    OpenAdvanced();
    log->Clear();
    harness.Tap(200, ROW1_Y);
    EXPECT_TRUE(log->Drew(u"当前没有接入点可供选择!"));
    harness.Tap(200, ROW1_Y); // nothing to choose
    EXPECT_EQ(Stops(), 0);
    harness.Tap(TOOLBAR_LEFT_X, TOOLBAR_Y);
    harness.Tap(TOOLBAR_LEFT_X, TOOLBAR_Y);
    ASSERT_TRUE(harness.Stop());

    WriteProfiles(u"[本机上网]\r\nAPN=local\r\n[移动梦网]\r\nAPN=wap\r\n");
    log->Clear();
    StartClient();
    m_nStopsBefore = jxplat::GetTarnwellStats().nStops; // the first client stopped its dial-up as it ended
    OpenAdvanced();
    log->Clear();
    harness.Tap(200, ROW1_Y);
    EXPECT_TRUE(log->Drew(u"移动梦网"));
    harness.Tap(200, ROW2_Y); // no profile behind the second row
    EXPECT_EQ(Stops(), 0);
}

TEST_F(SettingsTest, TurningReceivingOffRewritesEveryMaskEntry)
{
    CreateDirectoryW(u"\\Disk", nullptr);
    CreateDirectoryW(u"\\Disk\\JxKivo", nullptr);
    CreateDirectoryW(u"\\Disk\\JxKivo\\10001", nullptr);
    CKeyTextListFile mask;
    for (DWORD nGroup : {3001u, 3002u}) {
        KeyTextEntry entry;
        entry.m_nId = nGroup;
        entry.m_strText = nGroup == 3001 ? u"1" : u"0";
        mask.AddUniqueById(entry);
    }
    ASSERT_EQ(mask.Save(u"\\Disk\\JxKivo\\10001\\Mask"), 1);
    StartClient();
    harness.Text(u"10001");
    OpenAdvanced();
    harness.Tap(SWITCH_X, ROW2_Y); // on (an entry said "1"), now off
    CKeyTextListFile after;
    ASSERT_EQ(after.Load(u"\\Disk\\JxKivo\\10001\\Mask"), 1);
    ASSERT_EQ(after.GetCount(), 2);
    for (int i = 0; i < after.GetCount(); ++i)
        EXPECT_TRUE(after.GetEntry(i)->m_strText.EqualsText(u"0"));
    harness.Tap(SWITCH_X, ROW2_Y);
    ASSERT_EQ(after.Load(u"\\Disk\\JxKivo\\10001\\Mask"), 1);
    for (int i = 0; i < after.GetCount(); ++i)
        EXPECT_TRUE(after.GetEntry(i)->m_strText.EqualsText(u"1"));
}

// The stand-in is the carrier's gateway too.
class GatewayTest : public SettingsTest
{
protected:
    void ConfigureService() override { ASSERT_TRUE(service.AddGateway()); }
    // Status 4 with the default profile's proxy: no dial, a connection through the gateway at once; the
    // lists loaded and the client quiet.
    void LogInThroughTheGateway()
    {
        WriteProfiles(kThreeProfiles);
        jxplat::TarnwellScript script;
        script.nNetworkStatus = TARNWELL_NET_GPRS_PROXY;
        jxplat::SetTarnwellScript(script);
        StartClient();
        TypeAndLogin(u"10001", u"kivo10001");
        ASSERT_TRUE(WaitForMainWindow(10001));
        ASSERT_EQ(service.GatewayLog().size(), 1u);
        EXPECT_NE(service.GatewayLog()[0].m_strRequestLine.find("CONNECT"), std::string::npos);
        CClientSession* pSession = Session();
        ASSERT_TRUE(CHarness::WaitUntil([pSession] { return pSession->m_bMemosLoaded.load() != 0; }));
        harness.WaitIdle();
    }
};

TEST_F(GatewayTest, ThroughTheGatewayTheKeepAliveAsksForTheStatusListEverySixtySeconds)
{
    ASSERT_NO_FATAL_FAILURE(LogInThroughTheGateway());
    // Each minute brings one (directly it would take three). A reply handled after the clock has moved
    // on may add a re-sent request, so the counts are lower bounds.
    harness.SetClockStep(1000);
    for (int i = 1; i <= 3; ++i) {
        size_t nLists = service.CountRequests(CMD_GET_STATUS_LIST);
        harness.AdvanceClock(60000);
        ASSERT_TRUE(service.WaitForRequest(CMD_GET_STATUS_LIST, nLists + 1)) << i;
    }
    EXPECT_EQ(service.GatewayLog().size(), 1u) << "one connection all along";
}

// The receive thread holds the keep-alive's answer, read but not yet handled, while the test moves the
// clock past every time-out: the clock waits for it, so the answer counts and the connection stays.
TEST_F(GatewayTest, AKeepAliveAnswerStillBeingReadIsNoLostConnection)
{
    ASSERT_NO_FATAL_FAILURE(LogInThroughTheGateway());
    // The service logs the keep-alive's request before it answers; the first bytes read after that are
    // the answer.
    std::atomic<bool> bAsked{false};
    std::atomic<bool> bHeld{false};
    std::atomic<DWORD> nMovedWhileHeld{0};
    service.SetLogSink([&](const kivo::KivoLogEntry& entry) {
        if (entry.m_nCommand == CMD_GET_STATUS_LIST)
            bAsked = true;
    });
    jxplat::SetReceiveObserver([&] {
        if (!bAsked.load() || bHeld.exchange(true))
            return;
        const DWORD dwHeldAt = GetTickCount();
        // The clock must not move on while the answer is held: a short bound for what must not happen.
        CHarness::WaitUntil([&] { return GetTickCount() - dwHeldAt >= 45000; }, 1000);
        nMovedWhileHeld = GetTickCount() - dwHeldAt;
    });
    harness.SetClockStep(1000);
    size_t nLists = service.CountRequests(CMD_GET_STATUS_LIST);
    harness.AdvanceClock(60000);
    ASSERT_TRUE(service.WaitForRequest(CMD_GET_STATUS_LIST, nLists + 1));
    harness.AdvanceClock(60000);
    jxplat::SetReceiveObserver({});
    service.SetLogSink({});
    EXPECT_TRUE(bHeld.load()) << "the answer was read";
    // The worker that sends the request is not watched, so the step decided just before it sent may
    // still come; no further one does.
    EXPECT_LE(nMovedWhileHeld.load(), 1000u) << "ms the clock moved while the answer was held";
    EXPECT_EQ(service.GatewayLog().size(), 1u) << "one connection all along";
}

} // namespace
} // namespace lgtest
