// The framework's registry-backed settings: code page, animations, sounds, theme paths, string modules.
#include <gtest/gtest.h>

#include <string>

#include <windows.h>

#include "JxSettings.h"
#include "jxplat/sound.h"
#include "jxtest/harness.h"

namespace {

// The settings tests write values into the registry, call the getter that reads them and compare
// its answer. Values outlive the test that wrote them, so a test that needs a missing value
// deletes it first. Getters are called again after a value changes and have to see the new one,
// whereas the string module is loaded once and its handle kept. The write helpers return void
// because ASSERT_EQ needs that; a failed assertion leaves the helper, not the calling test.
void SetDword(HKEY hRoot, const WCHAR* pszKey, const WCHAR* pszName, DWORD dwValue)
{
    HKEY hKey = nullptr;
    ASSERT_EQ(RegCreateKeyExW(hRoot, pszKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &hKey, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(hKey, pszName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dwValue), sizeof(dwValue));
    RegCloseKey(hKey);
}

void SetString(HKEY hRoot, const WCHAR* pszKey, const WCHAR* pszName, const std::u16string& value)
{
    HKEY hKey = nullptr;
    ASSERT_EQ(RegCreateKeyExW(hRoot, pszKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &hKey, nullptr),
              ERROR_SUCCESS);
    // The byte count includes the terminator: "Blue" is stored as (4 + 1) * 2 = 10 bytes.
    RegSetValueExW(hKey, pszName, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>((value.size() + 1) * sizeof(WCHAR)));
    RegCloseKey(hKey);
}

void DeleteValue(HKEY hRoot, const WCHAR* pszKey, const WCHAR* pszName)
{
    HKEY hKey = nullptr;
    // A key that cannot be opened is taken as having no value to delete. The result of the
    // deletion is ignored likewise, since the value may not be there.
    if (RegOpenKeyExW(hRoot, pszKey, 0, KEY_ALL_ACCESS, &hKey) != ERROR_SUCCESS)
        return;
    RegDeleteValueW(hKey, pszName);
    RegCloseKey(hKey);
}

// Copies the characters up to the terminator, so that comparisons go by content and not by
// pointer.
std::u16string Text(const CWideString& s)
{
    return std::u16string(s.GetBuffer());
}

TEST(Settings, MissingValuesGiveTheDefaults)
{
    DeleteValue(HKEY_LOCAL_MACHINE, u"System\\TextCodec", u"DefaultCodePage");
    EXPECT_EQ(GetDefaultCodePage(), 936u);
    // Written after the default has already been read once, so a getter that remembered its first
    // answer would fail here.
    SetDword(HKEY_LOCAL_MACHINE, u"System\\TextCodec", u"DefaultCodePage", 65001);
    EXPECT_EQ(GetDefaultCodePage(), 65001u);
    EXPECT_EQ(GetDebugZoneMask(u"NoSuchZone"), 0u);
    SetDword(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Corvane\\Debug", u"JXFC", 0xC4);
    EXPECT_EQ(GetDebugZoneMask(u"JXFC"), 0xC4u);
}

// Stores type and byte count just as given, so a test can write data that does not fit its type.
void SetRaw(HKEY hRoot, const WCHAR* pszKey, const WCHAR* pszName, DWORD dwType, const void* pData,
            DWORD cbData)
{
    HKEY hKey = nullptr;
    ASSERT_EQ(RegCreateKeyExW(hRoot, pszKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &hKey, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(hKey, pszName, 0, dwType, static_cast<const BYTE*>(pData), cbData);
    RegCloseKey(hKey);
}

TEST(Settings, MalformedValuesAreReadSafelyOrIgnored)
{
    // Half the size of a DWORD. Accepting these bytes would give code page 1 instead of the
    // default.
    const BYTE two[2] = {1, 0};
    SetRaw(HKEY_LOCAL_MACHINE, u"System\\TextCodec", u"DefaultCodePage", REG_BINARY, two, sizeof(two));
    EXPECT_EQ(GetDefaultCodePage(), 936u) << "a value of the wrong size counts as missing";

    const WCHAR* kKey = u"SOFTWARE\\Corvane\\Theme";
    // Six bytes with no terminator. The reader has to end the text itself, or it would run on past
    // the data.
    const WCHAR unterminated[] = {u'A', u'r', u'i'};
    SetRaw(HKEY_LOCAL_MACHINE, kKey, u"FontName", REG_SZ, unterminated, sizeof(unterminated));
    EXPECT_EQ(Text(GetThemeFontName()), u"Ari");
    // One whole character and half of a second one; the odd byte has to be dropped.
    const BYTE odd[3] = {'B', 0, 'x'};
    SetRaw(HKEY_LOCAL_MACHINE, kKey, u"FontName", REG_SZ, odd, sizeof(odd));
    EXPECT_EQ(Text(GetThemeFontName()), u"B");
    DWORD dw = 5;
    SetRaw(HKEY_LOCAL_MACHINE, kKey, u"ThemeName", REG_DWORD, &dw, sizeof(dw));
    EXPECT_TRUE(GetThemeName().IsEmpty()) << "not a text";
    // The theme path is built from the same value, so it is not left behind for other tests.
    DeleteValue(HKEY_LOCAL_MACHINE, kKey, u"ThemeName");
}

TEST(Settings, AnimationSwitchIsOnOnlyForTheValueOne)
{
    const WCHAR* kKey = u"Software\\Corvane\\";
    DeleteValue(HKEY_LOCAL_MACHINE, kKey, u"AppStartAnimation");
    EXPECT_FALSE(IsAppAnimationEnabled(1));
    struct Case
    {
        DWORD dwValue;
        BOOL bOn;
    } cases[] = {{0, FALSE}, {1, TRUE}, {2, FALSE}};
    for (const Case& c : cases) {
        SetDword(HKEY_LOCAL_MACHINE, kKey, u"AppStartAnimation", c.dwValue);
        EXPECT_EQ(IsAppAnimationEnabled(1), c.bOn) << c.dwValue;
    }
    // The argument selects the value: 1 reads AppStartAnimation and 2 reads AppEndAnimation. The
    // start value still holds 2 from the last case, which means off, so TRUE for 2 has to come
    // from the end value. 3 and 0 stay off.
    SetDword(HKEY_LOCAL_MACHINE, kKey, u"AppEndAnimation", 1);
    EXPECT_TRUE(IsAppAnimationEnabled(2));
    EXPECT_FALSE(IsAppAnimationEnabled(3));
    EXPECT_FALSE(IsAppAnimationEnabled(0));
}

TEST(Settings, ThemeFilePathUsesOnlyAPlainThemeFolderName)
{
    const WCHAR* kKey = u"SOFTWARE\\Corvane\\Theme";
    DeleteValue(HKEY_LOCAL_MACHINE, kKey, u"ThemeName");
    EXPECT_EQ(Text(GetThemeFilePath(u"jxres.dll")), u"\\Windows\\jxres.dll");
    // A name with a separator or a parent step is dropped as a whole, not trimmed, and the path
    // falls back to the Windows folder. Joined as it stands, "..\\..\\Disk" would lead from
    // \\Windows\\Themes to \\Disk.
    struct Case
    {
        const char16_t* theme;
        const char16_t* path;
    } cases[] = {
        {u"Blue", u"\\Windows\\Themes\\Blue\\jxres.dll"},
        {u"..", u"\\Windows\\jxres.dll"},
        {u"..\\..\\Disk", u"\\Windows\\jxres.dll"},
        {u"Blue\\..\\..", u"\\Windows\\jxres.dll"},
        {u"a/b", u"\\Windows\\jxres.dll"},
        {u"", u"\\Windows\\jxres.dll"},
    };
    for (const Case& c : cases) {
        SetString(HKEY_LOCAL_MACHINE, kKey, u"ThemeName", c.theme);
        EXPECT_EQ(Text(GetThemeFilePath(u"jxres.dll")), c.path);
    }
    SetString(HKEY_LOCAL_MACHINE, kKey, u"FontName", u"WenQuanYi Micro Hei");
    EXPECT_EQ(Text(GetThemeFontName()), u"WenQuanYi Micro Hei");
    DeleteValue(HKEY_LOCAL_MACHINE, kKey, u"ThemeName");
}

TEST(Settings, KeyClickPlaysOnlyWhenNotSilencedAndKeySoundOn)
{
    const WCHAR* kKey = u"ControlPanel\\Volume";
    // Of the values tried for Silence, 1 alone mutes; 2 plays like 0. Key has to be on as well,
    // and the pair governs both the click and the switch sound.
    struct Case
    {
        DWORD dwSilence;
        DWORD dwKey;
        bool bPlays;
    } cases[] = {{1, 1, false}, {1, 0, false}, {0, 0, false}, {0, 1, true}, {2, 1, true}};
    for (const Case& c : cases) {
        SetDword(HKEY_CURRENT_USER, kKey, u"Silence", c.dwSilence);
        SetDword(HKEY_CURRENT_USER, kKey, u"Key", c.dwKey);
        // Empties the record, so the count below belongs to this case alone.
        jxplat::ClearPlayedSounds();
        PlayKeyClickSound();
        PlaySwitchSound();
        auto played = jxplat::LastPlayedSounds();
        // An ASSERT, because the lines below index the last two entries.
        ASSERT_EQ(played.size(), c.bPlays ? 2u : 0u) << c.dwSilence << "/" << c.dwKey;
        if (c.bPlays) {
            EXPECT_EQ(played[played.size() - 2].strName, u"\\Windows\\keyloud.wav");
            EXPECT_EQ(played.back().strName, u"\\Windows\\switch.wav");
            EXPECT_TRUE(played.back().dwFlags & SND_ASYNC);
        }
    }
}

TEST(Settings, StringModuleTextsAndMissingStringsGiveEmptyTexts)
{
    EXPECT_TRUE(LoadResString(600, nullptr).IsEmpty());
    ASSERT_TRUE(jxtest::CHarness::InstallDeviceTemplate());
    HMODULE hStrings = GetSystemStringModule();
    ASSERT_NE(hStrings, nullptr);
    EXPECT_EQ(GetSystemStringModule(), hStrings) << "loaded once and kept";
    EXPECT_TRUE(LoadResString(59999, hStrings).IsEmpty());
    // The edit controls tell the actions apart by these texts.
    std::u16string actions[5];
    // Ids 604 to 608 map to slots 0 to 4. Each text is compared with those loaded before it, 0 + 1
    // + 2 + 3 + 4 = 10 pairs in total.
    for (UINT id = 604; id <= 608; ++id) {
        actions[id - 604] = Text(LoadResString(id, hStrings));
        EXPECT_FALSE(actions[id - 604].empty()) << id;
        for (UINT j = 604; j < id; ++j)
            EXPECT_NE(actions[j - 604], actions[id - 604]) << j << " and " << id;
    }
    UINT nFirst = GetClickMKeyMessage();
    EXPECT_NE(nFirst, 0u);
    EXPECT_EQ(GetClickMKeyMessage(), nFirst);
    // Windows gives the same number to the same registered name, so this ties the getter to the
    // exact message text that another program would register.
    EXPECT_EQ(RegisterWindowMessageW(u"ShellNotifyMsg/ClickMKey"), nFirst);
}

} // namespace
