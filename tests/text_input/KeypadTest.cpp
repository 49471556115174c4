// The two keypads on the headless screen: taps type their characters into the target window, keys
// that overlap give the one drawn on top, a click sounds unless the setting says no, and what they
// look like.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "input/InputPanel.h"
#include "input/Keypads.h"
#include "jxplat/sound.h"
#include "jxtest/harness.h"
#include "window/JxApp.h"

namespace {

using jxtest::CHarness;

class CSkinsEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { ASSERT_TRUE(CHarness::InstallDeviceTemplate()); }
};

const ::testing::Environment* const g_pSkins = ::testing::AddGlobalTestEnvironment(new CSkinsEnvironment);

// The window the keys type into: it keeps every character it is sent.
class CTargetWnd : public CJxManagerWnd
{
public:
    const WCHAR* GetClassName() override { return u"KeypadTargetWnd"; }
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        if (msg == WM_CHAR) {
            std::lock_guard<std::mutex> guard(m_lock);
            m_strTyped.push_back(static_cast<char16_t>(wParam));
        }
        return CJxManagerWnd::OnMessage(msg, wParam, lParam);
    }
    std::u16string Take()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        std::u16string s;
        s.swap(m_strTyped);
        return s;
    }

private:
    std::mutex m_lock;
    std::u16string m_strTyped;
};

class CKeypadApp : public CJxApp
{
public:
    BOOL InitInstance() override { return m_onInit(); }
    std::function<BOOL()> m_onInit;
};

enum class Pad
{
    Num,
    Phone
};

// The keypad stands at the bottom of a 480 x 720 target window.
class KeypadTest : public ::testing::Test
{
protected:
    void Start(Pad pad)
    {
        m_nTop = 720 - (pad == Pad::Num ? NUMPAD_HEIGHT : PHONEPAD_HEIGHT);
        harness.UseManualClock();
        ASSERT_TRUE(harness.Start([this, pad] {
            CKeypadApp app;
            CJxNumPadWnd numPad;
            CJxPhonePadWnd phonePad;
            CJxKeypadWnd* pPad = pad == Pad::Num ? static_cast<CJxKeypadWnd*>(&numPad) : &phonePad;
            app.m_onInit = [&] {
                if (!target.CreatePopup(0, 0, 480, 720, nullptr, 0, 0))
                    return FALSE;
                target.Show(TRUE, TRUE);
                pPad->SetTargetWnd(target.GetHwnd());
                if (!pPad->CreateChild(0, m_nTop, 480, 720 - m_nTop, target.GetHwnd(), 0, 0))
                    return FALSE;
                pPad->Show(TRUE, TRUE);
                return TRUE;
            };
            return WinMain(nullptr, nullptr, const_cast<LPWSTR>(u""), SW_SHOW);
        }));
        ASSERT_TRUE(harness.WaitIdle());
    }
    void TearDown() override { EXPECT_TRUE(harness.Stop()); }

    // Taps at (x, y) of the keypad, far enough apart in time to be two taps, not a double tap.
    void Tap(int x, int y)
    {
        harness.Tap(x, m_nTop + y);
        harness.AdvanceClock(1000);
    }

    CHarness harness;
    CTargetWnd target;
    int m_nTop = 0;
};

struct TapCase
{
    int x;
    int y;
    char16_t ch;
};

void SetKeyValue(DWORD dwValue)
{
    HKEY hKey = nullptr;
    DWORD dwDisposition = 0;
    RegCreateKeyExW(HKEY_CURRENT_USER, u"ControlPanel\\Volume", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &hKey,
                    &dwDisposition);
    RegSetValueExW(hKey, u"Key", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dwValue), 4);
    RegCloseKey(hKey);
}

