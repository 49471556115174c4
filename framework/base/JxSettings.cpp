/*
 * Reads system settings from the registry and turns them into values, sounds, strings and theme
 * paths. The small readers fall back to a fixed answer when a value is missing, so callers need no
 * error handling. Theme paths are built from GetThemeName, which drops names that could lead out
 * of the themes folder. The click message and the string module are looked up on demand and then
 * kept in atomics for later calls.
 */
#include <atomic>
#include <mutex>

#include "JxSettings.h"

#include <mmsystem.h>

namespace {

const WCHAR kThemeKey[] = u"SOFTWARE\\Corvane\\Theme";
const WCHAR kVolumeKey[] = u"ControlPanel\\Volume";
// A theme or face name is short; anything longer is not one.
constexpr DWORD kMaxNameBytes = 4096;

std::atomic<UINT> g_nClickMKeyMessage{0};
std::atomic<HMODULE> g_hStringModule{nullptr};

std::mutex& StringModuleLock()
{
    // Allocated once and not freed, so the lock still exists while static objects are destroyed at
    // exit.
    static std::mutex* s_pLock = new std::mutex;
    return *s_pLock;
}

// REG_SZ of the theme key, which is created when missing.
CWideString ReadThemeString(const WCHAR* pszValueName)
{
    CWideString result;
    HKEY hKey = nullptr;
    DWORD dwDisposition = 0;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kThemeKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &hKey,
                        &dwDisposition) != ERROR_SUCCESS)
        return result;
    DWORD dwType = 0;
    DWORD cbData = 0;
    // The first query fetches only type and size. Text of 2 to 4096 bytes is accepted, and
    // anything else leaves the result empty.
    if (RegQueryValueExW(hKey, pszValueName, nullptr, &dwType, nullptr, &cbData) == ERROR_SUCCESS &&
        dwType == REG_SZ && cbData >= sizeof(WCHAR) && cbData <= kMaxNameBytes) {
        int nChars = static_cast<int>(cbData / sizeof(WCHAR));
        // One character more than the value fills, so the text ends in 0 even when the value does not
        // (an odd byte count leaves half a character, which is cut off).
        WCHAR* p = result.AllocBuffer(nChars + 1);
        // The value may change between the two queries. If it has grown past the buffer the second
        // query fails and the result is emptied; if it has shrunk, the 0 goes after what was
        // really read.
        DWORD cbRead = cbData;
        if (p &&
            RegQueryValueExW(hKey, pszValueName, nullptr, &dwType, reinterpret_cast<BYTE*>(p), &cbRead) ==
                ERROR_SUCCESS &&
            cbRead <= cbData)
            p[cbRead / sizeof(WCHAR)] = 0;
        else
            result.Empty();
    }
    RegCloseKey(hKey);
    return result;
}

// Refuses separators, a colon and two dots in a row. An empty name passes, and p[i + 1] reaches
// the terminator at most.
bool IsPlainFolderName(const CWideString& name)
{
    const WCHAR* p = name.GetBuffer();
    for (int i = 0; p[i] != 0; ++i) {
        if (p[i] == u'\\' || p[i] == u'/' || p[i] == u':')
            return false;
        if (p[i] == u'.' && p[i + 1] == u'.')
            return false;
    }
    return true;
}

bool IsVolumeValueOne(const WCHAR* pszValueName)
{
    DWORD dw = 0;
    // A missing value counts as not 1, so feedback sounds need "Key" set to 1, while a missing
    // "Silence" does not mute them.
    return QueryRegDword(&dw, pszValueName, kVolumeKey, HKEY_CURRENT_USER) && dw == 1;
}

void PlayFeedbackSound(const WCHAR* pszPath)
{
    if (IsSoundSilenced() || !IsKeySoundOn())
        return;
    PlaySoundW(pszPath, nullptr, SND_ASYNC | SND_FILENAME);
}

} // namespace

UINT GetClickMKeyMessage()
{
    // Two threads may both get here first; registering the same text again returns the same
    // message number, so no lock is needed.
    UINT nMessage = g_nClickMKeyMessage.load();
    if (nMessage == 0) {
        nMessage = RegisterWindowMessageW(u"ShellNotifyMsg/ClickMKey");
        g_nClickMKeyMessage.store(nMessage);
    }
    return nMessage;
}

