/*
 * Assembles the identification values by starting from the built-in set and letting each
 * well-formed registry value replace its own field. The readers leave their field alone on a
 * missing value or a wrong type, so one bad entry does not disturb the others. NewProtocolContext
 * loads the settings anew on each call, so a registry change takes effect with the next context.
 */
#include "ProtocolSettings.h"

#include "ProtocolContext.h"
#include "Text16.h"

#include <windows.h>

#include <cstring>

const WCHAR PROTOCOL_SETTINGS_KEY[] = u"Software\\Corvane\\JxKivo\\Protocol";

namespace {

constexpr WORD DEFAULT_CLIENT_VERSION = 0x0B06;
// Printable, because service menus quote the block as text.
constexpr char DEFAULT_CLIENT_BLOCK[CLIENT_BLOCK_SIZE + 1] = "JXKIVO-Z2-060001";
constexpr char16_t DEFAULT_MOBILE_NUMBER[] = u"13800000000";

void ReadVersion(HKEY hKey, ProtocolSettings* pSettings)
{
    DWORD nType = 0, nValue = 0, cbValue = sizeof(nValue);
    // The type and size are checked because the query copies whatever type is stored. The cast
    // then keeps the low word: 0x00010B06 gives 0x0B06.
    if (RegQueryValueEx(hKey, u"ClientVersion", nullptr, &nType, reinterpret_cast<BYTE*>(&nValue),
                        &cbValue) == ERROR_SUCCESS &&
        nType == REG_DWORD && cbValue == sizeof(nValue))
        pSettings->m_nVersion = WORD(nValue);
}

void ReadClientBlock(HKEY hKey, ProtocolSettings* pSettings)
{
    // Read into a local block first, so a value of the wrong length cannot leave the default half
    // overwritten. A longer value fails the query and a shorter one fails the size test.
    BYTE abBlock[CLIENT_BLOCK_SIZE];
    DWORD nType = 0, cbValue = sizeof(abBlock);
    if (RegQueryValueEx(hKey, u"ClientBlock", nullptr, &nType, abBlock, &cbValue) == ERROR_SUCCESS &&
        nType == REG_BINARY && cbValue == CLIENT_BLOCK_SIZE)
        std::memcpy(pSettings->m_abClientBlock, abBlock, CLIENT_BLOCK_SIZE);
}

void ReadMobileNumber(HKEY hKey, ProtocolSettings* pSettings)
{
    WCHAR szValue[64] = {};
    // Offers 126 of the 128 bytes, so the last character stays zero: a REG_SZ may be stored
    // without its terminator. Text that needs more room fails the query and the default stays.
    DWORD nType = 0, cbValue = sizeof(szValue) - sizeof(WCHAR);
    if (RegQueryValueEx(hKey, u"MobileNumber", nullptr, &nType, reinterpret_cast<BYTE*>(szValue), &cbValue) !=
            ERROR_SUCCESS ||
        nType != REG_SZ)
        return;
    // Clearing all 12 characters before copying at most 11 drops the rest of the default number
    // and keeps a terminator.
    std::memset(pSettings->m_szMobileNumber, 0, sizeof(pSettings->m_szMobileNumber));
    CopyText16(pSettings->m_szMobileNumber, szValue, MOBILE_NUMBER_CHARS);
}

} // namespace

ProtocolSettings DefaultProtocolSettings()
{
    ProtocolSettings settings{};
    settings.m_nVersion = DEFAULT_CLIENT_VERSION;
    // Copies the 16 characters without the literal's terminator; the block has a fixed size and is
    // not a zero-terminated string.
    std::memcpy(settings.m_abClientBlock, DEFAULT_CLIENT_BLOCK, CLIENT_BLOCK_SIZE);
    CopyText16(settings.m_szMobileNumber, DEFAULT_MOBILE_NUMBER, MOBILE_NUMBER_CHARS);
    return settings;
}

ProtocolSettings LoadProtocolSettings()
{
    ProtocolSettings settings = DefaultProtocolSettings();
    HKEY hKey = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, PROTOCOL_SETTINGS_KEY, 0, KEY_READ, &hKey) != ERROR_SUCCESS)
        return settings;
    ReadVersion(hKey, &settings);
    ReadClientBlock(hKey, &settings);
    ReadMobileNumber(hKey, &settings);
    RegCloseKey(hKey);
    return settings;
}

ProtocolContext* NewProtocolContext(DWORD nUin, const WCHAR* pszMobileNumber)
{
    return NewProtocolContextWithSettings(nUin, pszMobileNumber, LoadProtocolSettings());
}
