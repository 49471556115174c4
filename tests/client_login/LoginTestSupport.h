// What the login tests share: the real client (its application object and WinMain) on the harness's
// program thread, the service stand-in on loopback with a small fixture, the endpoints pointing at it,
// the data folder, and the places of the form's controls and of the message box's buttons.
#pragma once

#include <gtest/gtest.h>

#include <kivo/KivoService.h>

#include <memory>
#include <string>
#include <vector>

#include <windows.h>

#include "jxtest/harness.h"

class CClientSession;

namespace lgtest {

constexpr int SCREEN_WIDTH = 480;
constexpr int SCREEN_HEIGHT = 720;

// Form places while no box has the focus, and while one has it (the form scrolled up).
constexpr int ACCOUNT_Y = 263;
constexpr int PASSWORD_Y = 337;
constexpr int FOCUSED_SHIFT = 178; // the form scrolls up as far as it goes above the keypad
constexpr int DROP_X = 440;
constexpr int REMEMBER_X = 100;
constexpr int INVISIBLE_X = 320;
constexpr int CHECKS_Y = 416;
constexpr int SOUND_Y = 496;
constexpr int ADVANCED_Y = 576;
constexpr int TOOLBAR_Y = SCREEN_HEIGHT - 35;
constexpr int TOOLBAR_LEFT_X = 50;
constexpr int TOOLBAR_RIGHT_X = SCREEN_WIDTH - 50;
// The account list's rows start under the account box.
constexpr int LIST_TOP = 295;
constexpr int LIST_ROW = 82;

// A message box's button i of n.
POINT BoxButton(int nButtons, int i);

extern const char kFixture[];

// JxKivo's entry with a fresh application object, as the program's main runs it.
int RunClient();

// The data folder's files, as the client keeps them.
void ClearDataFolder();
void WriteAccountFile(const std::vector<std::pair<DWORD, std::u16string>>& vecAccounts);
std::vector<DWORD> ReadAccountNumbers();
std::u16string ReadAccountText(DWORD nUin);
bool DeviceFileExists(const std::string& strRelative);
std::string DevicePath(const std::string& strRelative);

class LoginTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    // Before the stand-in starts: a gateway added here is where the client's gateway setting points.
    virtual void ConfigureService() {}

    // Starts JxKivo's WinMain with a fresh application object and waits until the form is painted.
    void StartClient();
    // Waits (real time, the program thread quiet at the end) until the screen drew text.
    ::testing::AssertionResult WaitForText(std::u16string_view text, DWORD dwMs = jxtest::kPatienceMs);
    // The same for a line that holds part.
    ::testing::AssertionResult WaitForTextPart(std::u16string_view part, DWORD dwMs = jxtest::kPatienceMs);
    // Types the account and the password into the empty form and taps "登录".
    void TypeAndLogin(std::u16string_view account, std::u16string_view password);
    void TapBoxButton(int nButtons, int i)
    {
        POINT pt = BoxButton(nButtons, i);
        harness.Tap(pt.x, pt.y);
    }
    // The stand-in took the account's login and the main window is up.
    ::testing::AssertionResult WaitForMainWindow(DWORD nUin);
    bool BoxShown();
    // A shown window of the class, top-level or child (the progress and main windows are children).
    bool WindowShown(const WCHAR* pszClass);
    int WindowCount(const WCHAR* pszClass);
    // The running client's session (its atomics, and its lists under its lock, may be read from here).
    CClientSession* Session();
    std::vector<uint16_t> Commands();

    jxtest::CHarness harness;
    std::unique_ptr<jxtest::CTextLog> log;
    kivo::CKivoService service;
};

} // namespace lgtest