DWORD GetDebugZoneMask(const WCHAR* pszValueName)
{
    DWORD dw = 0;
    if (!ReadRegDword(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Corvane\\Debug", pszValueName, &dw))
        return 0;
    return dw;
}

// Succeeds for a value of exactly four bytes, whatever its registry type, and leaves *pdwOut
// untouched on failure. Callers rely on that by presetting their default.
BOOL ReadRegDword(HKEY hRoot, const WCHAR* pszSubKey, const WCHAR* pszValueName, DWORD* pdwOut)
{
    HKEY hKey = nullptr;
    if (RegOpenKeyExW(hRoot, pszSubKey, 0, KEY_READ, &hKey) != ERROR_SUCCESS)
        return FALSE;
    DWORD dwType = 0;
    DWORD dwValue = 0;
    DWORD cbData = sizeof(dwValue);
    LONG lResult =
        RegQueryValueExW(hKey, pszValueName, nullptr, &dwType, reinterpret_cast<BYTE*>(&dwValue), &cbData);
    RegCloseKey(hKey);
    if (lResult != ERROR_SUCCESS || cbData != sizeof(dwValue))
        return FALSE;
    *pdwOut = dwValue;
    return TRUE;
}

// Takes its arguments in the reverse order of ReadRegDword and opens the key with full access, so
// it fails on a key the caller may only read.
BOOL QueryRegDword(DWORD* pdwOut, const WCHAR* pszValueName, const WCHAR* pszSubKey, HKEY hRoot)
{
    HKEY hKey = nullptr;
    if (RegOpenKeyExW(hRoot, pszSubKey, 0, KEY_ALL_ACCESS, &hKey) != ERROR_SUCCESS)
        return FALSE;
    DWORD dwType = 0;
    DWORD dwValue = 0;
    DWORD cbData = sizeof(dwValue);
    LONG lResult =
        RegQueryValueExW(hKey, pszValueName, nullptr, &dwType, reinterpret_cast<BYTE*>(&dwValue), &cbData);
    RegCloseKey(hKey);
    if (lResult != ERROR_SUCCESS || cbData != sizeof(dwValue))
        return FALSE;
    *pdwOut = dwValue;
    return TRUE;
}

UINT GetDefaultCodePage()
{
    DWORD dw = 0;
    // Without a stored value the code page is 936.
    if (!ReadRegDword(HKEY_LOCAL_MACHINE, u"System\\TextCodec", u"DefaultCodePage", &dw))
        return 936;
    return dw;
}

BOOL IsAppAnimationEnabled(int nKind)
{
    // Kind 1 is the start animation and kind 2 the end animation; other kinds are off, and so is a
    // missing value or one other than 1.
    const WCHAR* pszValue = nKind == 1 ? u"AppStartAnimation" : nKind == 2 ? u"AppEndAnimation" : nullptr;
    if (!pszValue)
        return FALSE;
    DWORD dw = 0;
    return ReadRegDword(HKEY_LOCAL_MACHINE, u"Software\\Corvane\\", pszValue, &dw) && dw == 1;
}

RECT* GetWorkArea(RECT* prcOut)
{
    *prcOut = RECT{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, prcOut, 0);
    return prcOut;
}

BOOL IsSoundSilenced()
{
    return IsVolumeValueOne(u"Silence");
}

BOOL IsKeySoundOn()
{
    return IsVolumeValueOne(u"Key");
}

void PlayKeyClickSound()
{
    PlayFeedbackSound(u"\\Windows\\keyloud.wav");
}

void PlaySwitchSound()
{
    PlayFeedbackSound(u"\\Windows\\switch.wav");
}

CWideString LoadResString(UINT nId, HMODULE hModule)
{
    CWideString result;
    if (!hModule)
        return result;
    // LoadStringW cuts the text to the buffer; grow until the whole text fits.
    for (int nChars = 256; nChars <= 0x10000; nChars *= 2) {
        WCHAR* p = result.AllocBuffer(nChars);
        if (!p)
            return result;
        int nCopied = LoadStringW(hModule, nId, p, nChars);
        if (nCopied <= 0) {
            result.Empty();
            return result;
        }
        // A completely filled buffer may hold cut text: 255 characters in a buffer of 256 lead to
        // another try with 512, while 254 are known to be whole.
        if (nCopied < nChars - 1)
            return result;
    }
    return result;
}

HMODULE GetSystemStringModule()
{
    HMODULE hModule = g_hStringModule.load();
    if (hModule)
        return hModule;
    std::lock_guard<std::mutex> lock(StringModuleLock());
    // Looked up again under the lock, since another thread may have loaded the module while this
    // one waited.
    hModule = g_hStringModule.load();
    if (hModule)
        return hModule;
    static const WCHAR kHex[] = u"0123456789ABCDEF";
    WCHAR szPath[] = u"\\Windows\\JxStrRes.0000.mui";
    // Writes the language id over the four zeros that start at index 18, highest digit first:
    // 0x0804 gives JxStrRes.0804.mui.
    LANGID wLang = GetUserDefaultUILanguage();
    for (int i = 0; i < 4; ++i)
        szPath[18 + i] = kHex[(wLang >> (12 - 4 * i)) & 0xF];
    hModule = LoadLibraryExW(szPath, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    // A failed load stores null, so the next call tries again.
    g_hStringModule.store(hModule);
    return hModule;
}

CWideString GetThemeName()
{
    CWideString name = ReadThemeString(u"ThemeName");
    // An unsuitable name becomes empty, which GetThemeFilePath treats as no theme.
    if (!IsPlainFolderName(name))
        name.Empty();
    return name;
}

CWideString GetThemeFontName()
{
    return ReadThemeString(u"FontName");
}

// Theme "Blue" and file "a.dll" give \Windows\Themes\Blue\a.dll; without a theme the result is
// \Windows\a.dll. Whether the file exists is not checked.
CWideString GetThemeFilePath(const WCHAR* pszFileName)
{
    CWideString theme = GetThemeName();
    CWideString path(u"\\Windows\\");
    if (!theme.IsEmpty()) {
        path += u"Themes\\";
        path += theme.GetBuffer();
        path += u"\\";
    }
    path += pszFileName;
    return path;
}

HMODULE LoadThemeLibrary(const WCHAR* pszFileName)
{
    // Loaded as a data file, the library serves for its resources and none of its code runs. The
    // result is null when the file cannot be loaded.
    return LoadLibraryExW(GetThemeFilePath(pszFileName).GetBuffer(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
}
