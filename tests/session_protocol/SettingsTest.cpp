// The client's identification values come from the registry, each falling back to its built-in value.
#include "ProtocolContext.h"
#include "ProtocolSettings.h"
#include "ProtocolTestUtil.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace {

// Checks that LoadProtocolSettings takes what it can use from the registry and otherwise gives the
// values of DefaultProtocolSettings. Both tests work on the same machine-wide key: one deletes it
// before loading, the other fills it through OpenSettingsKey, whose handle the caller must close,
// and deletes it at the end. They must therefore not run at the same time.
HKEY OpenSettingsKey()
{
    HKEY hKey = nullptr;
    DWORD nDisposition = 0;
    EXPECT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, PROTOCOL_SETTINGS_KEY, 0, nullptr, 0, KEY_ALL_ACCESS,
                             nullptr, &hKey, &nDisposition),
              ERROR_SUCCESS);
    return hKey;
}

TEST(ProtocolSettings, MissingKeyGivesTheBuiltInValues)
{
    RegDeleteKey(HKEY_LOCAL_MACHINE, PROTOCOL_SETTINGS_KEY);
    ProtocolSettings settings = LoadProtocolSettings();
    ProtocolSettings defaults = DefaultProtocolSettings();
    EXPECT_EQ(settings.m_nVersion, defaults.m_nVersion);
    EXPECT_EQ(ToHex(settings.m_abClientBlock, 16), ToHex(defaults.m_abClientBlock, 16));
    EXPECT_EQ(std::u16string(settings.m_szMobileNumber), u"13800000000");
}

TEST(ProtocolSettings, RegistryValuesReplaceTheBuiltInOnesAndBadOnesAreIgnored)
{
    HKEY hKey = OpenSettingsKey();
    // Wider than 16 bits on purpose: of 0x00011207 only the low word, 0x1207, is expected back.
    DWORD nVersion = 0x00011207;
    RegSetValueExW(hKey, u"ClientVersion", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&nVersion), 4);
    const BYTE abShortBlock[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    RegSetValueExW(hKey, u"ClientBlock", 0, REG_BINARY, abShortBlock, sizeof(abShortBlock));
    // Fifteen digits, of which the first eleven are expected: the number is cut, not dropped for
    // the built-in one.
    const WCHAR szMobile[] = u"139000011112222";
    RegSetValueExW(hKey, u"MobileNumber", 0, REG_SZ, reinterpret_cast<const BYTE*>(szMobile),
                   sizeof(szMobile));
    RegCloseKey(hKey);

    ProtocolSettings settings = LoadProtocolSettings();
    EXPECT_EQ(settings.m_nVersion, 0x1207);
    EXPECT_EQ(ToHex(settings.m_abClientBlock, 16), ToHex(DefaultProtocolSettings().m_abClientBlock, 16))
        << "a block of the wrong size is not used";
    EXPECT_EQ(std::u16string(settings.m_szMobileNumber), u"13900001111");

    // No settings are passed in here, yet the context must carry version 0x1207, so the key stays
    // in place until this check is done.
    ProtocolContext* pContext = NewProtocolContext(777, settings.m_szMobileNumber);
    ASSERT_NE(pContext, nullptr);
    EXPECT_EQ(pContext->m_nVersion, 0x1207);
    FreeProtocolContext(pContext);
    RegDeleteKey(HKEY_LOCAL_MACHINE, PROTOCOL_SETTINGS_KEY);
}

} // namespace