// Keys are 166 x 79 on a pitch of 158 x 70: the overlaps (x 157-164 and 315-322, 9 rows between two
// rows) belong to the key drawn later, the right or lower one.
TEST_F(KeypadTest, NumPadTapsTypeDigitsAndBackspace)
{
    Start(Pad::Num);
    const TapCase cases[] = {
        {80, 40, u'1'},   {240, 40, u'2'}, {400, 40, u'3'},  {80, 110, u'4'},  {240, 110, u'5'},
        {400, 110, u'6'}, {80, 180, u'7'}, {240, 180, u'8'}, {400, 180, u'9'}, {160, 250, u'0'},
        {10, 250, u'0'},  {400, 250, 8},   {160, 40, u'2'},  {318, 40, u'3'},  {80, 78, u'4'},
        {318, 78, u'6'},  {318, 218, 8},   {310, 250, u'0'}, {318, 150, u'9'},
    };
    for (const TapCase& c : cases) {
        Tap(c.x, c.y);
        EXPECT_EQ(target.Take(), std::u16string(1, c.ch)) << "tap at " << c.x << ", " << c.y;
    }
}

TEST_F(KeypadTest, PhonePadTapsTypeEveryKey)
{
    Start(Pad::Phone);
    const TapCase cases[] = {
        {80, 40, u'1'},   {240, 40, u'2'},  {400, 40, u'3'},  {80, 110, u'4'},  {240, 110, u'5'},
        {400, 110, u'6'}, {80, 180, u'7'},  {240, 180, u'8'}, {400, 180, u'9'}, {80, 250, u'*'},
        {240, 250, u'0'}, {400, 250, u'#'}, {80, 320, u'P'},  {240, 320, u'+'}, {400, 320, 8},
        {318, 290, 8},    {160, 290, u'+'}, {160, 220, u'0'},
    };
    for (const TapCase& c : cases) {
        Tap(c.x, c.y);
        EXPECT_EQ(target.Take(), std::u16string(1, c.ch)) << "tap at " << c.x << ", " << c.y;
    }
}

// The second of two quick taps arrives as a double click: it types again, once.
TEST_F(KeypadTest, EachOfTwoQuickTapsTypesOnce)
{
    Start(Pad::Num);
    harness.Tap(240, m_nTop + 250);
    harness.Tap(240, m_nTop + 250);
    harness.Tap(240, m_nTop + 250);
    EXPECT_EQ(target.Take(), u"000");
}

TEST_F(KeypadTest, KeyClickSoundsUnlessTheSettingSaysNo)
{
    Start(Pad::Phone);
    SetKeyValue(1);
    jxplat::ClearPlayedSounds();
    Tap(240, 40);
    std::vector<jxplat::PlayedSoundRecord> sounds = jxplat::LastPlayedSounds();
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0].strName, u"\\windows\\keyloud.wav");
    EXPECT_EQ(sounds[0].dwFlags, 0u);
    SetKeyValue(0x10000);
    Tap(240, 40);
    EXPECT_EQ(target.Take(), u"22");
    EXPECT_EQ(jxplat::LastPlayedSounds().size(), 1u);
}

TEST(KeypadChars, IdsGiveTheirCharacters)
{
    const std::pair<int, WCHAR> cases[] = {{10, u'0'}, {15, u'5'}, {19, u'9'}, {20, 8}, {21, u'*'},
                                           {22, u'#'}, {23, u'+'}, {24, u'P'}, {9, 0},  {25, 0}};
    for (const auto& [nId, ch] : cases)
        EXPECT_EQ(KeypadCharForId(nId), ch) << nId;
}

TEST_F(KeypadTest, NumPadLooks)
{
    Start(Pad::Num);
    harness.Down(240, m_nTop + 250);
    RECT rc = {0, m_nTop, 480, 720};
    EXPECT_TRUE(harness.ScreenMatches("text_input", "numpad_zero_pressed", &rc));
    harness.Up();
}

TEST_F(KeypadTest, PhonePadLooks)
{
    Start(Pad::Phone);
    harness.Down(80, m_nTop + 320);
    RECT rc = {0, m_nTop, 480, 720};
    EXPECT_TRUE(harness.ScreenMatches("text_input", "phonepad_p_pressed", &rc));
    harness.Up();
}

} // namespace
