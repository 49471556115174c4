// Pictures of the login screens: the empty form, the form with saved accounts and their list open,
// the progress screen, the verification picture, advanced settings and the access point.
#include <gtest/gtest.h>

#include <fstream>

#include "Commands.h"
#include "LoginTestSupport.h"

namespace lgtest {
namespace {

constexpr char kArea[] = "client_login";

// The number put in the registry, 46001, is also the name of the ini file, so the two must change
// together. Of the three sections the access point page offers only the second and the third,
// since profile 0 is left out of the choice.
void WriteTwoProfiles()
{
    HKEY hKey = nullptr;
    DWORD nDisposition = 0;
    RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"DialParameter", 0, nullptr, 0, 0, nullptr, &hKey, &nDisposition);
    DWORD dwId = 46001;
    RegSetValueExW(hKey, u"subScriberId", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dwId), sizeof(dwId));
    RegCloseKey(hKey);
    std::u16string strText = u"[本机上网]\r\nAPN=local\r\n[移动梦网]\r\nAPN=wap\r\nAGENCY=10.0.0.172\r\n"
                             u"[移动互联网]\r\nAPN=net\r\n";
    std::ofstream out(DevicePath("Windows/46001.ini"), std::ios::binary | std::ios::trunc);
    out.put(char(0xFF));
    out.put(char(0xFE));
    // Low byte first, to agree with the FF FE mark above: '[' (0x005B) goes out as 5B 00.
    for (char16_t ch : strText) {
        out.put(char(ch & 0xFF));
        out.put(char(ch >> 8));
    }
}

TEST_F(LoginTest, ScreenOfTheEmptyForm)
{
    StartClient();
    EXPECT_TRUE(harness.ScreenMatches(kArea, "form_empty"));
}

TEST_F(LoginTest, ScreenOfTheSavedAccountsListOpen)
{
    // Written before the start, because the form takes its first account from the saved file: the
    // first picture shows 10001.
    WriteAccountFile({{10001, u"kivo10001"}, {10003, u"kivo10003"}});
    StartClient();
    EXPECT_TRUE(harness.ScreenMatches(kArea, "form_saved_account"));
    harness.Tap(DROP_X, ACCOUNT_Y - FOCUSED_SHIFT);
    EXPECT_TRUE(harness.ScreenMatches(kArea, "form_account_list"));
}

TEST_F(LoginTest, ScreenOfTheProgress)
{
    // Scripted before the client starts, so that the action is in place when the login request
    // arrives.
    service.Script(CMD_LOGIN, kivo::KivoAction::Drop());
    StartClient();
    TypeAndLogin(u"10001", u"kivo10001");
    ASSERT_TRUE(service.WaitForRequest(CMD_LOGIN));
    ASSERT_TRUE(WaitForText(u"正在登录..."));
    EXPECT_TRUE(harness.ScreenMatches(kArea, "progress"));
}

TEST_F(LoginTest, ScreenOfTheVerificationPicture)
{
    StartClient();
    // 10006 is the one fixture user with a verify line, which brings up the picture.
    TypeAndLogin(u"10006", u"kivo10006");
    ASSERT_TRUE(WaitForText(u"请输入图中的字符后点击完成."));
    // Only the first two characters of 3719, so the entry is still unfinished in the picture.
    harness.Text(u"37");
    EXPECT_TRUE(harness.ScreenMatches(kArea, "verification"));
}

TEST_F(LoginTest, ScreensOfAdvancedSettingsAndTheAccessPoint)
{
    WriteTwoProfiles();
    StartClient();
    // The focus moves to the password box and the left button then drops it; the form scrolls
    // back, so ADVANCED_Y below needs no FOCUSED_SHIFT.
    harness.Tap(200, PASSWORD_Y - FOCUSED_SHIFT);
    harness.Tap(TOOLBAR_LEFT_X, TOOLBAR_Y);
    harness.AdvanceClock(1000);
    EXPECT_TRUE(harness.ScreenMatches(kArea, "form_no_focus"));
    harness.Tap(200, ADVANCED_Y);
    EXPECT_TRUE(harness.ScreenMatches(kArea, "advanced_settings"));
    harness.Tap(200, 40);
    EXPECT_TRUE(harness.ScreenMatches(kArea, "access_point"));
    // The first tap leaves the access point, the second the advanced settings.
    harness.Tap(TOOLBAR_LEFT_X, TOOLBAR_Y);
    harness.Tap(TOOLBAR_LEFT_X, TOOLBAR_Y);
    // These lie outside Disk/JxKivo, so ClearDataFolder does not reach them.
    std::remove(DevicePath("Windows/46001.ini").c_str());
    std::remove(DevicePath("Windows/46001cpy.ini").c_str());
}

} // namespace
} // namespace lgtest
